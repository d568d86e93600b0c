// The scripts' network clients against the raw libraries on the same loopback servers in this run: a WebSocket
// echo round trip from a script (WebSocket, its message handler, WebSocketManager.Update) against a blocking Beast
// client, and a small HTTP GET from a script through HttpRequest (its answer taken from the main-thread queue by
// the frame) against a blocking libcurl request.
#include "bench/Ratios.h"

#include <curl/curl.h>

#include <unistd.h>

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

struct Servers {
    cp::testing::WsServer ws;
    httplib::Server http;
    int httpPort = 0;
    std::thread httpThread;
    Servers() {
        http.Get("/small", [](const httplib::Request&, httplib::Response& res) { res.set_content("pong", "text/plain"); });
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
    std::string HttpUrl() const { return "http://127.0.0.1:" + std::to_string(httpPort) + "/small"; }
    static Servers& Get() {
        static Servers s;
        return s;
    }
};

// The game side of the round trips.
const char* kScript = R"(
const H = hostside.VozIrarozari;
let socket, opened = false, echoes = 0, answers = 0;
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
export function close() { socket.CloseAsync(); }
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

void WsEchoScript(benchmark::State& state) {
    Game& g = Game::Get();
    g.Export<Jaspel::Action<std::string>>("open")(Servers::Get().ws.url());
    auto isOpen = g.Export<Jaspel::Delegate<std::string()>>("isOpen");
    while (isOpen().empty()) std::this_thread::yield();
    auto echo = g.Export<Jaspel::Action<>>("echo");
    for (auto _ : state) echo();
    g.Export<Jaspel::Action<>>("close")();
}

void WsEchoRaw(benchmark::State& state) {
    boost::asio::io_context ctx;
    beast::websocket::stream<boost::asio::ip::tcp::socket> ws(ctx);
    ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"),
                             static_cast<unsigned short>(Servers::Get().ws.port())});
    ws.handshake("127.0.0.1", "/");
    ws.text(true);
    const std::string text = "ping";
    beast::flat_buffer b;
    for (auto _ : state) {
        ws.write(boost::asio::buffer(text));
        ws.read(b);
        b.clear();
    }
    ws.close(beast::websocket::close_code::normal);
}

void HttpGetScript(benchmark::State& state) {
    Game& g = Game::Get();
    const std::string url = Servers::Get().HttpUrl();
    auto get = g.Export<Jaspel::Action<std::string>>("get");
    auto count = g.Export<Jaspel::Delegate<std::string()>>("count");
    int answers = std::stoi(count());
    for (auto _ : state) {
        get(url);
        ++answers;
        while (std::stoi(count()) < answers) cp::engine::Engine::Get().RunFrame();
    }
}

size_t Discard(char*, size_t size, size_t n, void*) { return size * n; }

void HttpGetRaw(benchmark::State& state) {
    const std::string url = Servers::Get().HttpUrl();
    for (auto _ : state) {
        CURL* e = curl_easy_init();
        curl_easy_setopt(e, CURLOPT_URL, url.c_str());
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Discard);
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_perform(e);
        curl_easy_cleanup(e);
    }
}

BENCHMARK(WsEchoScript)->Name("WsEcho/Script")->UseRealTime();
BENCHMARK(WsEchoRaw)->Name("WsEcho/Raw")->UseRealTime();
BENCHMARK(HttpGetScript)->Name("HttpGet/Script")->UseRealTime();
BENCHMARK(HttpGetRaw)->Name("HttpGet/Raw")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bench::Collector c;
    bench::RunAll(argc, argv, c);
    std::printf("\n");  // the table's last colour reset stays off the ratio lines
    c.Ratio("ws_echo", "WsEcho/Script/real_time", "WsEcho/Raw/real_time");
    c.Ratio("http_get", "HttpGet/Script/real_time", "HttpGet/Raw/real_time");
    return 0;
}
