/*
 * Declares a client that passes game data, queries and haptic commands to a device service, and
 * the types that travel with them. A call enters through static functions, is forwarded through
 * the IKinesaService interface and ends in the Android implementation, which sends it on or falls
 * back to a default. Frame-rate and latency samples are the exception to direct forwarding: they
 * collect in fixed arrays inside that implementation and leave in batches. Router functions sit on
 * top of the same facade, and notices from the service come back through a callback owned by an
 * engine component.
 */
#pragma once
// The device adaptation client: game values, frame-rate and latency batches and text queries for the native
// device adaptation service. Callers use the static facade KinesaHelper; on this (Android-like) build every
// operation goes to KinesaServiceAndroid, which checks once whether the service works on this device.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace Nubrex::Kinesa {

// The numbers are what the service receives, as integers in single updates and as decimal text
// keys in a map's JSON (MapID becomes "29"). Renumbering an entry therefore changes what is
// reported; the gaps are harmless.
enum class GameDataKey : int32_t {
  OpenID = 0, MainVersion = 1, SubVersion = 2, TimeStamp = 3, Scene = 4, FPS = 5, FrameMiss = 6, FPSTarget = 7,
  PictureQuality = 8, EffectQuality = 9, Resolution = 10, RoleCount = 11, NetDelay = 12, Recording = 13,
  UrgentSignal = 14, ServerIP = 15, RoleStatus = 16, RenderFps = 23, SubScene = 24, ScenePlayerCount = 25,
  MapID = 29, EffectTransparent = 30, TownRolesCount = 31, SimplyfyTownRoles = 32, ShowUIDetails = 33,
  PerfFirstMode = 34, ShowOverlapRoles = 35, ViewScale = 36, ThreadInfo = 37, MultiChannel = 38, Dead = 39,
  SceneType = 40, LoadTrunk = 41, BloomArea = 42, MTR = 43, KillReport = 44, GameUIArea = 45, DebugLogEnable = 46,
  PlayerKey = 47, LightThreadTid = 50, HeavyThreadTid = 51, RoleOutline = 52, PictureStyle = 53, AntiAliasing = 54,
  ServerPort = 55, SocketType = 56, Shadow = 57, Vulkan = 58, Gyro = 59, HapticMode = 64, ThreadMatchRules = 74,
  ResourceUpdateProgress = 75, VoiceStatus = 76, TeamInfo = 77, RoomInfo = 78, ResourceUpdateDorrik = 79,
  ResourceUpdateTitle = 84, ResourceUpdateIcon = 85, MotionInfo = 100, VivoSuperResolution = 200,
  VivoFrameInterpolation = 201, SocketFD = 203, ResetThreadTid = 5101,
};

enum class HapticPlayerType : int32_t {
  // StandardHapticPlayer and IOSPatternPlayer are both 1 and compare equal, so code cannot tell
  // them apart.
  StandardHapticPlayer = 1, IOSPatternPlayer = 1, RichTapPlayer = 2, AndroidPatternPlayer = 3,
};
// The same three numbers come back from CheckHapticPlayerSupport, which returns a plain int32_t,
// so a caller has to cast to compare.
enum class HapticSupportStatus : int32_t { InBlackList = -1, NotSupport = 0, Support = 1 };
// Written as a number into the "protocol" field of the router JSON, so UDP appears there as 1.
enum class NetProtocolType : int32_t { TCP = 0, UDP = 1 };
// The values double as indexes into the name table in GetClientIp; a new entry needs a name there
// at the same position.
enum class LocalIPType : int32_t { CELLULAR_IPV4 = 0, CELLULAR_IPV6 = 1, WIFI_IPV4 = 2, WIFI_IPV6 = 3 };

// One connection between a server and a client endpoint, turned into one object of the "tuples"
// array by ConvertIpTuples2Json.
struct RouterAccIpTuple {
  RouterAccIpTuple(std::string serverIp, int32_t serverPort, std::string clientIp, int32_t clientPort,
                   NetProtocolType protocol)
      : serverIp(std::move(serverIp)), serverPort(serverPort), clientIp(std::move(clientIp)), clientPort(clientPort),
        protocol(protocol) {}
  // For a connection whose client end is not given: the address stays empty and the port 0, and
  // both are still written to the JSON.
  RouterAccIpTuple(std::string serverIp, int32_t serverPort, NetProtocolType protocol)
      : RouterAccIpTuple(std::move(serverIp), serverPort, "", 0, protocol) {}
  std::string serverIp;
  int32_t serverPort;
  std::string clientIp;
  int32_t clientPort;
  NetProtocolType protocol;
};

// Implemented by the game to receive notices. The component shares ownership, so the object lives
// at least until another callback replaces it.
class IKinesaCallback {
public:
  virtual ~IKinesaCallback() = default;
  virtual void notifySystemInfo(const std::string& json) = 0;
};

// Receives the service's notices on the persistent object "KinesaScenode".
class KinesaGameComponent : public cp::engine::Component {
public:
  static constexpr const char* kTypeName = "KinesaGameComponent";
  KinesaGameComponent();
  // Swaps the receiver without any native call, unlike RegisterCallback on the service. A null
  // pointer stops delivery.
  void setGameCallback(std::shared_ptr<IKinesaCallback> callback) { kinesaCallback = std::move(callback); }
  void notifySystemInfo(const std::string& json);
  // May be null, and notifySystemInfo checks for that before each delivery.
  std::shared_ptr<IKinesaCallback> kinesaCallback;
};

using GameDataMap = std::map<GameDataKey, std::optional<std::string>>;
using TextDataMap = std::map<std::string, std::optional<std::string>>;

// The common contract of all variants. Callers need no check of their own for a missing service,
// since implementations answer with defaults such as 0, "-1" or no action.
class IKinesaService {
public:
  virtual ~IKinesaService() = default;
  virtual int32_t GetVersionCode() = 0;
  virtual std::string GetVersionName() = 0;
  virtual void EnableLog(bool enable) = 0;
  virtual void EnableDebugMode() = 0;
  virtual void Init() = 0;
  virtual void RegisterCallback(std::shared_ptr<IKinesaCallback> callback) = 0;
  virtual void UpdateGameFps(float value) = 0;
  virtual void UpdateGameLatency(float value) = 0;
  virtual void UpdateGameInfo(GameDataKey key, const std::string& value) = 0;
  virtual void UpdateGameInfo(int32_t key, const std::string& value) = 0;
  virtual void UpdateGameInfo(int32_t key, int32_t value) = 0;
  virtual void UpdateGameInfo(int32_t key, float value) = 0;
  // GameDataKey has no float form: a float passed with it converts to int32_t, so 59.9 would be
  // sent as 59. Cast the key to int32_t to keep the fraction.
  virtual void UpdateGameInfo(GameDataKey key, int32_t value) = 0;
  // The map is only read during the call and may be null; in the Android service a null or empty
  // one sends nothing.
  virtual void UpdateGameInfo(const GameDataMap* dict) = 0;
  virtual void UpdateGameInfo(const std::string& key, const std::string& value) = 0;
  virtual void UpdateGameInfo(const std::string& key, const TextDataMap* dict) = 0;
  // "-1" stands for no working service. The Android service throws std::runtime_error when a
  // working service returns no text.
  virtual std::string GetDataFromKinesa(const std::string& key, const std::string& value) = 0;
  virtual std::string CheckDeviceIsReal() = 0;
  virtual int32_t GetCurrentThreadTid() = 0;
  virtual std::string GetOptCfgStr() = 0;
  virtual void ReportUserInfo(const TextDataMap* dict) = 0;
  virtual void ReportAllFPSInMatch(const std::vector<float>& fpsData) = 0;
  virtual int32_t CheckHapticPlayerSupport(HapticPlayerType playerType) = 0;
  virtual int32_t CheckHapticAmplitudeSupport() = 0;
  virtual void SetCurrentHapticPlayerType(HapticPlayerType playerType) = 0;
  virtual void HapticPlay(const std::string& heJson, int32_t loop, int32_t interval, int32_t amplitude) = 0;
  virtual void HapticPlayWithFile(const std::string& heFilePath, int32_t loop, int32_t interval, int32_t amplitude) = 0;
  virtual void HapticStop() = 0;
};

// The do-nothing service.
class KinesaServiceBase : public IKinesaService {
public:
  // One shared object, created on first use; it holds no state, so sharing it has no side effects.
  static KinesaServiceBase& Instance();
  int32_t GetVersionCode() override { return 0; }
  std::string GetVersionName() override { return "0.0.0"; }
  void EnableLog(bool) override {}
  void EnableDebugMode() override {}
  void Init() override {}
  void RegisterCallback(std::shared_ptr<IKinesaCallback>) override {}
  void UpdateGameFps(float) override {}
  void UpdateGameLatency(float) override {}
  void UpdateGameInfo(GameDataKey, const std::string&) override {}
  void UpdateGameInfo(int32_t, const std::string&) override {}
  void UpdateGameInfo(int32_t, int32_t) override {}
  void UpdateGameInfo(int32_t, float) override {}
  void UpdateGameInfo(GameDataKey, int32_t) override {}
  void UpdateGameInfo(const GameDataMap*) override {}
  void UpdateGameInfo(const std::string&, const std::string&) override {}
  void UpdateGameInfo(const std::string&, const TextDataMap*) override {}
  std::string GetDataFromKinesa(const std::string&, const std::string&) override { return "-1"; }
  // A JSON object here, whereas the Android service answers a plain "-1" when it cannot work; a
  // parser of this result must accept both.
  std::string CheckDeviceIsReal() override { return "{\"result\":0}"; }
  int32_t GetCurrentThreadTid() override { return -1; }
  std::string GetOptCfgStr() override { return "-1"; }
  void ReportUserInfo(const TextDataMap*) override {}
  void ReportAllFPSInMatch(const std::vector<float>&) override {}
  int32_t CheckHapticPlayerSupport(HapticPlayerType) override { return 0; }
  // This 0 differs from the Android service, which gives -1 when it cannot work.
  int32_t CheckHapticAmplitudeSupport() override { return 0; }
  void SetCurrentHapticPlayerType(HapticPlayerType) override {}
  void HapticPlay(const std::string&, int32_t, int32_t, int32_t) override {}
  void HapticPlayWithFile(const std::string&, int32_t, int32_t, int32_t) override {}
  void HapticStop() override {}
};

// The variants of the other mobile systems: fixed defaults; this build never selects them.
class KinesaServiceHarmony : public KinesaServiceBase {};
// Instance() is inherited, so calling it through either of these classes returns the shared
// KinesaServiceBase object, not one of the derived type.
class KinesaServiceiOS : public KinesaServiceBase {};

// Apart from creation, which is locked, the methods take no lock. The sample arrays and counters
// are plain fields, so frame-rate updates must not overlap each other, nor must latency updates.
class KinesaServiceAndroid : public IKinesaService {
public:
  // Both the array size and the batch length passed to the native call; the latency constant below
  // works the same way. At these values a batch leaves on every 5th frame-rate and every 10th
  // latency sample.
  static constexpr int FpsMaxCount = 5;
  static constexpr int LatencyMaxCount = 10;
  // Created by the first call, under a lock with a second check; a failed creation is tried again next time.
  static KinesaServiceAndroid& Instance();
  // Drops the service, so that the next call checks again whether it works on this device. No call may be in
  // progress.
  static void ForgetInstance();

  int32_t GetVersionCode() override;
  std::string GetVersionName() override;
  void EnableLog(bool enable) override;
  void EnableDebugMode() override;
  void Init() override;
  void RegisterCallback(std::shared_ptr<IKinesaCallback> callback) override;
  void UpdateGameFps(float value) override;
  void UpdateGameLatency(float value) override;
  void UpdateGameInfo(GameDataKey key, const std::string& value) override;
  void UpdateGameInfo(int32_t key, const std::string& value) override;
  void UpdateGameInfo(int32_t key, int32_t value) override;
  void UpdateGameInfo(int32_t key, float value) override;
  void UpdateGameInfo(GameDataKey key, int32_t value) override;
  void UpdateGameInfo(const GameDataMap* dict) override;
  void UpdateGameInfo(const std::string& key, const std::string& value) override;
  void UpdateGameInfo(const std::string& key, const TextDataMap* dict) override;
  std::string GetDataFromKinesa(const std::string& key, const std::string& value) override;
  std::string CheckDeviceIsReal() override;
  int32_t GetCurrentThreadTid() override;
  std::string GetOptCfgStr() override;
  void ReportUserInfo(const TextDataMap* dict) override;
  void ReportAllFPSInMatch(const std::vector<float>& fpsData) override;
  int32_t CheckHapticPlayerSupport(HapticPlayerType playerType) override;
  int32_t CheckHapticAmplitudeSupport() override;
  void SetCurrentHapticPlayerType(HapticPlayerType playerType) override;
  void HapticPlay(const std::string& heJson, int32_t loop, int32_t interval, int32_t amplitude) override;
  void HapticPlayWithFile(const std::string& heFilePath, int32_t loop, int32_t interval, int32_t amplitude) override;
  void HapticStop() override;

  // Set by the constructor from Kinesa_CanWork and read at the start of nearly every operation;
  // false turns sends into no action and queries into defaults.
  bool IsOK;

private:
  KinesaServiceAndroid();
  // Filled from index 0 and overwritten after each batch, so only the first fpsCount entries
  // belong to the current one.
  std::array<float, FpsMaxCount> fpsArr{};
  // The previous sample, updated on every call. Starting from 0, a first sample of 5 or more is
  // sent singly at once.
  float lastFps = 0;
  // Next free index, 0 to 4 between calls; it returns to 0 as soon as a batch has been sent.
  int32_t fpsCount = 0;
  // Latency is only batched: no single value is sent on a jump, as happens with the frame rate.
  std::array<float, LatencyMaxCount> latencyArr{};
  int32_t latencyCount = 0;
};

// A flat object of JSON strings; every key and value is written by the JSON writer, secret values masked.
std::string convertDict2JsonStr(const GameDataMap& dict);
std::string convertDict2JsonStr(const TextDataMap& dict);

// Holds no state and looks the service up on every call, so it follows ForgetInstance() without
// any change in callers.
class KinesaHelper {
public:
  // Used by the short forms of HapticPlay and HapticPlayWithFile, which take just the effect text
  // or the file path.
  static constexpr int32_t DefaultLoop = 1, DefaultInterval = 50, DefaultAmplitude = 255;
  // The one place that picks the implementation. Do not store the reference beyond a
  // ForgetInstance() call, which deletes the object behind it.
  static IKinesaService& getPlatformService();

  static int32_t GetVersionCode() { return getPlatformService().GetVersionCode(); }
  static std::string GetVersionName() { return getPlatformService().GetVersionName(); }
  static void EnableLog(bool enable) { getPlatformService().EnableLog(enable); }
  static void EnableDebugMode() { getPlatformService().EnableDebugMode(); }
  static void Init() { getPlatformService().Init(); }
  static void RegisterCallback(std::shared_ptr<IKinesaCallback> cb) { getPlatformService().RegisterCallback(std::move(cb)); }
  static void UpdateGameFps(float v) { getPlatformService().UpdateGameFps(v); }
  static void UpdateGameLatency(float v) { getPlatformService().UpdateGameLatency(v); }
  static void UpdateGameInfo(GameDataKey k, const std::string& v) { getPlatformService().UpdateGameInfo(k, v); }
  static void UpdateGameInfo(int32_t k, const std::string& v) { getPlatformService().UpdateGameInfo(k, v); }
  static void UpdateGameInfo(int32_t k, int32_t v) { getPlatformService().UpdateGameInfo(k, v); }
  static void UpdateGameInfo(int32_t k, float v) { getPlatformService().UpdateGameInfo(k, v); }
  static void UpdateGameInfo(GameDataKey k, int32_t v) { getPlatformService().UpdateGameInfo(k, v); }
  static void UpdateGameInfo(const GameDataMap* d) { getPlatformService().UpdateGameInfo(d); }
  static void UpdateGameInfo(const std::string& k, const std::string& v) { getPlatformService().UpdateGameInfo(k, v); }
  static void UpdateGameInfo(const std::string& k, const TextDataMap* d) { getPlatformService().UpdateGameInfo(k, d); }
  static std::string GetDataFromKinesa(const std::string& k, const std::string& v) {
    return getPlatformService().GetDataFromKinesa(k, v);
  }
  static std::string CheckDeviceIsReal() { return getPlatformService().CheckDeviceIsReal(); }
  static int32_t GetCurrentThreadTid() { return getPlatformService().GetCurrentThreadTid(); }
  static std::string GetOptCfgStr() { return getPlatformService().GetOptCfgStr(); }
  static void ReportUserInfo(const TextDataMap* d) { getPlatformService().ReportUserInfo(d); }
  static void ReportAllFPSInMatch(const std::vector<float>& f) { getPlatformService().ReportAllFPSInMatch(f); }
  static int32_t CheckHapticPlayerSupport(HapticPlayerType t) { return getPlatformService().CheckHapticPlayerSupport(t); }
  static int32_t CheckHapticAmplitudeSupport() { return getPlatformService().CheckHapticAmplitudeSupport(); }
  static void SetCurrentHapticPlayerType(HapticPlayerType t) { getPlatformService().SetCurrentHapticPlayerType(t); }
  static void HapticPlay(const std::string& j, int32_t loop, int32_t interval, int32_t amplitude) {
    getPlatformService().HapticPlay(j, loop, interval, amplitude);
  }
  static void HapticPlay(const std::string& j) { HapticPlay(j, DefaultLoop, DefaultInterval, DefaultAmplitude); }
  static void HapticPlayWithFile(const std::string& f, int32_t loop, int32_t interval, int32_t amplitude) {
    getPlatformService().HapticPlayWithFile(f, loop, interval, amplitude);
  }
  static void HapticPlayWithFile(const std::string& f) {
    HapticPlayWithFile(f, DefaultLoop, DefaultInterval, DefaultAmplitude);
  }
  static void HapticStop() { getPlatformService().HapticStop(); }
};

// Each function maps to a fixed text key such as "ClientIP" or "FreshIpTuples", except
// UpdateGameLatency, which feeds the service's latency batch.
class KinesaNetworkHelper {
public:
  static std::string GetClientIp(LocalIPType iPType);
  // The service's number as it is; -1 covers both a service that does not work and an answer that
  // is not a number. A number beyond 32 bits throws.
  static int32_t CheckRouterIsSupported();
  // Sends the entire list as one JSON text; the helper keeps no copy and does not compare it with
  // an earlier list.
  static void FreshRouterIpTuples(const std::vector<RouterAccIpTuple>& accTupleList);
  // Builds the text without contacting the service. Each tuple also gets a "mode" field fixed at
  // 0, which has no counterpart in RouterAccIpTuple.
  static std::string ConvertIpTuples2Json(const std::vector<RouterAccIpTuple>& accTupleList);
  static void ReleaseRouterIpTuples();
  static void UpdateGameLatency(float latency);
  static void FreshLatencyInMatchForRouter(const std::string& data);
  static void ReportAllLatencyInMatch(const std::string& data);
};

// Decimal int32 text, or none.
std::optional<int32_t> ParseInt32(const std::string& text);

}  // namespace Nubrex::Kinesa
