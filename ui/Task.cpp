/*
 * Logs exceptions that escape a task and resumes frame-waiting coroutines through the engine's
 * queue.
 */
#include "ui/Task.h"

#include <exception>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace VozIrarozari {

void Task::promise_type::unhandled_exception() {
  try {
    // Rethrows the exception being handled so its type selects the message.
    throw;
  } catch (const std::exception& e) {
    cp::engine::EngineLog::Exception(std::string("a task failed: ") + e.what());
  } catch (...) {
    cp::engine::EngineLog::Exception("a task failed");
  }
}

void NextFrameTask::await_suspend(std::coroutine_handle<> h) const {
  // The handle must stay valid until the queued call runs.
  cp::engine::Engine::Get().Post([h] { h.resume(); });
}

}  // namespace VozIrarozari
