#pragma once
// Test support: while it lives, the process has no free file descriptor. The soft limit drops to 256 and the
// table is filled up to it; both are put back on destruction.
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

namespace cp::testing {

class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = 256;
    ok_ = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
    for (int fd; ok_ && (fd = ::dup(0)) >= 0;) held_.push_back(fd);
  }
  ~NoFreeDescriptors() {
    for (int fd : held_) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &saved_);
  }
  NoFreeDescriptors(const NoFreeDescriptors&) = delete;
  NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;
  // False when the limit could not be lowered or the table was already past it.
  bool ok() const { return ok_ && !held_.empty(); }

 private:
  rlimit saved_{};
  bool ok_ = false;
  std::vector<int> held_;
};

}  // namespace cp::testing
