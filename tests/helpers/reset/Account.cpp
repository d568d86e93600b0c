// The account module's part of the reset.
#include "account/EnginexShare.h"
#include "account/LoginWrapper.h"
#include "account/VendraPay.h"
#include "helpers/reset/ResetStep.h"
#include "platform/sdk/PravikControl.h"

namespace cp::testing {
namespace {

void ResetAccount() {
  // The answers the account module still owes land first, so that the close below drops them.
  sdk::pravik::WaitIdle();
  // With it the bridge's events lose the tests' subscribers, which die with them.
  VozIrarozari::AccountService::Close();
  // Made with the first share, it subscribes to the adapter's friend service, which is made anew.
  VozIrarozari::Nubrex4Share::ForgetInstance();
  VendraPay::VendraPayService::Close();
}

const ResetStep step{ResetRank::Account, ResetAccount};

}  // namespace
}  // namespace cp::testing
