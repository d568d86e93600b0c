// The scripts' network clients against the raw libraries on the same loopback servers in this run:
// a WebSocket echo round trip through WebSocket and WebSocketManager::Update against a blocking Beast client, and
// a small HTTP GET through HttpRequest (its answer taken from the main-thread queue) against a blocking libcurl
// request.
#include "bench/Ratios.h"

#include <curl/curl.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/host/JsEnvManager.h"
#include "core/services/HttpRequest.h"
#include "core/services/WebSocket.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/engine/Engine.h"
#include "tests/platform/web/support/LoopbackServer.h"
#include "tests/platform/web/support/WsServer.h"

namespace {

using namespace VozIrarozari;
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

void EnsureEnv() {
    static bool made = [] {
        cp::engine::Engine::Get().GetClock().SetTargetFrameRate(0);  // frames as fast as they go
        cp::assets::BuiltinResources::Instance().SetRoot(std::filesystem::path(CP_SOURCE_DIR) / "content");
        JsEnvManager::Instance().GetJSEnv();
        return true;
    }();
    (void)made;
}

void WsEchoHost(benchmark::State& state) {
    EnsureEnv();
    auto socket = std::make_shared<WebSocket>(Servers::Get().ws.url());
    int received = 0;
    bool open = false;
    socket->add_OnOpen([&](Jaspel::HostObject, std::shared_ptr<OpenEventArgs>) { open = true; });
    socket->add_OnMessage([&](Jaspel::HostObject, std::shared_ptr<MessageEventArgs>) { ++received; });
    socket->ConnectAsync();
    while (!open) WebSocketManager::Update();
    const std::string text = "ping";
    for (auto _ : state) {
        const int want = received + 1;
        socket->SendAsync(text);
        while (received < want) WebSocketManager::Update();
    }
    socket->CloseAsync();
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

void HttpGetHost(benchmark::State& state) {
    EnsureEnv();
    const std::string url = Servers::Get().HttpUrl();
    const HttpRequest::Text empty = std::string();
    int answers = 0;
    HttpTextCallback onRsp = [&](int32_t, int32_t code, std::string) {
        if (code == 200) ++answers;
    };
    for (auto _ : state) {
        const int want = answers + 1;
        HttpRequest::SendGetHttpRequest(1, url, empty, empty, empty, empty, onRsp);
        while (answers < want) cp::engine::Engine::Get().RunFrame();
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

BENCHMARK(WsEchoHost)->Name("WsEcho/WebSocket")->UseRealTime();
BENCHMARK(WsEchoRaw)->Name("WsEcho/Raw")->UseRealTime();
BENCHMARK(HttpGetHost)->Name("HttpGet/HttpRequest")->UseRealTime();
BENCHMARK(HttpGetRaw)->Name("HttpGet/Raw")->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    bench::Collector c;
    bench::RunAll(argc, argv, c);
    std::printf("\n");  // the table's last colour reset stays off the ratio lines
    c.Ratio("ws_echo", "WsEcho/WebSocket/real_time", "WsEcho/Raw/real_time");
    c.Ratio("http_get", "HttpGet/HttpRequest/real_time", "HttpGet/Raw/real_time");
    return 0;
}
