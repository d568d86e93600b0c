/*
 * Talks to the inspector over blocking sockets on 127.0.0.1. A Debugger shakes hands on the
 * caller's thread, then starts a reader thread that parses each incoming message into an inbox;
 * Take, and Reply, Event and Call through it, wait on that inbox and remove what they match.
 * RawSession has no such thread, so its caller reads frames or raw bytes directly.
 * AttachToSampleGame ties the parts together: it polls with Get for the session's path, connects
 * the Debugger and enables two domains.
 */
#include "helpers/CdpClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "platform/secrets/Json.h"

namespace cdptest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// `mutex` guards the inbox, shared by the reader and the waiting callers, while `writeMutex`
// serialises outgoing messages. They are separate so that a slow write does not hold up the queue.
struct Debugger::Session {
  void Read() {
    for (;;) {
      beast::flat_buffer buffer;
      beast::error_code ec;
      // Blocks without holding the mutex, so callers can search the inbox meanwhile. Any error
      // ends the thread, including the one Close causes by shutting the socket down.
      ws.read(buffer, ec);
      if (ec) return;
      std::lock_guard lock(mutex);
      inbox.push_back(cp::secrets::ParseJsonOrDiscarded(beast::buffers_to_string(buffer.data())));
      cv.notify_all();
    }
  }

  // Declared before `ws`, which is built on it, and therefore destroyed after it.
  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
  std::thread reader;
  std::mutex mutex, writeMutex;
  std::condition_variable cv;
  std::deque<json> inbox;
  int nextId = 0;
};

Debugger::Debugger() : session_(std::make_unique<Session>()) {}

Debugger::~Debugger() { Close(); }

void Debugger::Connect(uint16_t port, const std::string& path) {
  Session& s = *session_;
  tcp::resolver resolver(s.io);
  asio::connect(s.ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
  s.ws.handshake("127.0.0.1:" + std::to_string(port), path);
  // Started only once the handshake is done, so it sees nothing but messages. It refers to the
  // Session, so Close must join it before the Session goes; the destructor sees to that.
  s.reader = std::thread([&s] { s.Read(); });
}

void Debugger::Close() {
  Session& s = *session_;
  // No reader means never connected or already closed, which makes a second Close harmless.
  if (!s.reader.joinable()) return;
  beast::error_code ec;
  // The shutdown wakes the reader from its blocking read; without it the join could wait forever.
  // No close frame is sent, and errors are ignored because the peer may have gone first.
  s.ws.next_layer().shutdown(tcp::socket::shutdown_both, ec);
  s.ws.next_layer().close(ec);
  s.reader.join();
}

void Debugger::SendRaw(const std::string& text) {
  Session& s = *session_;
  std::lock_guard lock(s.writeMutex);
  s.ws.text(true);
  s.ws.write(asio::buffer(text));
}

int Debugger::Send(const std::string& method, json params) {
  // Ids count up from 1, and the caller hands the returned one to Reply to find its answer.
  int id = ++session_->nextId;
  SendRaw(cp::secrets::DumpJson(json{{"id", id}, {"method", method}, {"params", params}}));
  return id;
}

// Messages that do not match stay queued for other waits. `match` runs with the mutex held, so it
// must not call Take or Received on the same Debugger.
json Debugger::Take(const std::function<bool(const json&)>& match, std::chrono::milliseconds wait) {
  Session& s = *session_;
  std::unique_lock lock(s.mutex);
  // The deadline is fixed once, so a stream of unrelated messages cannot prolong the wait.
  auto until = std::chrono::steady_clock::now() + wait;
  for (;;) {
    for (auto it = s.inbox.begin(); it != s.inbox.end(); ++it)
      if (match(*it)) {
        json m = *it;
        s.inbox.erase(it);
        return m;
      }
    if (s.cv.wait_until(lock, until) == std::cv_status::timeout) return nullptr;
  }
}

json Debugger::Reply(int id) {
  // Events carry no id, and indexing a const json with a missing key is undefined, hence the
  // contains check first.
  return Take([id](const json& m) { return m.contains("id") && m["id"] == id; });
}

json Debugger::Event(const std::string& method) {
  // Finds the oldest queued event of that name, even one that came before this call. Replies have
  // no method, read as "" and are passed over.
  return Take([&](const json& m) { return m.value("method", "") == method; });
}

json Debugger::Call(const std::string& method, json params) { return Reply(Send(method, params)); }

std::vector<json> Debugger::Received() {
  Session& s = *session_;
  std::lock_guard lock(s.mutex);
  // A copy, so the messages can still be taken afterwards.
  return {s.inbox.begin(), s.inbox.end()};
}

struct RawSession::Session {
  asio::io_context io;
  websocket::stream<tcp::socket> ws{io};
};

RawSession::RawSession() : session_(std::make_unique<Session>()) {}

RawSession::~RawSession() = default;

std::string RawSession::Open(uint16_t port, const std::string& path, const std::string& host) {
  Session& s = *session_;
  tcp::resolver resolver(s.io);
  asio::connect(s.ws.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
  beast::error_code ec;
  // Only a refused handshake comes back as text; a failed connect above throws.
  s.ws.handshake(host, path, ec);
  return ec ? ec.message() : std::string();
}

void RawSession::SendText(const std::string& text) {
  session_->ws.text(true);
  session_->ws.write(asio::buffer(text));
}

std::vector<unsigned char> RawSession::ReadBytes(size_t count) {
  std::vector<unsigned char> bytes(count);
  // Reads beneath the WebSocket layer and blocks until `count` bytes have come; an early end of
  // the stream throws.
  asio::read(session_->ws.next_layer(), asio::buffer(bytes));
  return bytes;
}

RawSession::Close RawSession::ReadClose() {
  beast::flat_buffer buffer;
  beast::error_code ec;
  session_->ws.read(buffer, ec);
  // The read reports `closed` only after a close frame, whose code `reason` then holds; an
  // ordinary message gives false.
  return {ec == websocket::error::closed, static_cast<int>(session_->ws.reason().code)};
}

HttpAnswer Get(uint16_t port, const std::string& target, const std::string& host) {
  asio::io_context io;
  tcp::socket socket(io);
  tcp::resolver resolver(io);
  asio::connect(socket, resolver.resolve("127.0.0.1", std::to_string(port)));
  http::request<http::empty_body> request{http::verb::get, target, 11};
  request.set(http::field::host, host);
  http::write(socket, request);
  beast::flat_buffer buffer;
  http::response<http::string_body> response;
  beast::error_code ec;
  http::read(socket, buffer, response, ec);
  return {static_cast<int>(response.result_int()), response.body()};
}

TakenPort::TakenPort() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("TakenPort: no socket");
  int on = 1;
  ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  // The port stays zero, which asks the kernel to pick a free one; getsockname then reads back its
  // choice.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The descriptor is closed by hand on failure, as the destructor does not run for an object
  // whose constructor throws.
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, SOMAXCONN) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd_);
    throw std::runtime_error("TakenPort: no port on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
}

TakenPort::~TakenPort() { ::close(fd_); }

int AttachToSampleGame(Debugger& debugger, uint16_t port) {
  std::string path;
  for (int i = 0; i < 300 && path.empty(); ++i) {
    // A refused connection, an unparsable body or an empty list all throw while the player is
    // starting, and each counts as one more try.
    try {
      json list = cp::secrets::ParseJson(Get(port, "/json/list", "localhost:" + std::to_string(port)).body);
      std::string url = list.at(0).at("webSocketDebuggerUrl");
      path = url.substr(url.find('/', 5));
    } catch (const std::exception&) {
      std::this_thread::sleep_for(100ms);
    }
  }
  if (path.empty()) return -1;
  debugger.Connect(port, path);
  debugger.Call("Runtime.enable");
  debugger.Call("Debugger.enable");
  std::ifstream source(CP_SOURCE_DIR "/content/game/app/JSApplication.js.txt");
  std::string text;
  for (int n = 0; std::getline(source, text); ++n)
    if (text.find("this.seconds++;") != std::string::npos) return n;
  return 0;
}

}  // namespace cdptest
