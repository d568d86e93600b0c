#pragma once
// Test support: a real WebSocket server (ws, or wss with a test certificate) on 127.0.0.1. It echoes every
// message with its type, except text commands:
//   "cmd:close CODE REASON"  closes with that status;      "cmd:drop"      drops the TCP connection;
//   "cmd:binary N"           sends N bytes (i % 251);      "cmd:text T"    sends the text T;
//   "cmd:badtext"            sends a text message that is not UTF-8; "cmd:mute"      reads and answers nothing more.
// It records what it saw: the offered sub-protocols, the messages and the close status each client sent.
// Its network code is compiled once, in WsServer.cpp.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace cp::testing {

class WsServer {
 public:
  struct Seen {
    std::vector<std::string> offered;   // Sec-WebSocket-Protocol of each connection
    std::vector<std::string> messages;  // in arrival order, all connections
    std::vector<std::pair<int, std::string>> closes;  // close status and reason each client sent
    int connections = 0;
  };

  // Plain ws, or wss with the certificate and key files.
  explicit WsServer(std::string certFile = "", std::string keyFile = "");
  ~WsServer();
  WsServer(const WsServer&) = delete;
  WsServer& operator=(const WsServer&) = delete;

  void Stop();

  int port() const { return port_; }
  std::string url(const std::string& path = "/") const {
    return std::string(tls_ ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port_) + path;
  }
  // The sub-protocol the server picks when a client offers it (none by default).
  void Choose(std::string protocol) {
    std::lock_guard lock(mu_);
    choose_ = std::move(protocol);
  }
  Seen seen() const {
    std::lock_guard lock(mu_);
    return seen_;
  }
  // Waits (bounded) until `pred(seen())` holds.
  template <class P>
  bool WaitFor(P pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mu_);
    return cv_.wait_for(lock, limit, [&] { return pred(seen_); });
  }

 private:
  struct Net;  // the listening socket and the connections' code
  void Accept();

  bool tls_;
  std::unique_ptr<Net> net_;
  int port_ = 0;
  std::thread thread_;
  std::vector<std::thread> workers_;
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::vector<int> open_;
  bool stopped_ = false;
  std::string choose_;
  Seen seen_;
};

}  // namespace cp::testing
