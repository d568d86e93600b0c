// The device adaptation facade as scripts reach it through the reflection path.
#include <vector>

#include "reporting/ReportingDeclarations.h"

using namespace Jaspel::bind;
using namespace cp::reporting;

// Scripts use these keys to name the game state they hand to KinesaHelper's UpdateGameInfo. Some
// overloads there take this enum, others a plain int32_t or a string, so a key can reach the
// helper in three forms. The chain is written by hand, so an enumerator added to the enum also has
// to be added here before scripts can name it.
JASPEL_REFLECT(Nubrex::Kinesa::GameDataKey) {
  using E = Nubrex::Kinesa::GameDataKey;
  return Class<E>() VALUE(OpenID) VALUE(MainVersion) VALUE(SubVersion) VALUE(TimeStamp) VALUE(Scene) VALUE(FPS)
      VALUE(FrameMiss) VALUE(FPSTarget) VALUE(PictureQuality) VALUE(EffectQuality) VALUE(Resolution) VALUE(RoleCount)
          VALUE(NetDelay) VALUE(Recording) VALUE(UrgentSignal) VALUE(ServerIP) VALUE(RoleStatus) VALUE(RenderFps)
              VALUE(SubScene) VALUE(ScenePlayerCount) VALUE(MapID) VALUE(EffectTransparent) VALUE(TownRolesCount)
                  VALUE(SimplyfyTownRoles) VALUE(ShowUIDetails) VALUE(PerfFirstMode) VALUE(ShowOverlapRoles)
                      VALUE(ViewScale) VALUE(ThreadInfo) VALUE(MultiChannel) VALUE(Dead) VALUE(SceneType)
                          VALUE(LoadTrunk) VALUE(BloomArea) VALUE(MTR) VALUE(KillReport) VALUE(GameUIArea)
                              VALUE(DebugLogEnable) VALUE(PlayerKey) VALUE(LightThreadTid) VALUE(HeavyThreadTid)
                                  VALUE(RoleOutline) VALUE(PictureStyle) VALUE(AntiAliasing) VALUE(ServerPort)
                                      VALUE(SocketType) VALUE(Shadow) VALUE(Vulkan) VALUE(Gyro) VALUE(HapticMode)
                                          VALUE(ThreadMatchRules) VALUE(ResourceUpdateProgress) VALUE(VoiceStatus)
                                              VALUE(TeamInfo) VALUE(RoomInfo) VALUE(ResourceUpdateDorrik)
                                                  VALUE(ResourceUpdateTitle) VALUE(ResourceUpdateIcon) VALUE(MotionInfo)
                                                      VALUE(VivoSuperResolution) VALUE(VivoFrameInterpolation)
                                                          VALUE(SocketFD) VALUE(ResetThreadTid);
}
JASPEL_REFLECT(Nubrex::Kinesa::HapticPlayerType) {
  using E = Nubrex::Kinesa::HapticPlayerType;
  return Class<E>() VALUE(StandardHapticPlayer) VALUE(IOSPatternPlayer) VALUE(RichTapPlayer)
      VALUE(AndroidPatternPlayer);
}
// InBlackList is kept apart from NotSupport, so there are two different negative answers. A caller
// that wants a plain yes or no has to compare with Support.
JASPEL_REFLECT(Nubrex::Kinesa::HapticSupportStatus) {
  using E = Nubrex::Kinesa::HapticSupportStatus;
  return Class<E>() VALUE(InBlackList) VALUE(NotSupport) VALUE(Support);
}
// Both RouterAccIpTuple constructors below take this enum as their last argument, so a script
// needs one of these values to build a tuple.
JASPEL_REFLECT(Nubrex::Kinesa::NetProtocolType) {
  using E = Nubrex::Kinesa::NetProtocolType;
  return Class<E>() VALUE(TCP) VALUE(UDP);
}
JASPEL_REFLECT(Nubrex::Kinesa::LocalIPType) {
  using E = Nubrex::Kinesa::LocalIPType;
  return Class<E>() VALUE(CELLULAR_IPV4) VALUE(CELLULAR_IPV6) VALUE(WIFI_IPV4) VALUE(WIFI_IPV6);
}
JASPEL_REFLECT(Nubrex::Kinesa::RouterAccIpTuple) {
  using T = Nubrex::Kinesa::RouterAccIpTuple;
  using P = Nubrex::Kinesa::NetProtocolType;
  // The two constructors differ in the client side: the five-argument form sets both endpoints,
  // the three-argument form only the server and the protocol, which leaves clientIp and clientPort
  // to whatever the native constructor gives them. The argument names must stay in the same order
  // as the template types, because the two strings and the two integers could be swapped without a
  // compile error.
  return Class<T>()
      .ctor<std::string, int32_t, std::string, int32_t, P>(
          {arg("serverIp"), arg("serverPort"), arg("clientIp"), arg("clientPort"), arg("protocol")})
      .ctor<std::string, int32_t, P>({arg("serverIp"), arg("serverPort"), arg("protocol")})
      .field("serverIp", &T::serverIp)
      .field("serverPort", &T::serverPort)
      .field("clientIp", &T::clientIp)
      .field("clientPort", &T::clientPort)
      .field("protocol", &T::protocol);
}
JASPEL_REFLECT(Nubrex::Kinesa::GameDataMap) { return TextMapClass<Nubrex::Kinesa::GameDataMap>(); }
// The elements are pointers to tuples, so a slot in a script's list can be empty. The host calls
// want tuples by value, and the function below bridges the two.
JASPEL_REFLECT(TupleList) { return ListClass<TupleList>(); }

namespace {
// The host's tuples from a script's list; a slot without a tuple is refused (none would be written).
std::vector<Nubrex::Kinesa::RouterAccIpTuple> Tuples(const std::shared_ptr<TupleList>& list) {
  std::vector<Nubrex::Kinesa::RouterAccIpTuple> out;
  // A null list counts as an empty one, so both give the host an empty vector and neither is an
  // error.
  if (!list) return out;
  for (size_t i = 0; i < list->size(); ++i) {
    // The check runs inside the copy loop, which finishes before the host function is called, so a
    // bad list never reaches the host in part. With three slots and the second one empty, the
    // error names index 1, since the index counts from zero.
    if (!(*list)[i]) throw Jaspel::HostError("accTupleList holds no tuple at index " + std::to_string(i));
    // The first dereference reaches the list, the second the tuple in the slot. The tuple is
    // copied, so the host's vector does not depend on the script's objects afterwards.
    out.push_back(*(*list)[i]);
  }
  return out;
}
}  // namespace

// Scripts get the type so that they can pass it to RegisterCallback, but no constructor through
// this path.
JASPEL_REFLECT(Nubrex::Kinesa::IKinesaCallback) { return Class<Nubrex::Kinesa::IKinesaCallback>().noConstructor(); }
JASPEL_REFLECT(Nubrex::Kinesa::KinesaHelper) {
  using H = Nubrex::Kinesa::KinesaHelper;
  using K = Nubrex::Kinesa::GameDataKey;
  using S = const std::string&;
  // Overloaded functions are bound through captureless lambdas, because the address of an
  // overloaded name is ambiguous; the unary plus turns each lambda into a plain function pointer.
  // UpdateGameInfo has eight such overloads, told apart by key type, value type and the map forms.
  // HapticPlay and HapticPlayWithFile each have a full form and a short one that takes only the
  // text and leaves loop, interval and amplitude to the helper.
  return Class<H>()
      .noConstructor()
      .constant("DefaultLoop", H::DefaultLoop)
      .constant("DefaultInterval", H::DefaultInterval)
      .constant("DefaultAmplitude", H::DefaultAmplitude)
      .method("GetVersionCode", &H::GetVersionCode)
      .method("GetVersionName", &H::GetVersionName)
      .method("EnableLog", &H::EnableLog, {arg("enable")})
      .method("EnableDebugMode", &H::EnableDebugMode)
      .method("Init", &H::Init)
      .method("RegisterCallback", &H::RegisterCallback, {arg("callback")})
      .method("UpdateGameFps", &H::UpdateGameFps, {arg("value")})
      .method("UpdateGameLatency", &H::UpdateGameLatency, {arg("value")})
      .method("UpdateGameInfo", +[](K k, S v) { H::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](int32_t k, S v) { H::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](int32_t k, int32_t v) { H::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](int32_t k, float v) { H::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](K k, int32_t v) { H::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](GameMap d) { H::UpdateGameInfo(d.get()); }, {arg("dict")})
      .method("UpdateGameInfo", +[](S k, S v) { H::UpdateGameInfo(k, v); }, {arg("key"), arg("value")})
      .method("UpdateGameInfo", +[](S k, NullableMap d) { H::UpdateGameInfo(k, d.get()); }, {arg("key"), arg("dict")})
      .method("GetDataFromKinesa", &H::GetDataFromKinesa, {arg("key"), arg("value")})
      .method("CheckDeviceIsReal", &H::CheckDeviceIsReal)
      .method("GetCurrentThreadTid", &H::GetCurrentThreadTid)
      .method("GetOptCfgStr", &H::GetOptCfgStr)
      .method("ReportUserInfo", +[](NullableMap d) { H::ReportUserInfo(d.get()); }, {arg("dict")})
      .method("ReportAllFPSInMatch",
              +[](std::shared_ptr<Jaspel::FloatList> fps) {
                // A null list becomes an empty vector, so the helper is still called. Both
                // branches spell out std::vector<float> because the conditional needs a common
                // type, and the script's own list type is copied rather than handed on.
                H::ReportAllFPSInMatch(fps ? std::vector<float>(*fps) : std::vector<float>{});
              },
              {arg("fpsData")})
      .method("CheckHapticPlayerSupport", &H::CheckHapticPlayerSupport, {arg("playerType")})
      .method("CheckHapticAmplitudeSupport", &H::CheckHapticAmplitudeSupport)
      .method("SetCurrentHapticPlayerType", &H::SetCurrentHapticPlayerType, {arg("playerType")})
      .method("HapticPlay", +[](S j, int32_t l, int32_t i, int32_t a) { H::HapticPlay(j, l, i, a); },
              {arg("heJson"), arg("loop"), arg("interval"), arg("amplitude")})
      .method("HapticPlay", +[](S j) { H::HapticPlay(j); }, {arg("heJson")})
      .method("HapticPlayWithFile", +[](S f, int32_t l, int32_t i, int32_t a) { H::HapticPlayWithFile(f, l, i, a); },
              {arg("heFilePath"), arg("loop"), arg("interval"), arg("amplitude")})
      .method("HapticPlayWithFile", +[](S f) { H::HapticPlayWithFile(f); }, {arg("heFilePath")})
      .method("HapticStop", &H::HapticStop);
}
JASPEL_REFLECT(Nubrex::Kinesa::KinesaNetworkHelper) {
  using N = Nubrex::Kinesa::KinesaNetworkHelper;
  using List = std::shared_ptr<TupleList>;
  // The two calls that take accTupleList go through Tuples first, so an empty slot raises the
  // error before the host function runs, and the message uses the same argument name as here. The
  // remaining methods are bound directly, without conversion.
  return Class<N>()
      .noConstructor()
      .method("GetClientIp", &N::GetClientIp, {arg("iPType")})
      .method("CheckRouterIsSupported", &N::CheckRouterIsSupported)
      .method("FreshRouterIpTuples", +[](List t) { N::FreshRouterIpTuples(Tuples(t)); }, {arg("accTupleList")})
      .method("ConvertIpTuples2Json", +[](List t) { return N::ConvertIpTuples2Json(Tuples(t)); }, {arg("accTupleList")})
      .method("ReleaseRouterIpTuples", &N::ReleaseRouterIpTuples)
      .method("UpdateGameLatency", &N::UpdateGameLatency, {arg("latency")})
      .method("FreshLatencyInMatchForRouter", &N::FreshLatencyInMatchForRouter, {arg("data")})
      .method("ReportAllLatencyInMatch", &N::ReportAllLatencyInMatch, {arg("data")});
}
