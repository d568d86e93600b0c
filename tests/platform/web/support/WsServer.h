#pragma once
// Test support: a real WebSocket server (ws, or wss with a test certificate) on 127.0.0.1. It echoes every
// message with its type, except text commands:
//   "cmd:close CODE REASON"  closes with that status;      "cmd:drop"      drops the TCP connection;
//   "cmd:binary N"           sends N bytes (i % 251);      "cmd:text T"    sends the text T;
//   "cmd:badtext"            sends a text message that is not UTF-8; "cmd:mute"      reads and answers nothing more.
// It records what it saw: the offered sub-protocols, the messages and the close status each client sent.
#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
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
  explicit WsServer(std::string certFile = "", std::string keyFile = "") : tls_(!certFile.empty()) {
    namespace asio = boost::asio;
    if (tls_) {
      ssl_.emplace(asio::ssl::context::tls_server);
      ssl_->use_certificate_chain_file(certFile);
      ssl_->use_private_key_file(keyFile, asio::ssl::context::pem);
    }
    acceptor_.open(asio::ip::tcp::v4());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind({asio::ip::make_address("127.0.0.1"), 0});
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { Accept(); });
  }
  ~WsServer() { Stop(); }

  void Stop() {
    {
      std::lock_guard lock(mu_);
      if (stopped_) return;
      stopped_ = true;
      for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
    }
    cv_.notify_all();  // a muted connection ends too
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    boost::system::error_code ec;
    acceptor_.close(ec);
    if (thread_.joinable()) thread_.join();
    for (auto& t : workers_) t.join();
  }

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
  void Accept() {
    for (;;) {
      boost::asio::ip::tcp::socket s(ctx_);
      boost::system::error_code ec;
      acceptor_.accept(s, ec);
      if (ec) return;
      std::lock_guard lock(mu_);
      if (stopped_) return;
      open_.push_back(s.native_handle());
      workers_.emplace_back([this, s = std::move(s)]() mutable { Serve(std::move(s)); });
    }
  }

  void Serve(boost::asio::ip::tcp::socket s) {
    namespace beast = boost::beast;
    try {
      if (tls_) {
        beast::websocket::stream<beast::ssl_stream<boost::asio::ip::tcp::socket>> ws(std::move(s), *ssl_);
        ws.next_layer().handshake(boost::asio::ssl::stream_base::server);
        Run(ws);
      } else {
        beast::websocket::stream<boost::asio::ip::tcp::socket> ws(std::move(s));
        Run(ws);
      }
    } catch (const std::exception&) {
      // the client went away or the server stopped
    }
  }

  template <class Ws>
  void Run(Ws& ws) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    http::read(ws.next_layer(), buffer, req);
    std::string offered(req[http::field::sec_websocket_protocol]);
    std::string pick;
    {
      std::lock_guard lock(mu_);
      seen_.offered.push_back(offered);
      ++seen_.connections;
      if (!choose_.empty() && offered.find(choose_) != std::string::npos) pick = choose_;
    }
    cv_.notify_all();
    ws.set_option(beast::websocket::stream_base::decorator([pick](beast::websocket::response_type& res) {
      if (!pick.empty()) res.set(http::field::sec_websocket_protocol, pick);
    }));
    ws.read_message_max(64u << 20);
    ws.accept(req);
    for (;;) {
      beast::flat_buffer b;
      beast::error_code ec;
      ws.read(b, ec);
      if (ec == beast::websocket::error::closed) {
        std::lock_guard lock(mu_);
        seen_.closes.emplace_back(ws.reason().code, std::string(ws.reason().reason.c_str()));
        cv_.notify_all();
        return;
      }
      if (ec) return;
      std::string msg = beast::buffers_to_string(b.data());
      const bool text = ws.got_text();
      {
        std::lock_guard lock(mu_);
        seen_.messages.push_back(msg);
      }
      cv_.notify_all();
      if (text && msg.rfind("cmd:", 0) == 0) {
        if (msg.rfind("cmd:close ", 0) == 0) {
          std::string rest = msg.substr(10);
          auto sp = rest.find(' ');
          beast::websocket::close_reason r;
          r.code = static_cast<std::uint16_t>(std::stoi(rest.substr(0, sp)));
          if (sp != std::string::npos) r.reason = rest.substr(sp + 1);
          ws.close(r, ec);
          beast::flat_buffer drain;
          while (!ec) ws.read(drain, ec);
          return;
        }
        if (msg == "cmd:drop") {
          beast::get_lowest_layer(ws).close();
          return;
        }
        if (msg.rfind("cmd:binary ", 0) == 0) {
          std::string data(std::stoul(msg.substr(11)), '\0');
          for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
          ws.binary(true);
          ws.write(boost::asio::buffer(data));
          continue;
        }
        if (msg == "cmd:mute") {
          std::unique_lock lock(mu_);
          cv_.wait(lock, [&] { return stopped_; });
          return;
        }
        if (msg == "cmd:badtext") {
          ws.text(true);
          ws.write(boost::asio::buffer(std::string("ok \xC3\x28 no")));
          continue;
        }
        if (msg.rfind("cmd:text ", 0) == 0) {
          ws.text(true);
          ws.write(boost::asio::buffer(msg.substr(9)));
          continue;
        }
      }
      ws.text(text);
      ws.write(b.data());
    }
  }

  bool tls_;
  std::optional<boost::asio::ssl::context> ssl_;
  boost::asio::io_context ctx_;
  boost::asio::ip::tcp::acceptor acceptor_{ctx_};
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
