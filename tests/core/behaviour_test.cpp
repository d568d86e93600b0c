/*
 * Runs the script-backed components on real nodes inside a script environment and checks when
 * their callbacks run, when they are bound and when they are released. The fixture supplies two
 * script modules, one that creates the script objects and one that collects log lines, and a test
 * replaces a module before adding a component to see how a missing function is handled. Components
 * are woken through Add, then driven by engine frames, pointer events or direct calls, and the
 * results are read from C++ counters, the engine log or script globals.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/host/JsActorlet.h"
#include "core/host/JsDropDown.h"
#include "core/host/JsEnvManager.h"
#include "core/host/JsPointerBehaviours.h"
#include "env_fixture.h"
#include "platform/engine/Engine.h"

using cp::engine::Engine;
using cp::engine::LogType;
using cp::engine::Scenode;
using VozIrarozari::JsEnvManager;

namespace {

// Both creators note their calls in the global created and return an empty object as the script
// side. The first joins the names into one string; the second keeps them as a pair, so that a null
// name stays distinguishable from the text 'null'.
const char* kCreators = R"(
globalThis.created = [];
export function BehaviourDelegateCreator(moduleName, exportName, node) {
    created.push(moduleName + ':' + exportName);
    return {};
}
export function CreateJsActorletDelegate(moduleName, exportName, actorlet) {
    created.push([moduleName, exportName]);
    return {};
}
)";

class BehaviourTest : public envtest::EnvTest {
protected:
    void SetUp() override {
        EnvTest::SetUp();
        // The creator is looked up when a component wakes, so the modules have to be registered
        // before any test calls Add.
        game.Module("VozIrarozari", kCreators);
        game.Module("DirIvuZIV", envtest::kLogModule);
    }
    void ExpectScript(const std::string& condition) {
        // A false condition throws inside the script with its own text in the message. That text
        // passes through JsStringLiteral because conditions contain quotes that would otherwise
        // end the string early.
        JsEnvManager::Instance().GetJSEnv()->Eval(
            "if (!(" + condition + ")) throw new Error(" + Jaspel::JsStringLiteral("failed: " + condition) + ");",
            "check");
    }
    // A component on a new node, woken only after `prepare` ran on it.
    template <class T>
    T* Add(const std::function<void(T&)>& prepare = {}) {
        auto* node = Scenode::Create("item");
        // A component added to an active node would wake at once and bind before prepare had set
        // its names.
        node->SetActive(false);
        T* c = node->AddComponent<T>();
        if (prepare) prepare(*c);
        node->SetActive(true);
        return c;
    }
};

}  // namespace

TEST_F(BehaviourTest, LifecycleHooksTestTheAliveFlagAndTheOthersDoNot) {
    int behaviourUpdates = 0, actorletUpdates = 0, clicks = 0, drags = 0, drops = 0;
    auto* b = Add<VozIrarozari::JsBehaviour>();
    b->m_jsUpdate = [&] { ++behaviourUpdates; };
    auto* a = Add<VozIrarozari::JsActorlet>();
    a->jsUpdate = [&] { ++actorletUpdates; };
    auto* click = Add<VozIrarozari::JsBehaviourClick>();
    click->m_jsOnPointerClick = [&](cp::ui::PointerEventPtr) { ++clicks; };
    auto* drag = Add<VozIrarozari::JsBehaviourDrag>();
    drag->m_jsOnPointerEnter = [&](cp::ui::PointerEventPtr) { ++drags; };
    auto* drop = Add<VozIrarozari::JsDropDown>();
    drop->AddListener([&](cp::ui::PointerEventPtr) { ++drops; });

    // One round is one frame for the two update callbacks plus one pointer event for each of the
    // other three, so a callback that runs adds exactly 1 to its counter.
    auto fire = [&] {
        Engine::Get().RunFrame();
        auto e = std::make_shared<cp::ui::PointerEventData>();
        cp::ui::SendPointerEvent(click->Node(), cp::ui::PointerEventKind::Click, e);
        cp::ui::SendPointerEvent(drag->Node(), cp::ui::PointerEventKind::Enter, e);
        cp::ui::SendPointerEvent(drop->Node(), cp::ui::PointerEventKind::Click, e);
    };
    fire();
    EXPECT_EQ(behaviourUpdates, 1);
    JsEnvManager::Instance().Dispose();
    fire();
    EXPECT_EQ(behaviourUpdates, 1);  // flag clear: nothing called
    // The actorlet's update and the pointer callbacks do not look at the flag, so the second round
    // still counts for them.
    EXPECT_EQ(actorletUpdates, 2);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(drags, 2);
    EXPECT_EQ(drops, 2);
    EXPECT_TRUE(drop->IsExpanded());
}

TEST_F(BehaviourTest, BindsOnceWithItsNamesAndNeverAgainAfterDestroy) {
    auto* b = Add<VozIrarozari::JsBehaviour>([](auto& c) {
        c.ModuleName = "game/Panel";
        c.ExportName = "Panel";
    });
    EXPECT_TRUE(b->m_isInit);
    EXPECT_TRUE(b->getJSObject());
    // A repeated Init on a bound component must not reach the creator: created would then hold the
    // entry twice and the join would differ.
    b->Init();
    ExpectScript("created.join() === 'game/Panel:Panel'");
    EXPECT_TRUE(log.Contains(LogType::Info, "Hostside JSBehaviour Awake,the name = game/Panel:Panel"));
    EXPECT_TRUE(log.Contains(LogType::Info, "[ModuleName]game/Panel"));
}

TEST_F(BehaviourTest, MissingCreatorLeavesAPlainComponent) {
    // Replaces the module from SetUp with one that lacks the creator. The component logs the error
    // and still counts as initialised, but has no script object.
    game.Module("VozIrarozari", "export const nothing = 0;");
    auto* b = Add<VozIrarozari::JsBehaviour>();
    EXPECT_TRUE(log.Contains(LogType::Error, "Create Function Error"));
    EXPECT_FALSE(b->getJSObject());
    EXPECT_TRUE(b->m_isInit);
    Engine::Get().RunFrame();  // empty callbacks: nothing to call, nothing fails
    EXPECT_FALSE(log.Contains(LogType::Exception, ""));
}

TEST_F(BehaviourTest, UiEventsAreLoggedAndForwarded) {
    auto* b = Add<VozIrarozari::JsBehaviour>();
    b->OnUIEvent("btnOk");
    std::string got;
    b->m_jsOnUIEvent = [&](std::string name) { got = name; };
    b->OnUIEvent("btnCancel");
    EXPECT_EQ(got, "btnCancel");
    // The first event came before a handler was set and the second after, so the two log texts
    // differ; the order of the entries is the order of the calls.
    ExpectScript("__log.join('|') === '####### no bind Click button btnOk|####### Click button btnCancel'");
}

TEST_F(BehaviourTest, WriteLogWithoutScriptLogFallsBackToTheEngineLog) {
    game.Module("DirIvuZIV", "export const other = 1;");
    auto* b = Add<VozIrarozari::JsBehaviour>();
    // With no log function in the module, the line goes to the engine log and the caller sees no
    // exception.
    EXPECT_NO_THROW(b->OnUIEvent("btnOk"));
    EXPECT_TRUE(log.Contains(LogType::Info, "####### no bind Click button btnOk"));
}

TEST_F(BehaviourTest, SchedulerWaitsRealTimeAndEndsWithTheComponent) {
    // At 30 frames a second one frame is 33.3 ms. The first frame and the 43 below make 44, or
    // 1467 ms, short of 1500; three more make 47, or 1567 ms, which is past it.
    Engine::Get().SetClock(std::make_unique<cp::engine::VirtualClock>(30));
    Engine::Get().GetClock().SetTimeScale(0);  // a paused game: real time still passes
    auto* b = Add<VozIrarozari::JsBehaviour>();
    auto* gone = Add<VozIrarozari::JsBehaviour>();
    int calls = 0, cancelled = 0;
    b->Scheduler([&] { ++calls; }, 1500);
    gone->Scheduler([&] { ++cancelled; }, 1500);
    b->Scheduler(nullptr, 100);  // an empty callback is allowed and does nothing
    Engine::Get().RunFrame();
    // Destroyed after one frame, long before its 1500 ms are over, so its pending call has to be
    // dropped.
    Engine::Get().Destroy(gone);
    for (int i = 0; i < 43; ++i) Engine::Get().RunFrame();  // 44 frames: 1.47 s
    EXPECT_EQ(calls, 0);
    for (int i = 0; i < 3; ++i) Engine::Get().RunFrame();
    EXPECT_EQ(calls, 1);
    // Two more seconds, enough for a repeating timer to fire again.
    for (int i = 0; i < 60; ++i) Engine::Get().RunFrame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(cancelled, 0);
}

TEST_F(BehaviourTest, FindUIItemTakesTheFirstEntryOfThatName) {
    auto* b = Add<VozIrarozari::JsBehaviour>();
    auto* first = Scenode::Create("first");
    auto* second = Scenode::Create("second");
    *b->m_lstObj2JS = {std::make_shared<VozIrarozari::Obj2JS>(VozIrarozari::Obj2JS{"btn", first}),
                       std::make_shared<VozIrarozari::Obj2JS>(VozIrarozari::Obj2JS{"btn", second})};
    EXPECT_EQ(b->FindUIItem("btn"), first);
    EXPECT_EQ(b->FindUIItem("BTN"), nullptr) << "names are case-sensitive";
    // Reaching a null entry, or a null list, is a null reference.
    b->m_lstObj2JS->push_back(nullptr);
    // The search stops at the match in first place and does not get as far as the null in third;
    // "none" matches neither entry and runs into it.
    EXPECT_EQ(b->FindUIItem("btn"), first);
    EXPECT_THROW(b->FindUIItem("none"), Jaspel::NullReferenceException);
    b->m_lstObj2JS = nullptr;
    EXPECT_THROW(b->FindUIItem("btn"), Jaspel::NullReferenceException);
}

TEST_F(BehaviourTest, ThrowingDestroyHookStillClearsTheCallbacks) {
    auto* drag = Add<VozIrarozari::JsBehaviourDrag>();
    // Shares ownership of the component, so its fields can still be read after DestroyImmediate.
    auto keep = std::static_pointer_cast<VozIrarozari::JsBehaviourDrag>(drag->shared_from_this());
    drag->m_jsUpdate = [] {};
    drag->m_jsOnPointerMove = [](cp::ui::PointerEventPtr) {};
    drag->m_jsOnDestroy = [] { throw std::runtime_error("destroy hook failed"); };
    EXPECT_TRUE(log.Contains(LogType::Info, "Awake.......................item"));
    // The hook's exception ends up in the log instead of leaving this call, and clearing covers
    // the callbacks of the base class as well as those the drag class adds.
    Engine::Get().DestroyImmediate(drag);
    EXPECT_TRUE(log.Contains(LogType::Exception, "destroy hook failed"));
    EXPECT_FALSE(keep->m_jsUpdate);
    EXPECT_FALSE(keep->m_jsOnDestroy);
    EXPECT_FALSE(keep->m_jsOnPointerMove);
    EXPECT_FALSE(keep->getJSObject());
}

TEST_F(BehaviourTest, ActorletBindsOnWakeOnlyWithBothNames) {
    auto* named = Add<VozIrarozari::JsActorlet>([](auto& a) {
        a.moduleName = "game/Hero";
        a.exportName = "Hero";
    });
    EXPECT_TRUE(named->initialized);
    int wakes = 0, enables = 0;
    named->jsAwake = [&] { ++wakes; };
    // Returns before the hook, which is why jsAwake can be set after binding without being run.
    named->Init(false);  // already bound: nothing
    EXPECT_EQ(wakes, 0);

    auto* late = Add<VozIrarozari::JsActorlet>();
    EXPECT_FALSE(late->initialized);
    late->jsAwake = [&] { ++wakes; };
    late->jsOnEnable = [&] { ++enables; };
    // The node is already awake, so this late Init has to run the awake and enable hooks itself.
    late->Init(false);
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(enables, 1);
    // Unset names reach the script as null, not as empty strings.
    ExpectScript("created.length === 2 && created[0].join() === 'game/Hero,Hero' && created[1][0] === null && "
                 "created[1][1] === null");
}

TEST_F(BehaviourTest, DropDownSelectionCallsWithoutEventData) {
    auto* drop = Add<VozIrarozari::JsDropDown>();
    int calls = 0;
    // Starts as true, so the check below fails unless the callback has really stored a false.
    bool hadData = true;
    drop->AddListener([&](cp::ui::PointerEventPtr e) {
        ++calls;
        hadData = e != nullptr;
    });
    cp::ui::SendPointerEvent(drop->Node(), cp::ui::PointerEventKind::Select, nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(hadData);
    EXPECT_TRUE(drop->IsSelected());
    EXPECT_TRUE(log.Contains(LogType::Info, "OBX1B333 OnPointerClick Call Hostside"));
    // Without a listener the click still expands the drop-down, while the call count stays at 1.
    drop->RemoveListener();
    cp::ui::SendPointerEvent(drop->Node(), cp::ui::PointerEventKind::Click, std::make_shared<cp::ui::PointerEventData>());
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(drop->IsExpanded());
}

namespace {
// Set by a hook that destroyed its own component: whether the hook's own callback was still alive afterwards.
std::weak_ptr<int> gHookToken;
bool gTokenAliveAfterDestroy = false;

// A callback that destroys `c` from inside its own call, then checks that its closure is still there.
template <class... A>
std::function<void(A...)> SelfDestroying(cp::engine::Component* c) {
    // Once this function returns, the closure holds the one strong reference, copied along with
    // it, and the global just watches. If destroying the component freed the closure in the middle
    // of its call, the token would be expired on the next line of the callback. It stays alive
    // when the caller holds its own copy of the callback for the length of the call.
    auto token = std::make_shared<int>(0);
    gHookToken = token;
    return [token, c](A...) {
        Engine::Get().DestroyImmediate(c);
        gTokenAliveAfterDestroy = !gHookToken.expired();
    };
}
}  // namespace

TEST_F(BehaviourTest, ComponentDestroyedInsideItsOwnCallbackOutlivesTheCall) {
    using Event = cp::ui::PointerEventPtr;
    auto event = std::make_shared<cp::ui::PointerEventData>();
    struct Case {
        const char* name;
        std::function<void()> run;
    };
    // One entry for each way a callback is entered: by a frame, by a direct event method or by a
    // listener. Each makes its own component, so the cases do not depend on one another.
    const Case cases[] = {
        {"behaviour update",
         [&] {
             auto* b = Add<VozIrarozari::JsBehaviour>();
             b->m_jsUpdate = SelfDestroying<>(b);
             Engine::Get().RunFrame();
         }},
        {"behaviour ui event",
         [&] {
             auto* b = Add<VozIrarozari::JsBehaviour>();
             b->m_jsOnUIEvent = SelfDestroying<std::string>(b);
             b->OnUIEvent("btnOk");
         }},
        {"actorlet update",
         [&] {
             auto* a = Add<VozIrarozari::JsActorlet>();
             a->jsUpdate = SelfDestroying<>(a);
             Engine::Get().RunFrame();
         }},
        {"click",
         [&] {
             auto* c = Add<VozIrarozari::JsBehaviourClick>();
             c->m_jsOnPointerClick = SelfDestroying<Event>(c);
             c->OnPointerClick(event);
         }},
        {"drag",
         [&] {
             auto* d = Add<VozIrarozari::JsBehaviourDrag>();
             d->m_jsOnPointerDown = SelfDestroying<Event>(d);
             d->OnPointerDown(event);
         }},
        {"drop-down",
         [&] {
             auto* d = Add<VozIrarozari::JsDropDown>();
             d->AddListener(SelfDestroying<Event>(d));
             d->OnPointerClick(event);
         }},
    };
    for (const auto& c : cases) {
        // Cleared for each case, so a callback that did not run fails the check instead of
        // inheriting true from the case before.
        gTokenAliveAfterDestroy = false;
        c.run();
        EXPECT_TRUE(gTokenAliveAfterDestroy) << c.name;
        EXPECT_TRUE(gHookToken.expired()) << c.name << ": the callback is released once the call is over";
    }
}

TEST_F(BehaviourTest, CallbacksOfAResetEnvironmentFailOncePerBehaviour) {
    game.Module("game/hooks.mjs", "export function tick() { globalThis.ticks = (globalThis.ticks || 0) + 1; }");
    auto hook = JsEnvManager::Instance().GetJSEnv()->ExecuteModule<Jaspel::Action<>>("game/hooks.mjs", "tick");
    ASSERT_TRUE(hook);
    auto* first = Add<VozIrarozari::JsBehaviour>();
    auto* second = Add<VozIrarozari::JsBehaviour>();
    // Both behaviours share one script function, so one frame raises ticks to 2.
    first->m_jsUpdate = second->m_jsUpdate = hook;
    Engine::Get().RunFrame();
    ExpectScript("globalThis.ticks === 2");
    // The hook belongs to the environment that is discarded here, so calling it from now on fails.
    JsEnvManager::Instance().ResetJSEnv(std::nullopt);
    // Lines logged up to and including the reset must not enter the count.
    log.Clear();
    // Two behaviours over ten frames would give 20 lines if each failing call were logged; 2 shows
    // that a behaviour reports the failure once.
    for (int frame = 0; frame < 10; ++frame) Engine::Get().RunFrame();
    std::size_t disposed = 0;
    for (const auto& e : log.Entries())
        if (e.text.find("JsEnv had disposed!") != std::string::npos) ++disposed;
    EXPECT_EQ(disposed, 2u) << "one line per behaviour, not one per frame";
}
