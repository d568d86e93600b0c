#pragma once
// Runs the cardplexa player as a child process, with a time limit, and collects its output and exit status.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace e2e {

struct Run {
  int status = -1;
  std::string output;  // stdout and stderr together
};

// A throw-away data folder for one test.
inline std::string TempData(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() / ("cp-e2e-" + name + "-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  return dir.string();
}

inline std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command (at most 60 s).
inline Run Shell(const std::string& command) {
  Run r;
  std::string cmd = "timeout 60 " + command + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

inline Run Play(const std::string& args) { return Shell(Quote(CP_PLAYER) + " " + args); }

}  // namespace e2e
