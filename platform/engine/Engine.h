#pragma once
// The engine: scenes, the frame loop, messages by name and the main-thread queue. One per process (Get()).
//
// A frame (RunFrame, main thread) runs these steps in order:
//   1. clock starts the frame; queued input applies (Input); main-thread log subscribers get lines written on
//      other threads;
//   2. messages by name sent since the last frame are delivered;
//   3. Start for components that have not started;
//   4. FixedUpdate, once per fixed step that fits in the scaled time that passed;
//   5. Update, then the tweens advance (Tweens::Tick);
//   6. routines waiting for the next frame, seconds or an operation resume;
//   7. the main-thread queue: items posted before this step runs (items they post wait for the next frame);
//   8. LateUpdate, then the UI phases (CanvasUpdate: rect-dimension callbacks, layout, graphics), then
//      OnRenderObject;
//   9. end of frame: routines waiting for it resume, deferred destroys happen, requested scene loads finish.
// Each hook, routine step, message handler and queued item is caught; an exception becomes an engine exception
// line and the frame goes on.
//
// Scenes are code: RegisterScene(name, builder). LoadScene takes effect at the end of the frame: a Single load
// destroys every object outside the persistent scene, then builds the new scene, which becomes active; an
// Additive load builds the scene beside the others. Objects made by a builder join the scene being built; other
// new objects join the active scene. DontDestroyOnLoad moves an object's root into the persistent scene.
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/engine/AsyncOperation.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Component.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Scenode.h"

namespace cp::engine {

class WorkerPool;

enum class LoadSceneMode { Single, Additive };

class Engine {
 public:
  // The process's engine; the thread that first asks is the main thread until RunFrame runs on another.
  static Engine& Get();

  // Main thread ---------------------------------------------------------------------------------------------
  void RunFrame();
  // Runs frames until Quit() or the count runs out (a negative count: no limit).
  void RunFrames(int count);
  // Sends OnApplicationQuit to every component, then destroys every object (the player calls this once).
  void Shutdown();

  Clock& GetClock() { return *clock_; }
  // Replaces the clock (before the first frame).
  void SetClock(std::unique_ptr<Clock> clock);

  void RegisterScene(std::string name, std::function<void(Scene&)> builder);
  bool HasScene(std::string_view name) const;
  // An unregistered name is an engine error and nothing happens.
  void LoadScene(std::string name, LoadSceneMode mode = LoadSceneMode::Single);
  // Null for an unregistered name (with an engine error).
  std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string name, LoadSceneMode mode = LoadSceneMode::Single);
  Scene* ActiveScene() const { return active_; }
  Scene* PersistentScene() const { return persistent_.get(); }
  // Loaded scenes in load order, the persistent scene last.
  std::vector<Scene*> Scenes() const;
  void DontDestroyOnLoad(Scenode* node);

  // First active node with this name over all scenes (roots first, then depth first); null if none.
  Scenode* FindNode(std::string_view name) const;
  // First active node with this tag, in the same order; null if none.
  Scenode* FindWithTag(std::string_view tag) const;

  // Deferred to the end of the frame (a second call is a no-op).
  void Destroy(Object* object);
  void DestroyImmediate(Object* object);

  // Broadcasts the application hooks (the player and tests drive these).
  void SetApplicationPause(bool paused);
  void SetApplicationFocus(bool focused);
  bool IsFocused() const { return focused_.load(); }

  // Any thread ------------------------------------------------------------------------------------------------
  bool IsMainThread() const { return std::this_thread::get_id() == mainThread_.load(); }
  // Runs `fn` on the main thread at the next queue step.
  void Post(std::function<void()> fn);
  // Delivered at the start of the next frame to the first active node named `objectName`, to each of its
  // components with a handler for `method`. An unknown node or method is a warning; the message is dropped.
  void SendMessage(std::string objectName, std::string method, std::string text);
  void Quit() { quit_.store(true); }
  bool QuitRequested() const { return quit_.load(); }
  // Test control: forgets a quit request, as a new process has none.
  void ForgetQuit() { quit_.store(false); }
  WorkerPool& Workers();

  // Internal: called by Scenode/Component.
  Scene* SceneForNewNode() const { return building_ ? building_ : active_; }
  // The set or order of nodes or components changed.
  void Touch() { ++generation_; }
  void RunActivation(Scenode* node);
  void RunDeactivation(Scenode* node);
  // Calls `fn`; an exception from it becomes an engine exception line naming the component and the hook.
  template <class F>
  static void CallHook(Component* c, const char* hook, F&& fn) {
    try {
      fn();
    } catch (...) {
      ReportHookException(c, hook);
    }
  }
  // Inside a catch block: logs the exception being handled.
  static void ReportHookException(Component* c, const char* hook);
  RoutineId StartRoutine(Component* owner, Routine routine);
  void StopRoutine(Component* owner, RoutineId id);
  void StopRoutines(Component* owner);

 private:
  Engine();
  ~Engine();
  struct SceneEntry;
  struct PendingLoad;
  struct RoutineSlot;
  struct Message;

  void DeliverMessages();
  template <class Match>
  Scenode* FindFirst(Match match) const;
  template <class F>
  void ForEachComponent(F&& fn) const;
  void ResumeRoutines(bool endOfFrame);
  void RunQueue();
  void FlushDestroys();
  void FinishLoads();
  void DoLoad(const std::string& name, LoadSceneMode mode);
  void Step(RoutineSlot* slot);
  void DestroyNow(Object* object);
  void DestroyNode(Scenode* node);
  void DestroyComponent(Component* c);
  void RunOnDestroy(Component* c);

  // Every component in frame order (`keep` holds them alive while hooks run); `unstarted` counts those not
  // started when the list was made (only the Start pass starts components, so at 0 it has nothing to do).
  struct ComponentList {
    std::vector<std::shared_ptr<Component>> keep;
    std::vector<Component*> components;
    std::size_t unstarted = 0;
  };
  std::shared_ptr<ComponentList> Snapshot() const;
  template <class Hook>
  void RunPass(const ComponentList& list, const char* name, Hook hook);

  std::atomic<std::thread::id> mainThread_;
  std::uint64_t generation_ = 0;
  mutable std::uint64_t snapshotGeneration_ = ~0ull;
  mutable std::shared_ptr<ComponentList> snapshot_;
  std::unique_ptr<Clock> clock_;
  double fixedAccumulator_ = 0;
  std::atomic<bool> quit_{false};
  std::atomic<bool> focused_{true};

  std::vector<std::pair<std::string, std::function<void(Scene&)>>> builders_;
  std::vector<std::shared_ptr<Scene>> scenes_;
  std::shared_ptr<Scene> persistent_;
  Scene* active_ = nullptr;
  Scene* building_ = nullptr;
  int nextSceneHandle_ = 1;
  std::vector<std::shared_ptr<PendingLoad>> loads_;

  std::vector<std::shared_ptr<Object>> pendingDestroys_;
  std::vector<std::shared_ptr<Object>> activationStack_;  // see RunActivation
  std::vector<std::unique_ptr<RoutineSlot>> routines_;
  RoutineId nextRoutine_ = 1;
  bool inEndOfFrame_ = false;

  std::mutex mu_;  // guards queue_ and messages_
  std::vector<std::function<void()>> queue_;
  std::vector<Message> messages_;
  std::unique_ptr<WorkerPool> workers_;
};

// Shorthands for the common calls.
inline void Destroy(Object* o) { Engine::Get().Destroy(o); }
inline void DestroyImmediate(Object* o) { Engine::Get().DestroyImmediate(o); }
inline void DontDestroyOnLoad(Scenode* n) { Engine::Get().DontDestroyOnLoad(n); }

}  // namespace cp::engine
