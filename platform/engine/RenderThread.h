#pragma once
// The render thread: plugin events issued from any thread run there in order, one after another.
#include <thread>

namespace cp::engine {

using RenderEventFunc = void (*)(int eventId);

class RenderThread {
 public:
  // Queues fn(eventId) for the render thread (started on first use); a null function is ignored.
  static void IssuePluginEvent(RenderEventFunc fn, int eventId);
  // Test control: returns once every event issued before the call has run.
  static void Flush();
  static std::thread::id Id();
};

}  // namespace cp::engine
