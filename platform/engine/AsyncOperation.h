#pragma once
// A piece of work that finishes later on the main thread (scene loads; other stand-ins use it too).
// Completion callbacks run on the main thread: at Complete(), or at once when added to a finished operation.
#include <functional>
#include <memory>
#include <vector>

namespace cp::engine {

class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
 public:
  using Callback = std::function<void(AsyncOperation&)>;
  virtual ~AsyncOperation() = default;

  float Progress() const { return progress_; }
  bool IsDone() const { return done_; }
  void OnCompleted(Callback cb);

  // A scene load stops at progress 0.9 until this is true.
  bool AllowSceneActivation() const { return allowSceneActivation_; }
  void SetAllowSceneActivation(bool on) { allowSceneActivation_ = on; }

  // Producer side (main thread).
  void SetProgress(float p) { progress_ = p; }
  // Marks done with progress 1 and runs the callbacks once, each caught and logged.
  void Complete();

 private:
  float progress_ = 0;
  bool done_ = false;
  bool allowSceneActivation_ = true;
  std::vector<Callback> callbacks_;
};

}  // namespace cp::engine
