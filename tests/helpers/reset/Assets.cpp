// The asset store's part of the reset.
#include "helpers/reset/ResetStep.h"
#include "platform/assets/BundleCache.h"
#include "platform/assets/Catalogue.h"
#include "platform/assets/Fetchables.h"

namespace cp::testing {
namespace {

void ResetAssets() {
  assets::Catalogue::Instance().ClearLocations();
  assets::Fetchables::Reset();
  assets::BundleCache::Reset();
}

const ResetStep step{ResetRank::Assets, ResetAssets};

}  // namespace
}  // namespace cp::testing
