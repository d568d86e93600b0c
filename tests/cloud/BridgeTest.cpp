/*
 * Exercises the bridge that carries SDK callbacks to registered objects, found by id and then
 * called by handler name or by number. A test queues calls through `ctl` and runs engine frames;
 * the pump delivers them during a frame, and the recording classes keep what arrived for
 * comparison. Objects without an id take the other path, in which the manager updates them each
 * frame and passes on pause, quit and disable. The manager, the pump, the id counter and the log
 * of SDK calls are shared state, so each test body runs through InFreshProcess. Tests that queue
 * calls must start the pump first.
 */
#include <gtest/gtest.h>

#include "helpers/FreshProcess.h"

#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cloud/bridge/NubrexTarget.h"
#include "cloud/bridge/QuadrinObjectManager.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/NubrexControl.h"

namespace cloudtest {

using namespace Nubrex;

// Records what reaches it, by name or by number.
class Listener : public QuadrinObject {
public:
  Listener() = default;
  // With `reflectible` false the object gets no id and ObjectId stays 0; `accept` true puts it on
  // the manager's per-frame list, as Ticker does.
  Listener(bool reflectible, bool accept) : QuadrinObject(reflectible, accept) {}

  // One entry per delivered call, in order of arrival. Tests compare the whole vector, so an
  // extra, missing or reordered call shows up.
  std::vector<std::string> seen;
  // Makes OnText destroy its own object while the pump is still delivering.
  bool destroyOnText = false;

  // The table is static because it is returned by reference and shared by all instances. It starts
  // from the base class's table, and each entry carries the shape of its method's parameters: a
  // text message sent to OnData finds the name but is not delivered.
  const QuadrinHandlerTable& Handlers() const override {
    static const QuadrinHandlerTable table = QuadrinHandlerTable(&QuadrinObject::Handlers())
                                                 .On("OnText", &Listener::OnText)
                                                 .On("OnPtr", &Listener::OnPtr)
                                                 .On("OnInt", &Listener::OnInt)
                                                 .On("OnResult", &Listener::OnResult)
                                                 .On("OnData", &Listener::OnData)
                                                 .On("OnIntData", &Listener::OnIntData)
                                                 .On("OnResultData", &Listener::OnResultData)
                                                 .On("Fail", &Listener::Fail);
    return table;
  }
  // Calls by number do not go through the handler table; the number arrives here as it was sent.
  void PerformVoidMethodWithId(int32_t id) override { seen.push_back("id " + std::to_string(id)); }
  void PerformVoidMethodWithParam(int32_t id, const std::string& p) override {
    seen.push_back("param " + std::to_string(id) + " " + p);
  }
  void PerformVoidMethodWithBuffer(int32_t id, const uint8_t*, int32_t length) override {
    seen.push_back("buffer " + std::to_string(id) + " " + std::to_string(length));
  }

private:
  void OnText(const std::string& t) {
    seen.push_back("text " + t);
    // The entry is recorded before Destroy, so the call that ends the object is still counted.
    if (destroyOnText) Destroy();
  }
  void OnPtr(const void* p) { seen.push_back(p ? "ptr" : "null ptr"); }
  void OnInt(int32_t v) { seen.push_back("int " + std::to_string(v)); }
  void OnResult(const Result& r) { seen.push_back("result " + r.ToString()); }
  // Recording the size tells an empty buffer that was delivered ("data 0") from a call that was
  // dropped (no entry).
  void OnData(const Bytes& b) { seen.push_back("data " + std::to_string(b.size())); }
  void OnIntData(int32_t v, const Bytes& b) { seen.push_back("intdata " + std::to_string(v) + " " + std::to_string(b.size())); }
  void OnResultData(const Result& r, const Bytes& b) {
    seen.push_back("resultdata " + r.ToString() + " " + std::to_string(b.size()));
  }
  // Lets a test see whether an exception leaving a handler stops the calls queued behind it.
  void Fail(const std::string&) { throw std::runtime_error("handler failed"); }
};

// A subclass: the base class's handlers stay reachable.
class Derived : public Listener {
public:
  const QuadrinHandlerTable& Handlers() const override {
    // The qualified call to Listener::Handlers is not virtual. An unqualified one would come back
    // into this function while its static table is still being initialised.
    static const QuadrinHandlerTable table =
        QuadrinHandlerTable(&Listener::Handlers()).On("OnMore", &Derived::OnMore);
    return table;
  }

private:
  void OnMore(int32_t v) { seen.push_back("more " + std::to_string(v)); }
};

// Has no id, so SDK calls cannot address it; it lives on the per-frame list and counts what the
// manager passes on.
class Ticker : public QuadrinObject {
public:
  Ticker() : QuadrinObject(false, true) {}
  int updates = 0, timeouts = 0, quits = 0, disables = 0;
  std::vector<bool> pauses;
  std::function<void()> onUpdate;
  void OnUpdate(float) override {
    ++updates;
    // Runs after the count, so a callback sees its own update included. Calling an empty
    // std::function would throw, hence the test.
    if (onUpdate) onUpdate();
  }
  void OnTimeOut() override { ++timeouts; }
  void OnApplicationQuit() override { ++quits; }
  void OnApplicationPause(bool paused) override { pauses.push_back(paused); }
  void OnDisable() override { ++disables; }
};

}  // namespace cloudtest

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_bridge_test {

using namespace Nubrex;
namespace ctl = cp::sdk::nubrex;
using cp::engine::Engine;

using cloudtest::Derived;
using cloudtest::Listener;
using cloudtest::Ticker;

namespace {

class Bridge : public ::testing::Test {
protected:
  // Virtual time makes frame lengths independent of the machine's speed. The frame counts in the
  // time-out test depend on this argument.
  void SetUp() override { Engine::Get().SetClock(std::make_unique<cp::engine::VirtualClock>(5)); }
  // Frames run the manager's update, and with it the pump.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Engine::Get().RunFrame();
  }
  // Comes before anything is queued, so the frame run here delivers none of the test's own calls.
  void StartPump() {
    NubrexTarget::Instance().Initialize();
    Frames(1);
  }
};

}  // namespace

TEST_F(Bridge, ManagerRegistersTheTenCallbacksAndLivesOnAPersistentObject) {
  cp::testing::InFreshProcess([&] {
    auto first = QuadrinObject::New<Listener>();
    // Read before any frame has run: making the first object is enough to set up the manager. The
    // ten setters come before nubrex_add_PlatformObject, so the SDK has its callbacks by the time
    // it hears of an object.
    const auto entries = ctl::Calls().Entries();
    const std::vector<std::string> expected = {
        "nubrex_set_SendMessageCallback",          "nubrex_set_SendStructCallback",
        "nubrex_set_SendResultCallback",           "nubrex_set_SendResultStructCallback",
        "nubrex_set_SendBufferCallback",           "nubrex_set_SendResultBufferCallback",
        "nubrex_set_SendResultStructBufferCallback", "nubrex_set_SendVoidMethodCallback",
        "nubrex_set_SendVoidMethodParamCallback",  "nubrex_set_SendVoidMethodBufferCallback",
        "nubrex_add_PlatformObject"};
    EXPECT_EQ(entries, expected);
    auto* node = Engine::Get().FindNode("QuadrinObjectManager");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetScene(), Engine::Get().PersistentScene());
    EXPECT_EQ(&QuadrinObjectManager::Instance(), node->GetComponent<QuadrinObjectManager>());
  });
}

TEST_F(Bridge, IdsCountUpAndSkipIdsInUseAfterWrapping) {
  cp::testing::InFreshProcess([&] {
    auto a = QuadrinObject::New<Listener>();
    auto b = QuadrinObject::New<Listener>();
    auto noId = QuadrinObject::New<Listener>(false, false);
    EXPECT_EQ(a->ObjectId, 1u);
    EXPECT_EQ(b->ObjectId, 2u);
    EXPECT_EQ(noId->ObjectId, 0u);
    // The object without an id is not announced to the SDK; the other two are listed under their
    // class name.
    EXPECT_EQ(ctl::PlatformObjects(), (std::map<uint64_t, std::string>{{1, "cloudtest.Listener"}, {2, "cloudtest.Listener"}}));

    // The counter hands out the largest 64-bit value and then wraps to 0. That means "no id" and
    // is passed over, as are 1 and 2, which `a` and `b` still hold, so the next object gets 3.
    QuadrinObject::SetNextObjectId(std::numeric_limits<uint64_t>::max());
    auto last = QuadrinObject::New<Listener>();
    auto wrapped = QuadrinObject::New<Listener>();
    EXPECT_EQ(last->ObjectId, std::numeric_limits<uint64_t>::max());
    EXPECT_EQ(wrapped->ObjectId, 3u);  // 1 and 2 are still in use
  });
}

TEST_F(Bridge, ByNameDispatchFollowsNameShapeAndLengthRules) {
  cp::testing::InFreshProcess([&] {
    auto target = QuadrinObject::New<Derived>();
    StartPump();
    const uint64_t id = target->ObjectId;
    Bytes result;
    ASSERT_TRUE(Result(ErrorCode::Timeout, 1, 2, "r").Encode(result));

    // These five calls must be dropped silently: no such object, no such name, wrong case, a
    // payload of another shape, and no name at all.
    ctl::QueueSendMessage(999, "OnText", "unknown id");
    ctl::QueueSendMessage(id, "OnMissing", "unknown name");
    ctl::QueueSendMessage(id, "ontext", "names are case-sensitive");
    ctl::QueueSendMessage(id, "OnData", "wrong shape");
    ctl::QueueSendMessage(id, std::nullopt, "no name");
    ctl::QueueSendMessage(id, "OnText", "hi");
    ctl::QueueSendStruct(id, "OnPtr", ctl::Bytes{1});
    ctl::QueueSendResult(id, "OnInt", -4);
    // OnMore exists in Derived's table alone, while the calls around it reach handlers inherited
    // from Listener.
    ctl::QueueSendResult(id, "OnMore", 8);
    ctl::QueueSendBuffer(id, "OnData", ctl::Bytes{});
    ctl::QueueSendBuffer(id, "OnData", ctl::Bytes{1, 2, 3});
    ctl::QueueSendResultBuffer(id, "OnIntData", 5, ctl::Bytes{7, 7});
    ctl::QueueSendResultStruct(id, "OnResult", std::nullopt);   // no bytes: Unknown
    ctl::QueueSendResultStruct(id, "OnResult", result);
    ctl::QueueSendResultStruct(id, "OnResult", ctl::Bytes{0, 0});  // does not decode: no call
    // A missing result is treated differently here: alone it arrives as Unknown, but together with
    // a buffer it cancels the call. A missing buffer, as in the next line, arrives as an empty
    // one.
    ctl::QueueSendResultStructBuffer(id, "OnResultData", std::nullopt, ctl::Bytes{1});  // no call
    ctl::QueueSendResultStructBuffer(id, "OnResultData", result, std::nullopt);
    ctl::QueueSendVoidMethod(id, 1001);
    ctl::QueueSendVoidMethodParam(id, 1002, "p");
    ctl::QueueSendVoidMethodBuffer(id, 1003, ctl::Bytes{1, 2});
    ctl::QueueSendVoidMethod(999, 1001);
    // Opened before the frame, so anything logged during delivery would be caught.
    cp::engine::LogCapture log;
    Frames(1);

    // Of the 21 calls queued, 13 arrive, in the order they were queued. In "1, 2r" the result's
    // text "r" follows the second number with no separator.
    EXPECT_EQ(target->seen, (std::vector<std::string>{"text hi", "ptr", "int -4", "more 8", "data 0", "data 3",
                                                      "intdata 5 2", "result Unknown, 0, 0", "result Timeout, 1, 2r",
                                                      "resultdata Timeout, 1, 2r 0", "id 1001", "param 1002 p",
                                                      "buffer 1003 2"}));
    EXPECT_TRUE(log.Entries().empty());
  });
}

TEST_F(Bridge, AFailingHandlerIsContainedAndLogged) {
  cp::testing::InFreshProcess([&] {
    auto target = QuadrinObject::New<Listener>();
    StartPump();
    ctl::QueueSendMessage(target->ObjectId, "Fail", "x");
    // Queued behind the failing call and delivered in the same frame, which shows that the
    // exception ends one call and not the pass.
    ctl::QueueSendMessage(target->ObjectId, "OnText", "after");
    cp::engine::LogCapture log;
    Frames(1);
    EXPECT_TRUE(log.Contains(cp::engine::LogType::Exception, "handler failed"));
    EXPECT_EQ(target->seen, std::vector<std::string>{"text after"});
  });
}

// Destroy marks the object, and the removal follows once the pass is over, so the second message
// still arrives. OnText calls Destroy both times, yet the SDK is told of a single removal.
// `target` keeps the object alive, so `seen` can be read afterwards.
TEST_F(Bridge, DestroyInsideAPumpRemovesTheObjectInThatSameUpdate) {
  cp::testing::InFreshProcess([&] {
    auto target = QuadrinObject::New<Listener>();
    target->destroyOnText = true;
    const uint64_t id = target->ObjectId;
    StartPump();
    ctl::QueueSendMessage(id, "OnText", "bye");
    ctl::QueueSendMessage(id, "OnText", "still reachable until the pass ends");
    Frames(1);
    EXPECT_FALSE(QuadrinObjectManager::Instance().HasObject(id));
    EXPECT_EQ(ctl::Calls().Count("nubrex_remove_PlatformObject"), 1u);
    EXPECT_EQ(ctl::Calls().Calls("nubrex_remove_PlatformObject")[0].args[0], std::to_string(id));
    EXPECT_EQ(target->seen.size(), 2u);

    // The id is unknown by now, so the call is dropped and `seen` stays at two entries.
    ctl::QueueSendMessage(id, "OnText", "gone");
    Frames(2);
    EXPECT_EQ(target->seen.size(), 2u);
    EXPECT_EQ(ctl::Calls().Count("nubrex_remove_PlatformObject"), 1u);
  });
}

TEST_F(Bridge, PerFrameObjectsTimeOutOnceAndLeaveWhenDestroyed) {
  cp::testing::InFreshProcess([&] {
    auto ticker = QuadrinObject::New<Ticker>();
    // Two frames do not use up this time and the third does. The time-out then does not fire
    // again, although updates go on: 2 + 1 + 3 frames give 6.
    ticker->UpdateTimeLeft = 0.5f;
    Frames(2);
    EXPECT_EQ(ticker->timeouts, 0);
    Frames(1);
    EXPECT_EQ(ticker->timeouts, 1);
    Frames(3);
    EXPECT_EQ(ticker->timeouts, 1);
    EXPECT_EQ(ticker->updates, 6);

    ticker->Destroy();
    Frames(2);
    EXPECT_EQ(ticker->updates, 6);
    EXPECT_TRUE(QuadrinObjectManager::Instance().UpdatedObjects().empty());
  });
}

TEST_F(Bridge, ObjectsAddedDuringTheWalkAreUpdatedInTheSamePass) {
  cp::testing::InFreshProcess([&] {
    auto first = QuadrinObject::New<Ticker>();
    std::shared_ptr<Ticker> late;
    first->onUpdate = [&] {
      // The test on `late` keeps a further update from making another object.
      if (!late) late = QuadrinObject::New<Ticker>();
    };
    Frames(1);
    // The manager keeps updating `first` after the test: its callback must not outlive `late`.
    first->onUpdate = nullptr;
    first->Destroy();
    ASSERT_TRUE(late);
    // One frame has run, so a count of 1 means the walk reached the object that was added while it
    // was under way.
    EXPECT_EQ(late->updates, 1);
    late->Destroy();
  });
}

TEST_F(Bridge, PauseAndQuitReachPerFrameObjectsAndTheSdkQuitsOnce) {
  cp::testing::InFreshProcess([&] {
    auto a = QuadrinObject::New<Ticker>();
    auto b = QuadrinObject::New<Ticker>();
    // Has an id, unlike the two tickers, and so accounts for the single
    // nubrex_remove_PlatformObject expected at shutdown.
    auto withId = QuadrinObject::New<Listener>();
    Frames(1);
    Engine::Get().SetApplicationPause(true);
    Engine::Get().SetApplicationPause(false);
    EXPECT_EQ(a->pauses, (std::vector<bool>{true, false}));
    EXPECT_EQ(b->pauses, (std::vector<bool>{true, false}));

    // Drops the set-up calls, so that the exact comparison below sees just what shutdown does:
    // objects are removed first, then the SDK quits.
    ctl::Calls().Clear();
    Engine::Get().Shutdown();
    EXPECT_EQ(a->quits, 1);
    EXPECT_EQ(b->quits, 1);
    EXPECT_EQ(ctl::Calls().Entries(),
              (std::vector<std::string>{"nubrex_remove_PlatformObject", "nubrex_quit"}));
    EXPECT_TRUE(QuadrinObjectManager::Instance().Objects().empty());
    EXPECT_TRUE(QuadrinObjectManager::Instance().UpdatedObjects().empty());
    // A second quit, made by hand after shutdown, must not reach the SDK again.
    QuadrinObjectManager::Instance().OnApplicationQuit();
    EXPECT_EQ(ctl::Calls().Count("nubrex_quit"), 1u);
  });
}

TEST_F(Bridge, DisableEmptiesThePerFrameList) {
  cp::testing::InFreshProcess([&] {
    auto a = QuadrinObject::New<Ticker>();
    Frames(1);
    // Disabling tells each listed object once and then forgets it. Enabling the manager again does
    // not bring the object back, so its count stays at 1 through two more frames.
    QuadrinObjectManager::Instance().SetEnabled(false);
    EXPECT_EQ(a->disables, 1);
    QuadrinObjectManager::Instance().SetEnabled(true);
    Frames(2);
    EXPECT_EQ(a->updates, 1);
  });
}

TEST_F(Bridge, NetworkQueriesAndChangeEvent) {
  cp::testing::InFreshProcess([&] {
    StartPump();
    NubrexTarget& pump = NubrexTarget::Instance();
    std::vector<NetworkState> changes;
    const uint64_t sub = pump.OVNNetworkChangedEvent.Add([&](NetworkState s) { changes.push_back(s); });
    ctl::QueueNetworkChanged(1);
    Frames(1);
    // Unsubscribed before the second change is queued, so `changes` holds the first state alone.
    pump.OVNNetworkChangedEvent.Remove(sub);
    ctl::QueueNetworkChanged(0);
    Frames(1);
    EXPECT_EQ(changes, std::vector<NetworkState>{NetworkState::ReachableViaWWAN});

    // The queries ask the SDK directly, so unlike the queued change event they need no frame.
    ctl::SetNetworkState(3);
    EXPECT_EQ(pump.GetNetworkState(), NetworkState::ReachableViaOthers);
    DetailNetworkInfo info;
    info.DetailState = DetailNetworkState::ReachableViaWWAN_5G;
    info.Carrier = Carrier::ChinaUnicom;
    info.SSID = "lab";
    Bytes encoded;
    ASSERT_TRUE(info.Encode(encoded));
    ctl::SetDetailNetworkInfo(encoded);
    EXPECT_EQ(pump.GetDetailNetworkInfo().SSID, "lab");
    ctl::SetDetailNetworkInfo(std::nullopt);  // a failed query keeps the last answer
    const DetailNetworkInfo again = pump.GetDetailNetworkInfo();
    EXPECT_EQ(again.SSID, "lab");
    EXPECT_EQ(again.Carrier, Carrier::ChinaUnicom);

    // On a mobile network the answer has no SSID: the old Wi-Fi name must not survive into it.
    DetailNetworkInfo mobile;
    mobile.DetailState = DetailNetworkState::ReachableViaWWAN_4G;
    mobile.CarrierCode = "46001";
    ASSERT_TRUE(mobile.Encode(encoded));
    ctl::SetDetailNetworkInfo(encoded);
    const DetailNetworkInfo now = pump.GetDetailNetworkInfo();
    EXPECT_EQ(now.DetailState, DetailNetworkState::ReachableViaWWAN_4G);
    // The new answer replaces the old one whole: the carrier from the Wi-Fi answer is gone too,
    // not just the SSID.
    EXPECT_EQ(now.Carrier, Carrier::None);
    EXPECT_EQ(now.CarrierCode, "46001");
    EXPECT_EQ(now.SSID, "");
    ctl::SetDetailNetworkInfo(Bytes{0, 0, 0, 2, 0, 0, 0, 0, 0x7F, 0, 0, 0});  // does not decode: the last good answer
    // What is kept is the latest answer that decoded, the mobile one, and not the earlier "lab"
    // answer.
    const DetailNetworkInfo kept = pump.GetDetailNetworkInfo();
    EXPECT_EQ(kept.DetailState, DetailNetworkState::ReachableViaWWAN_4G);
    EXPECT_EQ(kept.CarrierCode, "46001");
  });
}

}  // namespace cloud_bridge_test
