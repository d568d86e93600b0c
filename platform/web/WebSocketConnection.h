#pragma once
// One connection's work on the I/O thread: resolve, connect, the TLS handshake (for wss), the WebSocket handshake,
// reads and writes. Included by the units that make a plain and a TLS connection; each connection's members are
// made in several units (WebSocketPlain*.cpp, WebSocketTls*.cpp), as one unit of them all costs more time and
// memory than the rest.
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <optional>

#include "platform/web/WebSocketInternal.h"

namespace cp::web::connection {

namespace ssl = boost::asio::ssl;

// The TLS stream whose goodbye after the WebSocket close never decides the outcome: the closing handshake has
// already done so, and a peer that answers a close with a close frame would otherwise turn every failure the client
// reports (a text that is not UTF-8, a message over the cap) into a TLS error about data after close_notify.
class TlsStream : public beast::ssl_stream<beast::tcp_stream> {
 public:
  using beast::ssl_stream<beast::tcp_stream>::ssl_stream;
};

inline void teardown(beast::role_type role, TlsStream& stream, beast::error_code& ec) {
  beast::teardown(role, static_cast<beast::ssl_stream<beast::tcp_stream>&>(stream), ec);
  ec = {};
}

template <class Handler>
void async_teardown(beast::role_type role, TlsStream& stream, Handler&& handler) {
  beast::async_teardown(role, static_cast<beast::ssl_stream<beast::tcp_stream>&>(stream),
                        [h = std::forward<Handler>(handler)](beast::error_code) mutable { h(beast::error_code{}); });
}

template <bool Tls>
class Connection : public WebSocketClient::Session::Io {
  using Next = std::conditional_t<Tls, TlsStream, beast::tcp_stream>;

 public:
  Connection(WebSocketClient::Session* s, Target t) : s_(s), t_(std::move(t)), resolver_(IoThread::Get().ctx) {}

  void Start() override;
  void Write(bool text, std::shared_ptr<std::vector<std::uint8_t>> data,
             std::function<void(beast::error_code)> done) override;
  void Close(websocket::close_reason reason, std::function<void(beast::error_code)> done) override;
  void Abort() override;

 private:
  void ConnectFrom(tcp::resolver::results_type results, std::size_t i, beast::error_code last);
  void Connected();
  void Upgrade();
  void Watch();
  void Read();

  WebSocketClient::Session* s_;  // owns this; every handler holds the session
  Target t_;
  tcp::resolver resolver_;
  std::optional<ssl::context> tls_;
  std::optional<websocket::stream<Next>> ws_;
  beast::flat_buffer buffer_;
  websocket::response_type response_;
  asio::steady_timer idle_{IoThread::Get().ctx};
  bool heard_ = false;   // something came from the peer since the last look
  bool pinged_ = false;  // a ping went out after a silent half time-out
};

template <bool Tls>
void Connection<Tls>::Start() {
  if constexpr (Tls) {
    // The context must exist before the stream; certificates are always verified.
    tls_.emplace(ssl::context::tls_client);
    tls_->set_verify_mode(ssl::verify_peer);
    beast::error_code ec;
    if (s_->caFile.empty())
      tls_->set_default_verify_paths(ec);
    else
      tls_->load_verify_file(s_->caFile, ec);
    if (ec) return s_->Fail("Cannot load the trusted certificates: " + ec.message());
    ws_.emplace(IoThread::Get().ctx, *tls_);
  } else {
    ws_.emplace(IoThread::Get().ctx);
  }
  auto self = s_->shared_from_this();
  resolver_.async_resolve(t_.host, t_.port, [this, self](beast::error_code ec, tcp::resolver::results_type results) {
    if (ec) return s_->Fail(ec.message());
    if (s_->aborted) return;
    beast::get_lowest_layer(*ws_).expires_after(std::chrono::milliseconds(s_->options.connectTimeoutMs));
    ConnectFrom(std::move(results), 0, asio::error::host_not_found);
  });
}

// The addresses one after another. The socket is opened here rather than by the connect, whose failure to open
// one (no descriptor left) would read as a cancelled connect.
template <bool Tls>
void Connection<Tls>::ConnectFrom(tcp::resolver::results_type results, std::size_t i, beast::error_code last) {
  if (s_->aborted) return;
  if (i >= results.size()) return s_->Fail(last.message());
  const tcp::endpoint endpoint = std::next(results.begin(), static_cast<std::ptrdiff_t>(i))->endpoint();
  auto& socket = beast::get_lowest_layer(*ws_).socket();
  beast::error_code ec;
  if (socket.is_open()) socket.close(ec);
  socket.open(endpoint.protocol(), ec);
  if (ec) return s_->Fail(ec.message());
  auto self = s_->shared_from_this();
  beast::get_lowest_layer(*ws_).async_connect(endpoint, [this, self, results, i](beast::error_code ec) {
    if (ec == beast::error::timeout || ec == asio::error::operation_aborted) return s_->Fail(ec.message());
    if (ec) return ConnectFrom(results, i + 1, ec);
    Connected();
  });
}

template <bool Tls>
void Connection<Tls>::Connected() {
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
    auto self = s_->shared_from_this();
    ws_->next_layer().async_handshake(ssl::stream_base::client, [this, self](beast::error_code ec) {
      if (ec) return s_->Fail(ec.message());
      Upgrade();
    });
  } else {
    Upgrade();
  }
}

template <bool Tls>
void Connection<Tls>::Abort() {
  resolver_.cancel();
  idle_.cancel();
  if (!ws_) return;
  beast::error_code ec;
  beast::get_lowest_layer(*ws_).socket().close(ec);
}

template <bool Tls>
void Connection<Tls>::Upgrade() {
  auto& tcpStream = beast::get_lowest_layer(*ws_);
  tcpStream.expires_never();  // the WebSocket stream keeps its own time-outs from here
  // The idle time-out is kept here (Watch) rather than by the stream, which re-arms a timer for every read.
  websocket::stream_base::timeout timeouts{};
  timeouts.handshake_timeout = std::chrono::milliseconds(s_->options.connectTimeoutMs);
  timeouts.idle_timeout = websocket::stream_base::none();
  timeouts.keep_alive_pings = false;
  ws_->set_option(timeouts);
  ws_->control_callback([this](websocket::frame_type, beast::string_view) { heard_ = true; });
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
    if (s_->options.idleTimeoutS > 0) Watch();
  });
}

// Every half of the idle time-out: a peer heard from is fine; one silent that long gets a ping; one silent for
// the whole time-out ends the connection.
template <bool Tls>
void Connection<Tls>::Watch() {
  idle_.expires_after(std::chrono::milliseconds(s_->options.idleTimeoutS * 500));
  auto self = s_->shared_from_this();
  idle_.async_wait([this, self](beast::error_code ec) {
    if (ec || s_->ended || s_->aborted || s_->state != WebSocketClientState::Open) return;
    if (heard_) {
      heard_ = false;
      pinged_ = false;
    } else if (!pinged_) {
      pinged_ = true;
      ws_->async_ping({}, [self](beast::error_code) {});
    } else {
      Abort();
      return s_->Fail(beast::error_code(beast::error::timeout).message());
    }
    Watch();
  });
}

template <bool Tls>
void Connection<Tls>::Read() {
  auto self = s_->shared_from_this();
  ws_->async_read_some(buffer_, 8192, [this, self](beast::error_code ec, std::size_t) {
    heard_ = true;
    if (ec) idle_.cancel();
    if (ec == websocket::error::closed) {
      s_->state = WebSocketClientState::CloseReceived;
      const auto& r = ws_->reason();
      // A close frame without a status reads as 1005, the code that stands for "no status".
      return s_->Closed(r.code ? r.code : static_cast<std::uint16_t>(websocket::close_code::no_status),
                        std::string(r.reason.c_str()));
    }
    // The client failed the connection with 1007, as a text that is not UTF-8 must be answered.
    if (ec == websocket::error::bad_frame_payload)
      return s_->Fail("The server sent a text message that is not valid UTF-8 (closed with 1007)");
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

template <bool Tls>
void Connection<Tls>::Write(bool text, std::shared_ptr<std::vector<std::uint8_t>> data,
                            std::function<void(beast::error_code)> done) {
  ws_->text(text);
  auto self = s_->shared_from_this();
  ws_->async_write(asio::buffer(*data),
                   [self, data, done = std::move(done)](beast::error_code ec, std::size_t) { done(ec); });
}

template <bool Tls>
void Connection<Tls>::Close(websocket::close_reason reason, std::function<void(beast::error_code)> done) {
  s_->state = WebSocketClientState::CloseSent;
  auto self = s_->shared_from_this();
  ws_->async_close(reason, [self, done = std::move(done)](beast::error_code ec) { done(ec); });
}

// The members are made once each. Plain: WebSocketPlainConnection.cpp (start, connect, abort, the WebSocket
// handshake, the idle watch) and WebSocketPlainTransfer.cpp (read, write, close). TLS: WebSocketTlsConnection.cpp
// (start, connect, abort, the idle watch), WebSocketTlsUpgrade.cpp (the WebSocket handshake),
// WebSocketTlsTransfer.cpp (read), WebSocketTlsWrite.cpp (write) and WebSocketTlsClose.cpp (close).
extern template void Connection<false>::Start();
extern template void Connection<false>::ConnectFrom(tcp::resolver::results_type, std::size_t, beast::error_code);
extern template void Connection<false>::Connected();
extern template void Connection<false>::Abort();
extern template void Connection<false>::Upgrade();
extern template void Connection<false>::Watch();
extern template void Connection<false>::Read();
extern template void Connection<false>::Write(bool, std::shared_ptr<std::vector<std::uint8_t>>,
                                              std::function<void(beast::error_code)>);
extern template void Connection<false>::Close(websocket::close_reason, std::function<void(beast::error_code)>);
extern template void Connection<true>::Start();
extern template void Connection<true>::ConnectFrom(tcp::resolver::results_type, std::size_t, beast::error_code);
extern template void Connection<true>::Connected();
extern template void Connection<true>::Abort();
extern template void Connection<true>::Upgrade();
extern template void Connection<true>::Watch();
extern template void Connection<true>::Read();
extern template void Connection<true>::Write(bool, std::shared_ptr<std::vector<std::uint8_t>>,
                                             std::function<void(beast::error_code)>);
extern template void Connection<true>::Close(websocket::close_reason, std::function<void(beast::error_code)>);

}  // namespace cp::web::connection
