// The scripts' network clients against the raw libraries on the same loopback servers in this run: a WebSocket
// echo round trip from a script (WebSocket, its message handler, WebSocketManager.Update) against a blocking Beast
// client, once and 10,000 times; a small HTTP GET from a script through HttpRequest (its answer taken from the
// main-thread queue by the frame) against a blocking libcurl request; and a 50 MiB binary GET into a script
// ArrayBuffer against libcurl's own transfer of the same body into memory.
#include "bench/Ratios.h"

#include <curl/curl.h>

#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bindings/Wrappers.h"
#include "core/host/JsEnvManager.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/assets/Catalogue.h"
#include "platform/engine/Engine.h"
#include "tests/platform/web/support/LoopbackServer.h"
#include "tests/platform/web/support/WsServer.h"

namespace {

using VozIrarozari::JsEnvManager;
namespace beast = boost::beast;

constexpr std::size_t kBigBytes = 50u << 20;

// The 50 MiB body, written from one buffer so that the server copies nothing per request.
const std::string& BigBody() {
  static const std::string body = [] {
    std::string b(kBigBytes, '\0');
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 131 % 251);
    return b;
  }();
  return body;
}

struct Servers {
    cp::testing::WsServer ws;
    httplib::Server http;
    int httpPort = 0;
    std::thread httpThread;
    Servers() {
        http.Get("/small", [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
        http.Get("/big", [](const httplib::Request&, httplib::Response& res) {
          res.set_content_provider(kBigBytes, "application/octet-stream",
                                   [](size_t offset, size_t length, httplib::DataSink& sink) {
                                     return sink.write(BigBody().data() + offset, std::min<size_t>(length, 1u << 20));
                                   });
        });
        // The server lingers on idle keep-alive connections: one request per connection, for both clients.
        http.set_keep_alive_max_count(1);
        httpPort = http.bind_to_any_port("127.0.0.1");
        httpThread = std::thread([this] { http.listen_after_bind(); });
        while (!http.is_running()) std::this_thread::yield();
    }
    ~Servers() {
        http.stop();
        httpThread.join();
    }
    std::string HttpUrl(const char* path = "/small") const {
      return "http://127.0.0.1:" + std::to_string(httpPort) + path;
    }
    static Servers& Get() {
        static Servers s;
        return s;
    }
};

// The game side of the round trips.
const char* kScript = R"(
const H = hostside.VozIrarozari;
let socket, opened = false, echoes = 0, answers = 0, big = 0;
export function open(url) {
    opened = false;
    socket = new H.WebSocket(url);
    socket.add_OnOpen(() => { opened = true; });
    socket.add_OnMessage((sender, m) => { if (m.Data === 'ping') ++echoes; });
    socket.ConnectAsync();
}
export function isOpen() { H.WebSocketManager.Update(); return opened ? 'yes' : ''; }
export function echo() {
    const want = echoes + 1;
    socket.SendAsync('ping');
    while (echoes < want) H.WebSocketManager.Update();
}
export function echoes10k() {
    for (let i = 0; i < 10000; ++i) {
        const want = echoes + 1;
        socket.SendAsync('ping');
        while (echoes < want) H.WebSocketManager.Update();
    }
}
export function getBig(url) {
    H.HttpRequest.SendGetHttpRequestBinary(1, url, '', '', '', '', (seq, code, buf) => {
        if (code === 200 && buf.byteLength === 50 * 1024 * 1024) ++big;
    });
}
export function bigCount() { return String(big); }
export function get(url) {
    H.HttpRequest.SendGetHttpRequest(1, url, '', '', '', '', (seq, code, text) => { if (code === 200) ++answers; });
}
export function count() { return String(answers); }
)";

struct Game {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("cp_bench_net_" + std::to_string(::getpid()));
    std::shared_ptr<Jaspel::JsEnv> env;
    template <class T>
    T Export(const char* name) {
        return env->ExecuteModule<T>("bench/net.mjs", name);
    }
    Game() {
        cp::engine::Engine::Get().GetClock().SetTargetFrameRate(0);  // frames as fast as they go
        cp::assets::BuiltinResources::Instance().SetRoot(std::filesystem::path(CP_SOURCE_DIR) / "content");
        std::filesystem::create_directories(dir / "bench");
        std::ofstream(dir / "bench" / "net.mjs.js.txt") << kScript;
        cp::assets::Catalogue::Instance().AddLocation(dir);
        JaspelStaticWrap::InstallWrappers();
        env = JsEnvManager::Instance().GetJSEnv();
    }
    ~Game() { std::filesystem::remove_all(dir); }
    static Game& Get() {
        static Game g;
        return g;
    }
};

// The script's echo: send, then pump until the echo came back.
auto MakeWsEchoScript() {
    Game& g = Game::Get();
    g.Export<Jaspel::Action<std::string>>("open")(Servers::Get().ws.url());
    auto isOpen = g.Export<Jaspel::Delegate<std::string()>>("isOpen");
    while (isOpen().empty()) std::this_thread::yield();
    return [echo = g.Export<Jaspel::Action<>>("echo")] { echo(); };
}

struct RawWs {
    boost::asio::io_context ctx;
    beast::websocket::stream<boost::asio::ip::tcp::socket> ws{ctx};
    beast::flat_buffer buffer;
    RawWs() {
        ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"),
                                 static_cast<unsigned short>(Servers::Get().ws.port())});
        ws.handshake("127.0.0.1", "/");
        ws.text(true);
    }
};

auto MakeWsEcho10kScript() {
  MakeWsEchoScript();
  return [echo = Game::Get().Export<Jaspel::Action<>>("echoes10k")] { echo(); };
}

auto MakeWsEchoRaw() {
    return [raw = std::make_shared<RawWs>(), text = std::string("ping")] {
        raw->ws.write(boost::asio::buffer(text));
        raw->ws.read(raw->buffer);
        raw->buffer.clear();
    };
}

auto MakeWsEcho10kRaw() {
  return [echo = MakeWsEchoRaw()] {
    for (int i = 0; i < 10000; ++i) echo();
  };
}

// The script's GET: its answer arrives from the main-thread queue, which the frame runs.
auto MakeHttpGetScript() {
    Game& g = Game::Get();
    return [url = Servers::Get().HttpUrl(), get = g.Export<Jaspel::Action<std::string>>("get"),
            count = g.Export<Jaspel::Delegate<std::string()>>("count")] {
        const int want = std::stoi(count()) + 1;
        get(url);
        while (std::stoi(count()) < want) cp::engine::Engine::Get().RunFrame();
    };
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

// The big GET from a script: the body reaches its callback as an ArrayBuffer.
auto MakeHttpGetBigScript() {
  Game& g = Game::Get();
  return [url = Servers::Get().HttpUrl("/big"), get = g.Export<Jaspel::Action<std::string>>("getBig"),
          count = g.Export<Jaspel::Delegate<std::string()>>("bigCount")] {
    const int want = std::stoi(count()) + 1;
    get(url);
    while (std::stoi(count()) < want) cp::engine::Engine::Get().RunFrame();
  };
}

size_t Keep(char* data, size_t size, size_t n, void* user) {
  static_cast<std::string*>(user)->append(data, size * n);
  return size * n;
}

// libcurl's own transfer of the body into memory, as its examples keep one.
auto MakeHttpGetBigRaw() {
  return [url = Servers::Get().HttpUrl("/big")] {
    std::string body;
    CURL* e = curl_easy_init();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Keep);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_perform(e);
    curl_easy_cleanup(e);
    if (body.size() != kBigBytes) std::abort();
  };
}

// A fresh handle per request, as each script request has one.
auto MakeHttpGetRaw() {
    return [url = Servers::Get().HttpUrl()] {
        CURL* e = curl_easy_init();
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_perform(e);
        curl_easy_cleanup(e);
    };
}

void Register() {
    bench::Add("WsEcho/Script", &MakeWsEchoScript);
    bench::Add("WsEcho/Raw", &MakeWsEchoRaw);
    bench::Add("HttpGet/Script", &MakeHttpGetScript);
    bench::Add("HttpGet/Raw", &MakeHttpGetRaw);
    // Long steps: a few warm-up steps are enough.
    bench::Add("WsEcho10k/Script", &MakeWsEcho10kScript, 2);
    bench::Add("WsEcho10k/Raw", &MakeWsEcho10kRaw, 2);
    bench::Add("HttpGet50MiB/Script", &MakeHttpGetBigScript, 2);
    bench::Add("HttpGet50MiB/Raw", &MakeHttpGetBigRaw, 2);
    bench::Ratio("ws_echo", "WsEcho/Script", "WsEcho/Raw");
    bench::Ratio("http_get", "HttpGet/Script", "HttpGet/Raw");
    bench::Ratio("ws_echo_10k", "WsEcho10k/Script", "WsEcho10k/Raw");
    bench::Ratio("http_get_50mib", "HttpGet50MiB/Script", "HttpGet50MiB/Raw");
}

}  // namespace

int main(int argc, char** argv) {
    Register();
    return bench::Main(argc, argv);
}
