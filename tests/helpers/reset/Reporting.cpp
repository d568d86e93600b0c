// The reporting agents' part of the reset.
#include "helpers/reset/ResetStep.h"
#include "reporting/Faultrey.h"
#include "reporting/Framon.h"
#include "reporting/Kinesa.h"
#include "reporting/Ravelog.h"

namespace cp::testing {
namespace {

void ResetReporting() {
  // The crash agent first: its log hook would report what the resets below log.
  Faultrey::FaultreyAgent::Close();
  Nubrex::Framon::FramonAgent::Close();
  Nubrex::Kinesa::KinesaServiceAndroid::ForgetInstance();
  RVG::RavelogOberverManager::GetInstance().Close();
  RVG::RvgLog::SetLevel(RVG::RvgLogPriority::Debug);
}

const ResetStep step{ResetRank::Reporting, ResetReporting};

}  // namespace
}  // namespace cp::testing
