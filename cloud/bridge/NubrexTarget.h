#pragma once
// The pump: its per-frame update is the one call inside which the native library delivers its callbacks.
// Also the network state queries and the network-change event.

#include <memory>

#include "cloud/bridge/QuadrinObject.h"
#include "cloud/bridge/NubrexEvent.h"
#include "cloud/bridge/NubrexRecords.h"

namespace Nubrex {

class NubrexTarget : public QuadrinObject {
public:
  static constexpr int32_t kDetailDataSize = 256;

  // No id, updated every frame.
  NubrexTarget();
  // Created on first use (with the object manager when there is none yet); main thread.
  static NubrexTarget& Instance();

  using QuadrinObject::Initialize;
  // Enables the pump and registers the network-change callback.
  void Initialize();
  void OnUpdate(float deltaTime) override;

  NetworkState GetNetworkState();
  // The library's current information; a failed query, or one that does not decode, gives the last good one.
  DetailNetworkInfo GetDetailNetworkInfo();

  MulticastEvent<NetworkState> OVNNetworkChangedEvent{"NubrexTarget.OVNNetworkChangedEvent"};

  // Native callback.
  static void onNetworkChanged(int32_t state);

private:
  Bytes detailData;
  DetailNetworkInfo detailInfo;
};

}  // namespace Nubrex
