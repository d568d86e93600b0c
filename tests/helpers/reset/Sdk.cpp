// The native SDK stand-ins' part of the reset: their answers and journals.
#include "helpers/reset/ResetStep.h"
#include "platform/sdk/AdRewardControl.h"
#include "platform/sdk/DeskWinControl.h"
#include "platform/sdk/FaultreyControl.h"
#include "platform/sdk/FramonControl.h"
#include "platform/sdk/HttpDnsService.h"
#include "platform/sdk/KesmirControl.h"
#include "platform/sdk/KinesaControl.h"
#include "platform/sdk/PravikControl.h"
#include "platform/sdk/RavelogControl.h"
#include "platform/sdk/ShareControl.h"
#include "platform/sdk/VendraControl.h"
#include "platform/sdk/VoiceControl.h"
#include "platform/sdk/YandleControl.h"

namespace cp::testing {
namespace {

void ResetSdk() {
  // The game-cloud library (nubrex) is left as it is: the cloud layer registers with it once per
  // process, and its tests that need it new run in a fresh process (tests/helpers/FreshProcess.h).
  sdk::adreward::Reset();
  sdk::deskwin::Reset();
  sdk::faultrey::Reset();
  sdk::framon::Reset();
  sdk::httpdns::Reset();
  sdk::kesmir::Reset();
  sdk::kinesa::Reset();
  sdk::pravik::Reset();
  sdk::ravelog::Reset();
  sdk::share::Reset();
  sdk::vendra::Reset();
  sdk::voice::Reset();
  sdk::yandle::Reset();
}

const ResetStep step{ResetRank::Sdk, ResetSdk};

}  // namespace
}  // namespace cp::testing
