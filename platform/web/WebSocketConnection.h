#pragma once
// One connection's work on the I/O thread: resolve, connect, the TLS handshake (for wss), the WebSocket handshake,
// reads and writes. Included by the units that make a plain and a TLS connection; the TLS connection's members are
// made in three units (WebSocketTls*.cpp), as one unit of them all costs more time and memory than the rest.
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <optional>

#include "platform/web/WebSocketInternal.h"

namespace cp::web::connection {

namespace ssl = boost::asio::ssl;

template <bool Tls>
class Connection : public WebSocketClient::Session::Io {
  using Next = std::conditional_t<Tls, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

 public:
  Connection(WebSocketClient::Session* s, Target t) : s_(s), t_(std::move(t)), resolver_(IoThread::Get().ctx) {}

  void Start() override;
  void Write(bool text, std::shared_ptr<std::vector<std::uint8_t>> data,
             std::function<void(beast::error_code)> done) override;
  void Close(websocket::close_reason reason, std::function<void(beast::error_code)> done) override;
  void Abort() override;

 private:
  void Upgrade();
  void Read();

  WebSocketClient::Session* s_;  // owns this; every handler holds the session
  Target t_;
  tcp::resolver resolver_;
  std::optional<ssl::context> tls_;
  std::optional<websocket::stream<Next>> ws_;
  beast::flat_buffer buffer_;
  websocket::response_type response_;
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

template <bool Tls>
void Connection<Tls>::Abort() {
  resolver_.cancel();
  if (!ws_) return;
  beast::error_code ec;
  beast::get_lowest_layer(*ws_).socket().close(ec);
}

template <bool Tls>
void Connection<Tls>::Upgrade() {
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

template <bool Tls>
void Connection<Tls>::Read() {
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

// The TLS connection's members are made once each, in WebSocketTlsConnection.cpp (start, abort),
// WebSocketTlsUpgrade.cpp (the WebSocket handshake) and WebSocketTlsTransfer.cpp (read, write, close).
extern template void Connection<true>::Start();
extern template void Connection<true>::Abort();
extern template void Connection<true>::Upgrade();
extern template void Connection<true>::Read();
extern template void Connection<true>::Write(bool, std::shared_ptr<std::vector<std::uint8_t>>,
                                             std::function<void(beast::error_code)>);
extern template void Connection<true>::Close(websocket::close_reason, std::function<void(beast::error_code)>);

}  // namespace cp::web::connection
