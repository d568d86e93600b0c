#pragma once
// A WebSocket client (ws and wss) over one shared I/O thread for every socket. Certificates are always verified
// (the CA file of the web requests' Options chooses the trusted authorities). Operations may be called from any
// thread; the listener is called on the I/O thread. One write at a time: the caller waits for a send's `done`
// before the next send.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cp::web {

struct WebSocketOptions {
  long connectTimeoutMs = 10000;               // name lookup, TCP, TLS and the opening handshake together
  std::uint64_t maxMessageBytes = 16u << 20;   // a longer incoming message ends the connection
  long idleTimeoutS = 60;                      // silent this long (pinged at half of it): the connection ends; 0 never
};

void SetDefaultWebSocketOptions(const WebSocketOptions& options);
WebSocketOptions DefaultWebSocketOptions();

enum class WebSocketClientState { Connecting, Open, CloseSent, CloseReceived, Closed };

class WebSocketClient {
 public:
  struct Listener {
    std::function<void()> opened;
    std::function<void(bool text, std::vector<std::uint8_t> data)> message;   // one whole message
    std::function<void(std::uint16_t code, std::string reason)> closed;       // the peer's close frame
    std::function<void(std::string error)> failed;                            // connect or receive failure
  };

  WebSocketClient();
  // Drops a connection still open, without a close handshake.
  ~WebSocketClient();
  WebSocketClient(const WebSocketClient&) = delete;
  WebSocketClient& operator=(const WebSocketClient&) = delete;

  void AddSubProtocol(std::string protocol);  // before Connect; a value with CR, LF or NUL fails the connect
  // Once. Exactly one of closed/failed ends the connection (unless aborted), after which the state is Closed.
  void Connect(std::string uri, Listener listener);
  void SendText(std::vector<std::uint8_t> data, std::function<void(std::string error)> done);
  void SendBinary(std::vector<std::uint8_t> data, std::function<void(std::string error)> done);
  // The close handshake; the peer's answer arrives as `closed`.
  void Close(std::uint16_t code, std::string reason, std::function<void(std::string error)> done);
  // Drops the connection at once; no listener call follows.
  void Abort();
  WebSocketClientState State() const;

  struct Session;

 private:
  std::shared_ptr<Session> s_;
};

}  // namespace cp::web
