/*
 * Takes the start-up through the resource update and hands control back through one callback.
 * StartResUpdate either ends the stage at once or lets CheckUpdate create the client, attach to
 * its events and start it. From then on Update ticks the client, and the client's events drive the
 * texts, the bar and the dialogs. The paths that end the stage meet in OnUpdateFinish. Client
 * callbacks carry a Ref to the component and test it before use; the dialogs and the bar are Refs
 * too and may be absent.
 */
#include "startup/ResUpdateBehaviour.h"

#include <cmath>

#include "core/host/TextFormat.h"
#include "platform/engine/Log.h"
#include "platform/text/Utf8.h"
#include "startup/MarlovoVersionHelper.h"
#include "startup/StartupTexts.h"
#include "startup/UpdateConfigManager.h"

namespace VozIrarozari {

using cp::engine::EngineLog;
using Nubrex::Marlovo::UpdateType;

namespace {

// Rounds up, so a single byte already shows as 1 and only zero shows as 0.
long long CeilMiB(double bytes) { return static_cast<long long>(std::ceil(bytes / 1048576.0)); }

// Cuts the fraction off rather than rounding: 0.999 shows as 99, so 100 does not appear before the
// end.
std::string Percent(double p) { return std::to_string(static_cast<long long>(p * 100.0)); }

}  // namespace

ResUpdateBehaviour* ResUpdateBehaviour::Create(cp::engine::Scenode* goRoot) {
  return cp::engine::Scenode::Create("ResUpdate", goRoot)->AddComponent<ResUpdateBehaviour>();
}

void ResUpdateBehaviour::StartResUpdate(UpdateConfirm* updateConfirm, UpdateConfirm* confirmDialog,
                                        UpdateProgressBar* updateProgressBar,
                                        std::function<void()> onResUpdateFinishCB) {
  m_updateConfirm = updateConfirm;
  m_confirmDialog = confirmDialog;
  m_updateProgressBar = updateProgressBar;
  m_onResUpdateFinishCB = std::move(onResUpdateFinishCB);
  m_updateInfo = UpdateConfigManager::Instance().GetResourceUpdateInfo();
  if (!m_updateInfo) {
    EngineLog::Info("ResUpdate: config is null, not need update");
    return NotNeedUpdate();
  }
  if (IsNeedUpdate()) return CheckUpdate();
  NotNeedUpdate();
}

// An empty stored version, which is what the first-run clean-up writes, makes an update due
// whatever the target is. With a stored version but no target there is nothing to compare, so none
// is due. Otherwise only a strictly higher target counts; an equal or lower one does not.
bool ResUpdateBehaviour::IsNeedUpdate() {
  const std::string cur = MarlovoVersionHelper::GetResVersion();
  const std::string target = m_updateInfo ? m_updateInfo->resVersion : "";
  bool need = false;
  if (cur.empty())
    need = true;
  else if (target.empty())
    need = false;
  else
    need = VersionStringToUint(cur) < VersionStringToUint(target);
  EngineLog::Info(std::string(need ? "ResUpdate NeedUpdate " : "ResUpdate not need update ") + cp::text::ForLog(cur) +
                  " " + cp::text::ForLog(target));
  return need;
}

void ResUpdateBehaviour::NotNeedUpdate() {
  EngineLog::Info("ResUpdate NotNeedUpdate");
  // Without an update the client never starts, but the game's gateway connectors still need the core.
  MarlovoBase::InitGameCloudCore();
  // Set before the callback runs, so code called from it already reads the final state.
  m_resUpdateState = ResUpdateState::NotNeedUpdate;
  OnUpdateFinish();
}

void ResUpdateBehaviour::CheckUpdate() {
  // An existing client means the update has already been started; a second one would compete with
  // it for the listeners and the dialogs.
  if (m_marlovoResUpdate) return;
  EngineLog::Info("ResUpdate CheckUpdate");
  if (m_updateProgressBar) {
    // The lower lines and the bar still show the previous stage's download until this one reports progress.
    m_updateProgressBar->SetUpperMiddleTip("正在准备更新...");
    m_updateProgressBar->HideLowerTips();
    m_updateProgressBar->HideProgressBar();
  }
  m_marlovoResUpdate = std::make_shared<MarlovoRes>(m_updateInfo->IsEnableWhiteList(), m_updateInfo->IsForcePopTips());
  cp::engine::Ref<ResUpdateBehaviour> self(this);
  m_marlovoResUpdate->Init([self](bool ret) {
    if (self) self->OnComplete(ret);
  });
  // Listeners go on before the start, so that events raised during DoStartUpdate itself are heard.
  AddEventListeners(m_marlovoResUpdate.get());
  m_marlovoResUpdate->DoStartUpdate();
  m_resUpdateState = ResUpdateState::ResUpdating;
}

void ResUpdateBehaviour::OnUpdateFinish() {
  // The member is emptied before the call. A later finish, such as OnComplete after a version
  // notice, then finds nothing to run, and a callback that starts the stage again can store a new
  // one without losing it.
  if (auto cb = std::exchange(m_onResUpdateFinishCB, nullptr)) cb();
}

// The result is only logged: a failed update ends the stage just as a successful one does, and the
// start-up goes on.
void ResUpdateBehaviour::OnComplete(bool ret) {
  EngineLog::Info("ResUpdate OnComplete " + text::ToText(ret));
  OnUpdateFinish();
}

void ResUpdateBehaviour::AddEventListeners(MarlovoBase* client) {
  // Drops earlier registrations first; their ids would be overwritten below and could no longer be
  // removed.
  RemoveEventListeners();
  m_listenedClient = client;
  cp::engine::Ref<ResUpdateBehaviour> self(this);
  m_checkId = client->onCheckUpdate.Add([self](bool newVersion, float size, const std::string& v, bool direct) {
    if (self) self->onMarlovoCheckUpdateEvent(newVersion, size, v, direct);
  });
  m_progressId = client->onUpdateProgress.Add([self](int64_t now, int64_t total, bool direct, VERSIONSTAGE stage) {
    if (self) self->onMarlovoUpdateProgressEvent(now, total, direct, stage);
  });
  m_versionId = client->onNoticeChangeSourceVersion.Add([self](const std::string& v) {
    if (self) self->OnNoticeChangeSourceVersion(v);
  });
  // Unlike the client's events, these two are single static slots: assigning replaces whatever
  // handler was there.
  UIInterface::DialogShowAction = [self](const std::string& title, const std::string& content,
                                         const std::string& contentParam, const std::string& okText,
                                         UIInterface::Callback okAction, const std::string& noText,
                                         UIInterface::Callback noAction) {
    if (self) self->ShowUIDialog(title, content, contentParam, okText, std::move(okAction), noText, std::move(noAction));
  };
  UIInterface::RefreshOperationAction = [self](const std::string& okText, UIInterface::Callback okAction,
                                               const std::string& noText, UIInterface::Callback noAction,
                                               uint64_t downloadSize) {
    if (self) self->OnResUpdatePlayerComfirm(okText, std::move(okAction), noText, std::move(noAction), downloadSize);
  };
}

// The three ids mean something only to the client they came from, which is kept as a raw pointer.
// This must therefore run while that client is still alive. With no client attached it still
// clears the two static slots.
void ResUpdateBehaviour::RemoveEventListeners() {
  if (m_listenedClient) {
    m_listenedClient->onCheckUpdate.Remove(m_checkId);
    m_listenedClient->onUpdateProgress.Remove(m_progressId);
    m_listenedClient->onNoticeChangeSourceVersion.Remove(m_versionId);
    m_listenedClient = nullptr;
  }
  UIInterface::DialogShowAction = nullptr;
  UIInterface::RefreshOperationAction = nullptr;
}

void ResUpdateBehaviour::onMarlovoCheckUpdateEvent(bool newVersion, float downloadSize, const std::string& resVersion,
                                                   bool isDirectContinueUpdate) {
  EngineLog::Info("ResUpdate onMarlovoCheckUpdateEvent " + text::ToText(newVersion) + " " +
                  text::ToText(downloadSize / 1048576.0f) + "MB " + cp::text::ForLog(resVersion) +
                  " isDirectContinueUpdate = " + text::ToText(isDirectContinueUpdate));
  // Without a new version the reported one is stored and the stage ends here. With one, only the
  // texts change, and the stage ends later through another event or a dialog.
  if (!newVersion) {
    MarlovoVersionHelper::SetResVersion(resVersion);
    return OnUpdateFinish();
  }
  if (!m_updateProgressBar) return;
  if (isDirectContinueUpdate) {
    m_updateProgressBar->SetUpperMiddleTip("游戏加载中，请稍等...");
    m_updateProgressBar->SetLowerLeftTip("");
  } else {
    m_updateProgressBar->SetUpperMiddleTip("更新游戏中,请不要关闭手机...");
    m_updateProgressBar->SetLowerLeftTip("正在更新资源");
  }
  m_updateProgressBar->SetLowerRightTip("");
}

// Needs totalSize above 0, which the progress handler checks first. Example: 25 of 100 MiB at 2
// MiB/s gives 25% on the left; on the right come 25MB/100MB, 2MB/s and, since 75 / 2 = 37.5 rounds
// up, 38秒. At half a MiB/s the speed shows as 1MB/s and the 150 s left become 3分钟.
ResUpdateBehaviour::DownloadTexts ResUpdateBehaviour::MakeDownloadTexts(int64_t nowSize, int64_t totalSize,
                                                                        uint32_t speed) {
  const double p = static_cast<double>(nowSize) / static_cast<double>(totalSize);
  std::string remaining;
  // No speed yet means no division; a fixed one minute is shown instead.
  if (speed == 0) {
    remaining = "1分钟";
  } else {
    const auto seconds = static_cast<long long>(std::ceil(static_cast<double>(totalSize - nowSize) / speed));
    // Exactly 60 stays in seconds; 61 already rounds up to 2 minutes.
    remaining = seconds > 60 ? std::to_string(static_cast<long long>(std::ceil(seconds / 60.0))) + "分钟"
                             : std::to_string(seconds) + "秒";
  }
  DownloadTexts t;
  t.lowerLeft = "正在更新资源(<color=#fdcb4e>" + Percent(p) + "%</color>)";
  t.lowerRight = std::to_string(CeilMiB(static_cast<double>(nowSize))) + "MB/" +
                 std::to_string(CeilMiB(static_cast<double>(totalSize))) + "MB, " + std::to_string(CeilMiB(speed)) +
                 "MB/s, 预计剩余(<color=#fdcb4e>" + remaining + "</color>)";
  return t;
}

void ResUpdateBehaviour::onMarlovoUpdateProgressEvent(int64_t nowSize, int64_t totalSize, bool isDirectContinueUpdate,
                                                      VERSIONSTAGE curVersionStage) {
  // Keeps the divisions here and in MakeDownloadTexts away from zero.
  if (totalSize <= 0) return;
  const double p = static_cast<double>(nowSize) / static_cast<double>(totalSize);
  EngineLog::Info("ResUpdate MarlovoUpdateProgressEvent nowSize=" + std::to_string(nowSize) +
                  " totalSize=" + std::to_string(totalSize) + " 更新进度" + text::ToText(p * 100.0) +
                  "% 是否直接下载:" + text::ToText(isDirectContinueUpdate));
  auto* bar = m_updateProgressBar.Get();
  if (!bar) return;
  // Undoes the hiding done in CheckUpdate, now that there are figures to show.
  bar->ShowProgressBar();
  bar->ShowLowerTips();
  if (curVersionStage == YandleMobile::VS_SourceExtract) {
    // A direct update keeps the neutral loading text, while the bar below still moves.
    if (!isDirectContinueUpdate) {
      bar->SetLowerLeftTip("正在解压资源(<color=#fdcb4e>" + Percent(p) + "%</color>)");
      bar->SetLowerRightTip("");
    }
    bar->SetProgress(static_cast<float>(p));
  } else if (curVersionStage == YandleMobile::VS_SourceDownload) {
    bar->SetProgress(static_cast<float>(p));
    // The bar has moved already; a direct update shows no sizes, speed or remaining time.
    if (isDirectContinueUpdate) return;
    const uint32_t speed = m_marlovoResUpdate ? m_marlovoResUpdate->GetMarlovoSpeed() : 0;
    const auto t = MakeDownloadTexts(nowSize, totalSize, speed);
    bar->SetLowerLeftTip(t.lowerLeft);
    bar->SetLowerRightTip(t.lowerRight);
  } else {
    // Any other stage has no progress to report, so texts left from the previous one are wiped and
    // the bar goes back to zero.
    bar->SetLowerLeftTip("");
    bar->SetLowerRightTip("");
    bar->SetProgress(0);
  }
}

void ResUpdateBehaviour::OnNoticeChangeSourceVersion(const std::string& resVersion) {
  EngineLog::Info("ResUpdate OnMarlovoNoticeStringEvent " + cp::text::ForLog(resVersion));
  // An empty version is not stored, since IsNeedUpdate would take it as nothing installed and call
  // for an update again.
  if (!resVersion.empty()) MarlovoVersionHelper::SetResVersion(resVersion);
  OnUpdateFinish();
}

// The button texts and contentParam are taken only to fit the DialogShowAction slot and are not
// used. The client's action runs first and does not depend on the component; only the work on the
// dialog and the state is guarded by self. Cancelling ends the stage as failed.
void ResUpdateBehaviour::ShowUIDialog(const std::string& title, const std::string& content, const std::string&,
                                      const std::string&, UIInterface::Callback okAction, const std::string&,
                                      UIInterface::Callback noAction) {
  if (!m_confirmDialog) return;
  cp::engine::Ref<ResUpdateBehaviour> self(this);
  UpdateConfirmData data;
  data.textTitle = title;
  data.textContent = content;
  data.onConfirm = [self, content, okAction] {
    EngineLog::Info("ResUpdate ShowUIDialog " + cp::text::ForLog(content) + (okAction ? " okAction" : " no okAction"));
    if (okAction) okAction();
    if (self && self->m_confirmDialog) self->m_confirmDialog->Hide();
  };
  data.onCancel = [self, content, noAction] {
    EngineLog::Info("ResUpdate ShowUIDialog " + cp::text::ForLog(content) + (noAction ? " onCancel" : " no onCancel"));
    if (noAction) noAction();
    if (!self) return;
    if (self->m_confirmDialog) self->m_confirmDialog->Hide();
    self->m_resUpdateState = ResUpdateState::ResUpdateFail;
    self->OnUpdateFinish();
  };
  m_confirmDialog->Show(std::move(data));
}

void ResUpdateBehaviour::OnResUpdatePlayerComfirm(const std::string&, UIInterface::Callback okAction,
                                                  const std::string&, UIInterface::Callback, uint64_t downloadSize) {
  // Without the dialog or the configuration the player cannot be asked, so the stage ends rather
  // than wait.
  if (!m_updateConfirm || !m_updateInfo) return OnUpdateFinish();
  cp::engine::Ref<ResUpdateBehaviour> self(this);
  const std::string content = m_updateInfo->content;
  UpdateConfirmData data;
  data.textTitle = "资源更新";
  data.textContent = ReplaceSpacesWithNoBreak(content);
  // The size is rounded up: one byte over 10 MiB is announced as 11.
  data.textTip = "本次资源更新需要下载大约<color=#fdcb4e>" + std::to_string(CeilMiB(static_cast<double>(downloadSize))) +
                 "</color>MB，建议您在WIFI环境下进行更新...";
  data.onConfirm = [self, content, okAction] {
    EngineLog::Info("ResUpdate ShowUIOperation " + cp::text::ForLog(content) +
                    (okAction ? " okAction" : " no okAction"));
    if (okAction) okAction();
    if (self && self->m_updateConfirm) self->m_updateConfirm->Hide();
  };
  // The client's own refusal action is not used; CancelUpdate takes its place.
  data.onCancel = [self] {
    if (!self) return;
    // The refused download is stopped and its manager released, rather than left waiting for an answer.
    self->m_resUpdateState = ResUpdateState::ResUpdateFail;
    if (self->m_marlovoResUpdate) self->m_marlovoResUpdate->CancelUpdate();
    self->OnUpdateFinish();
    if (self->m_updateConfirm) self->m_updateConfirm->Hide();
  };
  m_updateConfirm->Show(std::move(data));
}

void ResUpdateBehaviour::Update() {
  // Refusing in either dialog sets ResUpdateFail, which also stops the ticks from here.
  if (m_resUpdateState == ResUpdateState::ResUpdating && m_marlovoResUpdate) m_marlovoResUpdate->Update();
}

void ResUpdateBehaviour::OnDestroy() {
  // Must come first: it reaches the client through the raw pointer, which would dangle after the
  // reset below. Dispose is called explicitly because Client() may have given out other owners, so
  // the reset alone need not end the client.
  RemoveEventListeners();
  if (m_marlovoResUpdate) m_marlovoResUpdate->Dispose();
  m_marlovoResUpdate.reset();
}

}  // namespace VozIrarozari
