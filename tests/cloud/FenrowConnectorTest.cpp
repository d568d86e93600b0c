/*
 * Tests the Fenrow connector against a TCP peer that the test itself plays on the loopback, and
 * against results queued as if they came from the native library. Ready supplies an initialised
 * connector on cleared native state. Connection changes and arriving data show up while the update
 * runs, so a test pumps before it checks them. The last test fixes the encoded bytes of the
 * default records.
 */
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "cloud/connector/NubrexFenrowConnector.h"
#include "cloud/core/Nubrex.h"
#include "platform/sdk/ConnectorControl.h"
#include "platform/sdk/NubrexControl.h"
#include "platform/sdk/nubrex.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_fenrow_connector_test {

using namespace Nubrex;
namespace ctl = cp::sdk::nubrex;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Updates before it tests the condition, so results already queued count at once. It returns false
// after five seconds, and the caller has to assert on that.
bool Pump(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < end) {
    nubrex_target_enginex_update();
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

Bytes Encoded(const QuadrinBufferBase& r) {
  Bytes b;
  EXPECT_TRUE(r.Encode(b));
  return b;
}

// Appends the most significant byte first: 300 becomes 0, 0, 1, 44.
void PutU32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(uint8_t(v >> s));
}

std::shared_ptr<NubrexFenrowConnector> Ready() {
  INubrex::Instance().Initialize(std::make_shared<InitializeInfo>(42, "k"));
  // Cleared before the connector is made, so the recorded calls that a test counts are those of
  // its own connector.
  ctl::Calls().Clear();
  ctl::ResetConnectors();
  auto c = std::dynamic_pointer_cast<NubrexFenrowConnector>(CreateFenrowConnector(false));
  FenrowConnectorInitInfo info;
  info.Token = "player-SECRET";
  EXPECT_TRUE(c->Initialize(&info).IsSuccess());
  return c;
}

}  // namespace

TEST(FenrowConnector, FramedMessagesWithTheirMetadataCrossALoopbackGateway) {
  auto c = Ready();
  for (const auto& call : ctl::Calls().All())  // the init record carries the token: not in the journal
    EXPECT_TRUE(call.bytes.empty()) << call.entry;
  asio::io_context io;
  // Port 0 lets the system choose a free port, which is read back for Connect. The acceptor
  // already listens here, so the connector may connect before accept is called.
  tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
  std::vector<std::string> seen;
  c->ConnectEvent.Add([&](std::shared_ptr<ConnectorResult> r) { seen.push_back("connect " + r->ToString()); });
  c->RecvedDataEvent.Add([&] { seen.push_back("data"); });
  ASSERT_TRUE(c->Connect("127.0.0.1:" + std::to_string(acceptor.local_endpoint().port()), true).IsSuccess());
  tcp::socket peer(io);
  acceptor.accept(peer);
  ASSERT_TRUE(Pump([&] { return c->Connected(); }));

  FenrowConnMessage out(4);
  (*out.Msg) = {1, 2, 3, 4};
  // A Len of -1 is replaced by the size of the payload array, here 4.
  out.Len = -1;
  out.ServiceName = "lobby";
  out.MD["trace"] = "t1";
  ASSERT_TRUE(c->Write(&out));
  EXPECT_EQ(out.Len, 4);  // the correction stays in the caller's message
  uint8_t head[5];
  asio::read(peer, asio::buffer(head));
  // A frame starts with a four-byte length and one kind byte. The length counts the kind byte,
  // which has already been read, hence the 1 taken off.
  Bytes body(((size_t(head[0]) << 24) | (size_t(head[1]) << 16) | (size_t(head[2]) << 8) | head[3]) - 1);
  asio::read(peer, asio::buffer(body));
  ASSERT_EQ(head[4], 'F');
  FenrowConnMessage got;
  // The body holds a four-byte metadata length, the metadata and the four payload bytes, so the
  // metadata takes up the size less 8.
  ASSERT_TRUE(got.Decode(std::span<const uint8_t>(body.data() + 4, body.size() - 8)));
  EXPECT_EQ(got.ServiceName, "lobby");
  EXPECT_EQ(got.MD.at("trace"), "t1");
  EXPECT_EQ(Bytes(body.end() - 4, body.end()), (Bytes{1, 2, 3, 4}));

  // The gateway answers: metadata and a payload of three bytes.
  FenrowConnMessage reply;
  reply.Len = 3;
  reply.MsgType = static_cast<int32_t>(FenrowMsgType::IRPCRsp);
  reply.ServiceID = 9;
  const Bytes meta = Encoded(reply);
  Bytes frameBody;
  PutU32(frameBody, static_cast<uint32_t>(meta.size()));
  frameBody.insert(frameBody.end(), meta.begin(), meta.end());
  frameBody.insert(frameBody.end(), {7, 8, 9});
  Bytes frame;
  // The outer length includes the kind byte: 4 for the inner length, 28 of metadata, 3 of payload
  // and 1 make 36.
  PutU32(frame, static_cast<uint32_t>(frameBody.size() + 1));
  frame.push_back('F');
  frame.insert(frame.end(), frameBody.begin(), frameBody.end());
  asio::write(peer, asio::buffer(frame));
  ASSERT_TRUE(Pump([&] { return !seen.empty() && seen.back() == "data"; }));
  FenrowConnMessage in(16);
  auto payload = in.Msg;
  ASSERT_TRUE(c->Read(&in));
  EXPECT_EQ(in.Msg, payload);  // the payload array stays the caller's
  EXPECT_EQ((Bytes{(*in.Msg)[0], (*in.Msg)[1], (*in.Msg)[2]}), (Bytes{7, 8, 9}));
  // Len tells how much of the 16-byte array was filled.
  EXPECT_EQ(in.Len, 3);
  EXPECT_EQ(in.MsgType, 4);
  EXPECT_EQ(in.ServiceID, 9u);
  // The single message has been taken, so a second read finds nothing.
  EXPECT_FALSE(c->Read(&in));
  EXPECT_TRUE(c->Disconnect().IsSuccess());
  ASSERT_TRUE(Pump([&] { return !c->Connected(); }));
  EXPECT_TRUE(c->CanRelayConnect());
  c->Destroy();
}

TEST(FenrowConnector, RefusalsAndCallerErrors) {
  auto c = Ready();
  FenrowConnMessage msg(2);
  msg.Len = 7;
  EXPECT_FALSE(c->Write(&msg));  // not connected: nothing sent, Len untouched
  EXPECT_EQ(msg.Len, 7);
  EXPECT_FALSE(c->Write(nullptr));
  EXPECT_FALSE(c->Read(nullptr));
  // Made without a size, this message is refused with an exception and not with false: by Read
  // even while unconnected, by Write once connected.
  FenrowConnMessage bare;
  EXPECT_THROW(c->Read(&bare), std::invalid_argument);
  EXPECT_THROW(c->Initialize(nullptr), std::invalid_argument);
  // A queued result connects the connector without a socket.
  ctl::QueueSendBuffer(c->ObjectId, std::string("OnConnected"), Encoded(ConnectorResult()));
  nubrex_target_enginex_update();
  ASSERT_TRUE(c->Connected());
  EXPECT_THROW(c->Write(&bare), std::invalid_argument);
  msg.Len = 0;
  c->Write(&msg);  // Len 0 sends an empty payload
  EXPECT_EQ(msg.Len, 0);
  // The refused writes above never reached the native entry; only the empty payload did.
  EXPECT_EQ(ctl::Calls().Count("nubrex_fenrowconnector_writeData"), 1u);
  // A state change from the native side ends the connection without a call to Disconnect.
  ctl::QueueSendResultBuffer(c->ObjectId, std::string("OnStateChangedProc"), 1, Encoded(ConnectorResult()));
  nubrex_target_enginex_update();
  EXPECT_FALSE(c->Connected());

  // When the native connector cannot be created, Initialize reports Unknown and no native object
  // exists. Destroying such a connector, or a null one, must still work.
  ctl::SetConnectorCreateResult(5);
  auto other = std::dynamic_pointer_cast<NubrexFenrowConnector>(CreateFenrowConnector(true));
  FenrowConnectorInitInfo info;
  EXPECT_EQ(other->Initialize(&info).ErrorCode, ConnectorErrorCode::Unknown);
  EXPECT_FALSE(other->NativeCreated());
  DestroyFenrowConnector(nullptr);
  DestroyFenrowConnector(other);
  EXPECT_TRUE(other->Removable);
}

TEST(FenrowRecords, DefaultsEncodeAsTheGatewayExpects) {
  // The record takes 28 bytes, with the most significant byte first: the default 2 stands as 0, 0,
  // 0, 2.
  EXPECT_EQ(Encoded(FenrowConnMessage()),
            (Bytes{0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}));
  // These are 48 zero bytes. The 12 that follow bring the record to 60, where 524288, or 0x80000,
  // is written as 0, 8, 0, 0.
  Bytes init(8 + 4 + 4 + 12 + 4 + 8 + 4 + 4, 0);  // id, two texts, three enums, token, expiry, service, map
  init.insert(init.end(), {0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});  // 524288, then both enums 0
  EXPECT_EQ(Encoded(FenrowConnectorInitInfo()), init);
  EXPECT_EQ(FenrowConnMessage(5).Msg->size(), 5u);
}

}  // namespace cloud_fenrow_connector_test
