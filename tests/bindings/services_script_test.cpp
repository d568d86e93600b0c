// The HTTP and WebSocket clients driven from real scripts through the reflection path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "bindings/Wrappers.h"
#include "core/net_fixture.h"
#include "platform/web/support/WsServer.h"

using namespace std::chrono_literals;

namespace {

// The script under test: `start(url)` begins, `frame()` is the game's per-frame step, `state()` tells what
// it saw so far.
class ServicesScriptTest : public nettest::ServicesTest {
protected:
    void SetUp() override {
        JaspelStaticWrap::InstallWrappers();  // as the player does at start, before the environment
        ServicesTest::SetUp();
    }
    // The body must export start and frame, and it records what happens in seen, which is declared
    // ahead of it here. The state function added at the end joins those entries with '|'.
    void Load(const std::string& body) {
        // Naming the module after the running test keeps the scripts of different tests apart.
        module = "test/" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".mjs";
        game.Module(module, "const H = hostside.VozIrarozari;\nlet seen = [];\n" + body +
                                        "\nexport function state() { return seen.join('|'); }");
        auto env = mgr.GetJSEnv();
        // The three functions come from one module and so share its seen list.
        start = env->ExecuteModule<Jaspel::Action<std::string>>(module, "start");
        frame = env->ExecuteModule<Jaspel::Action<>>(module, "frame");
        state = env->ExecuteModule<Jaspel::Delegate<std::string()>>(module, "state");
        ASSERT_TRUE(start && frame && state);
    }
    bool Until(const std::string& want) {
        // The script's frame step runs before each comparison. The whole text has to match, so an
        // extra or misplaced entry makes the wait fail.
        return RunUntil([&] {
            frame();
            return state() == want;
        });
    }
    std::string module;
    Jaspel::Action<std::string> start;
    Jaspel::Action<> frame;
    Jaspel::Delegate<std::string()> state;
};

TEST_F(ServicesScriptTest, AScriptMakesAGetAndAnUpload) {
    cp::testing::LoopbackServer server;
    // The reply repeats the cookie: 'hi sid=1' for the first request. The binary request sends
    // none and gets 'hi ' with its trailing space, 3 bytes.
    server.http().Get("/hi", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("hi " + req.get_header_value("Cookie"), "text/plain");
    });
    // Returns the content of the form field named file, so the reply shows that the file's text
    // was uploaded.
    server.http().Post("/up", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_file_value("file").content, "text/plain");
    });
    server.Start();
    // The script names the file only as note.txt, which is looked up in the persistent directory.
    std::ofstream(persistent / "note.txt") << "file text";
    // The two GETs may finish in either order, so seen is sorted once both are in, and only then
    // does the upload start. The uploading flag keeps later frames from sending it again.
    Load(R"(
        export function start(url) {
            H.HttpRequest.SendGetHttpRequest(4, url + '/hi', 'sid=1', '', '', '', (seq, code, text) => seen.push(`${seq}:${code}:${text}`));
            H.HttpRequest.SendGetHttpRequestBinary(5, url + '/hi', '', '', '', '', (seq, code, buf) => seen.push(`${seq}:${code}:${buf.byteLength}`));
        }
        export function frame() {
            if (seen.length === 2 && !globalThis.uploading) {
                globalThis.uploading = true;
                seen.sort();
                H.HttpRequest.UploadFile(6, globalThis.base + '/up', '', '', 'note.txt', (seq, code, text) => seen.push(`${seq}:${code}:${text}`));
            }
        }
        export function setBase(b) { globalThis.base = b; }
    )");
    // frame takes no argument, so the upload's base address is stored ahead of time, before start.
    mgr.GetJSEnv()->ExecuteModule<Jaspel::Action<std::string>>(module, "setBase")(server.url(""));
    start(server.url(""));
    EXPECT_TRUE(Until("4:200:hi sid=1|5:200:3|6:200:file text")) << state();
    server.Stop();
}

TEST_F(ServicesScriptTest, AScriptEchoesTextAndBytesOverAWebSocket) {
    cp::testing::WsServer server;
    // The handlers are added before ConnectAsync so that the open event cannot be missed. The text
    // has a non-ASCII letter and the bytes include a zero, which shows that neither is altered or
    // cut short. The close command goes out only after the binary echo, so both echoes come before
    // the close. Update, run once per frame, drives the socket manager.
    Load(R"(
        let socket;
        export function start(url) {
            socket = new H.WebSocket(url);
            seen.push(`state ${socket.ReadyState} ${socket.BinaryType}`);
            socket.add_OnOpen((sender, e) => {
                seen.push('open ' + (sender === socket) + ' ' + socket.ReadyState);
                socket.SendAsync('héllo');
                socket.SendAsync(new Uint8Array([1, 0, 255]).buffer);
            });
            socket.add_OnMessage((sender, m) => {
                seen.push(m.IsText ? 'text ' + m.Data : 'bytes ' + new Uint8Array(m.RawData).join(','));
                if (m.IsBinary) socket.SendAsync('cmd:close 4000 done');
            });
            socket.add_OnError((sender, e) => seen.push('error ' + e.Message));
            socket.add_OnClose((sender, e) => seen.push(`close ${e.Code} ${e.Reason} ${e.StatusCode} ${e.WasClean}`));
            socket.ConnectAsync();
        }
        export function frame() { H.WebSocketManager.Update(); }
    )");
    start(server.url());
    // ReadyState is 3 before connecting and 1 inside the open handler. The code 4000 and the
    // reason 'done' are those asked for in the close command.
    EXPECT_TRUE(Until("state 3 arraybuffer|open true 1|text héllo|bytes 1,0,255|close 4000 done 65534 false")) << state();
}

// A nullable string-array parameter takes a host string array: one the file API returned, and a socket's own.
TEST_F(ServicesScriptTest, NullableStringArraysTakeHostArraysAndNull) {
    // Only the file names matter: readdirSync returns them as a host array, which then serves as
    // the protocol list.
    std::filesystem::create_directories(persistent / "protocols");
    std::ofstream(persistent / "protocols" / "chat") << "";
    std::ofstream(persistent / "protocols" / "v2") << "";
    // The names are sorted because a directory listing has no fixed order. The second socket gets
    // the array read from the first one's SubProtocols, so a socket's own array has to be accepted
    // as well.
    Load(R"(
        const FS = H.FileSystemManager;
        export function start(url) {
            const names = FS.readdirSync('protocols');
            const list = s => s.SubProtocols === null ? 'null' : Array.from({length: s.SubProtocols.Length}, (_, i) => s.SubProtocols.get_Item(i)).sort().join(',');
            const fromHost = new H.WebSocket(url, names);
            seen.push('host ' + list(fromHost));
            seen.push('copied ' + list(new H.WebSocket(url, fromHost.SubProtocols)));
        }
        export function frame() {}
    )");
    // No socket calls ConnectAsync, so no server is needed, and the result is complete when start
    // returns, without running frames.
    start("ws://127.0.0.1:9/");
    EXPECT_EQ(state(), "host chat,v2|copied chat,v2");
}

}  // namespace
