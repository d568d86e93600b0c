/*
 * Hands each call on a WebSocket client over to the shared I/O thread, where the connection itself
 * runs. Connect, the sends, Close and Abort post a handler that holds the session, so the session
 * outlives the client object until its queued work has run. Connect's handler parses the address
 * and builds a plain or a TLS connection; sends and Close then go through that connection and
 * report back by a callback. The aborted flag and the state are also touched on the calling
 * thread, so they show an abort before the I/O thread acts on it.
 */
#include "platform/web/WebSocketClient.h"

#include <algorithm>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <cstdio>
#include <mutex>
#include <optional>

#include "platform/web/HttpClient.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebSocketInternal.h"

namespace cp::web {

IoThread& IoThread::Get() {
  static IoThread* thread = new IoThread;
  static Stopper stopper{thread};
  return *thread;
}

namespace {

std::mutex g_optionsMutex;
WebSocketOptions g_options;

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
  // The header keeps brackets and port while the host loses both: "[::1]:9000" connects to "::1"
  // but is announced in full.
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
  // The length and digit tests come first, so std::stoi sees at most five digits and cannot throw;
  // "99999" gets that far and fails the range test.
  if (t.host.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
      std::stoi(port) == 0 || std::stoi(port) > 65535) {
    error = "Invalid WebSocket address: " + uri;
    return std::nullopt;
  }
  // The path and authority go into the handshake request, where a space or line break would split
  // its lines.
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


// The defaults are copied here, so a later change to them does not reach this client.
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
    // The connection gets a raw pointer because the session owns it; a shared one would be a
    // cycle.
    if (target->tls) s->io = MakeTlsConnection(s.get(), std::move(*target));
    else s->io = MakePlainConnection(s.get(), std::move(*target));
    s->io->Start();
  });
}

namespace {
// An empty string tells the caller of success; the callback itself may be empty.
void Done(const std::function<void(std::string)>& done, beast::error_code ec) {
  if (done) done(ec ? ec.message() : std::string());
}
}  // namespace

void WebSocketClient::SendText(std::vector<std::uint8_t> data, std::function<void(std::string)> done) {
  // Shared, because the write refers to these bytes without copying them and they must last until
  // it completes.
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
    // After one Close the state is CloseSent, so a second Close or a later send gets
    // not_connected.
    if (!s->io || s->state != WebSocketClientState::Open) return Done(done, asio::error::not_connected);
    websocket::close_reason r;
    r.code = code;
    r.reason.assign(reason.data(), std::min<std::size_t>(reason.size(), r.reason.max_size()));  // a frame holds 123 bytes
    s->io->Close(r, [done](beast::error_code ec) { Done(done, ec); });
  });
}

void WebSocketClient::Abort() {
  // The first call wins, so the destructor does nothing more after an explicit Abort.
  if (s_->aborted.exchange(true)) return;
  s_->state = WebSocketClientState::Closed;
  asio::post(IoThread::Get().ctx, [s = s_] {
    // Closing the socket makes pending operations finish with errors, so the session is ended
    // first.
    s->End();
    if (s->io) s->io->Abort();
  });
}

WebSocketClientState WebSocketClient::State() const { return s_->state; }

}  // namespace cp::web
