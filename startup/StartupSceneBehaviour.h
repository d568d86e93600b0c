#pragma once
// The start-up controller on the first scene's root object. It plays the splash while the first-run
// clean-up and the configuration download run, then runs the stages in order, each stage's finish
// callback starting the next, and ends by loading "AppMain".
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "startup/ResUpdateBehaviour.h"
#include "startup/SplashScreen.h"
#include "startup/StageBehaviours.h"
#include "startup/StartupUi.h"
#include "startup/VersionUpdateBehaviour.h"

namespace VozIrarozari {

enum class EStartupState {
  Init = 0,
  LauchCheck = 1,
  GetConfig = 2,
  VersionUpdating = 3,
  CopyFirstSource = 4,
  ResUpdating = 5,
  CheckResIntegrity = 6,
  SwitchToLogin = 7,
  StartupStateMax = 8,
};

const char* StageName(EStartupState s);

class StartupSceneBehaviour : public cp::engine::Component {
 public:
  // Set with the scene.
  cp::engine::Ref<UpdateConfirm> versionUpdateConfirm;
  cp::engine::Ref<UpdateConfirm> confirmDialog;
  cp::engine::Ref<UpdateProgressBar> updateProgressBar;
  cp::engine::Ref<SplashScreen> splashScreen;

  void Start() override;
  void OnStart();
  void ChangeStage(EStartupState next);
  void GotoNextStage();

  // Finish callbacks. Each advances only from its own stage; a late or repeated call is logged and ignored.
  void OnPlaySplashComplete();
  void OnLauchCheckFinish();
  void OnGetConfigFinish();
  void OnVersionUpdateFinish();
  void OnCopyFirstSourceResFinish();
  void OnResUpdateFinish();
  void OnCheckResIntegrityFinish();

  void StartLauchCheck(bool allowCallback);
  void StartGetConfig();
  void StartVersionUpdate();
  void StartCopyFirstSourceRes();
  void StartResUpdate();
  void StartCheckResIntegrity();
  void SwithToLoginScene();
  void ShowProgressDesc(const std::string& text);

  EStartupState CurrentStage() const { return m_curStage; }

 private:
  void Finished(const char* callbackName, EStartupState own);

  cp::engine::Ref<VersionUpdateBehaviour> versionUpdate;
  cp::engine::Ref<ResUpdateBehaviour> resUpdate;
  EStartupState m_curStage = EStartupState::Init;
  std::string m_resDir;
  cp::engine::Ref<LauchCheckBehaviour> m_LauchCheckBehaviour;
  cp::engine::Ref<CopyFirstSourceResBehavior> m_CopyFirstBehaviour;
  cp::engine::Ref<ResIntegrityCheckBehaviour> m_resIntegrityCheckBehaviour;
};

}  // namespace VozIrarozari
