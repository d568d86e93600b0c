/*
 * Pins down the order in which the engine calls component hooks, and what happens to nodes,
 * scenes, messages and posted work at frame boundaries. Most tests attach probes that append
 * "tag.Hook" to the fixture's journal, run frames by hand, and compare the whole sequence. The
 * fixture installs a virtual clock and resets the process state after each test, because the
 * engine is a singleton. The last test uses a component that destroys itself or its node from
 * inside a hook.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "helpers/ProcessState.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

using namespace cp::engine;

namespace {

// Points at the running test's journal. Note() dereferences it unchecked, so a Probe may exist
// only between SetUp and the end of TearDown, while the fixture's vector is alive.
std::vector<std::string>* gJournal = nullptr;

// Records every hook as "name.Hook".
class Probe : public Component {
 public:
  std::string tag = "p";
  // Both callbacks run after the hook has been noted, so whatever they trigger appears in the
  // journal behind the hook that caused it.
  std::function<void(Probe*)> onAwake, onUpdate;
  void Note(const char* hook) { gJournal->push_back(tag + "." + hook); }
  void Awake() override {
    Note("Awake");
    if (onAwake) onAwake(this);
  }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void Update() override {
    Note("Update");
    if (onUpdate) onUpdate(this);
  }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gJournal = &journal;
    // Time comes from the virtual clock, so the frames do not depend on how fast the machine runs.
    Engine::Get().SetClock(std::make_unique<VirtualClock>(30));
  }
  // The probes note into `journal` until they are gone.
  void TearDown() override { cp::testing::ResetProcessState(); }
  std::vector<std::string> journal;
};

Probe* AddProbe(Scenode* n, std::string tag) {
  // The tag must be set before Awake, so wake-time hooks see it: create disabled-node style via a factory.
  struct Tagged : Probe {};
  static std::string pending;
  pending = std::move(tag);
  // The factory captures nothing and reads the tag from the static `pending`. Overwriting it at
  // the next call is harmless, because AddComponent runs the factory before it returns. The type
  // name is registered again on each call.
  ComponentTypes::Register("TaggedProbe", typeid(Probe), [] {
    auto p = std::make_shared<Probe>();
    p->tag = pending;
    return p;
  });
  return static_cast<Probe*>(n->AddComponent("TaggedProbe"));
}

}  // namespace

TEST_F(EngineTest, AwakeAndOnEnableRunInsideAddComponentAndWakesNest) {
  auto* node = Scenode::Create("a");
  ComponentTypes::Register("Inner", typeid(Probe), [] {
    auto p = std::make_shared<Probe>();
    p->tag = "inner";
    return p;
  });
  ComponentTypes::Register("Outer", typeid(Probe), [] {
    auto p = std::make_shared<Probe>();
    p->tag = "outer";
    // Adding Inner from within Outer's Awake makes the wake-ups nest: Inner gets both Awake and
    // OnEnable before Outer gets its own OnEnable.
    p->onAwake = [](Probe* self) { self->Node()->AddComponent("Inner"); };
    return p;
  });
  node->AddComponent("Outer");
  EXPECT_EQ(journal, (std::vector<std::string>{"outer.Awake", "inner.Awake", "inner.OnEnable", "outer.OnEnable"}));
}

TEST_F(EngineTest, StartRunsOnceBeforeFirstUpdateAndLateComponentsWaitAFrame) {
  auto* node = Scenode::Create("a");
  auto* p = AddProbe(node, "p");
  p->onUpdate = [](Probe* self) {
    // p updates in both frames; the check keeps it from adding a second late component in the
    // second one.
    if (!self->Node()->GetComponent("TaggedProbe2")) {
      ComponentTypes::Register("TaggedProbe2", typeid(Probe), [] {
        auto q = std::make_shared<Probe>();
        q->tag = "late";
        return q;
      });
      self->Node()->AddComponent("TaggedProbe2");
    }
  };
  Engine::Get().RunFrame();
  Engine::Get().RunFrame();
  // The first frame ends with late.Awake and late.OnEnable, which run inside p.Update. The second
  // begins with late.Start, because pending Starts run before the frame's Updates, and only then
  // come p.Update and late.Update.
  EXPECT_EQ(journal, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "p.Update", "late.Awake",
                                               "late.OnEnable", "late.Start", "p.Update", "late.Update"}));
}

// Among started components, one enabled by another's Update gets no hook before its Start in the next frame.
TEST_F(EngineTest, ComponentEnabledMidFrameWaitsForItsStart) {
  auto* node = Scenode::Create("a");
  auto* a = AddProbe(node, "a");
  auto* b = AddProbe(node, "b");
  // Disabled before any frame has run, b has had Awake and OnEnable but no Start, so the first
  // frame leaves its Start pending.
  b->SetEnabled(false);
  Engine::Get().RunFrame();
  a->onUpdate = [b](Probe*) { b->SetEnabled(true); };
  journal.clear();
  Engine::Get().RunFrame();
  EXPECT_EQ(journal, (std::vector<std::string>{"a.Update", "b.OnEnable"}));
  journal.clear();
  Engine::Get().RunFrame();
  EXPECT_EQ(journal, (std::vector<std::string>{"b.Start", "a.Update", "b.Update"}));
}

TEST_F(EngineTest, InactiveNodeWakesOnActivationAndDisabledComponentSkipsOnEnable) {
  auto* parent = Scenode::Create("parent");
  parent->SetActive(false);
  auto* child = Scenode::Create("child", parent);
  auto* p = AddProbe(child, "p");
  EXPECT_TRUE(journal.empty());
  EXPECT_FALSE(child->ActiveInHierarchy());
  // Awake depends only on the node being active, OnEnable also on the component's own flag.
  // Activating the parent therefore gives Awake alone, and enabling the component later gives
  // OnEnable without a second Awake.
  p->SetEnabled(false);
  parent->SetActive(true);
  EXPECT_EQ(journal, (std::vector<std::string>{"p.Awake"}));
  p->SetEnabled(true);
  parent->SetActive(false);
  EXPECT_EQ(journal, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.OnDisable"}));
}

TEST_F(EngineTest, DestroyIsDeferredToEndOfFrameDisableThenDestroy) {
  auto* root = Scenode::Create("root");
  auto* child = Scenode::Create("child", root);
  AddProbe(root, "r");
  AddProbe(child, "c");
  // The Ref does not keep the node alive; it tests false once the node is gone, which a raw
  // pointer could not show.
  Ref<Scenode> ref(child);
  Engine::Get().RunFrame();
  journal.clear();
  Destroy(root);
  EXPECT_TRUE(ref);  // still alive until the end of the frame
  Engine::Get().RunFrame();
  EXPECT_FALSE(ref);
  // The doomed nodes still get their Update in this frame. Then OnDisable runs through the whole
  // subtree, parent first, before the first OnDestroy.
  EXPECT_EQ(journal, (std::vector<std::string>{"r.Update", "c.Update", "r.OnDisable", "c.OnDisable", "r.OnDestroy",
                                               "c.OnDestroy"}));
  EXPECT_TRUE(Engine::Get().ActiveScene()->Roots().empty());
}

TEST_F(EngineTest, DestroyImmediateRemovesAtOnce) {
  auto* node = Scenode::Create("n");
  auto* p = AddProbe(node, "p");
  Ref<Component> ref(p);
  // Unlike Destroy(), this runs OnDisable and OnDestroy before it returns; no frame is needed.
  DestroyImmediate(p);
  EXPECT_FALSE(ref);
  EXPECT_EQ(node->GetComponent<Probe>(), nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.OnDisable", "p.OnDestroy"}));
}

TEST_F(EngineTest, ThrowingHookIsLoggedAndFrameGoesOn) {
  LogCapture log;
  auto* a = AddProbe(Scenode::Create("a"), "a");
  AddProbe(Scenode::Create("b"), "b");
  a->onUpdate = [](Probe*) { throw std::runtime_error("boom"); };
  Engine::Get().RunFrame();
  EXPECT_TRUE(log.Contains(LogType::Exception, "Update: boom"));
  // b comes after a in the frame, so its Update shows that the exception ended only a's hook and
  // not the frame.
  EXPECT_NE(std::find(journal.begin(), journal.end(), "b.Update"), journal.end());
}

TEST_F(EngineTest, SingleLoadKeepsOnlyPersistentObjects) {
  auto& e = Engine::Get();
  // The builder runs when the load completes, with "Next" already the active scene, so a node
  // created here belongs to it.
  e.RegisterScene("Next", [](Scene&) { Scenode::Create("made-by-next"); });
  auto* keep = Scenode::Create("keep");
  auto* child = Scenode::Create("kept-child", keep);
  DontDestroyOnLoad(child);  // moves its root
  Ref<Scenode> gone(Scenode::Create("gone"));
  e.LoadScene("Next");
  EXPECT_TRUE(gone);  // the load completes at the end of the frame
  e.RunFrame();
  EXPECT_FALSE(gone);
  EXPECT_EQ(e.ActiveScene()->Name(), "Next");
  EXPECT_EQ(e.FindNode("keep"), keep);
  EXPECT_EQ(e.FindNode("made-by-next")->GetScene(), e.ActiveScene());
  EXPECT_EQ(keep->GetScene(), e.PersistentScene());
}

TEST_F(EngineTest, MessageFromAnotherThreadArrivesOnMainThreadNextFrame) {
  LogCapture log;
  auto* node = Scenode::Create("Receiver");
  auto* p = AddProbe(node, "p");
  std::string got;
  // A default thread id equals no running thread's id, so the comparison below passes only if the
  // handler really ran.
  std::thread::id where;
  p->OnMessage("OnResult", [&](const std::string& text) {
    got = text;
    where = std::this_thread::get_id();
  });
  // The thread is joined before any frame runs, so an empty `got` shows that SendMessage only
  // queues. The other two messages fail at delivery, one for want of a node, one for want of a
  // handler, and each leaves a warning.
  std::thread([] {
    Engine::Get().SendMessage("Receiver", "OnResult", "payload");
    Engine::Get().SendMessage("Nobody", "OnResult", "x");
    Engine::Get().SendMessage("Receiver", "Unknown", "x");
  }).join();
  EXPECT_TRUE(got.empty());
  Engine::Get().RunFrame();
  EXPECT_EQ(got, "payload");
  EXPECT_EQ(where, std::this_thread::get_id());
  EXPECT_TRUE(log.Contains(LogType::Warning, "Nobody"));
  EXPECT_TRUE(log.Contains(LogType::Warning, "Unknown"));
}

TEST_F(EngineTest, FindWalksPathsAndKeepsChildOrder) {
  auto* root = Scenode::Create("root");
  auto* a = Scenode::Create("a", root);
  auto* b = Scenode::Create("b", a);
  Scenode::Create("c", root);
  EXPECT_EQ(root->Find("a/b"), b);
  EXPECT_EQ(root->Find("a/x"), nullptr);
  EXPECT_EQ(root->GetChild(1)->Name(), "c");
  // b is a child of a, so hanging a beneath b is refused.
  EXPECT_FALSE(a->SetParent(b));  // no cycles
  b->SetParent(root);
  // A node given a new parent goes to the end of its children: root held a and c, so b becomes
  // index 2.
  EXPECT_EQ(root->GetChild(2), b);
}

TEST_F(EngineTest, MainThreadQueueRunsPostedItemsAndLogsFailures) {
  LogCapture log;
  int ran = 0;
  // `ran` is a plain int because the posted items run inside RunFrame on the main thread, not on
  // the posting thread. The item that throws sits between the two counting ones, so a count of 2
  // shows the queue went on after it.
  std::thread([&] {
    Engine::Get().Post([&] { ++ran; });
    Engine::Get().Post([] { throw std::runtime_error("bad item"); });
    Engine::Get().Post([&] { ++ran; });
  }).join();
  Engine::Get().RunFrame();
  EXPECT_EQ(ran, 2);
  EXPECT_TRUE(log.Contains(LogType::Exception, "bad item"));
}

namespace {

// Destroys itself or its node from one hook; counts its OnDestroy calls.
struct SelfDestroyer : Component {
  enum class Hook { Awake, OnEnable, OnDisable, OnDestroy };
  enum class Target { Self, Node };
  // The settings are static because the engine constructs the component itself and may call Awake
  // before AddComponent returns. They must be set before the component is added.
  static inline Hook hook;
  static inline Target target;
  static inline int destroys = 0;
  // Nothing of this object is read after the destroy call, since the object may be gone by then.
  void Act(Hook h) {
    if (h != hook) return;
    if (target == Target::Self)
      DestroyImmediate(this);
    else
      DestroyImmediate(Node());
  }
  void Awake() override { Act(Hook::Awake); }
  void OnEnable() override { Act(Hook::OnEnable); }
  void OnDisable() override { Act(Hook::OnDisable); }
  void OnDestroy() override {
    // Counted before Act(), so a second entry caused by destroying from within OnDestroy would
    // show as 2.
    ++destroys;
    Act(Hook::OnDestroy);
  }
};

}  // namespace

TEST_F(EngineTest, HookThatDestroysItsOwnObjectRunsOnDestroyOnceAndLeavesNothingDangling) {
  using H = SelfDestroyer::Hook;
  using T = SelfDestroyer::Target;
  // What starts the case: adding the component to an active node, activating a node that was
  // inactive when it was added, or destroying the component or the node from outside.
  enum class Trigger { AddComponent, Activate, DestroyComponent, DestroyNode };
  struct Case {
    H hook;
    T target;
    Trigger trigger;
  } cases[] = {
      {H::Awake, T::Self, Trigger::AddComponent},        {H::Awake, T::Node, Trigger::AddComponent},
      {H::OnEnable, T::Node, Trigger::Activate},         {H::OnDisable, T::Self, Trigger::DestroyComponent},
      {H::OnDisable, T::Node, Trigger::DestroyComponent}, {H::OnDestroy, T::Self, Trigger::DestroyComponent},
      {H::OnDestroy, T::Node, Trigger::DestroyComponent}, {H::OnDestroy, T::Self, Trigger::DestroyNode},
      {H::OnDisable, T::Node, Trigger::DestroyNode},
  };
  for (auto& c : cases) {
    // Names the failing case by its index in the table; this works because `c` is a reference into
    // the array.
    SCOPED_TRACE(static_cast<int>(&c - cases));
    SelfDestroyer::hook = c.hook;
    SelfDestroyer::target = c.target;
    SelfDestroyer::destroys = 0;
    auto* parent = Scenode::Create("parent");
    auto* node = Scenode::Create("n", parent);
    // An inactive node holds back Awake and OnEnable, so AddComponent returns a live pointer and
    // the hook fires at SetActive(true) below.
    if (c.trigger == Trigger::Activate) node->SetActive(false);
    Ref<Scenode> nodeRef(node);
    auto* comp = node->AddComponent<SelfDestroyer>();
    if (c.trigger == Trigger::AddComponent) {
      EXPECT_EQ(comp, nullptr);  // gone before AddComponent returns: no dangling pointer
    } else {
      ASSERT_NE(comp, nullptr);
      Ref<Component> ref(comp);
      if (c.trigger == Trigger::Activate) node->SetActive(true);
      if (c.trigger == Trigger::DestroyComponent) DestroyImmediate(comp);
      if (c.trigger == Trigger::DestroyNode) DestroyImmediate(node);
      EXPECT_FALSE(ref);
    }
    EXPECT_EQ(SelfDestroyer::destroys, 1);
    // The node outlives the case only if the component removed just itself and the trigger did not
    // destroy the node. With OnDisable and DestroyComponent, for example, target Self leaves the
    // node and target Node takes it along.
    EXPECT_EQ(nodeRef.Get() != nullptr, c.target == T::Self && c.trigger != Trigger::DestroyNode);
    // The parent survives every case, so it is removed here to leave the next one a clean scene.
    DestroyImmediate(parent);
  }
}
