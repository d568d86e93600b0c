// The start-up's part of the reset.
#include "helpers/reset/ResetStep.h"
#include "startup/MarlovoVersionHelper.h"
#include "startup/UpdateConfigManager.h"

namespace cp::testing {
namespace {

void ResetStartup() {
  VozIrarozari::UpdateConfigManager::ForgetInstance();
  VozIrarozari::MarlovoVersionHelper::ForgetAppVersion();
  VozIrarozari::MarlovoVersionHelper::IngnoreCache = false;
}

const ResetStep step{ResetRank::Startup, ResetStartup};

}  // namespace
}  // namespace cp::testing
