/*
 * Runs the package-update stage: it offers the matching entry to the player, downloads the
 * package, checks its digest if one is given, and hands it to the Android activity for
 * installation. The dialogs drive the flow, since each button handler starts the next step or ends
 * the stage. The entry, the package path and the completion callback are kept as members between
 * these steps. Paths that end the stage go through OnUpdateFinish, whereas a started installation
 * leaves it open.
 */
#include "startup/VersionUpdateBehaviour.h"

#include <filesystem>

#include "account/PravikTools.h"
#include "core/host/Log.h"
#include "core/host/TextFormat.h"
#include "platform/android/AndroidBridge.h"
#include "platform/engine/Log.h"
#include "platform/text/Utf8.h"
#include "startup/PackageFile.h"
#include "startup/StartupTexts.h"
#include "startup/UpdateConfigManager.h"

namespace VozIrarozari {

// UpdateAPPWrapper ------------------------------------------------------------------------------------------------

void UpdateAPPWrapper::UpdateChannel(const std::string& apkPath) {
  const std::string channel = PravikTools::GetConfigChannel();
  LogSink::WriteLog("UpdateAPPWrapper: apkPath = " + cp::text::ForLog(apkPath) +
                    "  curChannelID = " + cp::text::ForLog(channel));
  // The channel comes from the running app's configuration and is passed along with the downloaded
  // package's path.
  cp::android::Bridge::CurrentActivity().Call("UpdateChannelInfo", {apkPath, channel});
}

void UpdateAPPWrapper::InstallApk(const std::string& apkPath) {
  LogSink::WriteLog("UpdateAPPWrapper: InstallApk apkPath = " + cp::text::ForLog(apkPath));
  cp::android::Bridge::CurrentActivity().Call("InstallApk", {apkPath});
}

void UpdateAPPWrapper::UpdateChannelAndInstallApk(const std::string& apkPath) {
  // The channel call is made before the installer is asked to open the same file.
  UpdateChannel(apkPath);
  InstallApk(apkPath);
}

// VersionUpdateBehaviour ------------------------------------------------------------------------------------------

VersionUpdateBehaviour* VersionUpdateBehaviour::Init(cp::engine::Scenode* goRoot) {
  return cp::engine::Scenode::Create("VersionUpdate", goRoot)->AddComponent<VersionUpdateBehaviour>();
}

void VersionUpdateBehaviour::WriteLog(const std::string& text) {
  cp::engine::EngineLog::Info("VersionUpdateBehaviour " + text);
}

void VersionUpdateBehaviour::EnsureDownloader() {
  // Called from both Start and StartVersionUpdate, so the stage works whichever runs first; a
  // downloader already on the node is reused.
  if (fileDownloader) return;
  fileDownloader = Node()->GetComponent<FileDownloader>();
  if (!fileDownloader) fileDownloader = Node()->AddComponent<FileDownloader>();
}

void VersionUpdateBehaviour::Start() { EnsureDownloader(); }

void VersionUpdateBehaviour::StartVersionUpdate(UpdateConfirm* updateConfirm, UpdateConfirm* confirmDialog,
                                                UpdateProgressBar* updateProgressBar,
                                                std::function<void()> onVersionUpdateFinishCB) {
  WriteLog("StartVersionUpdate");
  versionUpdateConfirm = updateConfirm;
  confimDlg = confirmDialog;
  versionUpdateProgressBar = updateProgressBar;
  // Stored before the early exit below, which already needs it to report the end of the stage.
  onVersionUpdateFinish = std::move(onVersionUpdateFinishCB);
  EnsureDownloader();
  // An own copy of the entry, so the later steps keep working with the one the player was shown,
  // even if the manager's configuration changes.
  curUpdateInfo = UpdateConfigManager::Instance().GetVersionUpdateInfo();
  if (!curUpdateInfo || !versionUpdateConfirm) return OnUpdateFinish();

  UpdateConfirmData data;
  data.textTitle = "版本更新";
  data.textContent = ReplaceSpacesWithNoBreak(curUpdateInfo->content);
  data.textTip = "游戏更新啦，本次更新需要下载大约<color=#fdcb4e>" + curUpdateInfo->fileSize +
                 "</color>MB，请更新后再次进入游戏，建议您在WIFI环境下进行更新...";
  // A forced update offers no cancel button, leaving the download as the only way on from this
  // dialog.
  data.onlyConfirmButton = IsForced();
  // The handlers stay in the dialog's buttons after this call, so they hold a Ref and test it
  // rather than use a bare this.
  cp::engine::Ref<VersionUpdateBehaviour> self(this);
  data.onConfirm = [self] {
    if (self) self->OnConfirmUpdate();
  };
  data.onCancel = [self] {
    if (self) self->OnCancelUpdate();
  };
  versionUpdateConfirm->Show(std::move(data));
}

void VersionUpdateBehaviour::OnConfirmUpdate() {
  WriteLog("OnConfirmUpdate");
  HideVersionUpdateConfirm();
  // An entry without an address has nothing to download, so confirming it simply ends the stage.
  if (curUpdateInfo && !curUpdateInfo->jumpaddress.empty())
    StartDownloadApk();
  else
    OnUpdateFinish();
}

void VersionUpdateBehaviour::OnCancelUpdate() {
  WriteLog("OnCancelUpdate");
  HideVersionUpdateConfirm();
  OnUpdateFinish();
}

void VersionUpdateBehaviour::StartDownloadApk() {
  WriteLog("StartDownloadApk");
  if (!fileDownloader || !curUpdateInfo || curUpdateInfo->jumpaddress.empty()) return OnUpdateFinish();
  const std::string& url = curUpdateInfo->jumpaddress;
  WriteLog("StartDownloadApk url = " + cp::text::ForLog(url));
  // Forgets the package of an earlier run, so a failed download cannot leave an old path for the
  // install retry.
  curApkFullPath.clear();
  // Only an https address whose last segment is a plain file name is fetched; anything else is treated
  // as an entry without a usable address.
  const auto fileName = PackageFileNameFromUrl(url);
  if (url.rfind("https://", 0) != 0 || !fileName) {
    WriteLog("StartDownloadApk refused url = " + cp::text::ForLog(url));
    return OnUpdateFinish();
  }
  DownloadLimits limits;
  limits.httpsOnly = true;
  // The size limit comes from the entry's size text and must be set first, because the deadline is
  // computed from it.
  limits.maxBytes = PackageByteLimit(curUpdateInfo->fileSize);
  limits.totalTimeoutMs = PackageDeadlineMs(limits.maxBytes);
  cp::engine::Ref<VersionUpdateBehaviour> self(this);
  fileDownloader->StartDownloadFile(
      url, std::string(kPackageFolder) + "/" + *fileName,
      [self](bool ok, const std::string& path) {
        if (self) self->OnDownloadResult(ok, path);
      },
      [self](float p, float bytes, float speed) {
        if (self) self->OnDownloadProgress(p, bytes, speed);
      },
      limits);
}

void VersionUpdateBehaviour::OnDownloadProgress(float progress, float curDownloadSize, float speed) {
  std::string line = "OnDownloadProgress progress = ";
  text::AppendFloat(line, progress);
  line += " curDownloadSize = ";
  text::AppendFloat(line, curDownloadSize);
  line += " speed = ";
  text::AppendFloat(line, speed);
  WriteLog(line);
  if (!versionUpdateProgressBar) return;
  // Each setter also activates its part, so the first progress report makes the display appear
  // without a separate Show call.
  versionUpdateProgressBar->SetUpperMiddleTip("更新游戏中，请不要关闭手机...");
  versionUpdateProgressBar->SetProgress(progress);
  // The size text is passed by pointer so that a missing entry can be told from an empty size.
  const auto texts =
      MakeApkProgressTexts(progress, curDownloadSize, speed, curUpdateInfo ? &curUpdateInfo->fileSize : nullptr);
  versionUpdateProgressBar->SetLowerLeftTip(texts.lowerLeft);
  versionUpdateProgressBar->SetLowerRightTip(texts.lowerRight);
}

void VersionUpdateBehaviour::OnDownloadResult(bool result, const std::string& fullPath) {
  std::string line = "OnDownloadResult result = ";
  text::Append(line, result);
  WriteLog(line + " fullPath = " + cp::text::ForLog(fullPath));
  if (result && curUpdateInfo && !curUpdateInfo->sha256Given)
    WriteLog("OnDownloadResult package not verified: the configuration gives no sha256 digest for it");
  if (result && curUpdateInfo && curUpdateInfo->sha256Given) {
    // A digest given but unusable (not 64 hex digits, not a text) fails like a wrong one.
    const auto digest = IsSha256Hex(curUpdateInfo->sha256) ? Sha256OfFile(fullPath) : std::nullopt;
    if (!IsSha256Hex(curUpdateInfo->sha256)) {
      WriteLog("OnDownloadResult package digest unusable: the configuration's sha256 is not 64 hex digits");
      std::error_code ec;
      // The error_code form does not throw, so a file that cannot be deleted still ends in the
      // failure dialog.
      std::filesystem::remove(fullPath, ec);
      result = false;
    } else if (!digest || !DigestEquals(*digest, curUpdateInfo->sha256)) {
      WriteLog("OnDownloadResult package digest mismatch, expected " + cp::text::ForLog(curUpdateInfo->sha256) +
               " got " + cp::text::ForLog(digest.value_or("(unreadable)")));
      std::error_code ec;
      std::filesystem::remove(fullPath, ec);
      // From here a rejected package is handled exactly like a failed download, including the
      // offer to retry.
      result = false;
    }
  }
  if (!result) return ShowDownloadFailed();

  // Reached only with a finished download whose digest matched, or for which the configuration
  // gave none.
  UpdateAPPWrapper::UpdateChannel(fullPath);
  UpdateAPPWrapper::InstallApk(fullPath);
  // Kept so that the dialog's confirm button can start the installer again without another
  // download.
  curApkFullPath = fullPath;
  if (!confimDlg) return;  // the stage stays open: the installer replaces the app
  ShowResultDialog("现在开始安装游戏，如果未启动安装，请点击确定重试", &VersionUpdateBehaviour::OnConfirmInstallApk);
}

void VersionUpdateBehaviour::ShowDownloadFailed() {
  // Hidden first, so the progress display is gone whether the dialog opens or the stage ends.
  HideVersionUpdateProgress();
  if (!confimDlg) return OnUpdateFinish();
  ShowResultDialog("下载失败，请查检查网络并重试", &VersionUpdateBehaviour::OnConfirmRetry);
}

// The result dialogs: confirm only when forced, cancel ends the stage.
void VersionUpdateBehaviour::ShowResultDialog(const char* content, void (VersionUpdateBehaviour::*onConfirm)()) {
  // Needs confimDlg to be set; both callers test it beforehand. The member function passed in is
  // what the confirm button runs, which is the only behaviour that differs between the two
  // dialogs.
  UpdateConfirmData data;
  data.textTitle = "提示";
  data.textContent = content;
  // Empty rather than absent: an absent text would leave the tip of an earlier showing on the
  // dialog.
  data.textTip = "";
  data.onlyConfirmButton = IsForced();
  cp::engine::Ref<VersionUpdateBehaviour> self(this);
  data.onConfirm = [self, onConfirm] {
    if (self) (self.Get()->*onConfirm)();
  };
  data.onCancel = [self] {
    if (self) self->OnConfirmCancel();
  };
  confimDlg->Show(std::move(data));
}

// Leaves the dialog open, so the player can press confirm repeatedly if the installer was
// dismissed.
void VersionUpdateBehaviour::OnConfirmInstallApk() {
  WriteLog("OnConfirmInstallApk");
  if (curApkFullPath.empty()) return StartDownloadApk();
  UpdateAPPWrapper::UpdateChannel(curApkFullPath);
  UpdateAPPWrapper::InstallApk(curApkFullPath);
}

void VersionUpdateBehaviour::OnConfirmRetry() {
  WriteLog("OnConfirmRetry");
  // Hidden before the new download starts, so a dialog shown again by its failure is not closed by
  // this call.
  HideConfirmDialog();
  StartDownloadApk();
}

void VersionUpdateBehaviour::OnConfirmCancel() {
  WriteLog("OnConfirmCancel");
  HideConfirmDialog();
  OnUpdateFinish();
}

void VersionUpdateBehaviour::OnUpdateFinish() {
  WriteLog("OnUpdateFinish");
  // Taken out of the member before the call, so the stage reports its end at most once per start,
  // even if several paths arrive here.
  if (auto cb = std::exchange(onVersionUpdateFinish, nullptr)) cb();
}

void VersionUpdateBehaviour::HideVersionUpdateConfirm() {
  if (versionUpdateConfirm) versionUpdateConfirm->Hide();
}

void VersionUpdateBehaviour::HideConfirmDialog() {
  if (confimDlg) confimDlg->Hide();
}

void VersionUpdateBehaviour::HideVersionUpdateProgress() {
  // Turns off only the display's root; the parts stay active and reappear together with the next
  // progress report.
  if (versionUpdateProgressBar) versionUpdateProgressBar->Hide(false);
}

}  // namespace VozIrarozari
