/*
 * Exercises the connector on three levels: over real loopback TCP against a small blocking server,
 * by queuing native notifications directly, and from scripts through the gateway. Connector events
 * reach the test while it pumps nubrex_target_enginex_update, and a recorder turns them into short
 * texts that the checks compare. A test brings the shared instance up first, which also clears the
 * native call log, then creates and initializes a connector, connects, pumps until the expected
 * event is there, and destroys the connector. The remaining tests check refused arguments, the
 * native calls made, and the text and bytes of the records.
 */
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cloud/connector/NubrexConnector.h"
#include "core/host/JsEnv.h"
#include "core/host/JsLoader.h"
#include "platform/assets/BuiltinResources.h"
#include "cloud/core/Nubrex.h"
#include "platform/sdk/ConnectorControl.h"
#include "platform/sdk/NubrexControl.h"
#include "platform/sdk/nubrex.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_connector_test {

using namespace Nubrex;
namespace ctl = cp::sdk::nubrex;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using E = ConnectorErrorCode;

namespace {

void BringUp() {
  // The instance is shared by the tests in the process. Clearing the call log and the native
  // connectors after it lets call counts in a test start from zero.
  INubrex::Instance().Initialize(std::make_shared<InitializeInfo>(42, "k"));
  ctl::Calls().Clear();
  ctl::ResetConnectors();
}

// Runs the game-cloud pump until `done` holds, for at most `ms` milliseconds.
bool PumpUntilFor(const std::function<bool()>& done, int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < end) {
    // Pumping comes before the check, so done sees the events delivered in this round. It runs on
    // the calling thread, as do the event handlers it triggers.
    nubrex_target_enginex_update();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}
// Five seconds is the upper limit for a failing wait; a condition that holds is noticed in the
// same round, so passing tests do not wait it out.
bool PumpUntil(const std::function<bool()>& done) { return PumpUntilFor(done, 5000); }

// The length counts the kind byte as well as the payload: three payload bytes give the header 0,
// 0, 0, 4, then the kind, then the three bytes.
Bytes Frame(char kind, const Bytes& payload) {
  const uint32_t n = static_cast<uint32_t>(payload.size() + 1);
  Bytes f;
  f.reserve(payload.size() + 5);
  // Shifts of 24, 16, 8 and 0 put the highest byte first; the cast keeps the low eight bits of
  // each shifted value.
  for (int s = 24; s >= 0; s -= 8) f.push_back(uint8_t(n >> s));
  f.push_back(uint8_t(kind));
  for (uint8_t b : payload) f.push_back(b);
  return f;
}

// A game server on the loopback, driven step by step by the test.
class Peer {
public:
  // Port 0 lets the system pick a free port, which Url reads back from the acceptor. The listener
  // is open once the constructor returns, so a client may connect before Accept is called.
  Peer() : acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {}
  std::string Url() const { return "tcp://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
  // Blocks until a client is there. The acceptor stays open and emplace replaces the earlier
  // socket, so a second call takes a reconnecting client on the same port.
  void Accept() {
    socket_.emplace(io_);
    acceptor_.accept(*socket_);
  }
  // Blocks until a whole frame has arrived, so it suits a frame the connector has already been
  // told to send. The first body byte is returned as the kind and the rest as the payload.
  std::pair<char, Bytes> ReadFrame() {
    uint8_t head[4];
    asio::read(*socket_, asio::buffer(head));
    Bytes body((size_t(head[0]) << 24) | (size_t(head[1]) << 16) | (size_t(head[2]) << 8) | head[3]);
    asio::read(*socket_, asio::buffer(body));
    return {char(body[0]), Bytes(body.begin() + 1, body.end())};
  }
  // Adds no header, so a test can send broken frames; well-formed ones are built with Frame first.
  void Send(const Bytes& raw) { asio::write(*socket_, asio::buffer(raw)); }
  void Close() { socket_->close(); }

private:
  // Must be declared before the acceptor and the socket: both are built on it, and members are
  // destroyed in reverse order, so it outlives them.
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::optional<tcp::socket> socket_;
};

// What the connector raised, in order.
struct Seen {
  std::vector<std::string> events;
  // The handlers hold this pointer and are not removed here, so the object must not move or go
  // away while the connector can still raise events. The tests call Destroy on the connector
  // before the recorder leaves scope.
  explicit Seen(IConnector& c) {
    c.ConnectEvent.Add([this](std::shared_ptr<ConnectorResult> r) { events.push_back("connect " + r->ToString()); });
    c.DisconnectEvent.Add([this](std::shared_ptr<ConnectorResult> r) { events.push_back("disconnect " + r->ToString()); });
    c.RelayConnectEvent.Add([this](std::shared_ptr<ConnectorResult> r) { events.push_back("relay " + r->ToString()); });
    c.RecvedDataEvent.Add([this] { events.push_back("data"); });
    c.RecvedUDPDataEvent.Add([this] { events.push_back("udp"); });
    c.RouteChangedEvent.Add([this](uint64_t id) { events.push_back("route " + std::to_string(id)); });
    c.StateChangedEvent.Add([this](ConnectorState s, std::shared_ptr<ConnectorResult> r) {
      // Keeps the state number and the name of the code, without the extend numbers and the reason
      // that the connect events include.
      events.push_back("state " + std::to_string(int(s)) + " " + ConnectorErrorCodeName(r->ErrorCode));
    });
    c.PingEvent.Add([this](int32_t seq, uint64_t rtt) {
      // The round-trip time varies from run to run, so it is left out of the text. A value of 5000
      // or more adds a suffix, and an exact match on the plain text then fails.
      events.push_back("ping " + std::to_string(seq) + (rtt < 5000 ? "" : " slow"));
    });
  }
  bool Has(const std::string& e) const { return std::find(events.begin(), events.end(), e) != events.end(); }
  std::string Last() const { return events.empty() ? "" : events.back(); }
};

Bytes Encoded(const QuadrinBufferBase& r) {
  Bytes b;
  EXPECT_TRUE(r.Encode(b));
  return b;
}

std::shared_ptr<NubrexConnector> NewConnector(bool autoReconnect, uint32_t maxRecv = 0) {
  // The factory returns the interface; the cast gives access to members of the concrete connector,
  // such as ObjectId and NativeCreated.
  auto c = std::dynamic_pointer_cast<NubrexConnector>(CreateConnector(ConnectorType::Wirelo, false, autoReconnect, 0));
  WireloInitInfo info;
  // With 0, the default, no receive limit is set by the test; the oversized-frame test passes 16.
  info.MaxRecvMessageSize = maxRecv;
  EXPECT_TRUE(c->Initialize(&info).IsSuccess());
  return c;
}

}  // namespace

TEST(Connector, ConnectSendReceivePingRouteAndDisconnectOverLoopbackTcp) {
  BringUp();
  Peer peer;
  auto c = NewConnector(false);
  Seen seen(*c);
  // Success here means that the attempt was started. Whether it worked arrives later as a connect
  // event, once the pump runs.
  ASSERT_TRUE(c->Connect(0, peer.Url(), false).IsSuccess());
  peer.Accept();
  ASSERT_TRUE(PumpUntil([&] { return c->Connected(); }));
  EXPECT_EQ(seen.Last(), "connect Success, 0, 0, 0");

  const Bytes hello{'h', 'i', '!'};
  ASSERT_TRUE(c->Write(&hello, -1));  // a negative length sends the whole array
  EXPECT_EQ(peer.ReadFrame(), (std::pair<char, Bytes>{'D', hello}));
  // A length inside the array sends just that many bytes from the front, here the 'h'.
  ASSERT_TRUE(c->Write(&hello, 1));
  EXPECT_EQ(peer.ReadFrame().second, Bytes{'h'});

  peer.Send(Frame('D', {1, 2, 3, 4, 5}));
  ASSERT_TRUE(PumpUntil([&] { return seen.Has("data"); }));
  Bytes buffer(3);
  int32_t length = 0;
  // Five bytes are waiting and the buffer holds three, so the reads give 3 and then 2. After the
  // second read just the first two places count, and a third read returns false because nothing is
  // left.
  ASSERT_TRUE(c->Read(&buffer, length));  // the buffer is short: the rest waits for the next read
  EXPECT_EQ(length, 3);
  ASSERT_TRUE(c->Read(&buffer, length));
  EXPECT_EQ(length, 2);
  EXPECT_EQ((Bytes{buffer[0], buffer[1]}), (Bytes{4, 5}));
  EXPECT_FALSE(c->Read(&buffer, length));

  // The return value 0 is a status and not the sequence number, which is 1 for this first ping.
  // The server sends the payload back unchanged under kind 'Q', and that raises the ping event.
  EXPECT_EQ(c->SendPing(), 0);
  auto ping = peer.ReadFrame();
  ASSERT_EQ(ping.first, 'P');
  peer.Send(Frame('Q', ping.second));
  ASSERT_TRUE(PumpUntil([&] { return seen.Has("ping 1"); }));

  // The route id is an eight-byte big-endian number: 0x30 * 256 + 0x39 = 12288 + 57 = 12345. It
  // also becomes the server id in the connected info.
  peer.Send(Frame('R', {0, 0, 0, 0, 0, 0, 0x30, 0x39}));
  ASSERT_TRUE(PumpUntil([&] { return seen.Has("route 12345"); }));
  ConnectedInfo info;
  ASSERT_TRUE(c->GetConnectedInfo(&info));
  EXPECT_EQ(info.currentIP, "127.0.0.1");
  EXPECT_EQ(info.currentServerID, 12345u);

  EXPECT_TRUE(c->Disconnect().IsSuccess());
  // The disconnect event has to be pumped before the flag is checked. After it, writing and asking
  // for connection info both fail.
  ASSERT_TRUE(PumpUntil([&] { return seen.Has("disconnect Success, 0, 0, 0"); }));
  EXPECT_FALSE(c->Connected());
  EXPECT_FALSE(c->Write(&hello, -1));
  EXPECT_FALSE(c->GetConnectedInfo(&info));
  c->Destroy();
}

TEST(Connector, APeerDropReconnectsWhenAskedAndAStateReportSetsConnected) {
  BringUp();
  Peer peer;
  auto c = NewConnector(true);
  Seen seen(*c);
  ASSERT_TRUE(c->Connect(0, peer.Url(), false).IsSuccess());
  peer.Accept();
  ASSERT_TRUE(PumpUntil([&] { return c->Connected(); }));
  // Closes the accepted socket while the acceptor goes on listening, so the connector's own retry
  // finds the same port open.
  peer.Close();
  ASSERT_TRUE(PumpUntil([&] { return seen.Has("state 1 PeerCloseConnection"); }));
  EXPECT_FALSE(c->Connected());
  // No second Connect call is made by the test; this accepts the connection that the connector
  // opens by itself.
  peer.Accept();
  ASSERT_TRUE(PumpUntil([&] { return seen.Has("state 2 Success"); }));
  EXPECT_TRUE(c->Connected());
  const Bytes after{9};
  // A write after the reconnect must arrive on the new socket, which shows more than the connected
  // flag does.
  ASSERT_TRUE(c->Write(&after, -1));
  EXPECT_EQ(peer.ReadFrame().second, after);
  const auto count = seen.events.size();
  c->Destroy();
  peer.Send(Frame('D', after));  // after Destroy the native side notifies nothing
  peer.Close();
  // Here the wait is meant to run out: false after 100 milliseconds of pumping means that no event
  // was added after Destroy.
  EXPECT_FALSE(PumpUntilFor([&] { return seen.events.size() != count; }, 100));
}

TEST(Connector, TruncatedAndOversizedFramesEndTheConnectionWithTheirCodes) {
  struct Case {
    // Sent as it stands. The first case announces a body of 10 bytes and brings 3, so it is the
    // end of the stream that reveals the error.
    Bytes raw;
    std::string state;
  };
  const Case cases[] = {
      {{0, 0, 0, 10, 'D', 1, 2}, "state 4 PkgNotCompleted"},  // the peer goes before the body is whole
      {{0, 0, 0, 100, 'D'}, "state 4 LengthError"},           // over the receive limit of 16
      {{0, 0, 0, 0}, "state 4 LengthError"},                  // a body needs its kind byte
  };
  for (const auto& k : cases) {
    BringUp();
    Peer peer;
    // The limit of 16 makes the announced 100 too long, while the 10 of the first case is still
    // within it.
    auto c = NewConnector(false, 16);
    Seen seen(*c);
    ASSERT_TRUE(c->Connect(0, peer.Url(), false).IsSuccess());
    peer.Accept();
    ASSERT_TRUE(PumpUntil([&] { return c->Connected(); }));
    peer.Send(k.raw);
    // A short body is an error only once no more bytes can come, so the peer must close. The two
    // length errors are raised from the header while the peer stays connected.
    if (k.state.find("PkgNotCompleted") != std::string::npos) peer.Close();
    EXPECT_TRUE(PumpUntil([&] { return seen.Has(k.state); })) << k.state;
    EXPECT_FALSE(c->Connected());
    EXPECT_FALSE(seen.Has("data"));
    c->Destroy();
  }
}

TEST(Connector, AConnectToAClosedPortReportsConnectFailed) {
  BringUp();
  std::string url;
  {
    Peer closed;
    url = closed.Url();
  }
  auto c = NewConnector(false);
  Seen seen(*c);
  ASSERT_TRUE(c->Connect(0, url, false).IsSuccess());
  ASSERT_TRUE(PumpUntil([&] { return !seen.events.empty(); }));
  // Compares the start of the text only, leaving open the numbers and the reason that follow the
  // name of the code.
  EXPECT_EQ(seen.Last().rfind("connect ConnectFailed", 0), 0u) << seen.Last();
  EXPECT_FALSE(c->Connected());
  // An address without a port is refused by the call itself, with no event to wait for.
  EXPECT_EQ(c->Connect(0, "no-port", false).ErrorCode, E::InvalidArgument);
  c->Destroy();
}

TEST(Connector, NotificationsDriveTheConnectedFlagAndEvents) {
  BringUp();
  auto c = NewConnector(false);
  Seen seen(*c);
  // Notifications are addressed by this id, so the test can queue them as the native side would,
  // with no server involved.
  const uint64_t id = c->ObjectId;
  auto result = [](E code) { return Encoded(ConnectorResult(code)); };
  struct Step {
    std::function<void()> notify;
    bool connected;
    std::string event;
  };
  // The steps share one connector and the flag carries over from step to step, so their order
  // matters. The failed disconnect, for example, shows an unchanged flag only because the step
  // before it set the flag to true. State 2 sets the flag only together with Success, and state 1
  // clears it even with Success.
  const Step steps[] = {
      {[&] { ctl::QueueSendBuffer(id, std::string("OnConnected"), result(E::Success)); }, true, "connect Success, 0, 0, 0"},
      {[&] { ctl::QueueSendBuffer(id, std::string("OnDisconnectProc"), result(E::InnerError)); }, true,
       "disconnect InnerError, 0, 0, 0"},  // a failed disconnect leaves the flag
      {[&] { ctl::QueueSendResultBuffer(id, std::string("OnStateChangedProc"), 1, result(E::Success)); }, false,
       "state 1 Success"},
      {[&] { ctl::QueueSendResultBuffer(id, std::string("OnStateChangedProc"), 2, result(E::Success)); }, true,
       "state 2 Success"},
      {[&] { ctl::QueueSendResultBuffer(id, std::string("OnStateChangedProc"), 2, result(E::AuthFailed)); }, false,
       "state 2 AuthFailed"},
      {[&] { ctl::QueueSendBuffer(id, std::string("OnRelayConnectedProc"), Bytes{}); }, false,
       "relay InvalidArgument, 0, 0, 0"},  // no result bytes is no success
      {[&] { ctl::QueueSendBuffer(id, std::string("OnRelayConnectedProc"), result(E::Success)); }, true,
       "relay Success, 0, 0, 0"},
      {[&] { ctl::QueueSendMessage(id, std::string("OnRouteChangedProc"), std::string("18446744073709551615")); }, true,
       "route 18446744073709551615"},
      {[&] { ctl::QueueSendVoidMethod(id, 1002); }, true, "udp"},
      {[&] { ctl::QueueSendVoidMethodBuffer(id, 1003, Bytes{0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 3}); }, true, "ping 7"},
      // A short ping reads only its bytes into a fresh record: the earlier sequence does not survive.
      {[&] { ctl::QueueSendVoidMethodBuffer(id, 1003, Bytes{0, 0}); }, true, "ping 0"},
  };
  for (const auto& s : steps) {
    s.notify();
    // Pumps after each step, so that the flag and the last event belong to the notification just
    // queued.
    nubrex_target_enginex_update();
    EXPECT_EQ(c->Connected(), s.connected) << s.event;
    EXPECT_EQ(seen.Last(), s.event);
  }
  const auto count = seen.events.size();
  // A route id with trailing text, a ping of 33 bytes where a full one has 12, and a ping without
  // a buffer must be dropped without raising an event.
  ctl::QueueSendMessage(id, std::string("OnRouteChangedProc"), std::string("12x"));
  ctl::QueueSendVoidMethodBuffer(id, 1003, Bytes(33, 1));
  ctl::QueueSendVoidMethodBuffer(id, 1003, std::nullopt);
  ctl::QueueSendVoidMethod(id, 1005);
  // Added after the recorder's own handler. The exception must not come out of the update call
  // below, where it would end the test.
  c->RecvedUDPDataEvent.Add([] { throw std::runtime_error("subscriber fault"); });
  ctl::QueueSendVoidMethod(id, 1002);
  nubrex_target_enginex_update();
  ASSERT_EQ(seen.events.size(), count + 1);  // only the data-ready; the faulting subscriber is contained
  c->Destroy();
  // Destroy also ends the observation on the native side, so notifications for this id no longer
  // have a receiver.
  EXPECT_FALSE(ctl::ConnectorObserved(id));
}

TEST(Connector, OperationsRefuseBadArgumentsWithoutANativeCall) {
  BringUp();
  // Makes the native create call return 3. Initialize then reports Unknown and leaves the
  // connector without a native part, and the same object can be initialized again once the result
  // is back to 0.
  ctl::SetConnectorCreateResult(3);
  auto c = std::dynamic_pointer_cast<NubrexConnector>(CreateConnector(ConnectorType::Pellwire, true, false, 5));
  PellwireInitInfo info(7, "svc");
  EXPECT_EQ(c->Initialize(&info).ErrorCode, E::Unknown);
  EXPECT_FALSE(c->NativeCreated());
  ctl::SetConnectorCreateResult(0);
  EXPECT_TRUE(c->Initialize(&info).IsSuccess());
  EXPECT_TRUE(c->NativeCreated());
  EXPECT_EQ(ctl::Calls().Count("nubrex_connector_create"), 2u);
  // After the object id come the four creation arguments in order, with the two flags written as 1
  // and 0.
  EXPECT_EQ(ctl::Calls().Calls("nubrex_connector_create").back().args,
            (std::vector<std::string>{std::to_string(c->ObjectId), "1", "1", "0", "5"}));
  // A missing record throws, while a failing native call comes back as an error code.
  EXPECT_THROW(c->Initialize(nullptr), std::invalid_argument);

  const std::vector<std::string> none;
  EXPECT_EQ(c->Connect(0, &none, false).ErrorCode, E::InvalidArgument);
  // The cast gives the null a type, which selects the overload that takes a list of addresses.
  EXPECT_EQ(c->Connect(0, static_cast<const std::vector<std::string>*>(nullptr), false).ErrorCode, E::InvalidArgument);
  EXPECT_EQ(ctl::Calls().Count("nubrex_connector_connectIPs"), 0u);
  const Bytes data{1, 2};
  // The array is valid here; the write is refused because the connector is not connected yet, and
  // the call log confirms that nothing reached the native side.
  EXPECT_FALSE(c->Write(&data, -1));
  EXPECT_FALSE(c->WriteUDP(&data, -1, 3));
  EXPECT_FALSE(c->Write(nullptr, 0));
  EXPECT_EQ(ctl::Calls().Count("nubrex_connector_writeData"), 0u);

  // Sizes once connected: a length outside the array sends the whole array.
  ctl::QueueSendBuffer(c->ObjectId, std::string("OnConnected"), Encoded(ConnectorResult()));
  nubrex_target_enginex_update();
  ASSERT_TRUE(c->Connected());
  c->Write(&data, 12);
  c->Write(&data, 0);
  c->WriteUDP(&data, -1, 3);
  const auto writes = ctl::Calls().Calls("nubrex_connector_writeData");
  ASSERT_EQ(writes.size(), 3u);
  // Argument 1 is the length passed on. The request for 12 bytes becomes the array's 2, the
  // request for 0 stays 0, and the UDP write with -1 becomes 2 as well.
  EXPECT_EQ(writes[0].args[1], "2");
  EXPECT_EQ(writes[1].args[1], "0");
  EXPECT_EQ((std::vector<std::string>{writes[2].args[1], writes[2].args[2], writes[2].args[3]}),
            (std::vector<std::string>{"2", "1", "3"}));
  EXPECT_THROW(c->WriteRoute(&data, -1, nullptr), std::invalid_argument);
  EXPECT_THROW(c->SetRouteInfo(nullptr), std::invalid_argument);

  c->SetAuthInfo(AuthType::Tivane, 3, "app", "open-1", "tok-SECRET", "ext");
  const auto auth = ctl::Calls().Calls("nubrex_connector_set_authInfo").at(0).args;
  // The call log holds a placeholder where the token was passed, so the token does not appear in
  // recorded calls. The numeric argument 3 is recorded after the app name, not before it as in the
  // call.
  EXPECT_EQ(auth, (std::vector<std::string>{std::to_string(c->ObjectId), "4101", "app", "3", "open-1", "<secret>", "ext"}));
  c->Destroy();
}

TEST(Connector, FacadeRefusesBeforeInitializeAndDestroyIgnoresOtherConnectors) {
  // The init info is shared by the process. It is kept and put back because later tests create
  // connectors too, and EXPECT_THROW lets the restoring line run even when it fails.
  auto kept = NubrexCommon::InitializeInfo();
  NubrexCommon::InitializeInfo(nullptr);
  EXPECT_THROW(CreateConnector(ConnectorType::Wirelo, false, false, true), std::logic_error);
  NubrexCommon::InitializeInfo(kept ? kept : std::make_shared<InitializeInfo>(1, "k"));
  // A null connector must be accepted without an exception, and the factory must still be there
  // afterwards.
  DestroyConnector(nullptr);
  EXPECT_NE(TarnicPlugin::Instance().GetConnectorFactory(), 0u);
}

TEST(ConnectorRecords, ResultTextEqualityAndRoutes) {
  ConnectorResult r(E::NoConnection, 1, 2, "x");
  r.Extend3 = 3;
  EXPECT_EQ(r.ToString(), "NoConnection, 1, 2, 3x");
  // The operator compares the code alone, so the extend numbers and the reason do not matter.
  // Equals looks at more than the code and tells the two apart.
  EXPECT_TRUE(r == ConnectorResult(E::NoConnection));
  EXPECT_FALSE(r.Equals(ConnectorResult(E::NoConnection)));
  EXPECT_EQ(r.GetHashCode(), 200 ^ 1);
  // Called on an existing result, this also clears the extend numbers and the reason, not just the
  // code.
  r.Success();
  EXPECT_EQ(r.ToString(), "Success, 0, 0, 0");

  // A route type without a record of its own gives null, so callers must check the returned
  // pointer before using it.
  EXPECT_EQ(RouteInfoBase::CreateRouteInfo(RouteType::LoginPosition), nullptr);
  EXPECT_EQ(RouteInfoBase::CreateRouteInfo(RouteType::NameData)->RouteType, RouteType::NameData);
  ZoneRouteInfo zone(4, 5);
  // Set after construction, so the copy has to carry the field over and cannot get it from the
  // constructor arguments.
  zone.AllowLost = false;
  auto copy = std::dynamic_pointer_cast<ZoneRouteInfo>(zone.CopyInstance());
  EXPECT_FALSE(copy->AllowLost);
  EXPECT_EQ(copy->ZoneId, 5u);
}

TEST(ConnectorRecords, InitRecordDefaultsEncodeAsTheNativeSideExpects) {
  // The common part that the three init records start with, 24 + 9 = 33 bytes. Each record's own
  // fields follow it.
  const Bytes head{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // sizes, methods, DH
                   0, 0, 0, 10, 0, 0, 0, 0, 0};                                             // time-out, loop, clear
  auto with = [&](Bytes tail) {
    // Works on a copy, so the shared head stays the same for the next expectation.
    Bytes b = head;
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  EXPECT_EQ(Encoded(WireloInitInfo()), with({0, 0, 0, 0}));
  EXPECT_EQ(Encoded(FenrowInitInfo()), with({0, 0, 0, 23}));
  EXPECT_EQ(Encoded(PellwireInitInfo(2, "s")), with({0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 's'}));
  EXPECT_EQ(Encoded(ZoneRouteInfo()), (Bytes{0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A script reaches a game server on the loopback through the gateway connector, by the reflection path.
TEST(ConnectorScript, AScriptConnectsSendsAndReadsThroughTheGateway) {
  // The root for the built-in script files is set before the script environment is created.
  cp::assets::BuiltinResources::Instance().SetRoot(std::string(CP_SOURCE_DIR) + "/content");
  BringUp();
  Peer peer;
  Jaspel::JsEnv env(std::make_shared<VozIrarozari::JsLoader>(), -1);
  // The port is chosen at run time, so the address is handed to the script as a global before the
  // main script runs.
  env.Eval("globalThis.url = '" + peer.Url() + "';", "url");
  // Connect returns before its event is delivered by the pump, so the log gets init, then connect
  // call, then connect. The connect handler sends 104 and 105, the characters 'h' and 'i'. Read
  // fills its two arguments through references, so the script unwraps both and takes just the
  // reported number of bytes.
  env.Eval(std::string(R"(
    const N = hostside.Nubrex;
    globalThis.log = [];
    const c = N.INubrex.Instance.CreateConnector(N.ConnectorType.Wirelo, false, false, 0);
    c.add_ConnectEvent((r) => {
      log.push('connect ' + r.ToString());
      c.Write(new Uint8Array([104, 105]).buffer, -1);
    });
    c.add_RecvedDataEvent(() => {
      const buf = jaspel.$ref(new ArrayBuffer(8));
      const len = jaspel.$ref(0);
      if (c.Read(buf, len)) log.push('read ' + Array.from(new Uint8Array(jaspel.$unref(buf), 0, jaspel.$unref(len))).join(','));
    });
    const init = new N.WireloInitInfo();
    log.push('init ' + c.Initialize(init).ToString());
    log.push('connect call ' + c.Connect(0, url, false).ToString());
    globalThis.connector = c;
  )"), "game");
  // Eval gives no value to the test here, so the script throws while the log is too short and the
  // catch turns that into false. Other script errors are caught as well and would show up as a
  // wait that runs out.
  auto logHas = [&](int n) {
    try {
      env.Eval("if (log.length < " + std::to_string(n) + ") throw new Error('waiting');", "wait");
      return true;
    } catch (...) {
      return false;
    }
  };
  peer.Accept();
  ASSERT_TRUE(PumpUntil([&] { return logHas(3); }));
  EXPECT_EQ(peer.ReadFrame(), (std::pair<char, Bytes>{'D', Bytes{'h', 'i'}}));
  peer.Send(Frame('D', {7, 8, 9}));
  ASSERT_TRUE(PumpUntil([&] { return logHas(4); }));
  // Compares the whole log in order, so a missing, extra or swapped entry throws and fails the
  // test with the actual log as its message.
  env.Eval(std::string(R"(
    const want = ['init Success, 0, 0, 0', 'connect call Success, 0, 0, 0', 'connect Success, 0, 0, 0', 'read 7,8,9'];
    if (log.join(' | ') !== want.join(' | ')) throw new Error(log.join(' | '));
    if (!connector.Connected) throw new Error('not connected');
    hostside.Nubrex.INubrex.Instance.DestroyConnector(connector);
  )"), "verify");
}

// The address-list connect takes a script array of texts as a new host list; other element kinds are refused.
TEST(ConnectorScript, AScriptConnectsToAListOfAddresses) {
  cp::assets::BuiltinResources::Instance().SetRoot(std::string(CP_SOURCE_DIR) + "/content");
  BringUp();
  Peer peer;
  Jaspel::JsEnv env(std::make_shared<VozIrarozari::JsLoader>(), -1);
  env.Eval("globalThis.url = '" + peer.Url() + "';", "url");
  // Taken before the script runs, so that the check at the end counts just the calls this script
  // makes.
  const auto before = ctl::Calls().Count("nubrex_connector_connectIPs");
  // The mixed list is refused while its elements are converted, naming index 1, and the empty list
  // is refused by the connector with a failing result. Neither gets as far as the native call. The
  // list with one address returns Success for starting the attempt, so the test needs neither an
  // accept nor the pump.
  env.Eval(std::string(R"(
    const N = hostside.Nubrex;
    const c = N.INubrex.Instance.CreateConnector(N.ConnectorType.Wirelo, false, false, 0);
    c.Initialize(new N.WireloInitInfo());
    const fails = (f) => { try { f(); return 'no error'; } catch (e) { return String(e.message); } };
    const refused = fails(() => c.Connect(0, [url, 5], false));
    if (!refused.includes('invalid cast from script number to string at index 1 of srvUrls')) throw new Error(refused);
    const none = c.Connect(0, [], false).ToString();
    if (none.startsWith('Success')) throw new Error('an empty list connected: ' + none);
    const list = c.Connect(0, [url], false).ToString();
    if (list !== 'Success, 0, 0, 0') throw new Error(list);
    N.INubrex.Instance.DestroyConnector(c);
  )"), "game");
  EXPECT_EQ(ctl::Calls().Count("nubrex_connector_connectIPs"), before + 1) << "one call, for the list that held an address";
}

}  // namespace cloud_connector_test
