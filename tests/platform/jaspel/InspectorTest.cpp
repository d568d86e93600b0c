// The inspector's server and protocol against a real engine: discovery, the Host check, one debugger at a time,
// descriptor exhaustion, silent sessions, the calls command-line debuggers make, large and malformed messages.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "InspectorFixture.h"
#include "helpers/OnThread.h"
#include "platform/jaspel/InspectorServer.h"
#include "platform/jaspel/jaspel.h"
#include "platform/secrets/Json.h"

namespace {

using cdptest::Debugger;
using cdptest::Get;
using cdptest::HttpAnswer;
using cdptest::json;
using cdptest::kWait;
using cdptest::RawSession;
using inspectortest::gState;
using inspectortest::Inspector;
using namespace std::chrono_literals;

// Holds `count` TCP connections to 127.0.0.1:port in a child process (whose descriptors are its own) until
// Release; only system calls run in the child.
class ConnectionHolder {
 public:
  // Returns once the child has opened its connections or given up. The child writes one byte to
  // `ready` after the last connect; if a socket or connect fails it exits instead, its end of the
  // pipe closes and the parent's read returns 0, so Held() stays false.
  ConnectionHolder(uint16_t port, int count) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      close(ready[0]);
      // A pipe reports end of file when its last write end closes, so a copy left open in the
      // child would keep its own read below blocked for good.
      close(release[1]);
      sockaddr_in addr{};
      addr.sin_family = AF_INET;
      addr.sin_port = htons(port);
      addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      for (int i = 0; i < count; ++i) {
        int s = socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0 || connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(1);
      }
      char c = 1;
      if (write(ready[1], &c, 1) != 1) _exit(1);
      while (read(release[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    // Without this close the parent would hold a write end itself, and the read below would hang
    // if the child exited without sending its byte.
    close(ready[1]);
    close(release[0]);
    char c = 0;
    held_ = child_ > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    release_ = release[1];
  }
  ~ConnectionHolder() { Release(); }
  bool Held() const { return held_; }
  // Closing the pipe tells the child to exit, and waitpid returns when it is gone, its sockets
  // closed with it. std::exchange leaves -1 behind, so the destructor's call after an explicit
  // Release does nothing; waitpid must not be reached with -1, which would wait for any child of
  // the process.
  void Release() {
    if (release_ >= 0) close(std::exchange(release_, -1));
    if (child_ > 0) waitpid(std::exchange(child_, -1), nullptr, 0);
  }

 private:
  pid_t child_ = -1;
  int release_ = -1;
  bool held_ = false;
};

int OpenDescriptors() {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Ends the test binary when `Done` is not called within `limit`: a call that never returns would hang the run.
class Watchdog {
 public:
  Watchdog(std::chrono::seconds limit, const char* what)
      : thread_([this, limit, what] {
          std::unique_lock lock(mutex_);
          if (!cv_.wait_for(lock, limit, [this] { return done_; })) {
            fprintf(stderr, "watchdog: %s did not return\n", what);
            _exit(3);
          }
        }) {}
  ~Watchdog() { Done(); }
  // Can be called twice, as joinable() is false after the first join. done_ changes under the
  // mutex, so the waiting thread cannot test it, miss the notification and sleep on until the
  // limit.
  void Done() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  // Declared last so that the mutex, the condition variable and the flag exist before the thread
  // that uses them starts.
  std::thread thread_;
};

TEST(InspectorHost, OnlyLoopbackNamesPass) {
  struct Case {
    const char* host;
    bool loopback;
  } cases[] = {{"localhost", true},
               {"LOCALHOST:9229", true},
               {"127.0.0.1:9229", true},
               {"127.1.2.3", true},
               {"[::1]:9229", true},
               {"[::1]", true},
               {"evil.example", false},
               {"evil.example:9229", false},
               {"localhost.evil.example", false},
               {"192.168.1.2:9229", false},
               {"", false},
               {"localhost:", false},
               {"localhost:92x9", false},
               {"[::1", false},
               {"127.0.0.1:9229:1", false}};
  for (const Case& c : cases) EXPECT_EQ(cp::jaspel::IsLoopbackHost(c.host), c.loopback) << c.host;
}

TEST_F(Inspector, APortThatCannotBeHadFailsTheInspectorOnly) {
  JaspelIsolate* other = CreateJSEngine();
  ASSERT_NE(other, nullptr);
  // Cleared here so that the count of 4 below stands for one log entry per refused
  // CreateInspector.
  state.log.clear();
  EXPECT_FALSE(CreateInspector(other, port));  // taken by the first engine's inspector
  EXPECT_FALSE(CreateInspector(other, -1));
  // One past the largest TCP port: cut to 16 bits it would become port 0, which asks the system
  // for a free port and would succeed.
  EXPECT_FALSE(CreateInspector(other, 65536));
  EXPECT_FALSE(CreateInspector(engine, 0));  // one inspector an engine
  EXPECT_EQ(state.log.size(), 4u);
  EXPECT_FALSE(InspectorTick(other));
  DestroyJSEngine(other);
  // Destroyed with its engine, the inspector gives its port back.
  DestroyJSEngine(engine);
  engine = CreateJSEngine();
  ASSERT_NE(engine, nullptr);
  EXPECT_TRUE(CreateInspector(engine, port));
}

TEST_F(Inspector, DiscoveryNamesTheTargetAndRefusesForeignHosts) {
  std::string self = "127.0.0.1:" + std::to_string(port);
  auto answers = Ticking([&] {
    return std::vector<HttpAnswer>{
        Get(port, "/json/list", self), Get(port, "/json/version", "localhost"), Get(port, "/json?t=1", self),
        Get(port, "/json/list", "evil.example:" + std::to_string(port)), Get(port, "/elsewhere", self)};
  });
  ASSERT_EQ(answers[0].status, 200);
  json list = cp::secrets::ParseJson(answers[0].body);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["webSocketDebuggerUrl"], "ws://" + self + "/" + list[0]["id"].get<std::string>());
  EXPECT_EQ(answers[1].status, 200);
  EXPECT_EQ(cp::secrets::ParseJson(answers[1].body)["Protocol-Version"], "1.3");
  EXPECT_EQ(answers[2].status, 200);
  EXPECT_EQ(answers[3].status, 403);
  EXPECT_EQ(answers[4].status, 404);

  // The WebSocket upgrade checks the Host header too, and a second debugger waits its turn.
  std::string path = Ticking([&] { return Path(); });
  bool foreignRefused = Ticking([&] { return !RawSession().Open(port, path, "rebound.example").empty(); });
  EXPECT_TRUE(foreignRefused);
  Attach(false);
  bool secondRefused = Ticking([&] {
    Debugger second;
    try {
      second.Connect(port, path);
    } catch (const std::exception&) {
      return true;
    }
    return false;
  });
  EXPECT_TRUE(secondRefused);
}

// The tick's result follows the run command, not the connection: it is false while a debugger is
// merely attached, true after Runtime.runIfWaitingForDebugger, and false again within some ticks
// of the debugger closing.
TEST_F(Inspector, TickReportsADebuggerOnceItSaysToRun) {
  EXPECT_FALSE(InspectorTick(engine));
  Attach();
  EXPECT_FALSE(InspectorTick(engine));
  Ticking([&] { return debugger.Call("Runtime.runIfWaitingForDebugger"); });
  EXPECT_TRUE(InspectorTick(engine));
  debugger.Close();
  bool gone = false;
  for (int i = 0; i < 500 && !gone; ++i, std::this_thread::sleep_for(2ms)) gone = !InspectorTick(engine);
  EXPECT_TRUE(gone);
}

TEST(InspectorServer, ClosingTheServerSendsTheDebuggerACloseFrame) {
  auto server = std::make_unique<cp::jaspel::InspectorServer>("t", "test");
  std::string error;
  ASSERT_TRUE(server->Listen(0, error)) << error;
  RawSession ws;
  // The client's handshake waits for answers the server gives while RunFor runs, so the client
  // gets its own thread and this one pumps the server until it finishes.
  auto client = cp::testing::OnThread([&] {
    ASSERT_EQ(ws.Open(server->Port(), "/t", "127.0.0.1"), "");
    ws.SendText("{}");
  });
  auto deadline = std::chrono::steady_clock::now() + 4 * kWait;
  while (client.wait_for(0s) != std::future_status::ready && std::chrono::steady_clock::now() < deadline)
    server->RunFor(10ms);
  client.get();
  while (!server->Connected() && std::chrono::steady_clock::now() < deadline) server->RunFor(10ms);
  ASSERT_TRUE(server->Connected());
  auto read = cp::testing::OnThread([&] { return ws.ReadClose(); });
  // No RunFor comes after this, so the destructor itself has to get the close frame out to the
  // reader started above.
  server.reset();
  RawSession::Close end = read.get();
  EXPECT_TRUE(end.closed);
  EXPECT_EQ(end.code, 1001);  // going away
}

TEST_F(Inspector, ADebuggerThatLeavesWhilePausedResumesTheScript) {
  Attach();
  Breakpoint(1);
  std::string completion;
  json paused = WhilePaused(
      "run(1)",
      [&] {
        json p = debugger.Event("Debugger.paused");
        // Closed without a resume command, so the script can complete only if the engine resumes
        // it when the connection drops. The event is returned to show that the pause really took
        // place.
        debugger.Close();
        return p;
      },
      &completion);
  ASSERT_FALSE(paused.is_null());
  EXPECT_EQ(completion, "24");
  // Its breakpoints left with it, and the next debugger can attach.
  EXPECT_EQ(Run("run(1)"), "24");
  Debugger next;
  std::string path = Ticking([&] { return Path(); });
  Ticking([&] {
    next.Connect(port, path);
    return 0;
  });
  json reply = Ticking([&] { return next.Call("Runtime.evaluate", {{"expression", "run(3)"}}); });
  EXPECT_EQ(reply["result"]["result"]["value"], 28);
}

TEST_F(Inspector, ConnectionsBeyondTheDescriptorLimitStopNeitherTicksNorTheNextDebugger) {
  std::string path = Ticking([&] { return Path(); });
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  {
    ConnectionHolder holder(port, 64);  // before the limit drops: the holder's pipes need descriptors too
    ASSERT_TRUE(holder.Held());
    rlimit low = saved;
    // The limit bounds descriptor numbers: with 20 open and numbered without gaps it becomes 30,
    // so about ten more fit, far fewer than the 64 waiting connections. The hard limit is left
    // alone, which lets an unprivileged process raise the soft one again afterwards.
    low.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + 10);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // Puts the old limit back when the block is left, also by a failed ASSERT, which returns from
    // the test.
    struct Restore {
      rlimit limit;
      ~Restore() { setrlimit(RLIMIT_NOFILE, &limit); }
    } restore{saved};
    {
      Watchdog watchdog(120s, "InspectorTick with descriptors exhausted");
      // Long enough for the listener to run out of descriptors and retry several times. A tick that waits for
      // held connections to time out (10 s each) is the fault; a loaded machine's tick takes milliseconds.
      auto until = std::chrono::steady_clock::now() + 1s;
      auto longest = std::chrono::steady_clock::duration::zero();
      for (int ticks = 0; std::chrono::steady_clock::now() < until || ticks < 100; ++ticks) {
        auto start = std::chrono::steady_clock::now();
        InspectorTick(engine);
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
      }
      EXPECT_LT(longest, 5s);
    }
    // Returns after the child has been reaped, so its 64 sockets are closed before the debugger
    // connects.
    holder.Release();
    // Once the others have gone, a debugger attaches and is answered, the limit still low.
    Ticking([&] {
      debugger.Connect(port, path);
      return 0;
    });
    json reply = Ticking([&] { return debugger.Call("Runtime.evaluate", {{"expression", "run(3)"}}); });
    EXPECT_EQ(reply["result"]["result"]["value"], 28);
  }
}

TEST(InspectorServer, ASessionThatNeverSpeaksIsClosedAndFreesTheSlot) {
  cp::jaspel::InspectorServer server("t", "test");
  server.SetSilenceLimit(200ms);
  std::string error;
  ASSERT_TRUE(server.Listen(0, error)) << error;
  // Runs the server until the condition holds or the deadline passes, and tells which. The
  // condition is tested before the clock, so one that comes true in the last round still counts.
  auto poll = [&](auto&& until) {
    auto deadline = std::chrono::steady_clock::now() + 4 * kWait;
    bool met = false;
    while (!(met = until()) && std::chrono::steady_clock::now() < deadline) server.RunFor(10ms);
    return met;
  };
  Debugger silent;
  auto connected = cp::testing::OnThread([&] { silent.Connect(server.Port(), "/t"); });
  ASSERT_TRUE(poll([&] { return connected.wait_for(0s) == std::future_status::ready; }));
  connected.get();
  ASSERT_TRUE(poll([&] { return server.Connected(); }));
  EXPECT_TRUE(poll([&] { return !server.Connected(); }));
  EXPECT_TRUE(server.TakeSessionEnded());
  // One that speaks at once stays past the limit.
  Debugger speaking;
  auto attached = cp::testing::OnThread([&] {
    speaking.Connect(server.Port(), "/t");
    speaking.SendRaw("hello");
  });
  ASSERT_TRUE(poll([&] { return !server.TakeMessages().empty(); }));
  attached.get();
  // 600 ms is three times the silence limit, and the server is kept running meanwhile so that the
  // limit could take effect.
  auto later = std::chrono::steady_clock::now() + 600ms;
  poll([&] { return std::chrono::steady_clock::now() > later; });
  EXPECT_TRUE(server.Connected());
}

TEST_F(Inspector, TheCallsACommandLineDebuggerMakesAtStartAreAnswered) {
  Attach(false);
  const char* const calls[] = {"Runtime.enable",
                               "Profiler.enable",
                               R"(Profiler.setSamplingInterval {"interval": 100})",
                               "Debugger.enable",
                               R"(Debugger.setPauseOnExceptions {"state": "none"})",
                               R"(Debugger.setAsyncCallStackDepth {"maxDepth": 0})",
                               R"(Debugger.setBlackboxPatterns {"patterns": []})",
                               "Runtime.runIfWaitingForDebugger",
                               "Profiler.disable"};
  for (std::string call : calls) {
    // Splits at the first space, so spaces inside the JSON are left alone. "Runtime.enable" has
    // none: its parameters become an empty object, and substr with npos as the length takes the
    // whole name.
    size_t space = call.find(' ');
    json params = space == std::string::npos ? json::object() : cp::secrets::ParseJson(call.substr(space + 1));
    json reply = Ticking([&] { return debugger.Call(call.substr(0, space), params); });
    EXPECT_TRUE(reply.contains("result") && !reply.contains("error")) << call << " -> " << reply;
  }
}

TEST_F(Inspector, TheProtocolDescriptionListsTheDomainsAndCommandsAnswered) {
  HttpAnswer answer = Ticking([&] { return Get(port, "/json/protocol", "127.0.0.1:" + std::to_string(port)); });
  ASSERT_EQ(answer.status, 200);
  json protocol = cp::secrets::ParseJsonOrDiscarded(answer.body);
  ASSERT_TRUE(protocol.contains("domains")) << answer.body;
  std::map<std::string, std::set<std::string>> commands, events;
  for (const json& domain : protocol["domains"]) {
    for (const json& command : domain["commands"]) commands[domain["domain"]].insert(command["name"]);
    for (const json& event : domain.value("events", json::array())) events[domain["domain"]].insert(event["name"]);
  }
  // The events sent too: a client that builds its API from this description subscribes to them by name.
  for (const char* event :
       {"Debugger.paused", "Debugger.resumed", "Debugger.scriptParsed", "Debugger.breakpointResolved",
        "Runtime.consoleAPICalled", "Runtime.exceptionThrown", "Runtime.executionContextCreated"}) {
    std::string name = event;
    // Splits "Debugger.paused" into "Debugger" and "paused". operator[] adds an empty set for a
    // domain that is missing, so the check then fails with the event's name and does not crash.
    EXPECT_TRUE(events[name.substr(0, name.find('.'))].count(name.substr(name.find('.') + 1))) << name;
  }
  EXPECT_TRUE(commands["Runtime"].count("evaluate"));
  EXPECT_TRUE(commands["Debugger"].count("setBreakpointByUrl"));
  EXPECT_TRUE(commands["Profiler"].count("enable"));
  EXPECT_FALSE(commands.count("Nowhere"));
  EXPECT_EQ(protocol["version"]["major"], "1");
}

TEST_F(Inspector, ALargeMessageGoesOutAsOneFrame) {
  std::string path = Ticking([&] { return Path(); });
  // The frame header straight off the socket: fin bit and opcode, then the payload length.
  auto header = Ticking([&] {
    RawSession ws;
    EXPECT_EQ(ws.Open(port, path, "127.0.0.1"), "");
    // The reply holds the 20000 characters plus the JSON around them, so its payload exceeds 20000
    // bytes and still fits the 16-bit length form, which ends at 65535.
    ws.SendText(cp::secrets::DumpJson(
        json{{"id", 1}, {"method", "Runtime.evaluate"}, {"params", {{"expression", "'x'.repeat(20000)"}}}}));
    std::vector<unsigned char> head = ws.ReadBytes(4);
    // The length is big-endian: bytes 0x4E 0x20 give 78 * 256 + 32 = 20000. A message split into
    // fragments would start with 0x01, as the fin bit is clear in its first frame.
    return std::vector<int>{head[0], head[1], head[2] << 8 | head[3]};
  });
  EXPECT_EQ(header[0], 0x81);  // fin, text
  EXPECT_EQ(header[1], 126);   // a 16-bit length follows
  EXPECT_GT(header[2], 20000);
}

TEST_F(Inspector, MalformedMessagesGetProtocolErrors) {
  Attach(false);
  struct Case {
    std::string message;
    int code;
  } cases[] = {
      {"not json", -32700},
      {"[1, 2]", -32600},
      {R"({"method": "Runtime.enable"})", -32600},
      {R"({"id": 1})", -32600},
      {R"({"id": 2, "method": "Nowhere.nothing"})", -32601},
      {R"({"id": 3, "method": "Runtime.enable", "params": 7})", -32602},
      {R"({"id": 4, "method": "Debugger.setBreakpointByUrl", "params": {"url": "x", "lineNumber": -1}})", -32602},
      {R"({"id": 5, "method": "Debugger.setBreakpointByUrl", "params": {"lineNumber": 1}})", -32602},
      {R"({"id": 6, "method": "Runtime.getProperties", "params": {"objectId": "nope"}})", -32000},
      {R"({"id": 7, "method": "Debugger.resume"})", -32000},
      {R"({"id": 8, "method": "Debugger.evaluateOnCallFrame", "params": {"callFrameId": "1:0", "expression": "1"}})",
       -32000},
      {R"({"id": 9, "method": "constructor"})", -32601},
  };
  // The codes are JSON-RPC's: -32700 for text that does not parse, -32600 for a message that is no
  // request, -32601 for an unknown method, -32602 for bad parameters. -32000 goes to well-formed
  // calls that cannot be carried out, such as a resume with no script paused. "constructor" is a
  // name JavaScript objects inherit, and must be as unknown as "Nowhere.nothing".
  for (const Case& c : cases) {
    json reply = Ticking([&] {
      debugger.SendRaw(c.message);
      // Some of these messages have no id to match a reply by, so the reply is recognised by its
      // error member.
      return debugger.Take([](const json& m) { return m.contains("error"); });
    });
    EXPECT_EQ(reply["error"]["code"], c.code) << c.message << " -> " << reply;
  }
  json fine = Ticking([&] { return debugger.Call("Runtime.evaluate", {{"expression", "6 * 7"}}); });
  EXPECT_EQ(fine["result"]["result"]["value"], 42);
}

}  // namespace
