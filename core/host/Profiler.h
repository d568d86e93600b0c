#pragma once
// Times a section: starts at construction; Stop() (or the end of its scope) writes "<name> took: <ms> ms" to
// standard output, the milliseconds printed like any host number.
#include <chrono>
#include <string>

namespace Framework::Profile {

class Profiler {
 public:
  explicit Profiler(std::string name);
  ~Profiler() { Dispose(); }
  Profiler(const Profiler&) = delete;
  Profiler& operator=(const Profiler&) = delete;

  void Stop();
  void Dispose();
  // The line Stop() writes, for the elapsed time so far.
  std::string Line() const;

 private:
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::duration elapsed_{};
  bool running_ = true, disposed_ = false;
  std::string _name;
};

}  // namespace Framework::Profile
