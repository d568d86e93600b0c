/*
 * Runs the start-up as a chain of stages: ChangeStage starts one, and its finish callback goes
 * through Finished to GotoNextStage, which starts the next. The clean-up and the configuration
 * download begin while Init still waits for the splash, so their own stages may find the work
 * already done. m_curStage decides whether a finish counts. Callbacks hold a Ref to the controller
 * and test it, since they may arrive after it is destroyed.
 */
#include "startup/StartupSceneBehaviour.h"

#include <filesystem>

#include "core/host/Log.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "startup/FileWipe.h"
#include "startup/MarlovoRes.h"
#include "startup/PackageFile.h"
#include "startup/UpdateConfigManager.h"

namespace VozIrarozari {

const char* StageName(EStartupState s) {
  switch (s) {
    case EStartupState::Init: return "Init";
    case EStartupState::LauchCheck: return "LauchCheck";
    case EStartupState::GetConfig: return "GetConfig";
    case EStartupState::VersionUpdating: return "VersionUpdating";
    case EStartupState::CopyFirstSource: return "CopyFirstSource";
    case EStartupState::ResUpdating: return "ResUpdating";
    case EStartupState::CheckResIntegrity: return "CheckResIntegrity";
    case EStartupState::SwitchToLogin: return "SwitchToLogin";
    case EStartupState::StartupStateMax: return "StartupStateMax";
  }
  // Reached only for a number outside the enumeration. The switch has no default, so compilers can
  // warn when a new stage lacks a name.
  return "Unknown";
}

namespace {
void WriteLine(const std::string& line) { LogSink::WriteLog(line); }
}  // namespace

// Hides the scene's parts before OnStart, which shows the first progress text; in the other order
// that text would be hidden again.
void StartupSceneBehaviour::Start() {
  WriteLine("call  Start");
  if (versionUpdateConfirm) versionUpdateConfirm->Hide();
  if (confirmDialog) confirmDialog->Hide();
  if (updateProgressBar) updateProgressBar->Hide(false);
  OnStart();
}

void StartupSceneBehaviour::OnStart() {
  cp::engine::Ref<StartupSceneBehaviour> self(this);
  if (splashScreen)
    splashScreen->PlaySplash([self] {
      if (self) self->OnPlaySplashComplete();
    });
  const std::filesystem::path persistent = cp::engine::Application::PersistentDataPath();
  m_resDir = (persistent / "aa").string();
  // Before any stage or script reads the resource folder: an install cut short leaves one version whole.
  MarlovoConfig::RecoverInterruptedInstall();
  // Before this run's downloads start, so only files of earlier runs can match.
  const std::filesystem::path host = cp::engine::Application::HostDataPath();
  for (const auto& folder : {persistent, host, host / kPackageFolder})
    DeleteStalePartialDownloads(folder, EngineWipeLog());
  // Starts the clean-up early but holds back its callback, as a finish reported during Init would
  // be dropped by Finished. The LauchCheck stage calls again with true.
  StartLauchCheck(false);
  auto& config = UpdateConfigManager::Instance();
  // If the configuration arrives before its stage, this callback is logged and ignored, and
  // StartGetConfig later picks the result up through GetConfig.
  config.Init(Node(), confirmDialog.Get(), [self] {
    if (self) self->OnGetConfigFinish();
  });
  config.DownloadConfigFile();
  // Both updaters must exist before the last line of this method: without a splash, that line
  // starts the stage chain at once, and a stage whose updater is null counts as finished.
  versionUpdate = VersionUpdateBehaviour::Init(Node());
  resUpdate = ResUpdateBehaviour::Create(Node());
  ShowProgressDesc("正在检查更新...");
  // Without a splash nothing would ever end the Init stage.
  if (!splashScreen) OnPlaySplashComplete();
}

void StartupSceneBehaviour::ChangeStage(EStartupState next) {
  WriteLine(std::string("ChangeStage ") + StageName(next));
  // Set before the stage starts, because a stage can finish inside its own start call.
  // StartGetConfig does so when the configuration is there, and Finished would reject it if the
  // old stage were still current.
  m_curStage = next;
  switch (next) {
    case EStartupState::LauchCheck: return StartLauchCheck(true);
    case EStartupState::GetConfig: return StartGetConfig();
    case EStartupState::VersionUpdating: return StartVersionUpdate();
    case EStartupState::CopyFirstSource: return StartCopyFirstSourceRes();
    case EStartupState::ResUpdating: return StartResUpdate();
    case EStartupState::CheckResIntegrity: return StartCheckResIntegrity();
    case EStartupState::SwitchToLogin: return SwithToLoginScene();
    // These two start no work: Init is ended by the splash, and StartupStateMax marks the end of
    // the chain.
    case EStartupState::Init:
    case EStartupState::StartupStateMax: return;
  }
}

void StartupSceneBehaviour::GotoNextStage() {
  // From LauchCheck, 1 + 1 gives 2, GetConfig. From StartupStateMax the sum is 9, above the limit
  // of 8, and nothing happens.
  const int next = static_cast<int>(m_curStage) + 1;
  if (next <= static_cast<int>(EStartupState::StartupStateMax)) ChangeStage(static_cast<EStartupState>(next));
}

void StartupSceneBehaviour::Finished(const char* callbackName, EStartupState own) {
  WriteLine(callbackName);
  // Keeps a late or doubled callback from skipping a stage. For example, a second
  // OnLauchCheckFinish during GetConfig compares 2 with 1 and returns.
  if (m_curStage != own) {
    WriteLine(std::string(callbackName) + " ignored: the start-up is at " + StageName(m_curStage));
    return;
  }
  GotoNextStage();
}

void StartupSceneBehaviour::OnPlaySplashComplete() { Finished("OnPlaySplashComplete", EStartupState::Init); }
void StartupSceneBehaviour::OnLauchCheckFinish() { Finished("OnLauchCheckFinish", EStartupState::LauchCheck); }
void StartupSceneBehaviour::OnGetConfigFinish() { Finished("OnGetConfigFinish", EStartupState::GetConfig); }
void StartupSceneBehaviour::OnVersionUpdateFinish() {
  Finished("OnVersionUpdateFinish", EStartupState::VersionUpdating);
}
void StartupSceneBehaviour::OnCopyFirstSourceResFinish() {
  Finished("OnCopyFirstSourceResFinish", EStartupState::CopyFirstSource);
}
void StartupSceneBehaviour::OnResUpdateFinish() { Finished("OnResUpdateFinish", EStartupState::ResUpdating); }
void StartupSceneBehaviour::OnCheckResIntegrityFinish() {
  Finished("OnCheckResIntegrityFinish", EStartupState::CheckResIntegrity);
}

void StartupSceneBehaviour::StartLauchCheck(bool allowCallback) {
  WriteLine("StartLauchCheck");
  // Called twice in a normal start, so the component is created once and reused; a second one
  // would repeat the clean-up.
  if (!m_LauchCheckBehaviour) m_LauchCheckBehaviour = LauchCheckBehaviour::Create(Node());
  cp::engine::Ref<StartupSceneBehaviour> self(this);
  // Set before the call below, so the component already knows whether it may report when it
  // receives the callback.
  m_LauchCheckBehaviour->m_allowCallback = allowCallback;
  m_LauchCheckBehaviour->StartLauchCheck(
      [self] {
        if (self) self->OnLauchCheckFinish();
      },
      m_resDir);
}

void StartupSceneBehaviour::StartGetConfig() {
  WriteLine("StartGetConfig");
  ShowProgressDesc("正在检查更新...");
  auto& config = UpdateConfigManager::Instance();
  // With the configuration at hand the stage ends here, and the next one starts within this call.
  if (config.GetConfig()) return OnGetConfigFinish();
  // Permission comes before the download call, so this attempt already runs with it.
  config.SetAllowUiInteraction(true);
  config.DownloadConfigFile();
}

void StartupSceneBehaviour::StartVersionUpdate() {
  WriteLine("StartVersionUpdate");
  // A missing updater counts as a finished stage, so the chain goes on instead of stopping here.
  if (!versionUpdate) return OnVersionUpdateFinish();
  cp::engine::Ref<StartupSceneBehaviour> self(this);
  versionUpdate->StartVersionUpdate(versionUpdateConfirm.Get(), confirmDialog.Get(), updateProgressBar.Get(), [self] {
    if (self) self->OnVersionUpdateFinish();
  });
}

void StartupSceneBehaviour::StartCopyFirstSourceRes() {
  WriteLine("StartCopyFirstSourceRes");
  if (!m_CopyFirstBehaviour) m_CopyFirstBehaviour = CopyFirstSourceResBehavior::Create(Node());
  cp::engine::Ref<StartupSceneBehaviour> self(this);
  m_CopyFirstBehaviour->CopyFirstSourceRes([self] {
    if (self) self->OnCopyFirstSourceResFinish();
  });
}

void StartupSceneBehaviour::StartResUpdate() {
  WriteLine("StartResUpdate");
  if (!resUpdate) return OnResUpdateFinish();
  cp::engine::Ref<StartupSceneBehaviour> self(this);
  resUpdate->StartResUpdate(versionUpdateConfirm.Get(), confirmDialog.Get(), updateProgressBar.Get(), [self] {
    if (self) self->OnResUpdateFinish();
  });
}

void StartupSceneBehaviour::StartCheckResIntegrity() {
  WriteLine("StartCheckResIntegrity");
  // The check starts once. A repeated call returns without reporting a finish, and the first
  // call's callback still ends the stage.
  if (m_resIntegrityCheckBehaviour) return;
  m_resIntegrityCheckBehaviour = ResIntegrityCheckBehaviour::Create(Node());
  cp::engine::Ref<StartupSceneBehaviour> self(this);
  m_resIntegrityCheckBehaviour->StartResIntegrityCheck(
      [self] {
        if (self) self->OnCheckResIntegrityFinish();
      },
      m_resDir);
}

void StartupSceneBehaviour::SwithToLoginScene() {
  WriteLine("SwithToLoginScene");
  ShowProgressDesc("正在加载资源...");
  // Single mode replaces the current scene and this controller with it, so no finish callback
  // follows this stage.
  cp::engine::Engine::Get().LoadScene("AppMain", cp::engine::LoadSceneMode::Single);
}

// Shows a plain status line: the text is logged even without a progress display, and the bar and
// lower tips are hidden because they belong to a download.
void StartupSceneBehaviour::ShowProgressDesc(const std::string& text) {
  WriteLine("ShowProgressDesc " + text);
  if (!updateProgressBar) return;
  updateProgressBar->SetUpperMiddleTip(text);
  updateProgressBar->HideLowerTips();
  updateProgressBar->HideProgressBar();
}

}  // namespace VozIrarozari
