#pragma once
// Process-wide values of the game-cloud layer, below the facade so that every folder above can read them.

#include <atomic>
#include <cstdint>
#include <memory>

#include "cloud/bridge/NubrexRecords.h"

namespace Nubrex {

// Process-wide values of the game-cloud layer.
class NubrexCommon {
public:
  static constexpr const char* PluginName = "nubrex";
  static constexpr const char* PlinthPluginName = "nubrexcore";
  static constexpr uint8_t MsgVersion = 1;

  // Adds 2 and returns the new value: 3, 5, 7, ...
  static uint32_t MsgSeq();

  // The record handed to the last INubrex::Initialize (absent before the first, or when that was absent).
  // It holds the game's secret key: never log it or hand it to scripts.
  static std::shared_ptr<const ::Nubrex::InitializeInfo> InitializeInfo();
  static void InitializeInfo(std::shared_ptr<const ::Nubrex::InitializeInfo> info);
  // The stored record; fails with "INubrex.Instance.Initialize must be called before using Nubrex!" while none.
  // Shared, so a holder keeps it valid after a later Initialize replaces it.
  static std::shared_ptr<const ::Nubrex::InitializeInfo> RequireInitializeInfo();

private:
  static std::atomic<uint32_t> msgSeq_;
};

struct NubrexCoreCommon {
  static constexpr const char* PluginName = "nubrexcore";
};

}  // namespace Nubrex
