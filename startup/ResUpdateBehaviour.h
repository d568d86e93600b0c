#pragma once
// The resource-update stage: decides from the update configuration and the stored resource version whether an
// update is due, runs the resource hot update once per frame, shows its progress, and answers its dialogs and
// its size prompt with the start-up's two dialogs. Whatever the outcome, the stage finishes exactly once.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Scenode.h"
#include "startup/MarlovoRes.h"
#include "startup/StartupUi.h"
#include "startup/UpdateConfig.h"

namespace VozIrarozari {

enum class ResUpdateState { Init = 0, NotNeedUpdate = 1, ResUpdating = 2, ResUpdateFail = 3, ResUpdateSucc = 4, PauseResUpdate = 5 };

class ResUpdateBehaviour : public cp::engine::Component {
 public:
  static ResUpdateBehaviour* Create(cp::engine::Scenode* goRoot);

  void StartResUpdate(UpdateConfirm* updateConfirm, UpdateConfirm* confirmDialog, UpdateProgressBar* updateProgressBar,
                      std::function<void()> onResUpdateFinishCB);
  bool IsNeedUpdate();
  void CheckUpdate();
  void NotNeedUpdate();
  void OnUpdateFinish();
  void OnComplete(bool ret);
  void AddEventListeners(MarlovoBase* client);
  void RemoveEventListeners();

  void onMarlovoCheckUpdateEvent(bool newVersion, float downloadSize, const std::string& resVersion,
                                 bool isDirectContinueUpdate);
  void onMarlovoUpdateProgressEvent(int64_t nowSize, int64_t totalSize, bool isDirectContinueUpdate,
                                    VERSIONSTAGE curVersionStage);
  void OnNoticeChangeSourceVersion(const std::string& resVersion);
  void ShowUIDialog(const std::string& title, const std::string& content, const std::string& contentParam,
                    const std::string& okText, UIInterface::Callback okAction, const std::string& noText,
                    UIInterface::Callback noAction);
  void OnResUpdatePlayerComfirm(const std::string& okText, UIInterface::Callback okAction, const std::string& noText,
                                UIInterface::Callback noAction, uint64_t downloadSize);

  void Update() override;
  void OnDestroy() override;

  ResUpdateState State() const { return m_resUpdateState; }
  const std::shared_ptr<MarlovoRes>& Client() const { return m_marlovoResUpdate; }

  // "正在更新资源(...)" and the sizes, speed and remaining time of a download step.
  struct DownloadTexts {
    std::string lowerLeft, lowerRight;
  };
  static DownloadTexts MakeDownloadTexts(int64_t nowSize, int64_t totalSize, uint32_t speed);

 private:
  cp::engine::Ref<UpdateConfirm> m_confirmDialog;
  cp::engine::Ref<UpdateConfirm> m_updateConfirm;
  cp::engine::Ref<UpdateProgressBar> m_updateProgressBar;
  std::function<void()> m_onResUpdateFinishCB;
  std::optional<ResourceUpdateInfo> m_updateInfo;
  ResUpdateState m_resUpdateState = ResUpdateState::Init;
  std::shared_ptr<MarlovoRes> m_marlovoResUpdate;
  MarlovoBase* m_listenedClient = nullptr;
  uint64_t m_checkId = 0, m_progressId = 0, m_versionId = 0;
};

}  // namespace VozIrarozari
