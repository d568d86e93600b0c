#include "platform/web/WebSocketClient.h"

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/web/HttpClient.h"
#include "platform/web/WebRequest.h"

namespace cp::web {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = boost::beast::websocket;
namespace ssl = boost::asio::ssl;
using tcp = boost::asio::ip::tcp;

namespace {

std::mutex g_optionsMutex;
WebSocketOptions g_options;

// The one I/O thread of every socket. It is stopped and joined at exit; the context itself is never destroyed,
// so a socket released later still finds it.
class IoThread {
 public:
  static IoThread& Get() {
    static IoThread* thread = new IoThread;
    static Stopper stopper{thread};
    return *thread;
  }
  asio::io_context ctx;

 private:
  IoThread() : guard_(asio::make_work_guard(ctx)), thread_([this] { Run(); }) {}
  void Run() {
    for (;;) {
      try {
        ctx.run();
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

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::optional<Target> ParseUri(const std::string& uri, std::string& error) {
  Target t;
  const auto colon = uri.find("://");
  if (colon == std::string::npos) {
    error = "Invalid WebSocket address: " + uri;
    return std::nullopt;
  }
  const std::string scheme = Lower(uri.substr(0, colon));
  if (scheme == "wss") t.tls = true;
  else if (scheme != "ws") {
    error = "Only ws and wss addresses are supported: " + uri;
    return std::nullopt;
  }
  std::string rest = uri.substr(colon + 3);
  if (rest.find('#') != std::string::npos) {
    error = "A WebSocket address has no fragment: " + uri;
    return std::nullopt;
  }
  const auto slash = rest.find_first_of("/?");
  std::string authority = rest.substr(0, slash);
  t.path = slash == std::string::npos ? "/" : rest.substr(slash);
  if (t.path[0] == '?') t.path = "/" + t.path;
  if (authority.find('@') != std::string::npos || authority.empty()) {
    error = "Invalid WebSocket address: " + uri;
    return std::nullopt;
  }
  t.hostHeader = authority;
  std::string port;
  if (authority[0] == '[') {
    const auto close = authority.find(']');
    if (close == std::string::npos) {
      error = "Invalid WebSocket address: " + uri;
      return std::nullopt;
    }
    t.host = authority.substr(1, close - 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':') {
        error = "Invalid WebSocket address: " + uri;
        return std::nullopt;
      }
      port = authority.substr(close + 2);
    }
  } else {
    const auto c = authority.rfind(':');
    t.host = authority.substr(0, c);
    if (c != std::string::npos) port = authority.substr(c + 1);
  }
  if (port.empty()) port = t.tls ? "443" : "80";
  if (t.host.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(port) == 0 || std::stoi(port) > 65535) {
    error = "Invalid WebSocket address: " + uri;
    return std::nullopt;
  }
  for (unsigned char c : uri)
    if (c <= 0x20 || c == 0x7f) {
      error = "Invalid WebSocket address: " + uri;
      return std::nullopt;
    }
  t.port = port;
  return t;
}

}  // namespace

void SetDefaultWebSocketOptions(const WebSocketOptions& options) {
  std::lock_guard lock(g_optionsMutex);
  g_options = options;
}

WebSocketOptions DefaultWebSocketOptions() {
  std::lock_guard lock(g_optionsMutex);
  return g_options;
}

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

namespace {

template <bool Tls>
class Connection : public WebSocketClient::Session::Io {
  using Next = std::conditional_t<Tls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

 public:
  Connection(WebSocketClient::Session* s, Target t) : s_(s), t_(std::move(t)), resolver_(IoThread::Get().ctx) {}

  void Start() override {
    if constexpr (Tls) {
      // The context must exist before the stream; certificates are always verified.
      tls_.emplace(ssl::context::tls_client);
      tls_->set_verify_mode(ssl::verify_peer);
      beast::error_code ec;
      if (s_->caFile.empty()) tls_->set_default_verify_paths(ec);
      else tls_->load_verify_file(s_->caFile, ec);
      if (ec) return s_->Fail("Cannot load the trusted certificates: " + ec.message());
      ws_.emplace(IoThread::Get().ctx, *tls_);
    } else {
      ws_.emplace(IoThread::Get().ctx);
    }
    auto self = s_->shared_from_this();
    resolver_.async_resolve(t_.host, t_.port, [this, self](beast::error_code ec, tcp::resolver::results_type results) {
      if (ec) return s_->Fail(ec.message());
      if (s_->aborted) return;
      auto& tcpStream = beast::get_lowest_layer(*ws_);
      tcpStream.expires_after(std::chrono::milliseconds(s_->options.connectTimeoutMs));
      tcpStream.async_connect(results, [this, self](beast::error_code ec, const tcp::endpoint&) {
        if (ec) return s_->Fail(ec.message());
        // Messages go out as they are sent, not held back for the peer's acknowledgement.
        beast::error_code ignored;
        beast::get_lowest_layer(*ws_).socket().set_option(tcp::no_delay(true), ignored);
        if constexpr (Tls) {
          SSL* h = ws_->next_layer().native_handle();
          beast::error_code addrEc;
          asio::ip::make_address(t_.host, addrEc);
          const bool isIp = !addrEc;
          if (isIp) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(h), t_.host.c_str());
          } else {
            SSL_set_tlsext_host_name(h, t_.host.c_str());
            SSL_set1_host(h, t_.host.c_str());
          }
          ws_->next_layer().async_handshake(ssl::stream_base::client, [this, self](beast::error_code ec) {
            if (ec) return s_->Fail(ec.message());
            Upgrade();
          });
        } else {
          Upgrade();
        }
      });
    });
  }

  void Write(bool text, std::shared_ptr<std::vector<std::uint8_t>> data,
             std::function<void(beast::error_code)> done) override {
    ws_->text(text);
    auto self = s_->shared_from_this();
    ws_->async_write(asio::buffer(*data), [self, data, done = std::move(done)](beast::error_code ec, std::size_t) {
      done(ec);
    });
  }

  void Close(websocket::close_reason reason, std::function<void(beast::error_code)> done) override {
    s_->state = WebSocketClientState::CloseSent;
    auto self = s_->shared_from_this();
    ws_->async_close(reason, [self, done = std::move(done)](beast::error_code ec) { done(ec); });
  }

  void Abort() override {
    resolver_.cancel();
    if (!ws_) return;
    beast::error_code ec;
    beast::get_lowest_layer(*ws_).socket().close(ec);
  }

 private:
  void Upgrade() {
    auto& tcpStream = beast::get_lowest_layer(*ws_);
    tcpStream.expires_never();  // the WebSocket stream keeps its own time-outs from here
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::milliseconds(s_->options.connectTimeoutMs);
    if (s_->options.idleTimeoutS > 0) {
      timeouts.idle_timeout = std::chrono::seconds(s_->options.idleTimeoutS);
      timeouts.keep_alive_pings = true;
    } else {
      timeouts.idle_timeout = websocket::stream_base::none();
      timeouts.keep_alive_pings = false;
    }
    ws_->set_option(timeouts);
    ws_->read_message_max(static_cast<std::size_t>(s_->options.maxMessageBytes));
    std::string offered;
    for (const auto& p : s_->protocols) offered += (offered.empty() ? "" : ", ") + p;
    if (!offered.empty())
      ws_->set_option(websocket::stream_base::decorator(
          [offered](websocket::request_type& req) { req.set(beast::http::field::sec_websocket_protocol, offered); }));
    auto self = s_->shared_from_this();
    ws_->async_handshake(response_, t_.hostHeader, t_.path, [this, self](beast::error_code ec) {
      if (ec) return s_->Fail(ec.message());
      // The server may pick only one of the offered sub-protocols.
      auto chosen = response_[beast::http::field::sec_websocket_protocol];
      if (!chosen.empty()) {
        bool offered = false;
        for (const auto& p : s_->protocols) offered = offered || p == chosen;
        if (!offered) {
          Abort();
          return s_->Fail("The server chose the sub-protocol " + std::string(chosen) + ", which was not offered");
        }
      }
      s_->Opened();
      Read();
    });
  }

  void Read() {
    auto self = s_->shared_from_this();
    ws_->async_read_some(buffer_, 8192, [this, self](beast::error_code ec, std::size_t) {
      if (ec == websocket::error::closed) {
        s_->state = WebSocketClientState::CloseReceived;
        const auto& r = ws_->reason();
        // A close frame without a status reads as 1005, the code that stands for "no status".
        return s_->Closed(r.code ? r.code : static_cast<std::uint16_t>(websocket::close_code::no_status),
                          std::string(r.reason.c_str()));
      }
      if (ec) return s_->Fail(ec.message());
      if (ws_->is_message_done()) {
        const auto data = buffer_.data();
        const auto* p = static_cast<const std::uint8_t*>(data.data());
        std::vector<std::uint8_t> message(p, p + data.size());
        buffer_.clear();
        s_->Message(ws_->got_text(), std::move(message));
      }
      Read();
    });
  }

  WebSocketClient::Session* s_;  // owns this; every handler holds the session
  Target t_;
  tcp::resolver resolver_;
  std::optional<ssl::context> tls_;
  std::optional<websocket::stream<Next>> ws_;
  beast::flat_buffer buffer_;
  websocket::response_type response_;
};

}  // namespace

WebSocketClient::WebSocketClient() : s_(std::make_shared<Session>()) {
  s_->options = DefaultWebSocketOptions();
  s_->caFile = DefaultOptions().caFile;
}

WebSocketClient::~WebSocketClient() { Abort(); }

void WebSocketClient::AddSubProtocol(std::string protocol) { s_->protocols.push_back(std::move(protocol)); }

void WebSocketClient::Connect(std::string uri, Listener listener) {
  asio::post(IoThread::Get().ctx, [s = s_, uri = std::move(uri), listener = std::move(listener)]() mutable {
    if (s->aborted) return;
    s->listener = std::move(listener);
    for (const auto& p : s->protocols)
      if (!IsHeaderValueSafe(p)) return s->Fail("Refused a sub-protocol with a line break or NUL");
    std::string error;
    auto target = ParseUri(uri, error);
    if (!target) return s->Fail(error);
    if (target->tls) s->io = std::make_unique<Connection<true>>(s.get(), std::move(*target));
    else s->io = std::make_unique<Connection<false>>(s.get(), std::move(*target));
    s->io->Start();
  });
}

namespace {
void Done(const std::function<void(std::string)>& done, beast::error_code ec) {
  if (done) done(ec ? ec.message() : std::string());
}
}  // namespace

void WebSocketClient::SendText(std::vector<std::uint8_t> data, std::function<void(std::string)> done) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(data));
  asio::post(IoThread::Get().ctx, [s = s_, bytes, done = std::move(done)] {
    if (!s->io || s->state != WebSocketClientState::Open) return Done(done, asio::error::not_connected);
    s->io->Write(true, bytes, [done](beast::error_code ec) { Done(done, ec); });
  });
}

void WebSocketClient::SendBinary(std::vector<std::uint8_t> data, std::function<void(std::string)> done) {
  auto bytes = std::make_shared<std::vector<std::uint8_t>>(std::move(data));
  asio::post(IoThread::Get().ctx, [s = s_, bytes, done = std::move(done)] {
    if (!s->io || s->state != WebSocketClientState::Open) return Done(done, asio::error::not_connected);
    s->io->Write(false, bytes, [done](beast::error_code ec) { Done(done, ec); });
  });
}

void WebSocketClient::Close(std::uint16_t code, std::string reason, std::function<void(std::string)> done) {
  asio::post(IoThread::Get().ctx, [s = s_, code, reason = std::move(reason), done = std::move(done)] {
    if (!s->io || s->state != WebSocketClientState::Open) return Done(done, asio::error::not_connected);
    websocket::close_reason r;
    r.code = code;
    r.reason.assign(reason.data(), std::min<std::size_t>(reason.size(), r.reason.max_size()));  // a frame holds 123 bytes
    s->io->Close(r, [done](beast::error_code ec) { Done(done, ec); });
  });
}

void WebSocketClient::Abort() {
  if (s_->aborted.exchange(true)) return;
  s_->state = WebSocketClientState::Closed;
  asio::post(IoThread::Get().ctx, [s = s_] {
    s->End();
    if (s->io) s->io->Abort();
  });
}

WebSocketClientState WebSocketClient::State() const { return s_->state; }

}  // namespace cp::web
