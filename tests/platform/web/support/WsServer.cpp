#include "WsServer.h"

#include <sys/socket.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <optional>

namespace cp::testing {

struct WsServer::Net {
  static void Serve(WsServer& server, boost::asio::ip::tcp::socket s) {
    namespace beast = boost::beast;
    try {
      if (server.tls_) {
        beast::websocket::stream<beast::ssl_stream<boost::asio::ip::tcp::socket>> ws(std::move(s), *server.net_->ssl);
        ws.next_layer().handshake(boost::asio::ssl::stream_base::server);
        Run(server, ws);
      } else {
        beast::websocket::stream<boost::asio::ip::tcp::socket> ws(std::move(s));
        Run(server, ws);
      }
    } catch (const std::exception&) {
      // the client went away or the server stopped
    }
  }

  template <class Ws>
  static void Run(WsServer& server, Ws& ws) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    std::mutex& mu = server.mu_;
    std::condition_variable& cv = server.cv_;
    Seen& seen = server.seen_;
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    // The upgrade request is read by hand so its offered subprotocols can be recorded; accept(req)
    // then finishes the handshake from the parsed request.
    http::read(ws.next_layer(), buffer, req);
    std::string offered(req[http::field::sec_websocket_protocol]);
    std::string pick;
    {
      std::lock_guard lock(mu);
      seen.offered.push_back(offered);
      ++seen.connections;
      if (!server.choose_.empty() && offered.find(server.choose_) != std::string::npos) pick = server.choose_;
    }
    cv.notify_all();
    // Must be set before accept(), which sends the response it edits. An empty pick leaves the
    // subprotocol header out.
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
        std::lock_guard lock(mu);
        seen.closes.emplace_back(ws.reason().code, std::string(ws.reason().reason.c_str()));
        cv.notify_all();
        return;
      }
      if (ec) return;
      std::string msg = beast::buffers_to_string(b.data());
      const bool text = ws.got_text();
      {
        // Held only for the push, so a slow write below never blocks other workers or Stop().
        std::lock_guard lock(mu);
        seen.messages.push_back(msg);
      }
      cv.notify_all();
      if (text && msg.rfind("cmd:", 0) == 0) {
        if (msg.rfind("cmd:close ", 0) == 0) {
          std::string rest = msg.substr(10);
          // "cmd:close 4000 bye" gives code 4000 and reason "bye"; without a second space the
          // reason stays empty. A non-numeric code throws, and Serve ends the connection.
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
          // Byte i is i % 251, so byte 300 is 49 and a client can check content by position.
          for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
          ws.binary(true);
          ws.write(boost::asio::buffer(data));
          continue;
        }
        if (msg == "cmd:mute") {
          // Stays connected but reads and answers nothing until Stop(); the wait releases the
          // mutex meanwhile.
          std::unique_lock lock(mu);
          cv.wait(lock, [&] { return server.stopped_; });
          return;
        }
        if (msg == "cmd:badtext") {
          ws.text(true);
          // 0xC3 opens a two-byte UTF-8 sequence that 0x28 cannot continue, so this text frame is
          // invalid.
          ws.write(boost::asio::buffer(std::string("ok \xC3\x28 no")));
          continue;
        }
        if (msg.rfind("cmd:text ", 0) == 0) {
          ws.text(true);
          ws.write(boost::asio::buffer(msg.substr(9)));
          continue;
        }
      }
      // Echoes with the frame type received; unrecognised commands end up here too.
      ws.text(text);
      ws.write(b.data());
    }
  }

  std::optional<boost::asio::ssl::context> ssl;
  boost::asio::io_context ctx;
  boost::asio::ip::tcp::acceptor acceptor{ctx};
};

WsServer::WsServer(std::string certFile, std::string keyFile) : tls_(!certFile.empty()), net_(std::make_unique<Net>()) {
  namespace asio = boost::asio;
  if (tls_) {
    net_->ssl.emplace(asio::ssl::context::tls_server);
    net_->ssl->use_certificate_chain_file(certFile);
    net_->ssl->use_private_key_file(keyFile, asio::ssl::context::pem);
  }
  net_->acceptor.open(asio::ip::tcp::v4());
  net_->acceptor.set_option(asio::socket_base::reuse_address(true));
  // Port 0 lets the system pick a free port, read back below.
  net_->acceptor.bind({asio::ip::make_address("127.0.0.1"), 0});
  net_->acceptor.listen();
  port_ = net_->acceptor.local_endpoint().port();
  thread_ = std::thread([this] { Accept(); });
}

WsServer::~WsServer() { Stop(); }

// Only the first call acts. The accept thread is joined before the workers, so workers_ can no
// longer grow while it is walked.
void WsServer::Stop() {
  {
    std::lock_guard lock(mu_);
    if (stopped_) return;
    stopped_ = true;
    for (int fd : open_) ::shutdown(fd, SHUT_RDWR);
  }
  cv_.notify_all();  // a muted connection ends too
  ::shutdown(net_->acceptor.native_handle(), SHUT_RDWR);
  boost::system::error_code ec;
  net_->acceptor.close(ec);
  if (thread_.joinable()) thread_.join();
  for (auto& t : workers_) t.join();
}

void WsServer::Accept() {
  for (;;) {
    boost::asio::ip::tcp::socket s(net_->ctx);
    boost::system::error_code ec;
    net_->acceptor.accept(s, ec);
    if (ec) return;
    std::lock_guard lock(mu_);
    if (stopped_) return;
    // The handle is taken before the socket is moved into the worker, which leaves s without one.
    open_.push_back(s.native_handle());
    workers_.emplace_back([this, s = std::move(s)]() mutable { Net::Serve(*this, std::move(s)); });
  }
}

}  // namespace cp::testing
