#pragma once
// Runs the cardplexa player as a child process, with a time limit, and collects its output and exit status.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

// The loopback HTTPS server of scripts/run, started in `work` and stopped with the object.
class SampleServer {
 public:
  explicit SampleServer(const std::filesystem::path& work) {
    std::filesystem::create_directories(work);
    pid_ = fork();
    if (pid_ == 0) {
      execl("/usr/bin/env", "env", "python3", CP_SOURCE_DIR "/scripts/sample-server", "--root",
            CP_SOURCE_DIR "/content/startup", "--work", (work / "pki").c_str(), "--ready", (work / "ready").c_str(),
            static_cast<char*>(nullptr));
      _exit(127);
    }
    for (int i = 0; i < 300 && base.empty(); ++i) {
      std::ifstream in(work / "ready");
      in >> base >> ca;
      if (base.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ~SampleServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  SampleServer(const SampleServer&) = delete;
  SampleServer& operator=(const SampleServer&) = delete;

  // The player's options for the whole start-up against this server.
  std::string PlayerOptions() const {
    return " --config-url " + Quote(base + "/Plexa_ResourceVerUpdate.pb.json") + " --ca-file " + Quote(ca) +
           " --res-update-url " + Quote(base + "/marlovo") + " --dialogs confirm,cancel";
  }

  std::string base, ca;  // empty base: the server did not start

 private:
  pid_t pid_ = -1;
};

// Runs the player with `args` (split at spaces: no quoting) and sends it `signal` once its output shows `text`
// (at most 60 s in all, as Shell).
inline Run PlayAndSignalAt(const std::string& args, const std::string& text, int signal) {
  Run r;
  std::vector<std::string> words{CP_PLAYER};
  for (size_t at = 0; at < args.size();) {
    size_t end = args.find(' ', at);
    if (end == std::string::npos) end = args.size();
    if (end > at) words.push_back(args.substr(at, end - at));
    at = end + 1;
  }
  int out[2];
  if (pipe(out) != 0) return r;
  const pid_t child = fork();
  if (child < 0) return r;
  if (child == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    close(out[0]);
    close(out[1]);
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out[1]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool signalled = false;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(child, SIGKILL);
      break;
    }
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    const ssize_t n = read(out[0], buf, sizeof buf);
    if (n <= 0) break;
    r.output.append(buf, static_cast<size_t>(n));
    if (!signalled && r.output.find(text) != std::string::npos) {
      kill(child, signal);
      signalled = true;
    }
  }
  close(out[0]);
  int st = 0;
  waitpid(child, &st, 0);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  return r;
}

}  // namespace e2e
