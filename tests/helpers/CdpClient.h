// A debugger of the tests' own for the inspector: a Beast WebSocket client whose reader thread queues what the
// inspector sends, and a one-shot HTTP GET for its discovery addresses.
#pragma once

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace cdptest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;
using json = nlohmann::json;
using namespace std::chrono_literals;

// How long a reply or event may take before a wait gives up: generous, for a loaded sanitizer run; a passing
// wait ends as soon as its message comes.
constexpr std::chrono::milliseconds kWait = 30s;

// The debugger's side of one session.
class Debugger {
 public:
  ~Debugger() { Close(); }

  void Connect(uint16_t port, const std::string& path) {
    tcp::resolver resolver(io_);
    asio::connect(ws_.next_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    ws_.handshake("127.0.0.1:" + std::to_string(port), path);
    reader_ = std::thread([this] { Read(); });
  }
  void Close() {
    if (!reader_.joinable()) return;
    beast::error_code ec;
    ws_.next_layer().shutdown(tcp::socket::shutdown_both, ec);
    ws_.next_layer().close(ec);
    reader_.join();
  }
  void SendRaw(const std::string& text) {
    std::lock_guard lock(writeMutex_);
    ws_.text(true);
    ws_.write(asio::buffer(text));
  }
  int Send(const std::string& method, json params = json::object()) {
    int id = ++nextId_;
    SendRaw(json{{"id", id}, {"method", method}, {"params", params}}.dump());
    return id;
  }
  // The first message received (and not yet taken) that `match` accepts; null after kWait.
  json Take(const std::function<bool(const json&)>& match, std::chrono::milliseconds wait = kWait) {
    std::unique_lock lock(mutex_);
    auto until = std::chrono::steady_clock::now() + wait;
    for (;;) {
      for (auto it = inbox_.begin(); it != inbox_.end(); ++it)
        if (match(*it)) {
          json m = *it;
          inbox_.erase(it);
          return m;
        }
      if (cv_.wait_until(lock, until) == std::cv_status::timeout) return nullptr;
    }
  }
  json Reply(int id) {
    return Take([id](const json& m) { return m.contains("id") && m["id"] == id; });
  }
  json Event(const std::string& method) {
    return Take([&](const json& m) { return m.value("method", "") == method; });
  }
  json Call(const std::string& method, json params = json::object()) { return Reply(Send(method, params)); }
  std::vector<json> Received() {
    std::lock_guard lock(mutex_);
    return {inbox_.begin(), inbox_.end()};
  }

 private:
  void Read() {
    for (;;) {
      beast::flat_buffer buffer;
      beast::error_code ec;
      ws_.read(buffer, ec);
      if (ec) return;
      std::lock_guard lock(mutex_);
      inbox_.push_back(json::parse(beast::buffers_to_string(buffer.data()), nullptr, false));
      cv_.notify_all();
    }
  }
  asio::io_context io_;
  websocket::stream<tcp::socket> ws_{io_};
  std::thread reader_;
  std::mutex mutex_, writeMutex_;
  std::condition_variable cv_;
  std::deque<json> inbox_;
  int nextId_ = 0;
};

struct HttpAnswer {
  int status = 0;
  std::string body;
};

inline HttpAnswer Get(uint16_t port, const std::string& target, const std::string& host) {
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

// The player run with --debug-port `port`: waits for its inspector (polling /json/list for up to 30 s, as the
// player starts on a loaded machine), connects `debugger` and enables the Runtime and Debugger domains. Returns the
// line of the sample game's "this.seconds++;" (JSApplication.onSecond, counted from 0 as the protocol counts), or
// -1 when the inspector never answered.
inline int AttachToSampleGame(Debugger& debugger, uint16_t port) {
  std::string path;
  for (int i = 0; i < 300 && path.empty(); ++i) {
    try {
      json list = json::parse(Get(port, "/json/list", "localhost:" + std::to_string(port)).body);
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
