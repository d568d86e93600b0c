/*
 * Forwards connector calls to the native Fenrow functions by ObjectId and sends each message in
 * two parts, the payload array and an encoded metadata record. Initialize creates the native side
 * on its first run, so it comes before the other calls. Writing also waits for the connected_
 * flag, which the session base sets from the connect, relay, disconnect and state notifications
 * registered in Handlers(). A data notification just raises an event; the subscriber then calls
 * Read with a message that holds a buffer.
 */
#include "cloud/connector/NubrexFenrowConnector.h"

#include <stdexcept>

#include "cloud/bridge/NubrexCommon.h"
#include "platform/sdk/nubrex_connector.h"

namespace Nubrex {
namespace {
ConnectorResult Code(int32_t code) { return ConnectorResult(static_cast<ConnectorErrorCode>(code)); }
}  // namespace

ConnectorResult NubrexFenrowConnector::Initialize(const FenrowConnectorInitInfo* initInfo) {
  if (!initInfo) throw std::invalid_argument("initInfo");
  // A failed create leaves the flag false, so that a later Initialize tries it again.
  if (!nativeCreated_) {
    if (nubrex_fenrowconnector_create(ObjectId, manualUpdate_) != 0) return ConnectorResult(ConnectorErrorCode::Unknown);
    nativeCreated_ = true;
  }
  Bytes bytes;
  if (!initInfo->Encode(bytes)) return ConnectorResult(ConnectorErrorCode::InvalidArgument);
  const int32_t code = nubrex_fenrowconnector_initialize(ObjectId, bytes.data(), static_cast<int32_t>(bytes.size()));
  std::fill(bytes.begin(), bytes.end(), 0);  // the token does not linger in freed memory
  return Code(code);
}

ConnectorResult NubrexFenrowConnector::Connect(const std::string& url, bool clearBuffer) {
  return Code(nubrex_fenrowconnector_connect(ObjectId, url.c_str(), clearBuffer));
}

ConnectorResult NubrexFenrowConnector::RelayConnect(bool force, bool clearBuffer) {
  return Code(nubrex_fenrowconnector_relayconnect(ObjectId, force, clearBuffer));
}

ConnectorResult NubrexFenrowConnector::Disconnect() { return Code(nubrex_fenrowconnector_disconnect(ObjectId)); }

bool NubrexFenrowConnector::CanRelayConnect() { return nubrex_fenrowconnector_canRelayconnect(ObjectId) != 0; }

bool NubrexFenrowConnector::Write(FenrowConnMessage* msg) {
  if (!msg || !connected_) return false;
  if (!msg->Msg) throw std::invalid_argument("msg.Msg");
  const auto size = static_cast<int32_t>(msg->Msg->size());
  // The native write gets no payload size of its own, so Len in the metadata has to fit the array.
  // With 10 bytes in Msg, -1 and 20 become 10, while 4 and 0 stay. The correction is written into
  // the caller's message, before Encode reads it.
  if (msg->Len < 0 || msg->Len > size) msg->Len = size;
  Bytes meta;
  if (!msg->Encode(meta) || meta.empty()) return false;
  return nubrex_fenrowconnector_writeData(ObjectId, msg->Msg->empty() ? nullptr : msg->Msg->data(), meta.data(),
                                          static_cast<int32_t>(meta.size())) != 0;
}

bool NubrexFenrowConnector::Read(FenrowConnMessage* msg) {
  if (!msg) return false;
  if (!msg->Msg) throw std::invalid_argument("msg.Msg");
  Bytes meta(kMetadataSize);
  // Goes in as the room in Msg, which is not resized here; the caller sizes the array before
  // reading.
  int32_t payloadSize = static_cast<int32_t>(msg->Msg->size());
  int32_t metaSize = kMetadataSize;
  if (!nubrex_fenrowconnector_readData(ObjectId, msg->Msg->empty() ? nullptr : msg->Msg->data(), &payloadSize,
                                       meta.data(), &metaSize))
    return false;
  // Keeps the caller's array across Decode, so the message ends up with the same payload object
  // whether or not decoding succeeds.
  std::shared_ptr<Bytes> payload = msg->Msg;
  const bool ok = msg->Decode(meta);
  msg->Msg = std::move(payload);
  return ok;
}

void NubrexFenrowConnector::PerformVoidMethodWithId(int32_t methodId) {
  if (methodId == NubrexConnector::kDataReady) NotifyDataReady();
}

const QuadrinHandlerTable& NubrexFenrowConnector::Handlers() const {
  using F = NubrexFenrowConnector;
  static const QuadrinHandlerTable table = QuadrinHandlerTable(&QuadrinObject::Handlers())
                                               .On("OnConnected", &F::OnConnected)
                                               .On("OnRelayConnectedProc", &F::OnRelayConnectedProc)
                                               .On("OnDisconnectProc", &F::OnDisconnectProc)
                                               .On("OnStateChangedProc", &F::OnStateChangedProc);
  return table;
}

std::shared_ptr<IFenrowConnector> CreateFenrowConnector(bool manualUpdate) {
  (void)NubrexCommon::RequireInitializeInfo();
  return QuadrinObject::New<NubrexFenrowConnector>(manualUpdate);
}

void DestroyFenrowConnector(const std::shared_ptr<IFenrowConnector>& connector) {
  if (auto* c = dynamic_cast<NubrexFenrowConnector*>(connector.get())) c->Destroy();
}

}  // namespace Nubrex
