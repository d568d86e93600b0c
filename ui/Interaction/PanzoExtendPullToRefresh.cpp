// The helper library's hook-up of the pull-to-refresh control.
#include "platform/engine/Log.h"
#include "ui/Interaction/UIPullToRefreshControl.h"
#include "ui/PanzoExtend.h"

namespace VozIrarozari {

namespace {
// The Alive test comes first so that GetComponent is not called on a node that fails it. A dead
// node and a missing component both come back as null, and each caller logs one error for either
// case.
PullToRefresh::UIPullToRefreshControl* ControlOn(cp::engine::Scenode* go) {
  return cp::engine::Alive(go) ? go->GetComponent<PullToRefresh::UIPullToRefreshControl>() : nullptr;
}
}  // namespace

void PanzoExtend::SetPullToRefreshCallback(cp::engine::Scenode* go, const Jaspel::Action<>& callback) {
  auto* control = ControlOn(go);
  if (!control) {
    cp::engine::EngineLog::Error("[PanzoExtend: SetPullToRefreshCallback] UIPullToRefreshControl component is null");
    return;
  }
  // Replaces the earlier callback rather than adding to it.
  control->m_OnRefresh = callback;
}

void PanzoExtend::SetUIPullToRefreshControlComponentStatus(cp::engine::Scenode* go, bool isEnabled) {
  auto* control = ControlOn(go);
  if (!control) {
    cp::engine::EngineLog::Error(
        "[PanzoExtend: SetUIPullToRefreshControlComponentStatus] UIPullToRefreshControl component is null");
    return;
  }
  // Acts on the control alone, not on the node that carries it.
  control->SetEnabled(isEnabled);
}

}  // namespace VozIrarozari
