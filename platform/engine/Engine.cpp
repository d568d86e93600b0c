/*
 * Drives the scene graph one frame at a time, running component hooks, routines, queued work,
 * destroys and scene loads in a fixed order. The passes walk a cached snapshot of the components
 * that is rebuilt when the generation counter has moved, so code that changes the nodes or
 * components must call Touch. Deferred destroys and scene loads are collected during the frame and
 * carried out at its end, destroys first. Messages and callbacks from other threads arrive in two
 * lists under one mutex, which are swapped out before their entries run.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <exception>
#include <type_traits>

#include "platform/engine/CanvasUpdate.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Tween.h"
#include "platform/engine/WorkerPool.h"

namespace cp::engine {

struct Engine::Message {
  std::string object, method, text;
};

struct Engine::PendingLoad {
  std::string name;
  LoadSceneMode mode;
  std::shared_ptr<AsyncOperation> op;  // null for a plain LoadScene
  bool reported = false;               // progress 0.9 reached
};

// One started routine and what it waits for. Stopping it only sets `dead`, because the stop may
// come from inside the routine itself; the coroutine is destroyed later, by the sweep in
// ResumeRoutines or by Shutdown.
struct Engine::RoutineSlot {
  RoutineId id;
  Component* owner;
  Routine::Handle h;
  RoutineWait::Kind kind = RoutineWait::Kind::None;
  // Measured on RealtimeSinceStartup for a Realtime wait and on Time for the others; only the two
  // timed waits read it.
  double deadline = 0;
  std::shared_ptr<AsyncOperation> op;
  int suspendFrame = 0;
  bool suspendedInEnd = false;
  bool running = false;
  bool dead = false;
};

namespace {

// Rethrows the exception being handled to learn its type, so it may be called only inside a catch
// block: a bare throw with nothing in flight ends the process.
std::string ExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

// Pre-order list of a subtree, kept alive while hooks run.
void Collect(const std::shared_ptr<Scenode>& n, std::vector<std::shared_ptr<Scenode>>& out) {
  out.push_back(n);
  for (auto& c : n->Children()) Collect(c, out);
}

}  // namespace

Engine& Engine::Get() {
  static Engine* e = new Engine;  // never destroyed: Shutdown ends the run
  return *e;
}

Engine::Engine() : mainThread_(std::this_thread::get_id()), clock_(std::make_unique<RealClock>()) {
  detail::SetLogMainThread();
  persistent_ = std::make_shared<Scene>("DontDestroyOnLoad", -1);
  // An unnamed scene gives new nodes a place to live before the first load.
  scenes_.push_back(std::make_shared<Scene>("", nextSceneHandle_++));
  active_ = scenes_.back().get();
}

Engine::~Engine() = default;

void Engine::SetClock(std::unique_ptr<Clock> clock) {
  if (clock) clock_ = std::move(clock);
}

void Engine::ReportHookException(Component* c, const char* hook) {
  EngineLog::Exception(c->TypeName() + "." + hook + ": " + ExceptionText());
}

// Returns the same list while the generation stands still. A rebuild makes a new list and never
// edits the old one's entries, so a loop that holds the old list can finish its walk even if hooks
// remove components.
std::shared_ptr<Engine::ComponentList> Engine::Snapshot() const {
  if (snapshotGeneration_ != generation_ || !snapshot_) {
    std::vector<std::shared_ptr<Scenode>> nodes;
    for (Scene* s : Scenes())
      for (auto& root : s->Roots()) Collect(root, nodes);
    auto list = std::make_shared<ComponentList>();
    for (auto& n : nodes)
      for (auto& c : n->Components()) {
        list->keep.push_back(c);
        list->components.push_back(c.get());
        if (!c->started_) ++list->unstarted;
      }
    snapshot_ = std::move(list);
    snapshotGeneration_ = generation_;
  }
  return snapshot_;
}

// The hook walk: `fn` for each component not destroyed, inlined into each pass.
template <class F>
void Engine::ForEachComponent(F&& fn) const {
  // The list is rebuilt only after a change; hooks that change the scene get a new list, this loop keeps its own.
  auto list = Snapshot();
  for (Component* c : list->components)
    if (!c->IsDestroyed()) fn(c);
}

// One update pass: `hook` for each started, enabled component of `list` not destroyed. A list without
// unstarted components needs no start test.
template <class Hook>
void Engine::RunPass(const ComponentList& list, const char* name, Hook hook) {
  // The start test arrives as a type, so each kind of list gets its own loop and the one without
  // unstarted components has a constant false in place of the test.
  auto walk = [&](auto testStart) {
    for (Component* c : list.components) {
      // Checked just before each call, so a component that an earlier hook of the same pass
      // disabled or destroyed is skipped.
      if (!c->enabledState_ || (testStart && !c->started_) || c->IsDestroyed()) continue;
      CallHook(c, name, [c, hook] { hook(c); });
    }
  };
  if (list.unstarted == 0) walk(std::false_type{});
  else walk(std::true_type{});
}

void Engine::RunFrame() {
  mainThread_.store(std::this_thread::get_id());
  detail::SetLogMainThread();
  clock_->BeginFrame();
  Input::NewFrame();
  detail::DeliverMainThreadLog();
  DeliverMessages();

  // The list the passes walk, taken again only after a change; a pass keeps the list it began with alive.
  std::shared_ptr<ComponentList> list;
  auto current = [&]() -> ComponentList& {
    // Both tests are needed: another caller may already have rebuilt the snapshot, and then the
    // generations agree although this frame still holds the older list.
    if (list != snapshot_ || snapshotGeneration_ != generation_) list = Snapshot();
    return *list;
  };

  // Components created by a Start hook are not in this list. The later passes of this frame skip
  // them through the start test, and they get their Start in a later frame.
  if (ComponentList& all = current(); all.unstarted > 0)
    for (Component* c : all.components)
      if (!c->IsDestroyed() && c->awoken_ && c->enabledState_ && !c->started_) {
        // Set before the call, so a Start that throws is not run again.
        c->started_ = true;
        --all.unstarted;
        CallHook(c, "Start", [c] { c->Start(); });
      }

  fixedAccumulator_ += clock_->DeltaTime();
  int steps = 0;
  // With a fixed step of 0.02 s, a frame of 0.05 s runs two steps and carries about 0.01 s into
  // the next frame. A frame of 1 s runs eight steps, and the other 0.84 s is dropped below.
  while (fixedAccumulator_ >= clock_->FixedDeltaTime() && steps < 8) {
    fixedAccumulator_ -= clock_->FixedDeltaTime();
    ++steps;
    RunPass(current(), "FixedUpdate", [](Component* c) { c->FixedUpdate(); });
  }
  if (steps == 8) fixedAccumulator_ = 0;  // a long stall does not replay forever

  RunPass(current(), "Update", [](Component* c) { c->Update(); });
  Tweens::Tick(static_cast<float>(clock_->DeltaTime()));
  ResumeRoutines(false);
  RunQueue();
  RunPass(current(), "LateUpdate", [](Component* c) { c->LateUpdate(); });
  CanvasUpdate::Perform();
  RunPass(current(), "OnRenderObject", [](Component* c) { c->OnRenderObject(); });
  ResumeRoutines(true);
  // Destroys come before loads, so objects marked during the frame get their hooks before a
  // builder fills a new scene.
  FlushDestroys();
  FinishLoads();
}

void Engine::RunFrames(int count) {
  for (int i = 0; (count < 0 || i < count) && !QuitRequested(); ++i) RunFrame();
}

void Engine::Shutdown() {
  // Disabled components are told too; the only condition is that Awake has run.
  ForEachComponent([](Component* c) {
    if (c->awoken_) CallHook(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
  });
  // OnDisable and OnDestroy hooks may create new objects, so the scenes are emptied again until a
  // pass finds no roots, at most four times.
  for (int pass = 0; pass < 4; ++pass) {
    bool any = false;
    for (Scene* s : Scenes()) {
      // A copy, because DestroyNode erases the node from the scene's own root list.
      auto roots = s->Roots();
      for (auto& r : roots) {
        DestroyNode(r.get());
        any = true;
      }
    }
    if (!any) break;
  }
  pendingDestroys_.clear();
  // Dropping a slot does not free its coroutine, so the handle has to be destroyed by hand first.
  for (auto& r : routines_)
    if (!r->running && r->h) r->h.destroy();
  routines_.clear();
  // Work queued for the run is dropped (its callbacks would find no environment), and a stuck file or socket
  // call does not hold the exit.
  if (workers_ && !workers_->Shutdown(std::chrono::seconds(5)))
    EngineLog::Warning("Shutdown: worker tasks still running after 5 s; exiting without them");
}

void Engine::SetApplicationPause(bool paused) {
  ForEachComponent([paused](Component* c) {
    if (c->enabledState_) CallHook(c, "OnApplicationPause", [c, paused] { c->OnApplicationPause(paused); });
  });
}

void Engine::SetApplicationFocus(bool focused) {
  // Stored before the broadcast, so a hook that asks IsFocused gets the new state.
  focused_.store(focused);
  ForEachComponent([focused](Component* c) {
    if (c->enabledState_) CallHook(c, "OnApplicationFocus", [c, focused] { c->OnApplicationFocus(focused); });
  });
}

// Scenes ---------------------------------------------------------------------------------------------------------

void Engine::RegisterScene(std::string name, std::function<void(Scene&)> builder) {
  // A name that is already registered gets the new builder in its old place, so names stay unique
  // in the list.
  for (auto& [n, b] : builders_)
    if (n == name) {
      b = std::move(builder);
      return;
    }
  builders_.emplace_back(std::move(name), std::move(builder));
}

bool Engine::HasScene(std::string_view name) const {
  return std::any_of(builders_.begin(), builders_.end(), [&](auto& p) { return p.first == name; });
}

void Engine::LoadScene(std::string name, LoadSceneMode mode) {
  if (!HasScene(name)) {
    EngineLog::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
    return;
  }
  loads_.push_back(std::make_shared<PendingLoad>(PendingLoad{std::move(name), mode, nullptr}));
}

std::shared_ptr<AsyncOperation> Engine::LoadSceneAsync(std::string name, LoadSceneMode mode) {
  if (!HasScene(name)) {
    EngineLog::Error("Scene '" + name + "' couldn't be loaded because it has not been registered");
    return nullptr;
  }
  auto op = std::make_shared<AsyncOperation>();
  loads_.push_back(std::make_shared<PendingLoad>(PendingLoad{std::move(name), mode, op}));
  return op;
}

std::vector<Scene*> Engine::Scenes() const {
  std::vector<Scene*> out;
  for (auto& s : scenes_) out.push_back(s.get());
  out.push_back(persistent_.get());
  return out;
}

// A plain load is done at once. An asynchronous one takes at least two frame ends: the first
// reports 0.9 and queues it again, and a later one builds the scene as soon as activation is
// allowed. If it is allowed from the start and requested in frame 5, the scene is built at the end
// of frame 6.
void Engine::FinishLoads() {
  // The list is taken over first, so a load requested by a builder or a destroy hook lands in the
  // fresh list and waits for the next frame end.
  auto loads = std::move(loads_);
  loads_.clear();
  for (auto& l : loads) {
    if (!l->op) {
      DoLoad(l->name, l->mode);
    } else if (!l->reported) {
      l->reported = true;
      l->op->SetProgress(0.9f);
      loads_.push_back(l);
    } else if (l->op->AllowSceneActivation()) {
      DoLoad(l->name, l->mode);
      l->op->Complete();
    } else {
      loads_.push_back(l);
    }
  }
}

void Engine::DoLoad(const std::string& name, LoadSceneMode mode) {
  auto it = std::find_if(builders_.begin(), builders_.end(), [&](auto& p) { return p.first == name; });
  if (it == builders_.end()) return;
  // A copy, because the builder may call RegisterScene, which can replace this entry or move the
  // whole list.
  auto builder = it->second;
  if (mode == LoadSceneMode::Single) {
    // Destroy hooks may create objects in the dying scenes; repeat until they are empty.
    for (int pass = 0; pass < 4; ++pass) {
      bool any = false;
      // Hooks may change the scene list's contents, so both this walk and the one over the roots
      // use copies.
      for (auto& s : std::vector(scenes_)) {
        auto roots = s->roots_;
        for (auto& r : roots) {
          DestroyNode(r.get());
          any = true;
        }
      }
      if (!any) break;
    }
    scenes_.clear();
  }
  auto scene = std::make_shared<Scene>(name, nextSceneHandle_++);
  scenes_.push_back(scene);
  Touch();
  // The old active scene has just left the list, so active_ must point to the new one before the
  // builder runs.
  if (mode == LoadSceneMode::Single) active_ = scene.get();
  Scene* previous = building_;
  // While this is set, SceneForNewNode returns the scene being built, even in an Additive load
  // where another scene stays active.
  building_ = scene.get();
  try {
    builder(*scene);
  } catch (...) {
    // A builder that throws leaves its scene loaded with whatever it had made by then, and an
    // asynchronous load still completes.
    EngineLog::Exception("Scene '" + name + "' builder: " + ExceptionText());
  }
  building_ = previous;
  EngineLog::Info("Scene loaded: " + name);
}

void Engine::DontDestroyOnLoad(Scenode* node) {
  if (!Alive(node)) return;
  while (node->parent_) node = node->parent_;
  Scene* from = node->scene_;
  if (from == persistent_.get()) return;
  // Keeps the node alive between leaving one root list and joining the other.
  auto self = std::static_pointer_cast<Scenode>(node->shared_from_this());
  std::erase(from->roots_, self);
  persistent_->roots_.push_back(self);
  Touch();
  // Each node stores its own scene pointer, so the whole subtree has to be updated, not just the
  // root.
  std::vector<std::shared_ptr<Scenode>> nodes;
  Collect(self, nodes);
  for (auto& n : nodes) n->scene_ = persistent_.get();
}

// Walks each scene's nodes in pre-order, parents before children. An inactive match does not end
// the search; a later active one can still be returned.
template <class Match>
Scenode* Engine::FindFirst(Match match) const {
  for (Scene* s : Scenes()) {
    std::vector<std::shared_ptr<Scenode>> nodes;
    for (auto& r : s->Roots()) Collect(r, nodes);
    for (auto& n : nodes)
      if (match(*n) && n->ActiveInHierarchy()) return n.get();
  }
  return nullptr;
}

Scenode* Engine::FindNode(std::string_view name) const {
  return FindFirst([&](const Scenode& n) { return n.Name() == name; });
}

Scenode* Engine::FindWithTag(std::string_view tag) const {
  return FindFirst([&](const Scenode& n) { return n.Tag() == tag; });
}

// Activation -----------------------------------------------------------------------------------------------------

void Engine::RunActivation(Scenode* node) {
  auto keep = node->weak_from_this().lock();  // a hook may destroy the node
  // The components and children as they were when it began, held on a reused stack: hooks may add or remove
  // components and activate other nodes, and a cell shown while scrolling must not allocate.
  const size_t base = activationStack_.size();
  activationStack_.insert(activationStack_.end(), node->components_.begin(), node->components_.end());
  // Walks by index because a hook may activate other nodes, which pushes onto this same stack and
  // may move its storage. Each nested call cuts the stack back to its own base, so the entries of
  // this call stay in place.
  for (size_t i = base; i < activationStack_.size(); ++i) {
    auto c = std::static_pointer_cast<Component>(activationStack_[i]);
    if (c->IsDestroyed() || !node->ActiveInHierarchy()) continue;
    if (!c->awoken_) {
      // Set before the hook, so an Awake that toggles its own node does not run twice.
      c->awoken_ = true;
      CallHook(c.get(), "Awake", [&c] { c->Awake(); });
    }
    // Everything is tested again, since Awake may have disabled or destroyed the component or
    // switched the node off. If a nested activation already enabled it, enabledState_ prevents a
    // second OnEnable.
    if (c->enabled_ && !c->enabledState_ && !c->IsDestroyed() && node->ActiveInHierarchy()) {
      c->enabledState_ = true;
      CallHook(c.get(), "OnEnable", [&c] { c->OnEnable(); });
    }
  }
  activationStack_.resize(base);
  // The children are read only after the node's own hooks, so a child added in Awake is included
  // and parents wake before their children.
  activationStack_.insert(activationStack_.end(), node->children_.begin(), node->children_.end());
  for (size_t i = base; i < activationStack_.size(); ++i) {
    auto ch = std::static_pointer_cast<Scenode>(activationStack_[i]);
    // A hook of an earlier sibling may have destroyed this child or moved it to another parent, in
    // which case it is no longer this call's concern.
    if (ch->activeSelf_ && !ch->IsDestroyed() && ch->parent_ == node) RunActivation(ch.get());
  }
  activationStack_.resize(base);
}

void Engine::RunDeactivation(Scenode* node) {
  auto keep = node->weak_from_this().lock();
  const size_t base = activationStack_.size();
  activationStack_.insert(activationStack_.end(), node->components_.begin(), node->components_.end());
  for (size_t i = base; i < activationStack_.size(); ++i) {
    auto c = std::static_pointer_cast<Component>(activationStack_[i]);
    // Routines stop even on a component that was not enabled. OnDisable, however, runs only where
    // enabledState_ shows that the component had been enabled.
    StopRoutines(c.get());
    if (c->enabledState_) {
      c->enabledState_ = false;
      CallHook(c.get(), "OnDisable", [&c] { c->OnDisable(); });
    }
  }
  activationStack_.resize(base);
  activationStack_.insert(activationStack_.end(), node->children_.begin(), node->children_.end());
  for (size_t i = base; i < activationStack_.size(); ++i) {
    auto ch = std::static_pointer_cast<Scenode>(activationStack_[i]);
    if (ch->activeSelf_ && ch->parent_ == node) RunDeactivation(ch.get());
  }
  activationStack_.resize(base);
}

// Destroying -----------------------------------------------------------------------------------------------------

void Engine::Destroy(Object* object) {
  // The pending list shares ownership, so the object stays usable until the flush; the flag keeps
  // it from being queued twice.
  if (!Alive(object) || object->destroyPending_) return;
  object->destroyPending_ = true;
  pendingDestroys_.push_back(object->shared_from_this());
}

void Engine::DestroyImmediate(Object* object) {
  if (Alive(object)) DestroyNow(object);
}

void Engine::FlushDestroys() {
  // Hooks may queue further destroys, which are handled in the next pass of the same flush. After
  // eight passes the rest stays queued for the next frame end.
  for (int pass = 0; pass < 8 && !pendingDestroys_.empty(); ++pass) {
    auto list = std::move(pendingDestroys_);
    pendingDestroys_.clear();
    for (auto& o : list) DestroyNow(o.get());
  }
}

void Engine::DestroyNow(Object* object) {
  if (auto* n = dynamic_cast<Scenode*>(object))
    DestroyNode(n);
  else if (auto* c = dynamic_cast<Component*>(object))
    DestroyComponent(c);
}

// Works through the subtree in separate rounds: first OnDisable for every enabled component, then
// OnDestroy for all of them, and only then are the nodes marked destroyed. An OnDisable hook can
// therefore still reach components whose OnDestroy has not run yet.
void Engine::DestroyNode(Scenode* node) {
  if (!Alive(node) || node->destroying_) return;
  node->destroyPending_ = true;
  auto self = std::static_pointer_cast<Scenode>(node->shared_from_this());
  // A hook may destroy an ancestor; the list this node leaves must outlive that.
  auto parent = node->parent_ ? std::static_pointer_cast<Scenode>(node->parent_->shared_from_this()) : nullptr;
  std::vector<std::shared_ptr<Scenode>> nodes;
  Collect(self, nodes);
  // Destroying any of these from a hook is a no-op: this pass finishes them all.
  for (auto& n : nodes) {
    n->destroying_ = true;
    for (auto& c : n->components_) c->destroying_ = true;
  }
  for (auto& n : nodes)
    for (auto& c : std::vector(n->components_))
      if (c->enabledState_) {
        c->enabledState_ = false;
        CallHook(c.get(), "OnDisable", [&c] { c->OnDisable(); });
      }
  for (auto& n : nodes)
    for (auto& c : std::vector(n->components_)) RunOnDestroy(c.get());
  for (auto& n : nodes) n->destroyed_ = true;
  // Only the top node is unlinked; its descendants stay attached to it and go when it goes.
  auto& list = node->parent_ ? node->parent_->children_ : node->scene_->roots_;
  std::erase(list, self);
  node->parent_ = nullptr;
  Touch();
}

void Engine::RunOnDestroy(Component* c) {
  // Together with the flag set next, this lets OnDestroy run at most once. A component that never
  // woke gets no hook but is still marked destroyed.
  if (c->IsDestroyed() || c->destroyHookRun_) return;
  c->destroyHookRun_ = true;
  StopRoutines(c);
  if (c->awoken_) CallHook(c, "OnDestroy", [c] { c->OnDestroy(); });
  c->destroyed_ = true;
}

void Engine::DestroyComponent(Component* c) {
  if (!Alive(c) || c->destroying_) return;
  // The node's component list may hold the last reference, and the erase below would free the
  // component while it is still in use.
  auto keep = c->shared_from_this();
  auto keepNode = c->node_ ? c->node_->shared_from_this() : nullptr;  // a hook may destroy the node
  c->destroying_ = true;
  c->destroyPending_ = true;
  if (c->enabledState_) {
    c->enabledState_ = false;
    CallHook(c, "OnDisable", [c] { c->OnDisable(); });
  }
  RunOnDestroy(c);
  if (c->node_) std::erase_if(c->node_->components_, [c](auto& p) { return p.get() == c; });
  Touch();
}

// Messages and the queue -----------------------------------------------------------------------------------------

void Engine::Post(std::function<void()> fn) {
  if (!fn) return;
  std::lock_guard lock(mu_);
  queue_.push_back(std::move(fn));
}

void Engine::SendMessage(std::string objectName, std::string method, std::string text) {
  std::lock_guard lock(mu_);
  messages_.push_back({std::move(objectName), std::move(method), std::move(text)});
}

void Engine::DeliverMessages() {
  std::vector<Message> msgs;
  {
    // Only the swap happens under the lock. A handler may then call SendMessage or Post without a
    // deadlock, and what it sends waits for the next frame.
    std::lock_guard lock(mu_);
    msgs.swap(messages_);
  }
  for (auto& m : msgs) {
    // Looked up for each message in turn, so a handler that renames, hides or creates a node
    // affects where the following messages go.
    Scenode* node = FindNode(m.object);
    if (!node) {
      EngineLog::Warning("SendMessage: no active object named '" + m.object + "' for '" + m.method + "'");
      continue;
    }
    bool handled = false;
    for (auto& c : std::vector(node->components_)) {
      if (c->IsDestroyed()) continue;
      auto it = c->handlers_.find(m.method);
      if (it == c->handlers_.end()) continue;
      handled = true;
      // A copy, so the handler survives if its own call removes or replaces the entry in the map.
      auto handler = it->second;
      CallHook(c.get(), m.method.c_str(), [&] { handler(m.text); });
    }
    if (!handled) EngineLog::Warning("SendMessage " + m.method + " has no receiver on '" + m.object + "'");
  }
}

void Engine::RunQueue() {
  std::vector<std::function<void()>> items;
  {
    std::lock_guard lock(mu_);
    // The callbacks run outside the lock for the same reason as the messages, and one that throws
    // does not stop those after it.
    items.swap(queue_);
  }
  for (auto& fn : items) {
    try {
      fn();
    } catch (...) {
      EngineLog::Exception("Main-thread queue: " + ExceptionText());
    }
  }
}

// The pool is made on first use, and call_once makes threads that ask at the same time share one.
// Shutdown checks for null because a run may never have asked.
WorkerPool& Engine::Workers() {
  static std::once_flag once;
  std::call_once(once, [this] { workers_ = std::make_unique<WorkerPool>(4); });
  return *workers_;
}

// Routines -------------------------------------------------------------------------------------------------------

RoutineId Engine::StartRoutine(Component* owner, Routine routine) {
  // From here the handle belongs to this function, so each way out must either destroy it or store
  // it in a slot.
  auto h = routine.Release();
  if (!h) return 0;
  // A dying owner's routines were already stopped: a new one would outlive it.
  if (!owner || !owner->IsActiveAndEnabled() || owner->destroying_) {
    h.destroy();
    EngineLog::Error("Routine couldn't be started because the object '" +
                     (Alive(owner) && owner->Node() ? owner->Node()->Name() : std::string("?")) + "' is inactive");
    return 0;
  }
  auto slot = std::make_unique<RoutineSlot>();
  slot->id = nextRoutine_++;
  slot->owner = owner;
  slot->h = h;
  RoutineSlot* s = slot.get();
  routines_.push_back(std::move(slot));  // slots are erased only by the sweep, so `s` stays valid
  RoutineId id = s->id;
  // The routine runs inside this call up to its first wait. It may already have finished when the
  // id is returned, and stopping that id later does no harm.
  Step(s);
  return id;
}

void Engine::Step(RoutineSlot* s) {
  auto keep = s->owner->weak_from_this().lock();  // the routine may destroy its owner
  // Protects the coroutine while its code is on the stack: if it stops itself or its owner, only
  // `dead` is set, and the sweep leaves a running slot alone.
  s->running = true;
  s->h.resume();
  s->running = false;
  auto& p = s->h.promise();
  if (p.error) {
    // Taken out of the promise, so the same error is reported once.
    auto error = std::exchange(p.error, nullptr);
    try {
      std::rethrow_exception(error);
    } catch (...) {
      EngineLog::Exception(s->owner->TypeName() + " routine: " + ExceptionText());
    }
    s->dead = true;
  }
  if (s->h.done()) s->dead = true;
  // Also true when the routine stopped itself or destroyed its owner during the step; its wait no
  // longer matters then.
  if (s->dead) return;
  s->kind = p.wait.kind;
  s->op = std::move(p.wait.op);
  // Counted from the end of the step: at time 10, a wait of 2.5 s gives a deadline of 12.5.
  s->deadline = p.wait.seconds + (s->kind == RoutineWait::Kind::Realtime ? clock_->RealtimeSinceStartup()
                                                                          : clock_->Time());
  s->suspendFrame = clock_->FrameCount();
  s->suspendedInEnd = inEndOfFrame_;
}

void Engine::ResumeRoutines(bool endOfFrame) {
  inEndOfFrame_ = endOfFrame;
  int frame = clock_->FrameCount();
  size_t count = routines_.size();  // routines started while this runs wait for the next step
  for (size_t i = 0; i < count; ++i) {
    // Fetched by index because a step may start routines and make the vector grow. The slot itself
    // is allocated separately and does not move.
    RoutineSlot* s = routines_[i].get();
    if (s->dead) continue;
    using K = RoutineWait::Kind;
    bool ready = false;
    if (endOfFrame) {
      // A routine that asks for the end of frame during Update of frame 7 resumes at the end of
      // frame 7. One that asks again during that step would match at once, so it is held back
      // until the end of frame 8.
      ready = s->kind == K::EndOfFrame && !(s->suspendFrame == frame && s->suspendedInEnd);
    } else if (s->suspendFrame < frame) {
      // Reached only by routines suspended in an earlier frame, so a wait begun in Update never
      // ends within the same frame.
      switch (s->kind) {
        case K::None:
        case K::NextFrame: ready = true; break;
        // A microsecond of slack: sums of frame deltas drift below exact multiples.
        case K::ScaledSeconds: ready = clock_->Time() >= s->deadline - 1e-6; break;
        case K::Realtime: ready = clock_->RealtimeSinceStartup() >= s->deadline - 1e-6; break;
        case K::Operation: ready = !s->op || s->op->IsDone(); break;
        case K::EndOfFrame: break;
      }
    }
    if (ready) Step(s);
  }
  // Cleared so that routines started outside this step are not recorded as suspended at the end of
  // the frame.
  inEndOfFrame_ = false;
  // Sweep finished and stopped routines.
  for (auto& s : routines_)
    if (s->dead && !s->running && s->h) {
      // Destroying the handle also destroys the locals the routine still holds; clearing it
      // afterwards prevents a second destroy.
      s->h.destroy();
      s->h = {};
    }
  // A stopped routine whose step is still on the stack keeps its slot for a later sweep, because a
  // coroutine may be destroyed only while suspended.
  std::erase_if(routines_, [](auto& s) { return s->dead && !s->running; });
}

// The owner must match as well as the id, so a component can't stop another's routine. Ids start
// at 1, so the 0 returned by a failed start matches nothing.
void Engine::StopRoutine(Component* owner, RoutineId id) {
  for (auto& s : routines_)
    if (s->owner == owner && s->id == id) s->dead = true;
}

void Engine::StopRoutines(Component* owner) {
  for (auto& s : routines_)
    if (s->owner == owner) s->dead = true;
}

}  // namespace cp::engine
