#pragma once
// Test controls of the performance monitor stand-in: the journal, the frame figures computed from the frame
// times posted, CPU times, GPU timings measured on the render thread, and the native flags.
#include <cstdint>
#include <thread>
#include <vector>

#include "platform/sdk/Journal.h"

namespace cp::sdk::framon {

struct FrameFigures {
  int64_t frames = 0;
  int32_t lastMs = 0, minMs = 0, maxMs = 0;
  double averageMs = 0;
  double fps = 0;  // 1000 / averageMs; 0 before any frame
  uint32_t lastFrameIndex = 0;
};

struct GpuTiming {
  double seconds = 0;  // from the start event to the end event
  std::thread::id thread;
};

Journal& Calls();
void Reset();
FrameFigures Frames();
std::vector<std::pair<int32_t, int32_t>> CpuTimes();  // (CPU time in 0.1 ms, frame count)
std::vector<GpuTiming> GpuTimings();
void SetPostCpuFlag(int32_t flag);
void SetPostGpuFlag(int32_t flag);
void SetKvFull(bool full);
void SetInfo(int32_t type, int32_t value);  // vexoNativeGetInfo's answer; default 0
bool ResolutionFuncSet();
// Calls the host's resolution callback on a thread of the library's own and waits for it.
void CallResolutionFunc();
// Last vexoNativePostResolution (width, height, percentage).
std::vector<int32_t> LastResolution();

}  // namespace cp::sdk::framon
