/*
 * Collects UI work in three queues and runs it in phases. Marking only queues a closure; Perform
 * alternates dimension hooks and layout rebuilds until neither queue has work, then runs the
 * graphic rebuilds on the settled result.
 */
#include "platform/engine/CanvasUpdate.h"

#include <exception>
#include <string>
#include <vector>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scenode.h"

namespace cp::engine {

namespace {
// The raw key is only compared, while the reference tells whether the owner still lives; a new
// object may reuse a destroyed one's address.
struct Entry {
  Ref<Object> owner;
  const Object* key;
  std::function<void()> run;
};
struct Queues {
  std::vector<Entry> dims, layout, graphic;
};
Queues& Q() {
  static Queues q;
  return q;
}
// The first closure queued for a living owner wins, and later ones are dropped until the queue is
// drained.
void Mark(std::vector<Entry>& queue, Object* owner, std::function<void()> run) {
  for (const Entry& e : queue)
    if (e.key == owner && e.owner.Get()) return;
  queue.push_back({Ref<Object>(owner), owner, std::move(run)});
}
// Runs what is queued now; returns whether anything ran.
bool Drain(std::vector<Entry>& queue) {
  if (queue.empty()) return false;
  std::vector<Entry> batch;
  // Emptying the queue first lets a running entry mark its own owner again and keeps the loop
  // clear of vector growth.
  batch.swap(queue);
  for (Entry& e : batch) {
    if (!e.owner.Get()) continue;
    try {
      e.run();
    } catch (const std::exception& ex) {
      EngineLog::Exception(std::string("UI rebuild failed: ") + ex.what());
    }
  }
  return true;
}
}  // namespace

void CanvasUpdate::DimensionsChanged(Scenode* node) {
  if (!Alive(node)) return;
  Mark(Q().dims, node, [node] {
    // Iterates over a copy, since a hook may add or remove components.
    for (auto& c : std::vector(node->Components()))
      if (!c->IsDestroyed())
        Engine::CallHook(c.get(), "OnRectTransformDimensionsChange", [&c] { c->OnRectTransformDimensionsChange(); });
  });
}

void CanvasUpdate::MarkLayoutRebuild(Component* element, std::function<void()> rebuild) {
  if (Alive(element)) Mark(Q().layout, element, std::move(rebuild));
}

void CanvasUpdate::MarkGraphicRebuild(Component* element, std::function<void()> rebuild) {
  if (Alive(element)) Mark(Q().graphic, element, std::move(rebuild));
}

bool CanvasUpdate::Pending() { return !Q().dims.empty() || !Q().layout.empty() || !Q().graphic.empty(); }

void CanvasUpdate::Perform() {
  // The limit stops layouts that keep resizing each other; work left after eight passes stays
  // queued for the next Perform.
  for (int pass = 0; pass < 8; ++pass) {
    bool any = Drain(Q().dims);
    any |= Drain(Q().layout);
    if (!any) break;
  }
  Drain(Q().graphic);
}

}  // namespace cp::engine
