/*
 * Connects sockets to a local server and checks what their handlers hear, in which order and when.
 * The network side moves a socket's state and queues its events by itself;
 * WebSocketManager::Update then hands the queued events to the handlers of the registered sockets.
 * Tests that wait with Pump call Update in each frame, while those that wait with RunUntil leave
 * the events queued and can look at the state first. Recorder turns events into strings, so one
 * comparison covers their kind, order and number.
 */
#include <gtest/gtest.h>

#include "core/services/WebSocket.h"
#include "net_fixture.h"
#include "platform/web/WebRequest.h"
#include "platform/web/WebSocketClient.h"
#include "platform/web/support/Descriptors.h"
#include "platform/web/support/WsServer.h"

using namespace std::chrono_literals;
using cp::engine::LogType;
using cp::testing::WsServer;
using VozIrarozari::CloseStatusCode;
using VozIrarozari::WebSocket;
using VozIrarozari::WebSocketManager;
using VozIrarozari::WebSocketState;

namespace {

// Every event a socket's handlers saw, in order: "open", "text:<data>", "binary:<size>", "error:<message>",
// "close:<code>:<reason>".
struct Recorder {
    std::vector<std::string> events;
    // Kept beside the strings for what those leave out, such as the bytes of a binary message or
    // the status of a close.
    std::vector<std::shared_ptr<VozIrarozari::MessageEventArgs>> messages;
    std::vector<std::shared_ptr<VozIrarozari::CloseEventArgs>> closes;
    Jaspel::HostObject lastSender;

    // The handlers capture this recorder by address, so it must not be copied or moved once
    // attached, and it has to outlive any Update that may deliver to the socket.
    void Attach(WebSocket& s) {
        s.add_OnOpen(open);
        s.add_OnMessage(message);
        s.add_OnError(error);
        s.add_OnClose(close);
    }
    // The handlers are members rather than lambdas made in Attach, so that a test can pass the
    // same one to remove_OnOpen or remove_OnMessage later.
    VozIrarozari::OpenEventHandler open = [this](Jaspel::HostObject sender, std::shared_ptr<VozIrarozari::OpenEventArgs>) {
        lastSender = sender;
        events.push_back("open");
    };
    VozIrarozari::MessageEventHandler message = [this](Jaspel::HostObject, std::shared_ptr<VozIrarozari::MessageEventArgs> m) {
        messages.push_back(m);
        events.push_back(m->IsText() ? "text:" + *m->Data() : "binary:" + std::to_string(m->GetRawData()->Bytes.size()));
    };
    VozIrarozari::ErrorEventHandler error = [this](Jaspel::HostObject, std::shared_ptr<VozIrarozari::ErrorEventArgs> e) {
        EXPECT_FALSE(e->Exception());
        events.push_back("error:" + e->Message());
    };
    VozIrarozari::CloseEventHandler close = [this](Jaspel::HostObject, std::shared_ptr<VozIrarozari::CloseEventArgs> c) {
        closes.push_back(c);
        events.push_back("close:" + std::to_string(c->Code()) + ":" + c->Reason());
    };
};

class WebSocketTest : public nettest::ServicesTest {
protected:
    void TearDown() override {
        // A socket left registered would be pumped by the next test, with handlers pointing at a
        // recorder that is gone. The loop walks a copy because Remove changes the list.
        for (auto s : std::vector<std::shared_ptr<WebSocket>>(WebSocketManager::Sockets())) WebSocketManager::Remove(s);
    }
    // Frames with the manager's pump, as the game runs them.
    template <class P>
    bool Pump(P pred, std::chrono::milliseconds limit = 10s) {
        // Update comes before the predicate, so the predicate already sees the events delivered in
        // this frame.
        return RunUntil([&] {
            WebSocketManager::Update();
            return pred();
        }, limit);
    }
    // Connects and pumps up to the first event, which has to be the open one; a failed connect
    // puts its error there and the comparison prints it. Callers therefore start with one entry in
    // r.events, and the first message is entry 1.
    std::shared_ptr<WebSocket> Open(const std::string& url, Recorder& r) {
        auto s = std::make_shared<WebSocket>(url);
        r.Attach(*s);
        s->ConnectAsync();
        EXPECT_TRUE(Pump([&] { return !r.events.empty(); }));
        EXPECT_EQ(r.events, std::vector<std::string>{"open"});
        return s;
    }
    bool Registered(const std::shared_ptr<WebSocket>& s) {
        const auto& list = WebSocketManager::Sockets();
        return std::find(list.begin(), list.end(), s) != list.end();
    }
    WsServer server;
};

TEST_F(WebSocketTest, ANewSocketIsClosedWithTheArrayBufferType) {
    // Nothing connects here, so the address needs no listener.
    WebSocket s("ws://127.0.0.1:1/");
    EXPECT_EQ(s.ReadyState(), WebSocketState::Closed);
    EXPECT_EQ(s.BinaryType(), "arraybuffer");
    s.SetBinaryType("blob");
    EXPECT_EQ(s.BinaryType(), "blob");
    EXPECT_FALSE(s.SubProtocols());
    EXPECT_EQ(WebSocket("ws://x/", "chat").SubProtocols(), std::vector<std::string>{"chat"});
}

TEST_F(WebSocketTest, EchoesTextAndBinaryOfEverySizeInOrder) {
    Recorder r;
    auto s = Open(server.url(), r);
    EXPECT_EQ(s->ReadyState(), WebSocketState::Open);
    EXPECT_EQ(r.lastSender.As<WebSocket>(), s);
    s->SendAsync(std::string("héllo"));
    // The sizes step across 8192 by one byte each way, and the last one is 1048576 bytes.
    const size_t sizes[] = {1, 8191, 8192, 8193, 20000, 1u << 20};
    for (size_t n : sizes) {
        std::vector<std::uint8_t> data(n);
        // Byte i is i * 7 cut to eight bits: byte 40 is 280 - 256 = 24. The pattern repeats after
        // 256 bytes, so data shifted by anything but a multiple of 256 shows wrong values.
        for (size_t i = 0; i < n; ++i) data[i] = static_cast<std::uint8_t>(i * 7);
        // One size goes through the overload that takes a shared ArrayBuffer, the rest through the
        // one for plain bytes.
        if (n == 8192) s->SendAsync(std::make_shared<Jaspel::ArrayBuffer>(data));
        else s->SendAsync(data);
    }
    // One text and six binary messages make seven.
    ASSERT_TRUE(Pump([&] { return r.messages.size() == 7; }));
    EXPECT_EQ(r.events[1], "text:héllo");
    EXPECT_TRUE(r.messages[0]->IsText());
    EXPECT_FALSE(r.messages[0]->IsBinary());
    for (size_t k = 0; k < std::size(sizes); ++k) {
        const auto& m = r.messages[k + 1];
        ASSERT_TRUE(m->IsBinary());
        const auto& bytes = m->GetRawData()->Bytes;
        ASSERT_EQ(bytes.size(), sizes[k]);
        // A step of 997 keeps the largest message to 1052 checks, and being odd it still meets
        // varied places in the 256-byte pattern.
        for (size_t i = 0; i < bytes.size(); i += 997) ASSERT_EQ(bytes[i], static_cast<std::uint8_t>(i * 7)) << sizes[k];
    }
}

TEST_F(WebSocketTest, ManySendsArriveInOrderOneWriteAtATime) {
    Recorder r;
    auto s = Open(server.url(), r);
    // All the sends are made with no frame between them, so they can pile up behind a write in
    // progress. The open event is entry 0, hence the offset of one in the comparison.
    for (int i = 0; i < 200; ++i) s->SendAsync(std::to_string(i));
    ASSERT_TRUE(Pump([&] { return r.messages.size() == 200; }));
    for (int i = 0; i < 200; ++i) EXPECT_EQ(r.events[static_cast<size_t>(i) + 1], "text:" + std::to_string(i));
}

TEST_F(WebSocketTest, EventsReachHandlersOnlyInsideUpdate) {
    Recorder r;
    auto s = std::make_shared<WebSocket>(server.url());
    r.Attach(*s);
    s->ConnectAsync();
    // RunUntil does not call Update, so the state turns Open while the open event stays queued.
    ASSERT_TRUE(RunUntil([&] { return s->ReadyState() == WebSocketState::Open; }));
    s->SendAsync(std::string("ping"));
    ASSERT_TRUE(server.WaitFor([](const WsServer::Seen& seen) { return seen.messages.size() == 1; }));
    // The server having seen the message does not mean its echo is back. Without this wait the
    // single Update below could find the open event alone.
    RunFor(100ms);
    EXPECT_TRUE(r.events.empty());
    WebSocketManager::Update();
    EXPECT_EQ(r.events, (std::vector<std::string>{"open", "text:ping"}));
}

TEST_F(WebSocketTest, ServerCloseStatusIsPassedOn) {
    struct Case {
        std::uint16_t code;
        // 4000 maps to no named status and gives Unknown, yet the handler still receives the
        // number itself.
        CloseStatusCode status;
    } cases[] = {{4000, CloseStatusCode::Unknown}, {1001, CloseStatusCode::Away}, {1000, CloseStatusCode::Normal}};
    for (const Case& c : cases) {
        Recorder r;
        auto s = Open(server.url(), r);
        s->SendAsync("cmd:close " + std::to_string(c.code) + " bye now");
        ASSERT_TRUE(Pump([&] { return !r.closes.empty(); }));
        EXPECT_EQ(r.events.back(), "close:" + std::to_string(c.code) + ":bye now");
        EXPECT_EQ(r.closes[0]->StatusCode(), c.status);
        // WasClean is false for all three codes, even 1000, so the status code is what tells a
        // normal end from another.
        EXPECT_FALSE(r.closes[0]->WasClean());
        EXPECT_EQ(s->ReadyState(), WebSocketState::Closed);
        EXPECT_FALSE(Registered(s));
    }
}

TEST_F(WebSocketTest, FailuresGiveAnErrorThenClose1006InOnePump) {
    Recorder dropped;
    auto s = Open(server.url(), dropped);
    s->SendAsync(std::string("cmd:drop"));
    // Waits on the state without pumping, so that the error and the close are both queued when the
    // one Update runs; that shows they arrive together.
    ASSERT_TRUE(RunUntil([&] { return s->ReadyState() == WebSocketState::Closed; }));
    RunFor(50ms);
    WebSocketManager::Update();
    ASSERT_EQ(dropped.events.size(), 3u);
    EXPECT_EQ(dropped.events[1].rfind("error:", 0), 0u);
    EXPECT_EQ(dropped.closes.at(0)->Code(), 1006);
    EXPECT_EQ(dropped.closes[0]->StatusCode(), CloseStatusCode::Abnormal);
    // Skips the six characters of "error:", as the close repeats the error's message as its
    // reason.
    EXPECT_EQ(dropped.closes[0]->Reason(), dropped.events[1].substr(6));
    EXPECT_FALSE(Registered(s));

    // A port with no listener, a scheme that is not a WebSocket one, and a text that is no proper
    // URL. None of them opens, so two events are expected here instead of three.
    for (std::string url : {"ws://127.0.0.1:" + std::to_string(cp::testing::ClosedPort()) + "/", std::string("http://x/"),
                            std::string("ws//bad")}) {
        Recorder r;
        auto bad = std::make_shared<WebSocket>(url);
        r.Attach(*bad);
        bad->ConnectAsync();
        ASSERT_TRUE(RunUntil([&] { return bad->ReadyState() == WebSocketState::Closed; })) << url;
        RunFor(20ms);
        WebSocketManager::Update();
        ASSERT_EQ(r.events.size(), 2u) << url;
        EXPECT_EQ(r.events[0].rfind("error:", 0), 0u);
        EXPECT_EQ(r.closes.at(0)->Code(), 1006);
        EXPECT_FALSE(Registered(bad));
    }
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which a
  // plain char can hold.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST_F(WebSocketTest, AConnectWithoutAFreeDescriptorSaysSo) {
  Recorder first;
  auto open = Open(server.url(), first);  // the I/O thread and its resolver exist before the table is full
  Recorder r;
  auto s = std::make_shared<WebSocket>(server.url());
  r.Attach(*s);
  {
    // Descriptors are held back for this block alone. The pump has to finish inside it, since a
    // connect attempted after the block would find a free one and succeed.
    cp::testing::NoFreeDescriptors full;
    ASSERT_TRUE(full.ok());
    s->ConnectAsync();
    ASSERT_TRUE(Pump([&] { return !r.closes.empty(); }));
  }
  ASSERT_EQ(r.events.size(), 2u);
  // Compared in lower case, so the capitals of the system's error text do not matter.
  EXPECT_NE(Lower(r.events[0]).find("too many open files"), std::string::npos) << r.events[0];
}

TEST_F(WebSocketTest, ATextThatIsNotUtf8EndsTheConnectionWith1007) {
  cp::testing::TestPki pki = cp::testing::TestPki::Make(data);
  auto o = cp::web::DefaultOptions();
  // The test authority has to be in the defaults before the TLS server is dialled; otherwise its
  // certificate is refused and Open fails.
  o.caFile = pki.caFile;
  cp::web::SetDefaultOptions(o);
  WsServer tls(pki.certFile, pki.keyFile);
  // The same check runs over a plain and a TLS connection.
  for (WsServer* peer : {&server, &tls}) {
    Recorder r;
    auto s = Open(peer->url(), r);
    s->SendAsync(std::string("cmd:badtext"));
    ASSERT_TRUE(Pump([&] { return !r.closes.empty(); })) << peer->url();
    ASSERT_EQ(r.events.size(), 3u) << peer->url();
    EXPECT_EQ(r.events[1], "error:The server sent a text message that is not valid UTF-8 (closed with 1007)")
        << peer->url();
    // The client's handlers can hear of the close before its close frame reaches the server, so
    // the server's record needs a wait of its own.
    ASSERT_TRUE(peer->WaitFor([](const WsServer::Seen& seen) { return !seen.closes.empty(); }));
    EXPECT_EQ(peer->seen().closes[0].first, 1007);
  }
  // These defaults are shared by the whole process, so they are put back for later tests.
  cp::web::SetDefaultOptions({});
}

TEST_F(WebSocketTest, ASecondConnectReportsBusyAndKeepsTheConnection) {
    Recorder r;
    auto s = Open(server.url(), r);
    // The refusal is queued like other events and needs an Update to be heard, but no wait, as no
    // network is involved.
    s->ConnectAsync();
    WebSocketManager::Update();
    EXPECT_EQ(r.events.back(), "error:Socket is busy.");
    // The refusal leaves the open socket registered: its messages still arrive.
    EXPECT_TRUE(Registered(s));
    EXPECT_EQ(s->ReadyState(), WebSocketState::Open);
    // Still one connection: the second call never dialled the server.
    EXPECT_EQ(server.seen().connections, 1);
    s->SendAsync(std::string("still"));
    ASSERT_TRUE(Pump([&] { return r.events.size() == 3; }));
    EXPECT_EQ(r.events.back(), "text:still");
}

TEST_F(WebSocketTest, SendsOutsideAnOpenConnectionAreDropped) {
    Recorder r;
    auto s = std::make_shared<WebSocket>(server.url());
    r.Attach(*s);
    // A send before the connection is open is neither kept for later nor reported: the first event
    // is still the open one and the server never sees the text.
    s->SendAsync(std::string("before connect"));
    s->ConnectAsync();
    s->SendAsync(std::string("while connecting"));
    ASSERT_TRUE(Pump([&] { return !r.events.empty(); }));
    s->SendAsync(std::string("open"));
    ASSERT_TRUE(Pump([&] { return r.events.size() == 2; }));
    s->SendAsync(std::string("cmd:close 1000 done"));
    ASSERT_TRUE(Pump([&] { return r.closes.size() == 1; }));
    s->SendAsync(std::string("after close"));
    // Gives a message sent by mistake time to arrive before the server's list is compared.
    RunFor(50ms);
    EXPECT_EQ(server.seen().messages, (std::vector<std::string>{"open", "cmd:close 1000 done"}));
}

TEST_F(WebSocketTest, CloseAsyncSendsNormalClosureAndSilencesEveryHandler) {
    Recorder r;
    auto s = Open(server.url(), r);
    s->SendAsync(std::string("queued"));
    // Without Update in this wait, the echo stays in the socket's queue for CloseAsync to deal
    // with.
    ASSERT_TRUE(RunUntil([&] { return server.seen().messages.size() == 1; }));
    RunFor(50ms);  // the echo is queued, not delivered
    s->CloseAsync();
    EXPECT_TRUE(s->IsCloseRequested());
    EXPECT_FALSE(Registered(s));
    ASSERT_TRUE(server.WaitFor([](const WsServer::Seen& seen) { return !seen.closes.empty(); }));
    EXPECT_EQ(server.seen().closes[0], (std::pair<int, std::string>{1000, "Normal Closure"}));
    ASSERT_TRUE(RunUntil([&] { return s->ReadyState() == WebSocketState::Closed; }));
    // CloseAsync took the socket off the list, so Update would pass it by anyway. Adding it back
    // by hand shows that the socket itself stays silent.
    WebSocketManager::Add(s);
    WebSocketManager::Update();
    EXPECT_EQ(r.events, std::vector<std::string>{"open"});
    // Connecting again connects, but no handler hears of it.
    r.Attach(*s);
    s->ConnectAsync();
    // The connection count is checked as well as the state, to be sure that a second connection
    // was made.
    ASSERT_TRUE(RunUntil([&] { return server.seen().connections == 2 && s->ReadyState() == WebSocketState::Open; }));
    WebSocketManager::Update();
    EXPECT_EQ(r.events, std::vector<std::string>{"open"});
}

TEST_F(WebSocketTest, RemovedHandlersAreNotCalled) {
    Recorder r, kept;
    auto s = std::make_shared<WebSocket>(server.url());
    r.Attach(*s);
    // With r's open handler removed, this second one tells the test when the event was delivered,
    // and shows that removing one handler leaves the others in place.
    s->add_OnOpen(kept.open);
    s->remove_OnOpen(r.open);
    s->remove_OnMessage(r.message);
    s->ConnectAsync();
    ASSERT_TRUE(Pump([&] { return !kept.events.empty(); }));
    s->SendAsync(std::string("x"));
    ASSERT_TRUE(server.WaitFor([](const WsServer::Seen& seen) { return !seen.messages.empty(); }));
    RunFor(100ms);
    WebSocketManager::Update();
    // The error and close handlers of r are still attached, so an empty list also means that
    // neither event happened.
    EXPECT_TRUE(r.events.empty());
}

TEST_F(WebSocketTest, SocketsArePumpedLastRegisteredFirst) {
    std::vector<std::string> order;
    auto a = std::make_shared<WebSocket>(server.url());
    auto b = std::make_shared<WebSocket>(server.url());
    a->add_OnOpen([&](Jaspel::HostObject, std::shared_ptr<VozIrarozari::OpenEventArgs>) { order.push_back("a"); });
    b->add_OnOpen([&](Jaspel::HostObject, std::shared_ptr<VozIrarozari::OpenEventArgs>) { order.push_back("b"); });
    a->ConnectAsync();
    b->ConnectAsync();
    // Both open events have to be queued before the single Update; with pumping in between, the
    // order would depend on which socket connected first.
    ASSERT_TRUE(RunUntil([&] { return a->ReadyState() == WebSocketState::Open && b->ReadyState() == WebSocketState::Open; }));
    WebSocketManager::Update();
    EXPECT_EQ(order, (std::vector<std::string>{"b", "a"}));
}

TEST_F(WebSocketTest, NothingIsDeliveredWhileTheEnvironmentIsDownNorToTheNextOne) {
    Recorder r;
    auto s = std::make_shared<WebSocket>(server.url());
    r.Attach(*s);
    s->ConnectAsync();
    ASSERT_TRUE(RunUntil([&] { return s->ReadyState() == WebSocketState::Open; }));
    // From here the script environment is gone; Update must leave the queued open event alone and
    // keep the socket on the list.
    mgr.Dispose();
    WebSocketManager::Update();
    EXPECT_TRUE(r.events.empty());
    EXPECT_TRUE(Registered(s));  // kept queued
    // Brings an environment up again. The socket belongs to the one before, so the next Update
    // removes it and drops its connection without calling a handler.
    mgr.GetJSEnv();
    WebSocketManager::Update();
    EXPECT_TRUE(r.events.empty());
    EXPECT_FALSE(Registered(s));
    EXPECT_EQ(s->ReadyState(), WebSocketState::Closed);  // its connection is dropped
}

TEST_F(WebSocketTest, SubProtocolsAreOfferedInOrderAndLineBreaksRefused) {
    server.Choose("b");
    Recorder r;
    // The empty name is left out of the offer: "a", "" and "b" reach the server as "a, b".
    auto s = std::make_shared<WebSocket>(server.url(), std::vector<std::string>{"a", "", "b"});
    r.Attach(*s);
    s->ConnectAsync();
    ASSERT_TRUE(Pump([&] { return !r.events.empty(); }));
    EXPECT_EQ(r.events[0], "open");
    EXPECT_EQ(server.seen().offered, std::vector<std::string>{"a, b"});

    Recorder bad;
    // A line break inside a name would start a header of its own in the handshake request, so the
    // connect has to fail before anything is sent.
    auto injected = std::make_shared<WebSocket>(server.url(), std::string("a\r\nX-Evil: 1"));
    bad.Attach(*injected);
    injected->ConnectAsync();
    // One Update without a wait is enough, since the refusal is queued during ConnectAsync.
    WebSocketManager::Update();
    ASSERT_EQ(bad.events.size(), 2u);
    EXPECT_EQ(bad.closes.at(0)->Code(), 1006);
    EXPECT_TRUE(log.Contains(LogType::Error, "line break or NUL"));
    // The count is still that of the first socket: the refused one never reached the server.
    EXPECT_EQ(server.seen().connections, 1);
}

TEST_F(WebSocketTest, AMessageOverTheCapEndsTheConnection) {
    auto o = cp::web::DefaultWebSocketOptions();
    // The cap is inclusive: a message of 1000 bytes is delivered, one of 1001 ends the connection.
    // That makes four events: open, the first message, error and close.
    o.maxMessageBytes = 1000;
    cp::web::SetDefaultWebSocketOptions(o);
    Recorder r;
    auto s = Open(server.url(), r);
    s->SendAsync(std::string("cmd:binary 1000"));
    s->SendAsync(std::string("cmd:binary 1001"));
    ASSERT_TRUE(Pump([&] { return !r.closes.empty(); }));
    ASSERT_EQ(r.events.size(), 4u);
    EXPECT_EQ(r.events[1], "binary:1000");
    EXPECT_EQ(r.closes[0]->Code(), 1006);
    cp::web::SetDefaultWebSocketOptions({});
}

TEST_F(WebSocketTest, APeerSilentForTheIdleTimeOutIsLeftAndAnAnsweringOneKept) {
  auto o = cp::web::DefaultWebSocketOptions();
  o.idleTimeoutS = 1;
  cp::web::SetDefaultWebSocketOptions(o);
  Recorder quiet, muted;
  // Opened before the muted one, so it has been idle at least as long when the other times out.
  auto kept = Open(server.url(), quiet);
  auto left = Open(server.url(), muted);
  // Makes the server stop answering on this connection, pings included, while the connection
  // itself stays up.
  left->SendAsync(std::string("cmd:mute"));
  ASSERT_TRUE(Pump([&] { return !muted.closes.empty(); }));
  EXPECT_EQ(muted.events.at(1), "error:The socket was closed due to a timeout");
  // The quiet peer answered the pings all along.
  EXPECT_EQ(quiet.events, std::vector<std::string>{"open"});
  EXPECT_EQ(kept->ReadyState(), WebSocketState::Open);
  cp::web::SetDefaultWebSocketOptions({});
}

TEST_F(WebSocketTest, WssNeedsTheTrustedAuthority) {
    cp::testing::TestPki pki = cp::testing::TestPki::Make(data);
    WsServer tls(pki.certFile, pki.keyFile);
    Recorder untrusted;
    auto s = std::make_shared<WebSocket>(tls.url());
    untrusted.Attach(*s);
    s->ConnectAsync();
    ASSERT_TRUE(Pump([&] { return !untrusted.closes.empty(); }));
    // The handshake fails before the socket opens, so the first event is the error.
    EXPECT_NE(untrusted.events[0].find("certificate verify failed"), std::string::npos) << untrusted.events[0];
    auto o = cp::web::DefaultOptions();
    o.caFile = pki.caFile;
    // Applies to connections made from now on, which is why a new socket is used instead of the
    // failed one.
    cp::web::SetDefaultOptions(o);
    Recorder r;
    auto ok = Open(tls.url(), r);
    ok->SendAsync(std::string("secure"));
    ASSERT_TRUE(Pump([&] { return r.events.size() == 2; }));
    EXPECT_EQ(r.events[1], "text:secure");
    ok->CloseAsync();
    ASSERT_TRUE(tls.WaitFor([](const WsServer::Seen& seen) { return !seen.closes.empty(); }));
}

}  // namespace
