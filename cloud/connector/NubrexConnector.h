/*
 * Splits the gateway connector into three layers: a session base with the connected flag and the
 * common events, an abstract interface for callers to hold, and the implementation bound to a
 * native connector. A typical life is CreateConnector, subscribing to the events, Initialize,
 * Connect, then waiting for the connect event before writing; DestroyConnector ends it. Calls go
 * out through the interface, while notifications enter through the private handlers or the two
 * Perform methods and end in events, some of them changing the flag first.
 */
#pragma once
// The classic gateway connector: a managed handle on one native connector, addressed by its object id. It owns
// no socket; notifications of the native side arrive through the bridge inside the game-cloud pump.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/bridge/QuadrinObject.h"
#include "cloud/connector/ConnectorEvent.h"
#include "cloud/connector/ConnectorRecords.h"

namespace Nubrex {

using ResultEventHandler = ConnectorEvent<std::shared_ptr<ConnectorResult>>;
using RecvedDataEventHandler = ConnectorEvent<>;
using RecvedUDPDataEventHandler = ConnectorEvent<>;
using RouteChangedEventHandler = ConnectorEvent<uint64_t>;
using StateChangedEventHandler = ConnectorEvent<ConnectorState, std::shared_ptr<ConnectorResult>>;
using PingEventHandler = ConnectorEvent<int32_t, uint64_t>;

// What both gateway connectors share: the connected flag and the events that their notifications raise.
class ConnectorSession {
public:
  virtual ~ConnectorSession() = default;

  // Raised for failures as well as successes, so a handler has to look at the result it is given.
  ResultEventHandler ConnectEvent, DisconnectEvent, RelayConnectEvent;
  RecvedDataEventHandler RecvedDataEvent;
  StateChangedEventHandler StateChangedEvent;

  // Reflects the last notification that changed the flag; the native side is not asked.
  virtual bool Connected() const { return connected_; }

protected:
  // The notifications: each sets the flag from its result, then raises its event.
  void NotifyConnected(const Bytes& data);
  void NotifyRelayConnected(const Bytes& data);
  void NotifyDisconnected(const Bytes& data);
  void NotifyStateChanged(int32_t state, const Bytes& data);
  void NotifyDataReady();

  // The writing methods test this before they send. It is a plain bool without a lock, so use the
  // connector on the thread that runs the pump.
  bool connected_ = false;
};

class IConnector : public ConnectorSession {
public:
  RecvedUDPDataEventHandler RecvedUDPDataEvent;
  RouteChangedEventHandler RouteChangedEvent;
  PingEventHandler PingEvent;

  // Throws std::invalid_argument for an absent record.
  virtual ConnectorResult Initialize(const ConnectorInitInfo* initInfo) = 0;
  // The result says whether the native side took the request; whether a connection stands is told
  // later by ConnectEvent.
  virtual ConnectorResult Connect(int32_t channel, const std::string& url, bool clearBuffer) = 0;
  virtual ConnectorResult Connect(int32_t channel, const std::vector<std::string>* srvUrls, bool clearBuffer) = 0;
  virtual ConnectorResult RelayConnect() = 0;
  virtual ConnectorResult Disconnect() = 0;
  // A dataLen that is negative or larger than the array means the whole array, here and in the
  // other methods that take an array to send with its length. Gives false while not connected.
  virtual bool Write(const Bytes* data, int32_t dataLen) = 0;
  virtual bool WriteRoute(const Bytes* data, int32_t dataLen, const RouteInfoBase* routeInfo) = 0;
  // The array is not resized: its size is the capacity offered, and dataLength tells how much of
  // it was filled. After a false return dataLength is unchanged.
  virtual bool Read(Bytes* buffer, int32_t& dataLength) = 0;
  virtual bool WriteUDP(const Bytes* data, int32_t dataLen, uint32_t flags) = 0;
  virtual bool ReadUDP(Bytes* buffer, int32_t& dataLen) = 0;
  virtual int32_t SendPing() = 0;
  virtual void SetAuthInfo(AuthType type, int32_t channel, const std::string& appid, const std::string& openid,
                           const std::string& token, const std::string& extInfo) = 0;
  virtual void SetProtocolVersion(int32_t headVersion, int32_t bodyVersion) = 0;
  virtual void SetClientType(ClientType type) = 0;
  virtual void SetSockLinger(int32_t linger) = 0;
  virtual void SetRouteInfo(const RouteInfoBase* routeInfo) = 0;
  virtual void SetSyncInfo(uint32_t reserve, const Bytes* data, int32_t len) = 0;
  // Throws std::invalid_argument when the native side filled the buffer and `info` is absent.
  virtual bool GetConnectedInfo(ConnectedInfo* info) = 0;
};

class NubrexConnector : public QuadrinObject, public IConnector {
public:
  // The first two arrive through PerformVoidMethodWithId and carry no bytes; kPing arrives through
  // PerformVoidMethodWithBuffer. The Fenrow connector uses kDataReady too.
  static constexpr int32_t kDataReady = 1001, kUdpDataReady = 1002, kPing = 1003;
  // A ping longer than kPingBufferSize is dropped, not cut.
  static constexpr int32_t kConnectedInfoSize = 256, kPingBufferSize = 32;

  NubrexConnector(ConnectorType type, bool manualUpdate, bool autoReconnect, int32_t modeMask);

  ConnectorResult Initialize(const ConnectorInitInfo* initInfo) override;
  ConnectorResult Connect(int32_t channel, const std::string& url, bool clearBuffer) override;
  ConnectorResult Connect(int32_t channel, const std::vector<std::string>* srvUrls, bool clearBuffer) override;
  ConnectorResult RelayConnect() override;
  ConnectorResult Disconnect() override;
  bool Write(const Bytes* data, int32_t dataLen) override;
  bool WriteRoute(const Bytes* data, int32_t dataLen, const RouteInfoBase* routeInfo) override;
  bool Read(Bytes* buffer, int32_t& dataLength) override;
  bool WriteUDP(const Bytes* data, int32_t dataLen, uint32_t flags) override;
  bool ReadUDP(Bytes* buffer, int32_t& dataLen) override;
  int32_t SendPing() override;
  void SetAuthInfo(AuthType type, int32_t channel, const std::string& appid, const std::string& openid,
                   const std::string& token, const std::string& extInfo) override;
  void SetProtocolVersion(int32_t headVersion, int32_t bodyVersion) override;
  void SetClientType(ClientType type) override;
  void SetSockLinger(int32_t linger) override;
  void SetRouteInfo(const RouteInfoBase* routeInfo) override;
  void SetSyncInfo(uint32_t reserve, const Bytes* data, int32_t len) override;
  bool GetConnectedInfo(ConnectedInfo* info) override;

  void Destroy() override;
  void PerformVoidMethodWithId(int32_t methodId) override;
  void PerformVoidMethodWithBuffer(int32_t methodId, const uint8_t* data, int32_t length) override;
  const QuadrinHandlerTable& Handlers() const override;

  // True once the native create call has succeeded, whether or not the initialisation after it
  // did.
  bool NativeCreated() const { return nativeCreated_; }

private:
  // Thin adapters, registered by name in Handlers(), that pass the bridge's notifications on to
  // ConnectorSession.
  void OnConnected(const Bytes& data) { NotifyConnected(data); }
  void OnRelayConnectedProc(const Bytes& data) { NotifyRelayConnected(data); }
  void OnDisconnectProc(const Bytes& data) { NotifyDisconnected(data); }
  void OnStateChangedProc(int32_t state, const Bytes& data) { NotifyStateChanged(state, data); }
  void OnRouteChangedProc(const std::string& msg);
  bool ReadInto(Bytes* buffer, int32_t& length, bool rawUdp);

  // The settings are stored at construction and used when Initialize creates the native connector;
  // no method changes them afterwards.
  ConnectorType connectorType_;
  bool manualUpdate_, autoReconnect_;
  int32_t modeMask_;
  bool nativeCreated_ = false;
  PingResult pingResult_;
  std::unique_ptr<uint8_t[]> pingBuffer_;
};

// The connector framework's native factory.
class TarnicPlugin {
public:
  static TarnicPlugin& Instance();
  uintptr_t GetConnectorFactory() const;

private:
  TarnicPlugin() = default;
};

// The facade's connector operations (refuse with the not-initialised error until INubrex::Initialize ran).
std::shared_ptr<IConnector> CreateConnector(ConnectorType type, bool manualUpdate, bool autoReconnect, bool autoLogin);
// Pass the mask as an integer: a bool in this place selects the overload above, which creates the
// connector with mask 0.
std::shared_ptr<IConnector> CreateConnector(ConnectorType type, bool manualUpdate, bool autoReconnect, int32_t modeMask);
void DestroyConnector(const std::shared_ptr<IConnector>& connector);

}  // namespace Nubrex
