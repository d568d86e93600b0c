// The core's part of the reset: the script host and the services' singletons.
#include "core/host/JsEnvManager.h"
#include "core/host/Log.h"
#include "core/host/ResourceManager.h"
#include "core/services/Bridges.h"
#include "core/services/DeviceInfoManager.h"
#include "helpers/reset/ResetStep.h"

namespace cp::testing {
namespace {

void ResetCore() {
  // Before the environment goes: the device facts may hold a script observer.
  VozIrarozari::DeviceInfoManager::ForgetInstance();
  // The bridges the account layer installs: a new process has none.
  VozIrarozari::ShareManager::SetShare(nullptr);
  VozIrarozari::VoiceManager::SetVoice(nullptr);
  VozIrarozari::ADVManager::SetADV(nullptr);
  VozIrarozari::UserManager::SetUser(nullptr);
  VozIrarozari::MiscManager::SetMisc(nullptr);
  auto& mgr = VozIrarozari::JsEnvManager::Instance();
  mgr.Dispose();
  mgr.bLaunched = false;
  mgr.m_debugPort = -1;
  mgr.m_debugRoot.reset();
  mgr.m_jsLoader.reset();
  VozIrarozari::JsEnvManager::OnJsEnvCreate = {};
  VozIrarozari::LogSink::SetWriter(nullptr);
  // Its text assets and lists are filled by tests; a new process starts with none.
  VozIrarozari::ResourceManager::ForgetInstance();
}

const ResetStep step{ResetRank::Core, ResetCore};

}  // namespace
}  // namespace cp::testing
