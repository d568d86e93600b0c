#include "platform/jaspel/InspectorServer.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <optional>
#include <utility>

namespace cp::jaspel {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

namespace {

constexpr std::uint64_t kMaxMessageBytes = 16u << 20;
constexpr auto kHttpTimeout = std::chrono::seconds(10);
// After a failed accept (most often: out of descriptors) the listener waits this long instead of retrying at once.
constexpr auto kAcceptBackoff = std::chrono::milliseconds(200);
// Connections still at their HTTP request: beyond this many the listener stops accepting until one is done.
constexpr int kMaxPendingConnections = 16;
// Handlers one Poll runs at most, so that no client can keep the caller's frame from ending.
constexpr int kMaxHandlersPerPoll = 256;
// How long closing the server waits for the close frame to reach the debugger: the player's exit waits for it.
constexpr auto kCloseWait = std::chrono::milliseconds(250);

std::string JsonText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      static const char* const kHex = "0123456789abcdef";
      out += "\\u00";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace

bool IsLoopbackHost(const std::string& host) {
  std::string name = host, port;
  if (!name.empty() && name[0] == '[') {
    size_t close = name.find(']');
    if (close == std::string::npos) return false;
    if (close + 1 < name.size()) {
      if (name[close + 1] != ':') return false;
      port = name.substr(close + 2);
    }
    name = name.substr(1, close - 1);
  } else if (size_t colon = name.find(':'); colon != std::string::npos) {
    port = name.substr(colon + 1);
    name = name.substr(0, colon);
    if (port.empty()) return false;
  }
  if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos) return false;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "localhost") return true;
  boost::system::error_code ec;
  auto address = asio::ip::make_address(name, ec);
  return !ec && address.is_loopback();
}

struct Session;

struct InspectorServer::Impl {
  std::string targetId, title;
  // Before `io`: handlers that the context drops when it is destroyed still look at these.
  bool closing = false;
  int pending = 0;  // connections not yet upgraded or answered
  asio::io_context io;
  asio::executor_work_guard<asio::io_context::executor_type> guard{asio::make_work_guard(io)};
  tcp::acceptor acceptor{io};
  asio::steady_timer backoff{io};
  bool accepting = false, backingOff = false;
  std::chrono::milliseconds silenceLimit = std::chrono::seconds(60);
  std::string protocol = "{\"domains\": []}\n";
  uint16_t port = 0;
  std::shared_ptr<Session> session;
  std::deque<std::string> inbox;
  bool sessionEnded = false;

  void Accept();
  void Serve(tcp::socket socket);
  std::string TargetList() const;
};

// One debugging connection. Messages go out one write at a time, in order.
struct Session : std::enable_shared_from_this<Session> {
  websocket::stream<beast::tcp_stream> ws;
  beast::flat_buffer buffer;
  std::deque<std::string> outbox;
  bool writing = false, open = false, heard = false;
  asio::steady_timer silence;
  InspectorServer::Impl* server;

  Session(tcp::socket socket, InspectorServer::Impl* s) : ws(std::move(socket)), silence(s->io), server(s) {}

  void Start(http::request<http::string_body> request) {
    beast::get_lowest_layer(ws).expires_never();
    // No pings: some debuggers fail on them. A client that never speaks is timed out below instead.
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::seconds(30);
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws.set_option(timeouts);
    ws.read_message_max(kMaxMessageBytes);
    ws.auto_fragment(false);  // one frame a message: some debuggers cannot join fragments
    ws.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
      if (ec) return self->End();
      self->open = true;
      self->AwaitFirstMessage();
      self->Read();
    });
  }
  // A debugger speaks at once; a connection that stays silent would hold the one session for good.
  void AwaitFirstMessage() {
    silence.expires_after(server->silenceLimit);
    silence.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->heard) return;
      beast::error_code ignored;
      beast::get_lowest_layer(self->ws).socket().close(ignored);  // the pending read ends the session
    });
  }
  void Read() {
    ws.async_read(buffer, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return self->End();
      if (!std::exchange(self->heard, true)) self->silence.cancel();
      self->server->inbox.push_back(beast::buffers_to_string(self->buffer.data()));
      self->buffer.consume(self->buffer.size());
      self->Read();
    });
  }
  void Send(std::string text) {
    if (!open) return;
    outbox.push_back(std::move(text));
    if (!writing) Write();
  }
  void Write() {
    writing = true;
    ws.text(true);
    ws.async_write(asio::buffer(outbox.front()), [self = shared_from_this()](beast::error_code ec, size_t) {
      self->writing = false;
      if (ec) return self->End();
      self->outbox.pop_front();
      if (!self->outbox.empty()) self->Write();
    });
  }
  // Tells the debugger that the target goes away, waiting a moment at most for what is queued to go out first.
  void Close() {
    auto closed = std::make_shared<bool>(false);
    ws.async_close(websocket::close_code::going_away, [closed](beast::error_code) { *closed = true; });
    auto until = std::chrono::steady_clock::now() + kCloseWait;
    while (!*closed && std::chrono::steady_clock::now() < until && !server->io.stopped())
      server->io.run_one_until(until);
  }
  // The connection is gone (or never opened): forget it, once.
  void End() {
    bool wasOpen = std::exchange(open, false);
    outbox.clear();
    silence.cancel();
    if (server->session.get() == this) {
      server->inbox.clear();  // what a departed debugger asked for is moot
      server->session.reset();
      if (wasOpen) server->sessionEnded = true;
    }
  }
};

// One HTTP exchange: discovery, or the upgrade to the debugging session.
struct HttpExchange : std::enable_shared_from_this<HttpExchange> {
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  std::optional<http::request_parser<http::string_body>> parser;
  http::response<http::string_body> response;
  InspectorServer::Impl* server;

  HttpExchange(tcp::socket socket, InspectorServer::Impl* s) : stream(std::move(socket)), server(s) {
    ++server->pending;
  }
  ~HttpExchange() {
    --server->pending;
    if (!server->closing) server->Accept();  // resumes a listener stopped at the bound
  }

  void Start() {
    parser.emplace();
    parser->header_limit(8192);
    parser->body_limit(4096);
    stream.expires_after(kHttpTimeout);
    http::async_read(stream, buffer, *parser, [self = shared_from_this()](beast::error_code ec, size_t) {
      if (ec) return;  // the peer went away or sent no valid request: nothing to answer
      self->Handle(self->parser->release());
    });
  }

  void Reply(http::status status, std::string body, const char* type = "text/plain; charset=UTF-8") {
    response = {status, 11};
    response.set(http::field::content_type, type);
    response.keep_alive(false);
    response.body() = std::move(body);
    response.prepare_payload();
    http::async_write(stream, response, [self = shared_from_this()](beast::error_code, size_t) {
      beast::error_code ignored;
      self->stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
    });
  }

  void Handle(http::request<http::string_body> request) {
    auto host = request.find(http::field::host);
    if (host == request.end() || !IsLoopbackHost(std::string(host->value())))
      return Reply(http::status::forbidden, "Host header is not a loopback name\n");
    std::string target(request.target());
    target = target.substr(0, target.find('?'));
    if (websocket::is_upgrade(request)) {
      if (target != "/" + server->targetId) return Reply(http::status::not_found, "no such target\n");
      if (server->session) return Reply(http::status::conflict, "a debugger is already attached\n");
      auto session = std::make_shared<Session>(stream.release_socket(), server);
      server->session = session;
      session->Start(std::move(request));
      return;
    }
    if (request.method() != http::verb::get) return Reply(http::status::method_not_allowed, "GET only\n");
    if (target == "/json" || target == "/json/list" || target == "/json/list/")
      return Reply(http::status::ok, server->TargetList(), "application/json; charset=UTF-8");
    if (target == "/json/protocol" || target == "/json/protocol/")
      return Reply(http::status::ok, server->protocol, "application/json; charset=UTF-8");
    if (target == "/json/version" || target == "/json/version/")
      return Reply(http::status::ok, "{\"Browser\": \"cardplexa\", \"Protocol-Version\": \"1.3\"}\n",
                   "application/json; charset=UTF-8");
    Reply(http::status::not_found, "unknown address\n");
  }
};

void InspectorServer::Impl::Accept() {
  if (closing || accepting || backingOff || pending >= kMaxPendingConnections || !acceptor.is_open()) return;
  accepting = true;
  acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
    accepting = false;
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      // Retrying at once would spin while the process has no descriptor to spare.
      backingOff = true;
      backoff.expires_after(kAcceptBackoff);
      backoff.async_wait([this](beast::error_code waitEc) {
        backingOff = false;
        if (!waitEc) Accept();
      });
      return;
    }
    Serve(std::move(socket));
    Accept();
  });
}

void InspectorServer::Impl::Serve(tcp::socket socket) {
  std::make_shared<HttpExchange>(std::move(socket), this)->Start();
}

std::string InspectorServer::Impl::TargetList() const {
  std::string address = "127.0.0.1:" + std::to_string(port) + "/" + targetId;
  return "[{\"description\": \"cardplexa script environment\", \"id\": " + JsonText(targetId) +
         ", \"title\": " + JsonText(title) +
         ", \"type\": \"node\", \"url\": \"\", \"webSocketDebuggerUrl\": " + JsonText("ws://" + address) + "}]\n";
}

InspectorServer::InspectorServer(std::string targetId, std::string title) : impl_(std::make_unique<Impl>()) {
  impl_->targetId = std::move(targetId);
  impl_->title = std::move(title);
}

InspectorServer::~InspectorServer() {
  impl_->closing = true;
  beast::error_code ignored;
  impl_->acceptor.close(ignored);
  if (impl_->session) {
    auto session = impl_->session;
    if (session->open) session->Close();
    session->open = false;
    beast::get_lowest_layer(session->ws).socket().close(ignored);
    impl_->session.reset();
  }
  // Handlers still queued hold their connections; destroying the context drops them without running them.
  impl_->guard.reset();
  impl_->io.stop();
}

bool InspectorServer::Listen(uint16_t port, std::string& error) {
  beast::error_code ec;
  tcp::endpoint endpoint(asio::ip::address_v4::loopback(), port);
  impl_->acceptor.open(endpoint.protocol(), ec);
  if (!ec) impl_->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) impl_->acceptor.bind(endpoint, ec);
  if (!ec) impl_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    error = ec.message();
    impl_->acceptor.close(ec);
    return false;
  }
  impl_->port = impl_->acceptor.local_endpoint().port();
  impl_->Accept();
  return true;
}

uint16_t InspectorServer::Port() const { return impl_->port; }

void InspectorServer::Poll() {
  for (int i = 0; i < kMaxHandlersPerPoll && impl_->io.poll_one() > 0; ++i) {
  }
}

void InspectorServer::RunFor(std::chrono::milliseconds max) {
  impl_->io.run_one_for(max);
  Poll();
}

void InspectorServer::SetSilenceLimit(std::chrono::milliseconds limit) { impl_->silenceLimit = limit; }

void InspectorServer::SetProtocol(std::string json) { impl_->protocol = std::move(json); }

bool InspectorServer::Connected() const { return impl_->session && impl_->session->open; }

std::deque<std::string> InspectorServer::TakeMessages() { return std::exchange(impl_->inbox, {}); }

bool InspectorServer::TakeSessionEnded() { return std::exchange(impl_->sessionEnded, false); }

void InspectorServer::Send(std::string text) {
  if (impl_->session) impl_->session->Send(std::move(text));
}

}  // namespace cp::jaspel
