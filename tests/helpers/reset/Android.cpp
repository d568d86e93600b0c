// The Android stand-in's part of the reset.
#include "helpers/reset/ResetStep.h"
#include "platform/android/AndroidBridge.h"

namespace cp::testing {
namespace {

void ResetAndroid() { android::Bridge::Reset(); }

const ResetStep step{ResetRank::Android, ResetAndroid};

}  // namespace
}  // namespace cp::testing
