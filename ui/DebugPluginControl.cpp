/*
 * Instantiates debug templates by key: a direct asset match wins, and the label search runs only
 * when there is none. Each copy is made detached, rescaled, then attached and activated.
 */
#include "ui/DebugPluginControl.h"

#include "platform/assets/Asset.h"
#include "platform/assets/Fetchables.h"
#include "platform/engine/Log.h"

namespace VozIrarozari {

cp::engine::Vector3 DebugPluginControl::scale{1.0f / 75, 1.0f / 75, 1.0f / 75};

cp::engine::Scenode* DebugPluginControl::Load(const std::string& assetKey, cp::engine::Scenode* parent) {
  std::vector<cp::assets::AssetPtr> assets;
  if (auto one = cp::assets::Fetchables::FindAsset(assetKey))
    assets.push_back(one);
  else
    assets = cp::assets::Fetchables::FindAssetsWithLabel(assetKey);
  if (assets.empty()) assets.push_back(nullptr);  // nothing delivered counts as one missing asset
  cp::engine::Scenode* made = nullptr;
  for (const auto& asset : assets) {
    // A null asset and one of another type both end as a null prefab, so one error branch covers
    // them and the loop goes on to the next.
    auto prefab = std::dynamic_pointer_cast<const cp::assets::NodeTemplate>(asset);
    cp::engine::Scenode* copy = prefab ? prefab->Instantiate(nullptr) : nullptr;
    if (!copy) {
      cp::engine::EngineLog::Error("Failed to load prefab: " + assetKey);
      continue;
    }
    // With the default factor, a local scale of 150 becomes 2.
    copy->SetLocalScale(cp::engine::Vector3::Scale(copy->LocalScale(), scale));
    copy->SetParent(parent, true);
    copy->SetActive(true);
    made = copy;
  }
  return made;
}

}  // namespace VozIrarozari
