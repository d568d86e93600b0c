#pragma once
// Three small stages that keep the device's content consistent with the installed app: the first-run
// clean-up, the first-package copy and the integrity check. The clean-ups delete files on a worker
// thread and publish one flag that the component polls once per frame; preference writes and the
// finish callback stay on the main thread.
#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "platform/engine/Component.h"
#include "platform/engine/Scenode.h"

namespace VozIrarozari {

class LauchCheckBehaviour : public cp::engine::Component {
 public:
  static LauchCheckBehaviour* Create(cp::engine::Scenode* goRoot);
  ~LauchCheckBehaviour() override;  // the engine skips OnDestroy for a component that never woke

  // Runs the clean-up the first time only; a later call just hands over the callback again.
  void StartLauchCheck(std::function<void()> onCheckFinishCB, std::string resDir);
  void SetCanCallback(bool allowCallback) { m_allowCallback = allowCallback; }
  void DeleteOldRes();
  void DeleteMarlovoConfig();

  void Update() override;
  void OnDestroy() override;

  bool m_isChecked = false;
  std::atomic<bool> m_isFinish{false};
  bool m_allowCallback = false;
  // The marks could not be cleared, so the clean-up was left for the next start, which must still see
  // a first run.
  bool m_cleanUpPostponed = false;

 private:
  std::function<void()> m_onCheckFinishCB;
  std::string m_resDir;
  std::thread m_thread;
};

class CopyFirstSourceResBehavior : public cp::engine::Component {
 public:
  static CopyFirstSourceResBehavior* Create(cp::engine::Scenode* goRoot);

  // Copies the three packaged first-package files once per app version; finishes once in any case,
  // and stores the first-package mark only when all three were copied.
  void CopyFirstSourceRes(std::function<void()> onCheckFinishCB);
  void Finish();
  void TestCopyFirstSourceRes();

  int m_completeNum = 3;

 private:
  cp::engine::Routine CopyFileFromAssets(std::string srcFilename, std::string dstFileName, bool isOverWrite);
  void OnCopyEnded(bool ok);

  std::function<void()> m_onFinishCB;
  int m_running = 0;
};

class ResIntegrityCheckBehaviour : public cp::engine::Component {
 public:
  static ResIntegrityCheckBehaviour* Create(cp::engine::Scenode* goRoot);
  ~ResIntegrityCheckBehaviour() override;

  void StartResIntegrityCheck(std::function<void()> onCheckFinishCB, std::string resDir);
  void DeleteOldRes();

  void Update() override;
  void OnDestroy() override;

  std::atomic<bool> m_isFinish{false};
  std::atomic<bool> m_setResInvalid{false};

 private:
  std::function<void()> m_onCheckFinishCB;
  std::string m_resDir;
  std::thread m_thread;
};

}  // namespace VozIrarozari
