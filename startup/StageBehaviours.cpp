/*
 * Runs three start-up stages: the first-run clean-up, the copy of the packaged first resources,
 * and the removal of resources marked as invalid. The two that delete files do so on a worker
 * thread, which raises m_isFinish; Update then writes the preference marks and runs the callback
 * on the main thread. The copy stage uses routines and two counters instead. The stages work
 * together through stored marks rather than by calling each other, so the order in which marks and
 * files change matters.
 */
#include "startup/StageBehaviours.h"

#include <filesystem>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/text/Utf8.h"
#include "platform/web/WebRequest.h"
#include "startup/FileWipe.h"
#include "startup/MarlovoVersionHelper.h"
#include "startup/PackageFile.h"

namespace VozIrarozari {

using cp::engine::Application;
using cp::engine::EngineLog;
namespace fs = std::filesystem;

namespace {

// The update service's files directly in the persistent folder.
void DeleteMarlovoFiles(const fs::path& root) {
  const WipeLog log = EngineWipeLog();
  EngineLog::Info("DeleteMarlovoConfig");
  DeleteFile(root / "filelist.json", log);
  for (const char* pattern : {"*.res", "*.cures", "*.flist", "*.filelist", "*.apk"})
    DeletePatternFilesInDirectory(root, root, pattern, log);
  // The packages lie under the host folder, so that folder, not the persistent one, is the root
  // for this deletion.
  const fs::path host = Application::HostDataPath();
  DeleteFilesInDirectory(host, host / kPackageFolder, log);  // downloaded packages
}

void Join(std::thread& t) {
  if (t.joinable()) t.join();
}

}  // namespace

// LauchCheckBehaviour ---------------------------------------------------------------------------------------------

LauchCheckBehaviour* LauchCheckBehaviour::Create(cp::engine::Scenode* goRoot) {
  return cp::engine::Scenode::Create("LauchCheck", goRoot)->AddComponent<LauchCheckBehaviour>();
}

void LauchCheckBehaviour::StartLauchCheck(std::function<void()> onCheckFinishCB, std::string resDir) {
  m_onCheckFinishCB = std::move(onCheckFinishCB);
  m_resDir = std::move(resDir);
  // A second call only replaces the callback and the folder; the clean-up itself is not started
  // again.
  if (m_isChecked) {
    EngineLog::Info("LauchCheckBehaviour already checked");
    return;
  }
  m_isChecked = true;
  DeleteOldRes();
}

void LauchCheckBehaviour::DeleteOldRes() {
  if (!MarlovoVersionHelper::IsFirstRunAfterInstall()) {
    m_isFinish = true;
    return;
  }
  // Preference writes stay on the main thread, before the worker starts. The clean-up deletes the
  // first-package files, so their mark goes first: the copy stage then brings them back. Files are only
  // deleted once both marks are cleared, so a store that cannot be written leaves files and marks as
  // they were.
  if (!MarlovoVersionHelper::ClearFirstPackageSign() || !MarlovoVersionHelper::SetResVersion("")) {
    EngineLog::Error("LauchCheckBehaviour first-run clean-up postponed to the next start: the preference store "
                     "cannot be written");
    m_cleanUpPostponed = true;
    m_isFinish = true;
    return;
  }
  // Assigning to a std::thread that is still joinable terminates the program.
  Join(m_thread);
  // Both paths are copied on the main thread, so a later StartLauchCheck can change m_resDir
  // without disturbing the worker.
  m_thread = std::thread([this, root = Application::PersistentDataPath(), resDir = m_resDir] {
    DeleteFilesInDirectory(root, resDir, EngineWipeLog());
    DeleteMarlovoFiles(root);
    // Pairs with the acquire load in Update: once the flag is seen there, the deletions above are
    // done.
    m_isFinish.store(true, std::memory_order_release);
  });
}

// Works on the calling thread, unlike the first-run clean-up.
void LauchCheckBehaviour::DeleteMarlovoConfig() { DeleteMarlovoFiles(Application::PersistentDataPath()); }

void LauchCheckBehaviour::Update() {
  if (!m_isFinish.load(std::memory_order_acquire) || !m_onCheckFinishCB || !m_allowCallback) return;
  // Written only after the worker has finished. If the app is killed during the clean-up, or the
  // clean-up was postponed, the next start still counts as the first run and tries again.
  if (!m_cleanUpPostponed) MarlovoVersionHelper::SetNotFirstRunAfterInstall();
  auto cb = std::exchange(m_onCheckFinishCB, nullptr);
  m_allowCallback = false;
  cb();
}

// The worker stores into this object, so the object has to wait for it, even if that blocks until
// the deletion ends. The destructor joins again in case OnDestroy did not run; a second Join does
// nothing.
void LauchCheckBehaviour::OnDestroy() { Join(m_thread); }
LauchCheckBehaviour::~LauchCheckBehaviour() { Join(m_thread); }

// CopyFirstSourceResBehavior --------------------------------------------------------------------------------------

CopyFirstSourceResBehavior* CopyFirstSourceResBehavior::Create(cp::engine::Scenode* goRoot) {
  return cp::engine::Scenode::Create("CopyFirstSourceRes", goRoot)->AddComponent<CopyFirstSourceResBehavior>();
}

void CopyFirstSourceResBehavior::CopyFirstSourceRes(std::function<void()> onCheckFinishCB) {
  m_onFinishCB = std::move(onCheckFinishCB);
  if (!MarlovoVersionHelper::NeedFirstPackageExtract()) return Finish();
  // The packaged names carry an extra ".png", which the copies drop.
  static const std::pair<const char*, const char*> files[] = {
      {"first_source.ifs.res.png", "first_source.ifs.res"},
      {"filelistcheck.res.png", "filelistcheck.res"},
      {"filelist.json.png", "filelist.json"},
  };
  // m_completeNum counts files not yet copied and m_running copies not yet ended. Both must match
  // the table and be set before the loop, because a copy may end while the loop is still running.
  m_completeNum = 3;
  m_running = 3;
  // A routine that does not start is counted as a failed copy; otherwise m_running would never
  // reach 0 and the stage would not finish.
  for (const auto& [src, dst] : files)
    if (!StartRoutine(CopyFileFromAssets(src, dst, true))) OnCopyEnded(false);
}

void CopyFirstSourceResBehavior::Finish() {
  if (auto cb = std::exchange(m_onFinishCB, nullptr)) cb();
}

void CopyFirstSourceResBehavior::TestCopyFirstSourceRes() {
  EngineLog::Error("CopyFirstSourceRes");
  CopyFirstSourceRes([] { EngineLog::Error("CopyFirstSourceResBehavior finish"); });
}

cp::engine::Routine CopyFirstSourceResBehavior::CopyFileFromAssets(std::string srcFilename, std::string dstFileName,
                                                                   bool /*isOverWrite: always overwritten*/) {
  // Every way out of this routine must call OnCopyEnded once, or the count of running copies goes
  // wrong. On a platform not listed below src stays empty, which is reported as a failed copy.
  std::string src, dst;
  const auto platform = Application::Platform();
  const std::string streaming = fs::absolute(Application::StreamingAssetsPath()).string();
  using cp::engine::RuntimePlatform;
  if (platform == RuntimePlatform::IPhonePlayer) {
    src = "file://" + streaming + "/" + srcFilename;
  } else if (platform == RuntimePlatform::Android || platform == RuntimePlatform::WindowsPlayer ||
             platform == RuntimePlatform::LinuxPlayer) {
    src = streaming + "/" + srcFilename;
  }
  if (!src.empty()) dst = (fs::path(Application::PersistentDataPath()) / dstFileName).string();
  EngineLog::Info("CopyFileFromAssets src = " + cp::text::ForLog(src) + " dst = " + cp::text::ForLog(dst));
  if (src.empty()) {
    EngineLog::Error("CopyFileFromAssets failed: no packaged files on this platform");
    OnCopyEnded(false);
    co_return;
  }
  // The request writes to a temporary name and renames it, so a failed copy leaves no partial file.
  auto request = cp::web::WebRequest::Get(src);
  request->SetDownloadToFile(dst);
  request->Send();
  while (!request->IsDone()) co_await cp::engine::NextFrame{};
  if (request->GetResult() != cp::web::Result::Success) {
    EngineLog::Error("CopyFileFromAssets " + cp::text::ForLog(src) +
                     " failed: " + cp::text::ForLog(request->GetError()));
    OnCopyEnded(false);
    co_return;
  }
  OnCopyEnded(true);
}

// The last copy to end decides. If one of three fails, m_running reaches 0 with m_completeNum at
// 1: the mark is not stored, so a later start copies all three again, but the stage still
// finishes.
void CopyFirstSourceResBehavior::OnCopyEnded(bool ok) {
  if (ok) --m_completeNum;
  if (--m_running > 0) return;
  if (m_completeNum <= 0) {
    MarlovoVersionHelper::SetFirstPackageSign();
    EngineLog::Info("CopyFirstSourceRes all files copied");
  } else {
    EngineLog::Error("CopyFirstSourceRes incomplete: " + std::to_string(m_completeNum) +
                     " file(s) not copied, the first-package mark is not stored");
  }
  Finish();
}

// ResIntegrityCheckBehaviour --------------------------------------------------------------------------------------

ResIntegrityCheckBehaviour* ResIntegrityCheckBehaviour::Create(cp::engine::Scenode* goRoot) {
  return cp::engine::Scenode::Create("LauchCheck", goRoot)->AddComponent<ResIntegrityCheckBehaviour>();
}

void ResIntegrityCheckBehaviour::StartResIntegrityCheck(std::function<void()> onCheckFinishCB, std::string resDir) {
  m_onCheckFinishCB = std::move(onCheckFinishCB);
  m_resDir = std::move(resDir);
  DeleteOldRes();
}

void ResIntegrityCheckBehaviour::DeleteOldRes() {
  // The invalid mark is an ordinary value of the stored resource version; with any other value the
  // files are kept and Update finishes the stage.
  if (MarlovoVersionHelper::GetResVersion() != MarlovoVersionHelper::InvalidHotResVersion) {
    EngineLog::Info("ResIntegrityCheck need do nothing !");
    m_isFinish = true;
    return;
  }
  EngineLog::Info("ResIntegrityCheck delete incomplete res, use in package res !");
  Join(m_thread);
  m_thread = std::thread([this, root = Application::PersistentDataPath(), resDir = m_resDir] {
    DeleteFilesInDirectory(root, resDir, EngineWipeLog());
    // Relaxed is enough, since the release store on the next line publishes this flag as well.
    m_setResInvalid.store(true, std::memory_order_relaxed);
    m_isFinish.store(true, std::memory_order_release);
  });
}

void ResIntegrityCheckBehaviour::Update() {
  if (!m_isFinish.load(std::memory_order_acquire) || !m_onCheckFinishCB) return;
  // The mark is cleared only once the files are gone, so an interrupted deletion is repeated at
  // the next start. The empty version then makes the update stage treat an update as due. The
  // exchange ensures it is written once.
  if (m_setResInvalid.exchange(false)) MarlovoVersionHelper::SetResVersion("");
  auto cb = std::exchange(m_onCheckFinishCB, nullptr);
  cb();
}

// Waits for the worker for the same reason as in LauchCheckBehaviour: it still writes to the two
// flags.
void ResIntegrityCheckBehaviour::OnDestroy() { Join(m_thread); }
ResIntegrityCheckBehaviour::~ResIntegrityCheckBehaviour() { Join(m_thread); }

}  // namespace VozIrarozari
