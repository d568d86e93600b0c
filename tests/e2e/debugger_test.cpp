#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "e2e/Player.h"
#include "helpers/CdpClient.h"
#include "helpers/OnThread.h"

namespace {

using cdptest::FreePort;

// A program run with its standard input and output on pipes; what it writes is collected on a thread of its own.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      dup2(out[1], 2);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
    reader_ = std::thread([this] {
      char buf[4096];
      for (ssize_t n; (n = read(output_, buf, sizeof buf)) > 0;) {
        std::lock_guard lock(mutex_);
        text_.append(buf, static_cast<size_t>(n));
        cv_.notify_all();
      }
    });
  }
  ~Child() {
    CloseInput();
    if (pid_ > 0 && !WaitForExit(std::chrono::seconds(5))) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (reader_.joinable()) reader_.join();
    if (output_ >= 0) close(output_);
  }
  bool Started() const { return pid_ > 0; }
  void Write(const std::string& text) {
    if (input_ >= 0 && write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) CloseInput();
  }
  void CloseInput() {
    if (input_ >= 0) close(std::exchange(input_, -1));
  }
  std::string Output() {
    std::lock_guard lock(mutex_);
    return text_;
  }
  size_t Count(const std::string& what) {
    std::lock_guard lock(mutex_);
    return CountIn(what);
  }
  bool WaitForCount(const std::string& what, size_t count, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return CountIn(what) >= count; });
  }
  bool WaitFor(const std::string& what, std::chrono::seconds limit) { return WaitForCount(what, 1, limit); }
  bool WaitForExit(std::chrono::seconds limit) {
    if (pid_ <= 0) return true;
    for (auto until = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < until;) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = -1;
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

 private:
  size_t CountIn(const std::string& what) const {
    size_t n = 0;
    for (size_t at = text_.find(what); at != std::string::npos; at = text_.find(what, at + what.size())) ++n;
    return n;
  }
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::string text_;
};

}  // namespace

// A debugger attaches to the waiting player, stops the sample game at a breakpoint, reads a local, steps and lets
// the game run to its end. The wait and the pause outlast --seconds: time the engine stands still for the
// debugger does not count against it.
TEST(ScriptDebugger, StopsTheSampleGameAtABreakpointAndSteps) {
  using cdptest::json;
  auto data = e2e::TempData("debugger");
  uint16_t port = FreePort();
  // Past the start-up and the game's three seconds, with room for a loaded machine; the pause lasts longer still.
  constexpr int kSeconds = 12;
  const auto launched = std::chrono::steady_clock::now();
  auto player = cp::testing::OnThread([&] {
    return e2e::Play("--seconds " + std::to_string(kSeconds) + " --splash-seconds 0 --wait-debugger --debug-port " +
                     std::to_string(port) + " --data " + e2e::Quote(data));
  });
  // The inspector listens once the main scene is built, after the start-up.
  cdptest::Debugger debugger;
  int line = cdptest::AttachToSampleGame(debugger, port);
  ASSERT_NE(line, -1) << player.get().output;
  ASSERT_GT(line, 0);
  json bp = debugger.Call("Debugger.setBreakpointByUrl", {{"urlRegex", "app/JSApplication"}, {"lineNumber", line}});
  ASSERT_TRUE(bp["result"].contains("breakpointId")) << bp;
  debugger.Call("Runtime.runIfWaitingForDebugger");
  // The game's modules load once it runs: the breakpoint is placed then.
  json resolved = debugger.Event("Debugger.breakpointResolved");
  EXPECT_EQ(resolved["params"]["location"]["lineNumber"], line) << resolved;

  json paused = debugger.Event("Debugger.paused");
  ASSERT_FALSE(paused.is_null());
  const json& top = paused["params"]["callFrames"][0];
  EXPECT_EQ(top["functionName"], "onSecond");
  // Under the URL of the file the loader read, so that a debugger finds it on disk.
  EXPECT_EQ(
      top["url"],
      "file://" +
          std::filesystem::weakly_canonical(CP_SOURCE_DIR "/content/game/app/JSApplication.js.txt").generic_string())
      << top;
  EXPECT_EQ(top["location"]["lineNumber"], line);
  // A CommonJS module too (read by jaspel.require, compiled by script code).
  bool cjsShown = false;
  const std::string cjsUrl =
      "file://" +
      std::filesystem::weakly_canonical(CP_SOURCE_DIR "/content/game/app/plural.cjs.js.txt").generic_string();
  for (const json& m : debugger.Received())
    cjsShown = cjsShown || (m.value("method", "") == "Debugger.scriptParsed" && m["params"]["url"] == cjsUrl);
  EXPECT_TRUE(cjsShown) << cjsUrl;
  json self = debugger.Call("Runtime.getProperties", {{"objectId", top["this"]["objectId"]}, {"ownProperties", true}});
  int seconds = -1;
  for (const json& p : self["result"]["result"])
    if (p["name"] == "seconds") seconds = p["value"]["value"];
  EXPECT_EQ(seconds, 0);
  std::this_thread::sleep_until(launched + std::chrono::seconds(kSeconds + 1));
  debugger.Send("Debugger.stepOver");
  json stepped = debugger.Event("Debugger.paused");
  ASSERT_FALSE(stepped.is_null());
  EXPECT_EQ(stepped["params"]["callFrames"][0]["location"]["lineNumber"], line + 1);
  debugger.Call("Debugger.removeBreakpoint", {{"breakpointId", bp["result"]["breakpointId"]}});
  debugger.Send("Debugger.resume");

  auto r = player.get();
  std::filesystem::remove_all(data);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.output.find("script stopped by the host"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("script debugger: attached, the game starts"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("[game] JSApplication quitting after"), std::string::npos) << r.output;
}

TEST(ScriptDebugger, WaitingNeedsAPort) {
  auto r = e2e::Play("--wait-debugger --frames 1");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.output.find("--wait-debugger needs --debug-port"), std::string::npos) << r.output;
}

// node's command-line debugger, driven through its standard input, on the sample game: a breakpoint in a
// per-frame hook, a backtrace, a 20 KB result, a step, continuing; then it leaves and the game runs to its end.
TEST(ScriptDebugger, NodesCommandLineDebuggerWorksThroughTheSampleGame) {
  const char* node = "/usr/bin/node";
  if (access(node, X_OK) != 0) GTEST_SKIP() << "node is not installed (scripts/install-deps installs it)";
  auto data = e2e::TempData("node-inspect");
  uint16_t port = FreePort();
  auto player = cp::testing::OnThread([&] {
    return e2e::Play("--seconds 50 --splash-seconds 0 --wait-debugger --debug-port " + std::to_string(port) +
                     " --data " + e2e::Quote(data));
  });
  bool listening = false;
  for (int i = 0; i < 300 && !listening; ++i) {
    try {
      listening = cdptest::Get(port, "/json/list", "localhost:" + std::to_string(port)).status == 200;
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ASSERT_TRUE(listening) << player.get().output;
  // FrameCounter's per-frame hook, "this.frames++;", its line counted from 1 as node counts.
  int line = 0;
  {
    std::ifstream source(CP_SOURCE_DIR "/content/game/app/FrameCounter.js.txt");
    std::string text;
    for (int n = 1; std::getline(source, text) && line == 0; ++n)
      if (text.find("this.frames++") != std::string::npos) line = n;
  }
  ASSERT_GT(line, 0);
  Child debugger({node, "inspect", "127.0.0.1:" + std::to_string(port)});
  ASSERT_TRUE(debugger.Started());
  const auto wait = std::chrono::seconds(30);
  ASSERT_TRUE(debugger.WaitFor("debug>", wait)) << debugger.Output();
  auto at = [](int n) { return "FrameCounter.js.txt:" + std::to_string(n); };
  debugger.Write("sb('FrameCounter.js.txt', " + std::to_string(line) + ")\n");
  ASSERT_TRUE(debugger.WaitFor("break in ", wait)) << debugger.Output();
  EXPECT_TRUE(debugger.WaitFor(at(line), wait)) << debugger.Output();
  debugger.Write("bt\n");
  EXPECT_TRUE(debugger.WaitFor("#0 ", wait)) << debugger.Output();
  debugger.Write("exec 'x'.repeat(20000) + 'end'\n");
  // node shows the first 10,000 characters and counts the rest: all of it arrived, in one message.
  EXPECT_TRUE(debugger.WaitFor("... 10003 more characters", wait)) << debugger.Output().substr(0, 4000);
  EXPECT_TRUE(debugger.WaitFor(std::string(10000, 'x'), wait));
  size_t breaks = debugger.Count("break in ");
  debugger.Write("next\n");
  EXPECT_TRUE(debugger.WaitForCount("break in ", breaks + 1, wait)) << debugger.Output().substr(0, 4000);
  EXPECT_NE(debugger.Output().find(at(line + 1)), std::string::npos) << debugger.Output().substr(0, 4000);
  // On to the next frame's call of the hook.
  debugger.Write("cont\n");
  EXPECT_TRUE(debugger.WaitForCount("break in ", breaks + 2, wait)) << debugger.Output().substr(0, 4000);
  debugger.Write(".exit\n");
  debugger.CloseInput();
  EXPECT_TRUE(debugger.WaitForExit(wait));
  auto r = player.get();
  std::filesystem::remove_all(data);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("[game] JSApplication quitting after"), std::string::npos) << r.output;
  const std::string out = debugger.Output();
  EXPECT_EQ(out.find("wasn't found"), std::string::npos) << out.substr(0, 4000);
  EXPECT_EQ(out.find("Error"), std::string::npos) << out.substr(0, 4000);
}
