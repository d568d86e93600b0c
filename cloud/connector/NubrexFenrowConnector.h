/*
 * Declares the records and the interface for gateway traffic in which a message has a service
 * name, an id and a string map beside its payload. The two records encode themselves field by
 * field, and the connector hands the bytes to the native side under its object id. Connection
 * state and the connect, disconnect, state and data events come from ConnectorSession, so
 * subscribers handle them as they do for the classic connector.
 */
#pragma once
// The newer gateway connector: framed messages, each with a metadata record naming its service.

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "cloud/connector/NubrexConnector.h"

namespace Nubrex {

// The values of these enums end up in the encoded records, so the numbers are part of the format
// and have to stay fixed, including gaps such as the one between None and Aes in
// FenrowEncryptMethod.
enum class FenrowAuthType : int32_t { None = 0, Pravik = 1, Mirsk = 2, Tivane = 3, Oversa = 4 };
enum class FenrowChannel : int32_t {
  None = 0, Drovel = 1, Marrek = 2, Guest = 3, Facebook = 4, GameCenter = 5, GooglePlay = 6, Twitter = 9,
  Garena = 10, Line = 14, Apple = 15, Kwai = 17, Tivane = 101,
};
enum class FenrowPlatformType : int32_t {
  InvaildPlatform = 0, Android = 1, IOS = 2, Web = 3, Linux = 4, Windows = 5, Switch = 6,
};
enum class FenrowEncryptMethod : int32_t { Default = 0, None = 1, Aes = 3 };
enum class FenrowCompressionType : int32_t { Default = 0, Plain = 1, LZ4 = 2 };
enum class FenrowMsgType : int32_t { Client = 2, IRPCReq = 3, IRPCRsp = 4 };
enum class FenrowMsgFlag : int32_t { UnReliable = 1 };

// Carries the player's token: never logged or journaled.
class FenrowConnectorInitInfo : public QuadrinBufferBase {
public:
  uint64_t GameID = 0;
  std::string OpenID;
  std::string RealmURL;
  FenrowAuthType AuthType = FenrowAuthType::None;
  FenrowChannel Channel = FenrowChannel::None;
  FenrowPlatformType PlatformType = FenrowPlatformType::InvaildPlatform;
  std::string Token;
  uint64_t TokenExpire = 0;
  std::string LoginService;
  std::map<std::string, std::string> ClientMD;
  // 512 * 1024, unless the caller sets another limit.
  uint32_t MaxMessageSize = 524288;
  FenrowEncryptMethod EncMethod = FenrowEncryptMethod::Default;
  FenrowCompressionType CompType = FenrowCompressionType::Default;

  // Values are written without field names, so ReadFrom must list the same fields in the same
  // order. A new field has to go into both at the same place.
  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(GameID);
    w.Write(OpenID);
    w.Write(RealmURL);
    w.Write(AuthType);
    w.Write(Channel);
    w.Write(PlatformType);
    w.Write(Token);
    w.Write(TokenExpire);
    w.Write(LoginService);
    w.Write(ClientMD);
    w.Write(MaxMessageSize);
    w.Write(EncMethod);
    w.Write(CompType);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(GameID);
    r.Read(OpenID);
    r.Read(RealmURL);
    r.Read(AuthType);
    r.Read(Channel);
    r.Read(PlatformType);
    r.Read(Token);
    r.Read(TokenExpire);
    r.Read(LoginService);
    r.ReadMap(ClientMD);
    r.Read(MaxMessageSize);
    r.Read(EncMethod);
    r.Read(CompType);
  }
};

// The metadata of one message; the payload `Msg` travels beside the encoding.
class FenrowConnMessage : public QuadrinBufferBase {
public:
  // Length of the payload in use. Zero is a valid length, so Write does not replace it by the
  // array's size; set it before sending.
  int32_t Len = 0;
  int32_t MsgType = static_cast<int32_t>(FenrowMsgType::Client);
  int32_t MsgFlag = 0;
  std::string ServiceName;
  // A message that does not set it is sent with 18446744073709551615, the largest uint64_t, and
  // not with 0.
  uint64_t ServiceID = std::numeric_limits<uint64_t>::max();
  std::map<std::string, std::string> MD;
  // Null after default construction, so assign an array before passing the message to Write or
  // Read.
  std::shared_ptr<Bytes> Msg;

  FenrowConnMessage() = default;
  // Makes a message with a buffer ready for Read. A negative size counts as 0; cast directly, -1
  // would become a huge std::size_t. Len stays 0 whatever the size.
  explicit FenrowConnMessage(int32_t bufSize)
      : Msg(std::make_shared<Bytes>(static_cast<std::size_t>(std::max<int32_t>(bufSize, 0)))) {}

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(Len);
    w.Write(MsgType);
    w.Write(MsgFlag);
    w.Write(ServiceName);
    w.Write(ServiceID);
    w.Write(MD);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(Len);
    r.Read(MsgType);
    r.Read(MsgFlag);
    r.Read(ServiceName);
    r.Read(ServiceID);
    r.ReadMap(MD);
  }
};

class IFenrowConnector : public ConnectorSession {
public:
  // Throws std::invalid_argument for an absent record.
  virtual ConnectorResult Initialize(const FenrowConnectorInitInfo* initInfo) = 0;
  virtual ConnectorResult Connect(const std::string& url, bool clearBuffer) = 0;
  virtual ConnectorResult RelayConnect(bool force, bool clearBuffer) = 0;
  virtual ConnectorResult Disconnect() = 0;
  virtual bool CanRelayConnect() = 0;
  // Both throw std::invalid_argument for a message without a payload array.
  virtual bool Write(FenrowConnMessage* msg) = 0;
  virtual bool Read(FenrowConnMessage* msg) = 0;
};

class NubrexFenrowConnector : public QuadrinObject, public IFenrowConnector {
public:
  // Room offered to the native side for the metadata of one incoming message, reserved anew for
  // each Read.
  static constexpr int32_t kMetadataSize = 4096;

  explicit NubrexFenrowConnector(bool manualUpdate) : manualUpdate_(manualUpdate) {}

  ConnectorResult Initialize(const FenrowConnectorInitInfo* initInfo) override;
  ConnectorResult Connect(const std::string& url, bool clearBuffer) override;
  ConnectorResult RelayConnect(bool force, bool clearBuffer) override;
  ConnectorResult Disconnect() override;
  bool CanRelayConnect() override;
  bool Write(FenrowConnMessage* msg) override;
  bool Read(FenrowConnMessage* msg) override;

  void PerformVoidMethodWithId(int32_t methodId) override;
  const QuadrinHandlerTable& Handlers() const override;

  bool NativeCreated() const { return nativeCreated_; }

private:
  void OnConnected(const Bytes& data) { NotifyConnected(data); }
  void OnRelayConnectedProc(const Bytes& data) { NotifyRelayConnected(data); }
  void OnDisconnectProc(const Bytes& data) { NotifyDisconnected(data); }
  void OnStateChangedProc(int32_t state, const Bytes& data) { NotifyStateChanged(state, data); }

  bool manualUpdate_;
  // Set by the first successful create, so that Initialize creates the native connector once.
  bool nativeCreated_ = false;
};

std::shared_ptr<IFenrowConnector> CreateFenrowConnector(bool manualUpdate);
// Does nothing for null or for another implementation of the interface.
void DestroyFenrowConnector(const std::shared_ptr<IFenrowConnector>& connector);

}  // namespace Nubrex
