#pragma once
// What the WebSocket client's units share (WebSocketClient.cpp, and the plain and TLS connections, each made in a
// unit of its own): the I/O thread, a parsed target, the session and the connections' interface.
#include <atomic>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/websocket/rfc6455.hpp>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/web/WebSocketClient.h"

namespace cp::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// The one I/O thread of every socket. It is stopped and joined at exit; the context itself is never destroyed,
// so a socket released later still finds it.
class IoThread {
 public:
  static IoThread& Get();
  asio::io_context ctx;

 private:
  IoThread() : guard_(asio::make_work_guard(ctx)), thread_([this] { Run(); }) {}
  // Work tends to come in exchanges (a message out, its answer back): for a moment after each piece of work the
  // thread keeps looking for the next one instead of sleeping, which saves a wake-up per message each way. While it
  // looks it gives way to any thread waiting for its processor: the peer woken by our write, or the thread that
  // takes our messages, would otherwise wait until the look-out ends.
  void Run() {
    constexpr auto kStayAwake = std::chrono::microseconds(200);
    for (;;) {
      try {
        auto lastWork = std::chrono::steady_clock::now();
        while (!ctx.stopped()) {
          if (ctx.poll() > 0) {
            lastWork = std::chrono::steady_clock::now();
          } else if (std::chrono::steady_clock::now() - lastWork >= kStayAwake) {
            ctx.run_one();
            lastWork = std::chrono::steady_clock::now();
          } else {
            std::this_thread::yield();
          }
        }
        return;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "WebSocket I/O thread: %s\n", e.what());
      }
    }
  }
  void Stop() {
    guard_.reset();
    ctx.stop();
    if (thread_.joinable()) thread_.join();
  }
  struct Stopper {
    IoThread* t;
    ~Stopper() { t->Stop(); }
  };
  asio::executor_work_guard<asio::io_context::executor_type> guard_;
  std::thread thread_;
};

struct Target {
  bool tls = false;
  std::string host;        // without brackets
  std::string port;
  std::string hostHeader;  // host[:port] as written
  std::string path;        // path and query, "/" at least
};

// State shared by the caller's threads and the I/O thread. Everything but the atomics is touched on the I/O
// thread only.
struct WebSocketClient::Session : std::enable_shared_from_this<Session> {
  struct Io {
    virtual ~Io() = default;
    virtual void Start() = 0;
    virtual void Write(bool text, std::shared_ptr<std::vector<std::uint8_t>> data,
                       std::function<void(beast::error_code)> done) = 0;
    virtual void Close(websocket::close_reason reason, std::function<void(beast::error_code)> done) = 0;
    virtual void Abort() = 0;
  };

  std::atomic<WebSocketClientState> state{WebSocketClientState::Connecting};
  std::atomic<bool> aborted{false};
  std::vector<std::string> protocols;
  Listener listener;
  WebSocketOptions options;
  std::string caFile;
  std::unique_ptr<Io> io;
  bool ended = false;

  void Opened() {
    if (aborted) return;
    state = WebSocketClientState::Open;
    if (listener.opened) listener.opened();
  }
  void Message(bool text, std::vector<std::uint8_t> data) {
    if (!aborted && listener.message) listener.message(text, std::move(data));
  }
  void Fail(const std::string& error) {
    if (ended || aborted) {
      End();
      return;
    }
    Listener l = End();
    if (l.failed) l.failed(error);
  }
  void Closed(std::uint16_t code, const std::string& reason) {
    if (ended || aborted) {
      End();
      return;
    }
    Listener l = End();
    if (l.closed) l.closed(code, reason);
  }
  Listener End() {
    ended = true;
    state = WebSocketClientState::Closed;
    return std::move(listener);
  }
};

// A connection to the target over plain TCP or over TLS (each in its own unit: the TLS one costs the most to build).
std::unique_ptr<WebSocketClient::Session::Io> MakePlainConnection(WebSocketClient::Session* s, Target t);
std::unique_ptr<WebSocketClient::Session::Io> MakeTlsConnection(WebSocketClient::Session* s, Target t);

}  // namespace cp::web
