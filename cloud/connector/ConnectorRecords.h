/*
 * Defines the values that set up a connector, describe its routes and report its outcomes. The
 * records derive from QuadrinBufferBase and list their fields in WriteTo and again in ReadFrom, in
 * the same order, since the calls pass no field names and only position tells fields apart.
 * Derived records that add fields call the base version first, so the shared fields lead and the
 * added ones follow. A new field therefore has to go into both methods at the same place, and the
 * native side has to expect it there.
 */
#pragma once
// Records and enumerations that the gateway connectors exchange with the native library.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/codec/QuadrinBuffer.h"
#include "core/binding/HostLists.h"

namespace Nubrex {

// The plain kinds are 0 and 1 and their variants lie at 11 to 13 and 21 to 22, so the values can't
// serve as consecutive indexes.
enum class ConnectorType : int32_t {
  Wirelo = 0, Pellwire = 1, Wirelo_GCP = 11, Wirelo_PRT = 12, Wirelo_RACE = 13, Pellwire_GCP = 21, Pellwire_PRT = 22,
};
enum class ConnectorState : int32_t { Running = 0, Reconnecting = 1, Reconnected = 2, StayInQueue = 3, Error = 4 };
// Zone, Server, Name and NameData each have a record class below, whose constructor sets the
// matching value.
enum class RouteType : int32_t { None = 0, Zone = 1, Server = 2, LoginPosition = 3, Name = 4, NameData = 5 };
enum class ClientType : int32_t {
  PC = 0, Android = 101, IOS = 102, Mac = 103, Win = 104, Switch = 110, PS = 120, Xbox = 130, Harmony = 140,
};
enum class AuthType : int32_t {
  None = 0, Pravikv5 = 4096, Tivane = 4101, PravikPC = 4102, PravikPCUID = 4105, PravikV5UID = 4112, Oversa = 4117,
  Pravikv3 = 32767,
};
// Marrek and Zuno are two names for the value 2. They compare equal, and a switch can't have a
// case for both.
enum class EncryptMethod : int32_t { None = 0, Tea = 1, Marrek = 2, Zuno = 2, Aes = 3, Aes2 = 4 };
enum class KeyMaking : int32_t { None = 0, Auth = 1, Server = 2, RawDH = 3, EncDH = 4 };

// Names found here have the same numbers as in ErrorCode of Result.h, which continues from 400
// upwards. The two are separate scoped enums, so going from one to the other takes a cast.
enum class ConnectorErrorCode : int32_t {
  Success = 0, InnerError = 1, NetworkException = 2, Timeout = 3, InvalidArgument = 4, LengthError = 5, Unknown = 6,
  Empty = 7, NotInitialized = 9, NotSupported = 10, NotInstalled = 11, SystemError = 12, NoPermission = 13,
  InvalidGameId = 14,
  InvalidToken = 100, NoToken = 101, AccessTokenExpired = 102, RefreshTokenExpired = 103, PayTokenExpired = 104,
  LoginFailed = 105, UserCancel = 106, UserDenied = 107, Checking = 108, NeedRealNameAuth = 109,
  NoConnection = 200, ConnectFailed = 201, IsConnecting = 202, GcpError = 203, PeerCloseConnection = 204,
  PeerStopSession = 205, PkgNotCompleted = 206, SendError = 207, RecvError = 208, StayInQueue = 209,
  SvrIsFull = 210, TokenSvrError = 211, AuthFailed = 212, Overflow = 213, DNSError = 214,
};
// The member's name, or the number for a value outside the list.
std::string ConnectorErrorCodeName(ConnectorErrorCode code);

// Resembles Result but adds a 64-bit extension value, and it has two notions of sameness:
// operator== looks at the code alone, while Equals also compares the extension values.
class ConnectorResult : public QuadrinBufferBase {
public:
  ConnectorErrorCode ErrorCode = ConnectorErrorCode::Success;
  std::string Reason;
  int32_t Extend = 0;
  int32_t Extend2 = 0;
  int64_t Extend3 = 0;

  ConnectorResult() = default;
  explicit ConnectorResult(ConnectorErrorCode code) : ErrorCode(code) {}
  ConnectorResult(ConnectorErrorCode code, std::string reason) : ErrorCode(code), Reason(std::move(reason)) {}
  ConnectorResult(ConnectorErrorCode code, int32_t ext, std::string reason)
      : ErrorCode(code), Reason(std::move(reason)), Extend(ext) {}
  ConnectorResult(ConnectorErrorCode code, int32_t ext, int32_t ext2, std::string reason)
      : ErrorCode(code), Reason(std::move(reason)), Extend(ext), Extend2(ext2) {}

  // Clears all three extension values as well, so that a reused record keeps no detail from an
  // earlier outcome.
  void Reset(ConnectorErrorCode error, std::string reason) {
    ErrorCode = error;
    Reason = std::move(reason);
    Extend = Extend2 = 0;
    Extend3 = 0;
  }
  // Changes the record rather than testing it: the old code, reason and extension values are lost.
  // IsSuccess is the test.
  void Success() { Reset(ConnectorErrorCode::Success, {}); }
  bool IsSuccess() const noexcept { return ErrorCode == ConnectorErrorCode::Success; }
  // Code, extension values and reason; the reason does not take part.
  bool Equals(const ConnectorResult& o) const noexcept {
    return ErrorCode == o.ErrorCode && Extend == o.Extend && Extend2 == o.Extend2 && Extend3 == o.Extend3;
  }
  // Agrees with Equals, since records equal there have the same code and Extend. Extend2 and
  // Extend3 are left out, so records that differ only in those collide. Timeout (3) with Extend 5
  // gives 3 ^ 5 = 6.
  int32_t GetHashCode() const noexcept { return static_cast<int32_t>(ErrorCode) ^ Extend; }
  std::string ToString() const;

  // Looser than Equals: two Timeout records with Extend 1 and Extend 2 are equal here but not
  // there.
  friend bool operator==(const ConnectorResult& a, const ConnectorResult& b) noexcept { return a.ErrorCode == b.ErrorCode; }
  friend bool operator==(const ConnectorResult& a, ConnectorErrorCode c) noexcept { return a.ErrorCode == c; }

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(ErrorCode);
    w.Write(Reason);
    w.Write(Extend);
    w.Write(Extend2);
    w.Write(Extend3);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(ErrorCode);
    r.Read(Reason);
    r.Read(Extend);
    r.Read(Extend2);
    r.Read(Extend3);
  }
};

// Settings common to the connector kinds. The subclasses differ in InfoType, and PellwireInitInfo
// also appends fields of its own.
class ConnectorInitInfo : public QuadrinBufferBase {
public:
  uint32_t MaxBufferSize = 0;
  uint32_t MaxSendMessageSize = 0;
  uint32_t MaxRecvMessageSize = 0;
  EncryptMethod EncMethod = EncryptMethod::None;
  KeyMaking KeyMakingMethod = KeyMaking::None;
  std::string DH;
  uint32_t Timeout = 10;
  uint32_t LoopInterval = 0;
  bool ClearBufferWhenReconnect = false;
  // Marks the kind of record: 0 for Wirelo, 1 for Pellwire, 23 for Fenrow. It is written last of
  // the common fields, so a reader knows the kind before it meets any fields a subclass adds.
  uint32_t InfoType = 0;

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(MaxBufferSize);
    w.Write(MaxSendMessageSize);
    w.Write(MaxRecvMessageSize);
    w.Write(EncMethod);
    w.Write(KeyMakingMethod);
    w.Write(DH);
    w.Write(Timeout);
    w.Write(LoopInterval);
    w.Write(ClearBufferWhenReconnect);
    w.Write(InfoType);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(MaxBufferSize);
    r.Read(MaxSendMessageSize);
    r.Read(MaxRecvMessageSize);
    r.Read(EncMethod);
    r.Read(KeyMakingMethod);
    r.Read(DH);
    r.Read(Timeout);
    r.Read(LoopInterval);
    r.Read(ClearBufferWhenReconnect);
    r.Read(InfoType);
  }
};

class WireloInitInfo : public ConnectorInitInfo {
public:
  WireloInitInfo() { InfoType = 0; }
};

class FenrowInitInfo : public ConnectorInitInfo {
public:
  FenrowInitInfo() { InfoType = 23; }
};

class PellwireInitInfo : public ConnectorInitInfo {
public:
  uint64_t UnitID = 0;
  std::string ServiceName;

  // There is no default constructor, so both values must be given. InfoType belongs to the base
  // and can't stand in this initializer list, so it is assigned in the body.
  PellwireInitInfo(uint64_t id, std::string name) : UnitID(id), ServiceName(std::move(name)) { InfoType = 1; }

  void WriteTo(QuadrinBufferWriter& w) const override {
    ConnectorInitInfo::WriteTo(w);
    w.Write(UnitID);
    w.Write(ServiceName);
  }
  // The base part also reads InfoType, so the value from the bytes replaces the 1 set by the
  // constructor.
  void ReadFrom(QuadrinBufferReader& r) override {
    ConnectorInitInfo::ReadFrom(r);
    r.Read(UnitID);
    r.Read(ServiceName);
  }
};

class ConnectedInfo : public QuadrinBufferBase {
public:
  std::string currentIP;
  uint64_t currentServerID = 0;

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(currentIP);
    w.Write(currentServerID);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(currentIP);
    r.Read(currentServerID);
  }
};

class PingResult : public QuadrinBufferBase {
public:
  uint32_t Sequence = 0;
  uint64_t RTT = 0;

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(Sequence);
    w.Write(RTT);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(Sequence);
    r.Read(RTT);
  }
};

class StringList : public QuadrinBufferBase {
public:
  Jaspel::TextList Slist;  // scripts read and grow it in place

  StringList() = default;
  explicit StringList(std::vector<std::string> slist) : Slist(std::move(slist)) {}

  void WriteTo(QuadrinBufferWriter& w) const override { w.Write(Slist); }
  // Reading goes through ReadList, while writing uses the generic Write.
  void ReadFrom(QuadrinBufferReader& r) override { r.ReadList(Slist); }
};

// Common part of the route records. It is abstract, so a route is always one of the concrete
// kinds, and RouteType comes first in the bytes to say which.
class RouteInfoBase : public QuadrinBufferBase {
public:
  ::Nubrex::RouteType RouteType = ::Nubrex::RouteType::None;
  bool AllowLost = true;

  // A fresh record of the same kind with the same fields.
  std::shared_ptr<RouteInfoBase> CopyInstance() const {
    // The work is split: CreateInstance carries over the fields of the concrete kind, and the two
    // shared fields are copied here. A zone route with TypeId 1, ZoneId 2 and AllowLost false
    // first comes back as 1 and 2 with AllowLost at its default of true, and is then set to false.
    // A new shared field must be added here, or copies would silently reset it.
    auto copy = CreateInstance();
    copy->RouteType = RouteType;
    copy->AllowLost = AllowLost;
    return copy;
  }
  // A default record of the kind; none for kinds without a record (LoginPosition among them).
  static std::shared_ptr<RouteInfoBase> CreateRouteInfo(::Nubrex::RouteType type);

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(RouteType);
    w.Write(AllowLost);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(RouteType);
    r.Read(AllowLost);
  }

protected:
  explicit RouteInfoBase(::Nubrex::RouteType type) : RouteType(type) {}
  // An override must pass on all the fields its class adds, because CopyInstance knows only the
  // shared ones.
  virtual std::shared_ptr<RouteInfoBase> CreateInstance() const = 0;
};

class ZoneRouteInfo : public RouteInfoBase {
public:
  uint32_t TypeId = 0;
  uint32_t ZoneId = 0;

  ZoneRouteInfo() : RouteInfoBase(::Nubrex::RouteType::Zone) {}
  // Delegates to the default constructor so that RouteType is set in one place. A delegating
  // constructor can't initialize members as well, hence the assignments in the body.
  ZoneRouteInfo(uint32_t typeId, uint32_t zoneId) : ZoneRouteInfo() {
    TypeId = typeId;
    ZoneId = zoneId;
  }
  void WriteTo(QuadrinBufferWriter& w) const override {
    RouteInfoBase::WriteTo(w);
    w.Write(TypeId);
    w.Write(ZoneId);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    RouteInfoBase::ReadFrom(r);
    r.Read(TypeId);
    r.Read(ZoneId);
  }

protected:
  std::shared_ptr<RouteInfoBase> CreateInstance() const override { return std::make_shared<ZoneRouteInfo>(TypeId, ZoneId); }
};

class ServerRouteInfo : public RouteInfoBase {
public:
  uint64_t ServerId = 0;

  ServerRouteInfo() : RouteInfoBase(::Nubrex::RouteType::Server) {}
  explicit ServerRouteInfo(uint64_t serverId) : ServerRouteInfo() { ServerId = serverId; }
  void WriteTo(QuadrinBufferWriter& w) const override {
    RouteInfoBase::WriteTo(w);
    w.Write(ServerId);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    RouteInfoBase::ReadFrom(r);
    r.Read(ServerId);
  }

protected:
  std::shared_ptr<RouteInfoBase> CreateInstance() const override { return std::make_shared<ServerRouteInfo>(ServerId); }
};

class NameRouteInfo : public RouteInfoBase {
public:
  std::string ServiceName;

  NameRouteInfo() : RouteInfoBase(::Nubrex::RouteType::Name) {}
  explicit NameRouteInfo(std::string serviceName) : NameRouteInfo() { ServiceName = std::move(serviceName); }
  void WriteTo(QuadrinBufferWriter& w) const override {
    RouteInfoBase::WriteTo(w);
    w.Write(ServiceName);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    RouteInfoBase::ReadFrom(r);
    r.Read(ServiceName);
  }

protected:
  std::shared_ptr<RouteInfoBase> CreateInstance() const override { return std::make_shared<NameRouteInfo>(ServiceName); }
};

class NameDataRouteInfo : public RouteInfoBase {
public:
  std::string ServiceName;
  std::string UserData;

  NameDataRouteInfo() : RouteInfoBase(::Nubrex::RouteType::NameData) {}
  NameDataRouteInfo(std::string serviceName, std::string userData) : NameDataRouteInfo() {
    ServiceName = std::move(serviceName);
    UserData = std::move(userData);
  }
  void WriteTo(QuadrinBufferWriter& w) const override {
    RouteInfoBase::WriteTo(w);
    w.Write(ServiceName);
    w.Write(UserData);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    RouteInfoBase::ReadFrom(r);
    r.Read(ServiceName);
    r.Read(UserData);
  }

protected:
  // Passes both strings on, and the default constructor behind this one sets the kind again.
  std::shared_ptr<RouteInfoBase> CreateInstance() const override {
    return std::make_shared<NameDataRouteInfo>(ServiceName, UserData);
  }
};

}  // namespace Nubrex
