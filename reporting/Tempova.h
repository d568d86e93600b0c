/*
 * Gives callers a complete monitoring interface whose calls have no effect: setters, markers and
 * posts have empty bodies, and queries answer 0, false or an empty string. No state is kept
 * between calls, so Begin and End pairs need no balancing here. The strategy types carry settings
 * in, but nothing reads them. TempovaReflection.cpp binds these same names for scripts, so a
 * changed signature has to be changed there too.
 */
#pragma once
// The performance-sight bridge and its strategy types: every operation does nothing on this build.
#include <cstdint>
#include <functional>
#include <string>

namespace Glimvar::Tempova {

// Everything starts switched off with interval 0. The spelling cpu_info_enbale is also the name
// that scripts use, so renaming it means changing the binding and the scripts together.
struct Strategy {
  bool process_info_enable = false, gpu_info_enable = false, cpu_info_enbale = false, mem_info_enable = false,
       graphics_info_enable = false;
  int32_t process_info_interval = 0, gpu_info_interval = 0, cpu_info_interval = 0, mem_info_interval = 0;
};

// Values 0 to 4 follow the order of the flags in Strategy and 5 to 8 that of its intervals; 9 and
// 10 have no field there. The numbers are written out so that reordering the names cannot shift
// them.
enum class StrategyId : int32_t {
  kProcessInfoEnable = 0, kGpuInfoEnable = 1, kCpuInfoEnbale = 2, kMemInfoEnable = 3, kGraphicsInfoEnable = 4,
  kProcessInfoInterval = 5, kGpuInfoInterval = 6, kCpuInfoInterval = 7, kMemInfoInterval = 8, kPcMainSwitch = 9,
  kPcETWEnable = 10,
};

using WindowsDeviceInfoInitCallBack = std::function<void()>;

class TempovaBridge {
public:
  // Names the shape of a posted value: kFloatFloat, for instance, corresponds to the PostValueF
  // overload with two floats.
  enum class PostValueType : int32_t { kNone = 0, kInt = 1, kIntInt = 2, kIntIntInt = 3, kFloat = 4, kFloatFloat = 5, kFloatFloatFloat = 6 };
  using S = const std::string&;

  // Callers get 0 whatever they pass, so the result tells nothing about the arguments.
  static int32_t InitContext(S, bool) { return 0; }
  static int32_t CheckDCLSByString(S, S) { return 0; }
  static int32_t CheckDCLSByZob(S, S) { return 0; }
  static bool ISKVMsgQueueFull() { return false; }
  static std::string GetDeviceInfo(int32_t) { return ""; }
  static int32_t GetDeviceRamInMb() { return 0; }
  static void MarkLevelLoad(S) {}
  static void MarkLevelLoadCompleted() {}
  static void MarkLevelFin() {}
  static void SetOpenId(S) {}
  static void SetAppVersion(S) {}
  static void SetQuality(int32_t) {}
  static void SetDefinedDeviceClass(int32_t) {}
  static void SetVersionName(S) {}
  static void SetStrategy(Strategy) {}
  static void SetStrategyById(StrategyId, int32_t) {}
  static void SetServerUrl(S) {}
  static void BeginTupleWrap(S) {}
  static void EndTupleWrap() {}
  // The overloads differ just in how many numbers come before the last uint32_t, so taking the
  // address of one needs its full signature.
  static void PostValueF(S, S, float, uint32_t) {}
  static void PostValueF(S, S, float, float, uint32_t) {}
  static void PostValueF(S, S, float, float, float, uint32_t) {}
  static void PostValueI(S, S, int32_t, uint32_t) {}
  static void PostValueI(S, S, int32_t, int32_t, uint32_t) {}
  static void PostValueI(S, S, int32_t, int32_t, int32_t, uint32_t) {}
  static void PostValueS(S, S, S, uint32_t) {}
  static void PostEvent(int32_t, S) {}
  static void PostFrame(float, uint32_t) {}
  static void PostNetworkLatency(int32_t, S, S) {}
  static void PostStepEvent(S, int32_t, int32_t, int32_t, S, S, bool, bool) {}
  static void LinkLastSession(bool) {}
  static void BeginTag(S) {}
  static void EndTag() {}
  static void BeginExtTag(S) {}
  static void EndExtTag(S) {}
  static void BeginExclude() {}
  static void EndExclude() {}
  static void SetMatchId(S) {}
  static void SetTargetFrameRate(int32_t) {}
  static void SetPostValueStrMaxLen(int32_t) {}
  static void SetResourceVersion(S) {}
  // The callback is dropped at once and never runs; no caller may wait for it.
  static void SetDeviceInfoInitSuccessCallBack(WindowsDeviceInfoInitCallBack) {}
  static void SetDefaultQuality(int32_t) {}
};

}  // namespace Glimvar::Tempova
