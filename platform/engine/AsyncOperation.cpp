/*
 * Delivers completion to callbacks exactly once, whether they were added before or after the work
 * finished, and logs what a callback throws so that the remaining ones still run.
 */
#include "platform/engine/AsyncOperation.h"

#include <exception>
#include <string>

#include "platform/engine/Log.h"

namespace cp::engine {

namespace {
void RunCallback(const AsyncOperation::Callback& cb, AsyncOperation& op) {
  try {
    cb(op);
  } catch (const std::exception& e) {
    EngineLog::Exception(std::string("AsyncOperation.completed: ") + e.what());
  } catch (...) {
    EngineLog::Exception("AsyncOperation.completed: unknown exception");
  }
}
}  // namespace

void AsyncOperation::OnCompleted(Callback cb) {
  if (!cb) return;
  if (done_)
    RunCallback(cb, *this);
  else
    callbacks_.push_back(std::move(cb));
}

void AsyncOperation::Complete() {
  if (done_) return;
  // Set before the callbacks run, so a nested Complete returns at once and a callback added by
  // another runs immediately.
  done_ = true;
  progress_ = 1;
  // A callback may drop the last outside reference. This needs the operation to be owned by a
  // shared_ptr.
  auto keep = shared_from_this();
  auto cbs = std::move(callbacks_);
  callbacks_.clear();
  for (auto& cb : cbs) RunCallback(cb, *this);
}

}  // namespace cp::engine
