/*
 * Keeps one process-wide pointer to the current event system without owning it.
 */
#include "platform/engine/EventSystem.h"

namespace cp::engine {

namespace {
EventSystem* gCurrent = nullptr;
}

EventSystem* EventSystem::Current() { return gCurrent; }
void EventSystem::SetCurrent(EventSystem* system) { gCurrent = system; }

}  // namespace cp::engine
