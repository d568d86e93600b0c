// The inspector's network side: HTTP discovery and one WebSocket debugging session, on 127.0.0.1 only.
// Everything runs on the thread that polls it (the engine's main thread): nothing here is locked, and a
// message is only read when the owner polls, so the debugger can never touch the engine from another thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace cp::jaspel {

class InspectorServer {
 public:
  // `targetId` names the one debugging target: its WebSocket path is "/" + targetId.
  InspectorServer(std::string targetId, std::string title);
  ~InspectorServer();
  InspectorServer(const InspectorServer&) = delete;
  InspectorServer& operator=(const InspectorServer&) = delete;

  // Listens on 127.0.0.1:port (0 picks a free port). False with `error` set when the port cannot be had.
  bool Listen(uint16_t port, std::string& error);
  uint16_t Port() const;

  // How long a debugging session may stay silent after its handshake before it is closed (60 s unless set).
  void SetSilenceLimit(std::chrono::milliseconds limit);
  // The JSON document served at /json/protocol: the domains and commands the agent answers.
  void SetProtocol(std::string json);

  void Poll();                                 // runs a bounded amount of what is ready; never blocks
  void RunFor(std::chrono::milliseconds max);  // waits at most `max` for something to run, then runs it

  bool Connected() const;                  // a debugging session is open
  std::deque<std::string> TakeMessages();  // the session's messages received since the last call, in order
  bool TakeSessionEnded();                 // whether a session ended since the last call
  void Send(std::string text);             // to the open session; dropped when there is none

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Whether a Host header names this machine's loopback: "localhost", a 127.x.x.x address or [::1], with an
// optional port. Anything else may be a name that a web page rebound to 127.0.0.1.
bool IsLoopbackHost(const std::string& host);

}  // namespace cp::jaspel
