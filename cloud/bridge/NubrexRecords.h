/*
 * Defines the values exchanged with the native library: enumerations with fixed numbers and
 * records that turn themselves into bytes and back. A record's WriteTo and ReadFrom pass its
 * fields one after another with no name or tag, so both must list them in the same order. The
 * service kinds at the end are small comparable values that can also serve as hash keys.
 */
#pragma once
// Records and enumerations of the game-cloud layer, shared by the bridge and the core.

#include <cstdint>
#include <string>

#include "cloud/codec/QuadrinBuffer.h"

namespace Nubrex {

enum class LogPriority : int32_t { Debug = 0, Info = 1, Warning = 2, Event = 3, Error = 4, None = 5 };
// Same numbers as LogPriority but a separate type, so one cannot be passed for the other without a
// cast.
enum class PlinthLogPriority : int32_t { Debug = 0, Info = 1, Warning = 2, Event = 3, Error = 4, None = 5 };
enum class PlinthLogMode : int32_t { SyncNoCompressNoEncryt = 0, AsyncCompressNoEncryt = 1, AsyncCompressEncryt = 2 };
enum class PlinthLogExceedOp : int32_t { FileDelete = 0, NoAppend = 1 };
// The pump casts the library's raw integers to this type without a range check, so the numbers
// must stay as the library uses them.
enum class NetworkState : int32_t { NotReachable = 0, ReachableViaWWAN = 1, ReachableViaWiFi = 2, ReachableViaOthers = 3 };
enum class NetworkType : int32_t {
  NetworkTpyeUnknow = 0,
  NetworkTpye2G = 1,
  NetworkTpye3G = 2,
  NetworkTpye4G = 3,
  NetworkTpye5G = 4,
};
// Not interchangeable with NetworkState: 1 is mobile data there but reserved here, where mobile
// data takes 4 to 8 by generation. Only 0, 2 and 3 mean the same in both.
enum class DetailNetworkState : int32_t {
  NotReachable = 0,
  Reserve1 = 1,
  ReachableViaWiFi = 2,
  ReachableViaOthers = 3,
  ReachableViaWWAN_UNKNOWN = 4,
  ReachableViaWWAN_2G = 5,
  ReachableViaWWAN_3G = 6,
  ReachableViaWWAN_4G = 7,
  ReachableViaWWAN_5G = 8,
};
enum class FiveGState : int32_t {
  kOVERRIDE_NETWORK_TYPE_NONE = 0,
  kOVERRIDE_NETWORK_TYPE_LTE_CA = 1,
  kOVERRIDE_NETWORK_TYPE_LTE_ADVANCED_PRO = 2,
  kOVERRIDE_NETWORK_TYPE_NR_NSA = 3,
  kOVERRIDE_NETWORK_TYPE_NR_NSA_MMWAVE = 4,
};
enum class Carrier : int32_t { None = 0, Unknown = 1, ChinaMobile = 2, ChinaUnicom = 3, ChinaTelecom = 4, ChinaSpacecom = 5 };

// The game's id and secret key. The key is a deployment secret: this record is never logged or shown.
class InitializeInfo : public QuadrinBufferBase {
public:
  // Neither constructor sets this; it stays empty until the owner assigns it, and it is written
  // first all the same.
  std::string PluginName;
  int64_t GameId = 0;
  std::string GameKey;

  InitializeInfo() = default;
  InitializeInfo(int64_t gameId, std::string gameKey) : GameId(gameId), GameKey(std::move(gameKey)) {}

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(PluginName);
    w.Write(GameId);
    w.Write(GameKey);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(PluginName);
    r.Read(GameId);
    r.Read(GameKey);
  }
};

class UserInfo : public QuadrinBufferBase {
public:
  int32_t ChannelID = 0;
  std::string OpenID;

  UserInfo() = default;
  UserInfo(int32_t channelID, std::string openID) : ChannelID(channelID), OpenID(std::move(openID)) {}

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(ChannelID);
    w.Write(OpenID);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(ChannelID);
    r.Read(OpenID);
  }
};

// Two members are named like their enumerations, so the types need the full ::Nubrex:: path:
// inside the class the bare name means the member.
class DetailNetworkInfo : public QuadrinBufferBase {
public:
  ::Nubrex::DetailNetworkState DetailState = ::Nubrex::DetailNetworkState::NotReachable;
  ::Nubrex::Carrier Carrier = ::Nubrex::Carrier::None;
  std::string CarrierCode;
  std::string SSID;
  std::string BSSID;
  std::string CurrentAPN;

  void WriteTo(QuadrinBufferWriter& w) const override {
    w.Write(DetailState);
    w.Write(Carrier);
    w.Write(CarrierCode);
    w.Write(SSID);
    w.Write(BSSID);
    w.Write(CurrentAPN);
  }
  void ReadFrom(QuadrinBufferReader& r) override {
    r.Read(DetailState);
    r.Read(Carrier);
    r.Read(CarrierCode);
    r.Read(SSID);
    r.Read(BSSID);
    r.Read(CurrentAPN);
  }
};

// A service kind; two are equal when their values are.
class ServiceType {
public:
  int32_t Value = 0;

  constexpr explicit ServiceType(int32_t value) : Value(value) {}
  friend constexpr bool operator==(ServiceType a, ServiceType b) noexcept { return a.Value == b.Value; }

  // Only declared here, because a class cannot hold constexpr objects of its own type before it is
  // complete; the values follow below the class.
  static const ServiceType Account, Pay, Sns, Common, LBS, Notice, Report, QuickLogin, Network;
};
// The values run from 0 to 7, then jump to 1000 for Network, so they cannot serve as indexes into
// a compact array.
inline constexpr ServiceType ServiceType::Account{0}, ServiceType::Pay{1}, ServiceType::Sns{2},
    ServiceType::Common{3}, ServiceType::LBS{4}, ServiceType::Notice{5}, ServiceType::Report{6},
    ServiceType::QuickLogin{7}, ServiceType::Network{1000};

}  // namespace Nubrex

// Hashes the one field that equality compares, so equal kinds get equal hashes. A field added to
// the comparison may be added here too, but one hashed here must also be compared.
template <>
struct std::hash<::Nubrex::ServiceType> {
  std::size_t operator()(::Nubrex::ServiceType t) const noexcept { return std::hash<int32_t>()(t.Value); }
};
