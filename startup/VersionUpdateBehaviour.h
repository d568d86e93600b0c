/*
 * Carries an application package update from the first offer through download to install, as a
 * component in the scene. StartVersionUpdate is handed the two dialogs, the progress bar and the
 * finish callback. The answers to the dialogs and the download's progress and result then come in
 * through separate handlers, so the chosen entry and the package path are kept as members between
 * those calls.
 */
#pragma once
// The application package update: offers the package of the selected entry, downloads it over https
// into the persistent folder, checks its digest when the configuration carries one, and hands it to
// the Android activity (channel first, then install).
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Scenode.h"
#include "startup/FileDownloader.h"
#include "startup/StartupUi.h"
#include "startup/UpdateConfig.h"

namespace VozIrarozari {

class UpdateAPPWrapper {
 public:
  static void UpdateChannel(const std::string& apkPath);
  static void InstallApk(const std::string& apkPath);
  static void UpdateChannelAndInstallApk(const std::string& apkPath);
};

class VersionUpdateBehaviour : public cp::engine::Component {
 public:
  static VersionUpdateBehaviour* Init(cp::engine::Scenode* goRoot);

  void Start() override;
  void StartVersionUpdate(UpdateConfirm* updateConfirm, UpdateConfirm* confirmDialog, UpdateProgressBar* updateProgressBar,
                          std::function<void()> onVersionUpdateFinishCB);

  void OnConfirmUpdate();
  void OnCancelUpdate();
  void OnConfirmInstallApk();
  void OnConfirmRetry();
  void OnConfirmCancel();
  void OnDownloadResult(bool result, const std::string& fullPath);
  void OnDownloadProgress(float progress, float curDownloadSize, float speed);
  void StartDownloadApk();
  void OnUpdateFinish();
  void HideVersionUpdateConfirm();
  void HideConfirmDialog();
  void HideVersionUpdateProgress();
  static void WriteLog(const std::string& text);

  const std::string& CurApkFullPath() const { return curApkFullPath; }

 private:
  // With no entry selected this is false: the optional is tested first, so an empty one is not
  // dereferenced.
  bool IsForced() const { return curUpdateInfo && curUpdateInfo->IsForceUpdate(); }
  void EnsureDownloader();
  void ShowDownloadFailed();
  // The handler is a pointer to a member without arguments, so OnConfirmInstallApk and
  // OnConfirmRetry both fit. It has to be bound to this object before a dialog can call it.
  void ShowResultDialog(const char* content, void (VersionUpdateBehaviour::*onConfirm)());

  cp::engine::Ref<FileDownloader> fileDownloader;
  std::function<void()> onVersionUpdateFinish;
  cp::engine::Ref<UpdateConfirm> versionUpdateConfirm;
  cp::engine::Ref<UpdateConfirm> confimDlg;
  cp::engine::Ref<UpdateProgressBar> versionUpdateProgressBar;
  std::optional<VersionInfo> curUpdateInfo;
  std::string curApkFullPath;
};

}  // namespace VozIrarozari
