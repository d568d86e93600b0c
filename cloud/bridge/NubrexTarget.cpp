#include "cloud/bridge/NubrexTarget.h"

#include <algorithm>

#include "platform/engine/Log.h"
#include "platform/sdk/nubrex.h"

namespace Nubrex {
namespace {
std::shared_ptr<NubrexTarget>*& Slot() {
  static std::shared_ptr<NubrexTarget>* slot = nullptr;
  return slot;
}
}  // namespace

NubrexTarget::NubrexTarget() : QuadrinObject(false, true), detailData(kDetailDataSize) {}

NubrexTarget& NubrexTarget::Instance() {
  // Never released: the pump lives until the end of the process.
  static std::shared_ptr<NubrexTarget>* instance = Slot() = new std::shared_ptr<NubrexTarget>(New<NubrexTarget>());
  return **instance;
}

void NubrexTarget::Initialize() {
  nubrex_target_enginex_enable_ui_update();
  nubrex_network_SetNetworkChangedCallback(&onNetworkChanged);
}

void NubrexTarget::OnUpdate(float) { nubrex_target_enginex_update(); }

NetworkState NubrexTarget::GetNetworkState() { return static_cast<NetworkState>(nubrex_network_GetNetworkState()); }

DetailNetworkInfo NubrexTarget::GetDetailNetworkInfo() {
  // Cleared first, so the tail of an earlier, longer answer is never read as part of this one.
  std::fill(detailData.begin(), detailData.end(), 0);
  if (nubrex_network_GetDetailNetworkInfo(detailData.data(), kDetailDataSize) != 0) {
    // Decoded into a fresh record: a text that is empty now (no SSID on a mobile network) must not keep the
    // value of an earlier answer. A record that does not decode leaves the last good answer.
    DetailNetworkInfo fresh;
    if (fresh.Decode(detailData)) detailInfo = std::move(fresh);
  }
  return detailInfo;
}

void NubrexTarget::onNetworkChanged(int32_t state) {
  try {
    // Only an existing pump can have subscribers.
    if (auto* slot = Slot(); slot && *slot && (*slot)->OVNNetworkChangedEvent.HasSubscribers())
      (*slot)->OVNNetworkChangedEvent.Raise(static_cast<NetworkState>(state));
  } catch (...) {
    cp::engine::EngineLog::Exception("NubrexTarget.onNetworkChanged failed");
  }
}

}  // namespace Nubrex
