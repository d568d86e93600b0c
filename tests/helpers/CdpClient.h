// A debugger of the tests' own for the inspector: a WebSocket client whose reader thread queues what the inspector
// sends, and a one-shot HTTP GET for its discovery addresses. Its network code is compiled once, in CdpClient.cpp.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace cdptest {

using json = nlohmann::json;
using namespace std::chrono_literals;

// How long a reply or event may take before a wait gives up: generous, for a loaded sanitizer run; a passing
// wait ends as soon as its message comes.
constexpr std::chrono::milliseconds kWait = 30s;

// The debugger's side of one session.
class Debugger {
 public:
  Debugger();
  ~Debugger();
  Debugger(const Debugger&) = delete;
  Debugger& operator=(const Debugger&) = delete;

  void Connect(uint16_t port, const std::string& path);
  void Close();
  void SendRaw(const std::string& text);
  int Send(const std::string& method, json params = json::object());
  // The first message received (and not yet taken) that `match` accepts; null after kWait.
  json Take(const std::function<bool(const json&)>& match, std::chrono::milliseconds wait = kWait);
  json Reply(int id);
  json Event(const std::string& method);
  json Call(const std::string& method, json params = json::object());
  std::vector<json> Received();

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

// A WebSocket session without the debugger's reader, for what the inspector puts on the wire itself.
class RawSession {
 public:
  RawSession();
  ~RawSession();
  RawSession(const RawSession&) = delete;
  RawSession& operator=(const RawSession&) = delete;

  // Connects and sends the upgrade with `host` as its Host header: the handshake's error, empty when it passed.
  std::string Open(uint16_t port, const std::string& path, const std::string& host);
  void SendText(const std::string& text);
  // The next `count` bytes straight off the socket, frame headers included.
  std::vector<unsigned char> ReadBytes(size_t count);
  // Reads one message: whether the peer closed the session instead, and the code of its close frame.
  struct Close {
    bool closed = false;
    int code = 0;
  };
  Close ReadClose();

 private:
  struct Session;
  std::unique_ptr<Session> session_;
};

struct HttpAnswer {
  int status = 0;
  std::string body;
};

HttpAnswer Get(uint16_t port, const std::string& target, const std::string& host);

// A port of 127.0.0.1 that a listening socket holds until the object goes (nobody else can listen on it meanwhile);
// a temporary one names a port nobody listens on right now.
class TakenPort {
 public:
  TakenPort();
  ~TakenPort();
  TakenPort(const TakenPort&) = delete;
  TakenPort& operator=(const TakenPort&) = delete;
  uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A port of 127.0.0.1 nobody listens on right now (a player under test takes it a moment later).
inline uint16_t FreePort() { return TakenPort().port(); }

// The player run with --debug-port `port`: waits for its inspector (polling /json/list for up to 30 s, as the
// player starts on a loaded machine), connects `debugger` and enables the Runtime and Debugger domains. Returns the
// line of the sample game's "this.seconds++;" (JSApplication.onSecond, counted from 0 as the protocol counts), or
// -1 when the inspector never answered.
int AttachToSampleGame(Debugger& debugger, uint16_t port);

}  // namespace cdptest
