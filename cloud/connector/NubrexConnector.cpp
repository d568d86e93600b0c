/*
 * Turns calls on a connector object into calls on the native connector with the same ObjectId, and
 * native notifications back into events. Records such as init and route info cross over as encoded
 * bytes. Initialize has to run first, since it creates the native side. Connect reports just the
 * outcome of the request; the shared connected_ flag changes when a notification arrives, and the
 * write methods refuse to send until it is true. Incoming data is announced by an event without
 * bytes, after which the reader fetches it into a buffer of its own.
 */
#include "cloud/connector/NubrexConnector.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <stdexcept>

#include "cloud/bridge/NubrexCommon.h"
#include "platform/sdk/nubrex_connector.h"

namespace Nubrex {
namespace {

using E = ConnectorErrorCode;

// Searched from front to back by ConnectorErrorCodeName; a code without an entry prints as its
// number.
constexpr std::pair<E, const char*> kCodeNames[] = {
    {E::Success, "Success"}, {E::InnerError, "InnerError"}, {E::NetworkException, "NetworkException"},
    {E::Timeout, "Timeout"}, {E::InvalidArgument, "InvalidArgument"}, {E::LengthError, "LengthError"},
    {E::Unknown, "Unknown"}, {E::Empty, "Empty"}, {E::NotInitialized, "NotInitialized"},
    {E::NotSupported, "NotSupported"}, {E::NotInstalled, "NotInstalled"}, {E::SystemError, "SystemError"},
    {E::NoPermission, "NoPermission"}, {E::InvalidGameId, "InvalidGameId"}, {E::InvalidToken, "InvalidToken"},
    {E::NoToken, "NoToken"}, {E::AccessTokenExpired, "AccessTokenExpired"},
    {E::RefreshTokenExpired, "RefreshTokenExpired"}, {E::PayTokenExpired, "PayTokenExpired"},
    {E::LoginFailed, "LoginFailed"}, {E::UserCancel, "UserCancel"}, {E::UserDenied, "UserDenied"},
    {E::Checking, "Checking"}, {E::NeedRealNameAuth, "NeedRealNameAuth"}, {E::NoConnection, "NoConnection"},
    {E::ConnectFailed, "ConnectFailed"}, {E::IsConnecting, "IsConnecting"}, {E::GcpError, "GcpError"},
    {E::PeerCloseConnection, "PeerCloseConnection"}, {E::PeerStopSession, "PeerStopSession"},
    {E::PkgNotCompleted, "PkgNotCompleted"}, {E::SendError, "SendError"}, {E::RecvError, "RecvError"},
    {E::StayInQueue, "StayInQueue"}, {E::SvrIsFull, "SvrIsFull"}, {E::TokenSvrError, "TokenSvrError"},
    {E::AuthFailed, "AuthFailed"}, {E::Overflow, "Overflow"}, {E::DNSError, "DNSError"},
};

ConnectorResult Code(int32_t code) { return ConnectorResult(static_cast<E>(code)); }

// A notification's result; absent (empty) bytes are an invalid notification, not a success.
std::shared_ptr<ConnectorResult> NotifiedResult(const Bytes& data) {
  auto result = std::make_shared<ConnectorResult>();
  if (data.empty()) result->ErrorCode = E::InvalidArgument;
  else (void)result->Decode(data);  // a failure keeps what was read
  return result;
}

// `dataLen` when it lies within the array, else the whole array.
int32_t SendSize(const Bytes& data, int32_t dataLen) {
  // For a 10-byte array, a dataLen of 4 gives 4 and 0 gives 0, while -1 and 12 both give 10. The
  // native side is thus not told to read past the array.
  const auto size = static_cast<int32_t>(data.size());
  return dataLen >= 0 && dataLen <= size ? dataLen : size;
}

const uint8_t* Ptr(const Bytes& b) { return b.empty() ? nullptr : b.data(); }

}  // namespace

std::string ConnectorErrorCodeName(ConnectorErrorCode code) {
  for (const auto& [value, name] : kCodeNames)
    if (value == code) return name;
  return std::to_string(static_cast<int32_t>(code));
}

std::string ConnectorResult::ToString() const {
  return ConnectorErrorCodeName(ErrorCode) + ", " + std::to_string(Extend) + ", " + std::to_string(Extend2) + ", " +
         std::to_string(Extend3) + Reason;
}

// The enum is written with its full name because RouteInfoBase also has a member called RouteType,
// which would hide it here. A type without a matching record gives null.
std::shared_ptr<RouteInfoBase> RouteInfoBase::CreateRouteInfo(::Nubrex::RouteType type) {
  switch (type) {
    case ::Nubrex::RouteType::Zone: return std::make_shared<ZoneRouteInfo>();
    case ::Nubrex::RouteType::Server: return std::make_shared<ServerRouteInfo>();
    case ::Nubrex::RouteType::Name: return std::make_shared<NameRouteInfo>();
    case ::Nubrex::RouteType::NameData: return std::make_shared<NameDataRouteInfo>();
    default: return nullptr;
  }
}

NubrexConnector::NubrexConnector(ConnectorType type, bool manualUpdate, bool autoReconnect, int32_t modeMask)
    : connectorType_(type), manualUpdate_(manualUpdate), autoReconnect_(autoReconnect), modeMask_(modeMask) {}

ConnectorResult NubrexConnector::Initialize(const ConnectorInitInfo* initInfo) {
  if (!initInfo) throw std::invalid_argument("initInfo");
  // The native connector is created once. If that fails, the flag stays false and the next
  // Initialize tries again; after a success, later calls skip creation and just send the record.
  if (!nativeCreated_) {
    if (nubrex_connector_create(ObjectId, static_cast<int32_t>(connectorType_), manualUpdate_, autoReconnect_,
                                modeMask_) != 0)
      return ConnectorResult(E::Unknown);
    nativeCreated_ = true;
  }
  Bytes bytes;
  if (!initInfo->Encode(bytes)) return ConnectorResult(E::InvalidArgument);
  return Code(nubrex_connector_initialize(ObjectId, static_cast<int32_t>(connectorType_), Ptr(bytes),
                                          static_cast<int32_t>(bytes.size())));
}

ConnectorResult NubrexConnector::Connect(int32_t channel, const std::string& url, bool clearBuffer) {
  return Code(nubrex_connector_connect(ObjectId, channel, url.c_str(), clearBuffer));
}

ConnectorResult NubrexConnector::Connect(int32_t channel, const std::vector<std::string>* srvUrls, bool clearBuffer) {
  if (!srvUrls || srvUrls->empty()) return ConnectorResult(E::InvalidArgument);
  Bytes bytes;
  if (!StringList(*srvUrls).Encode(bytes)) return ConnectorResult(E::InvalidArgument);
  return Code(nubrex_connector_connectIPs(ObjectId, channel, Ptr(bytes), static_cast<int32_t>(bytes.size()),
                                          clearBuffer));
}

ConnectorResult NubrexConnector::RelayConnect() { return Code(nubrex_connector_relayconnect(ObjectId)); }
ConnectorResult NubrexConnector::Disconnect() { return Code(nubrex_connector_disconnect(ObjectId)); }

bool NubrexConnector::Write(const Bytes* data, int32_t dataLen) {
  if (!data || !connected_) return false;
  return nubrex_connector_writeData(ObjectId, Ptr(*data), SendSize(*data, dataLen), false, 0) != 0;
}

bool NubrexConnector::WriteRoute(const Bytes* data, int32_t dataLen, const RouteInfoBase* routeInfo) {
  // Tested before the route, so a missing route throws while connected but just gives false while
  // disconnected.
  if (!data || !connected_) return false;
  if (!routeInfo) throw std::invalid_argument("routeInfo");
  Bytes route;
  // A route that encodes to no bytes counts as a failure, and the payload is not sent without its
  // route.
  if (!routeInfo->Encode(route) || route.empty()) return false;
  return nubrex_connector_writeRoute(ObjectId, Ptr(*data), SendSize(*data, dataLen),
                                     static_cast<int32_t>(routeInfo->RouteType), route.data(),
                                     static_cast<int32_t>(route.size())) != 0;
}

bool NubrexConnector::WriteUDP(const Bytes* data, int32_t dataLen, uint32_t flags) {
  if (!data || !connected_) return false;
  return nubrex_connector_writeData(ObjectId, Ptr(*data), SendSize(*data, dataLen), true, flags) != 0;
}

// Shared by Read and ReadUDP, which differ in the rawUdp flag. length is written on success and
// keeps the caller's value on a false return.
bool NubrexConnector::ReadInto(Bytes* buffer, int32_t& length, bool rawUdp) {
  if (!buffer) return false;
  // size goes in as the capacity and comes back as the number of bytes read. The native call takes
  // an int32_t, so a larger array is offered as INT32_MAX bytes.
  int32_t size = static_cast<int32_t>(std::min<std::size_t>(buffer->size(), INT32_MAX));
  if (!nubrex_connector_readData(ObjectId, buffer->empty() ? nullptr : buffer->data(), &size, rawUdp) || size <= 0)
    return false;
  length = std::min(size, static_cast<int32_t>(buffer->size()));  // never more than the buffer holds
  return true;
}

bool NubrexConnector::Read(Bytes* buffer, int32_t& dataLength) { return ReadInto(buffer, dataLength, false); }
bool NubrexConnector::ReadUDP(Bytes* buffer, int32_t& dataLen) { return ReadInto(buffer, dataLen, true); }

int32_t NubrexConnector::SendPing() { return nubrex_connector_sendPing(ObjectId); }

void NubrexConnector::SetAuthInfo(AuthType type, int32_t channel, const std::string& appid, const std::string& openid,
                                  const std::string& token, const std::string& extInfo) {
  // The native call takes appid before channel, the reverse of this method's order.
  nubrex_connector_set_authInfo(ObjectId, static_cast<int32_t>(type), appid.c_str(), channel, openid.c_str(),
                                token.c_str(), extInfo.c_str());
}

void NubrexConnector::SetProtocolVersion(int32_t headVersion, int32_t bodyVersion) {
  nubrex_connector_set_protocol_version(ObjectId, headVersion, bodyVersion);
}
void NubrexConnector::SetClientType(ClientType type) {
  nubrex_connector_set_clientType(ObjectId, static_cast<int32_t>(type));
}
void NubrexConnector::SetSockLinger(int32_t linger) { nubrex_connector_set_sockLinger(ObjectId, linger); }

void NubrexConnector::SetRouteInfo(const RouteInfoBase* routeInfo) {
  if (!routeInfo) throw std::invalid_argument("routeInfo");
  Bytes bytes;
  // When encoding fails or yields nothing, the native side is not called, and the caller is not
  // told, as the method returns nothing.
  if (routeInfo->Encode(bytes) && !bytes.empty())
    (void)nubrex_connector_setRouteInfo(ObjectId, static_cast<int32_t>(routeInfo->RouteType), bytes.data(),
                                        static_cast<int32_t>(bytes.size()));
}

void NubrexConnector::SetSyncInfo(uint32_t reserve, const Bytes* data, int32_t len) {
  // An absent array and an empty one lead to the same native call, null with length 0.
  if (!data) return nubrex_connector_set_syncInfo(ObjectId, reserve, nullptr, 0);
  nubrex_connector_set_syncInfo(ObjectId, reserve, Ptr(*data), SendSize(*data, len));
}

bool NubrexConnector::GetConnectedInfo(ConnectedInfo* info) {
  Bytes buffer(kConnectedInfoSize);
  if (!nubrex_connector_get_connectedInfo(ObjectId, buffer.data(), kConnectedInfoSize)) return false;
  if (!info) throw std::invalid_argument("info");
  return info->Decode(buffer);
}

void NubrexConnector::Destroy() {
  (void)nubrex_connector_clear_observer(ObjectId);
  // Comes after the observer is cleared; swapped, the native side would still have one registered
  // while the base takes the object down.
  QuadrinObject::Destroy();
}

// Ids other than the two ready ones are ignored. The UDP event is raised right here because it
// belongs to IConnector, not to the ConnectorSession base that holds NotifyDataReady.
void NubrexConnector::PerformVoidMethodWithId(int32_t methodId) {
  if (methodId == kDataReady) {
    NotifyDataReady();
  } else if (methodId == kUdpDataReady) {
    if (RecvedUDPDataEvent.HasSubscribers()) RecvedUDPDataEvent.Raise();
  }
}

void NubrexConnector::PerformVoidMethodWithBuffer(int32_t methodId, const uint8_t* data, int32_t length) {
  // Drops other ids and lengths outside 1 to 32. The upper bound keeps the copy below within
  // pingBuffer_, which has exactly kPingBufferSize bytes.
  if (methodId != kPing || !data || length <= 0 || length > kPingBufferSize) return;
  if (!pingBuffer_) pingBuffer_ = std::make_unique<uint8_t[]>(kPingBufferSize);
  std::memcpy(pingBuffer_.get(), data, static_cast<std::size_t>(length));
  // Only the bytes that came are read, into a fresh record: a short ping leaves no earlier values behind.
  pingResult_ = PingResult();
  (void)pingResult_.Decode(std::span<const uint8_t>(pingBuffer_.get(), static_cast<std::size_t>(length)));
  if (PingEvent.HasSubscribers()) PingEvent.Raise(static_cast<int32_t>(pingResult_.Sequence), pingResult_.RTT);
}

void ConnectorSession::NotifyConnected(const Bytes& data) {
  auto result = NotifiedResult(data);
  // The flag is set before the event is raised, so a subscriber can write from inside its handler.
  // A failed connect clears the flag and is still reported to subscribers with its error code.
  connected_ = result->IsSuccess();
  if (ConnectEvent.HasSubscribers()) ConnectEvent.Raise(result);
}

void ConnectorSession::NotifyRelayConnected(const Bytes& data) {
  auto result = NotifiedResult(data);
  connected_ = result->IsSuccess();
  if (RelayConnectEvent.HasSubscribers()) RelayConnectEvent.Raise(result);
}

void ConnectorSession::NotifyDisconnected(const Bytes& data) {
  auto result = NotifiedResult(data);
  // A failed disconnect leaves the flag alone: the session then counts as connected if it did
  // before. An empty notification does the same, since NotifiedResult makes it InvalidArgument.
  if (result->IsSuccess()) connected_ = false;
  if (DisconnectEvent.HasSubscribers()) DisconnectEvent.Raise(result);
}

void ConnectorSession::NotifyStateChanged(int32_t state, const Bytes& data) {
  auto result = NotifiedResult(data);
  // Reconnected with a successful result is the one case that sets the flag. Any other state
  // clears it, even when its result is a success.
  connected_ = state == static_cast<int32_t>(ConnectorState::Reconnected) && result->IsSuccess();
  if (StateChangedEvent.HasSubscribers()) StateChangedEvent.Raise(static_cast<ConnectorState>(state), result);
}

void ConnectorSession::NotifyDataReady() {
  if (RecvedDataEvent.HasSubscribers()) RecvedDataEvent.Raise();
}

void NubrexConnector::OnRouteChangedProc(const std::string& msg) {
  uint64_t serverId = 0;
  const char* end = msg.data() + msg.size();
  auto [ptr, ec] = std::from_chars(msg.data(), end, serverId);
  // The whole text must be a decimal number that fits uint64_t. "42" raises 42; "42x" stops before
  // the end, "-1" is refused for an unsigned type, and a value that is too large sets ec, so none
  // of these raises the event.
  if (msg.empty() || ec != std::errc() || ptr != end) return;  // no server id to raise
  if (RouteChangedEvent.HasSubscribers()) RouteChangedEvent.Raise(serverId);
}

const QuadrinHandlerTable& NubrexConnector::Handlers() const {
  // Built at the first call and shared by all objects of the class. It starts from the table of
  // QuadrinObject, so the base's handlers stay linked in.
  static const QuadrinHandlerTable table = QuadrinHandlerTable(&QuadrinObject::Handlers())
                                               .On("OnConnected", &NubrexConnector::OnConnected)
                                               .On("OnRelayConnectedProc", &NubrexConnector::OnRelayConnectedProc)
                                               .On("OnDisconnectProc", &NubrexConnector::OnDisconnectProc)
                                               .On("OnStateChangedProc", &NubrexConnector::OnStateChangedProc)
                                               .On("OnRouteChangedProc", &NubrexConnector::OnRouteChangedProc);
  return table;
}

TarnicPlugin& TarnicPlugin::Instance() {
  static TarnicPlugin instance;
  return instance;
}

uintptr_t TarnicPlugin::GetConnectorFactory() const {
  return reinterpret_cast<uintptr_t>(tarnic_connector_get_factory_instance());
}

std::shared_ptr<IConnector> CreateConnector(ConnectorType type, bool manualUpdate, bool autoReconnect, bool) {
  // The fourth parameter is unnamed and has no effect. The int32_t type of the zero picks the
  // overload below; a bool in its place would call this one again without end.
  return CreateConnector(type, manualUpdate, autoReconnect, int32_t{0});
}

std::shared_ptr<IConnector> CreateConnector(ConnectorType type, bool manualUpdate, bool autoReconnect, int32_t modeMask) {
  (void)NubrexCommon::RequireInitializeInfo();
  return QuadrinObject::New<NubrexConnector>(type, manualUpdate, autoReconnect, modeMask);
}

void DestroyConnector(const std::shared_ptr<IConnector>& connector) {
  // A null pointer or another implementation of IConnector fails the cast and is left alone. The
  // caller's shared pointer still holds the object afterwards.
  if (auto* c = dynamic_cast<NubrexConnector*>(connector.get())) c->Destroy();
}

}  // namespace Nubrex
