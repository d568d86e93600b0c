/*
 * Times a section on the steady clock, so wall clock changes do not distort it, and prints the
 * result when stopped.
 */
#include "core/host/Profiler.h"

#include <cstdio>

#include "core/host/TextFormat.h"

namespace Framework::Profile {

Profiler::Profiler(std::string name) : start_(std::chrono::steady_clock::now()), _name(std::move(name)) {}

std::string Profiler::Line() const {
  auto elapsed = running_ ? std::chrono::steady_clock::now() - start_ : elapsed_;
  std::string line = _name + " took: ";
  VozIrarozari::text::AppendDouble(line, std::chrono::duration<double, std::milli>(elapsed).count());
  return line + " ms";
}

void Profiler::Stop() {
  // A repeated Stop keeps the first measurement and prints it again.
  if (running_) {
    elapsed_ = std::chrono::steady_clock::now() - start_;
    running_ = false;
  }
  std::string line = Line() + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}

void Profiler::Dispose() {
  if (disposed_) return;
  // Set before Stop so that an explicit Dispose followed by the destructor prints once.
  disposed_ = true;
  Stop();
}

}  // namespace Framework::Profile
