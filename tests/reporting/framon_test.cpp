/*
 * Checks what FramonAgent answers and where its calls end up. A test prepares answers, calls the
 * agent, then reads two records: the Bridge journal for calls to the Java agent class, and
 * framon::Calls() or the figures beside it for the native monitor. Frame figures appear after the
 * engine has run frames, and GPU timings are read after the render thread has been flushed. A
 * start is remembered, even a failed one, and the next InitContext answers -1, so tests that
 * expect 0 or -3 must begin with an agent that has not been started.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/android/AndroidBridge.h"
#include "platform/engine/Engine.h"
#include "platform/engine/RenderThread.h"
#include "platform/engine/SystemInfo.h"
#include "platform/sdk/FramonControl.h"
#include "platform/sdk/KinesaControl.h"
#include "reporting/Framon.h"

using namespace Nubrex::Framon;
namespace framon = cp::sdk::framon;
using cp::android::Bridge;

namespace {

// Keeps the journal's order, so an index into the result is the position among the calls to this
// one method.
std::vector<cp::android::Call> AgentCalls(const std::string& method) {
  std::vector<cp::android::Call> out;
  for (const auto& c : Bridge::Journal())
    if (c.target == FramonAgent::kAgentClass && c.method == method) out.push_back(c);
  return out;
}

// A frame clock whose every frame takes the given time.
class FixedClock : public cp::engine::Clock {
public:
  explicit FixedClock(double seconds) : seconds_(seconds) {}
  double RealtimeSinceStartup() const override { return real_; }

protected:
  // Adds the step to the real time as well, so the real time and the frame deltas cannot drift
  // apart.
  double NextDelta() override {
    real_ += seconds_;
    return seconds_;
  }

private:
  double seconds_, real_ = 0;
};

// Changes a copy of the current graphics record and writes it back, so the other fields keep their
// values.
void UseGles3() {
  auto g = cp::engine::SystemInfo::Graphics();
  g.deviceType = 11;
  cp::engine::SystemInfo::SetGraphics(g);
}

}  // namespace

TEST(FramonNotStarted, OperationsAnswerTheirDefaults) {
  int indexCalls = 0;
  // The counter shows that PostFrame runs the callback once even before a start, while the native
  // post-frame entry stays uncalled.
  FramonAgent::SetPostFrameCallback([&] { return static_cast<uint32_t>(++indexCalls); });
  FramonAgent::PostFrame();
  EXPECT_EQ(indexCalls, 1);
  EXPECT_EQ(framon::Calls().Count("vexoNativePostFrame"), 0u);
  // Without a start, each query has its own answer: a text such as "error" or "NA", -2 for a
  // device class and -1 for figures.
  EXPECT_EQ(FramonAgent::GetSDKVersion(), "error");
  EXPECT_EQ(FramonAgent::GetSDKDefinedDeviceID(), "NA");
  EXPECT_EQ(FramonAgent::CheckDeviceClass("d"), -2);
  EXPECT_EQ(FramonAgent::CheckDeviceClassByString("d", "{}"), -2);
  EXPECT_EQ(FramonAgent::GetApmInfo(FramonAgent::ApmInfoType::Pss, false), -1);
  EXPECT_EQ(FramonAgent::GetDiskStorageAvailableSizeInKiB(), -1);
  // The level state is kept on this side, so it changes without a start, but the Java agent hears
  // nothing of it.
  FramonAgent::MarkLevelLoad("level-1");
  EXPECT_TRUE(FramonAgent::IsInLevelState());
  EXPECT_NE(cp::engine::Engine::Get().FindNode("EnginexFramonCallBackGameObejct"), nullptr);
  EXPECT_TRUE(AgentCalls("markLevelLoad").empty());
}

TEST(FramonStart, SecondStartIsRefusedButStillStartsDeviceAdaptation) {
  (void)cp::engine::Engine::Get();
  EXPECT_EQ(FramonAgent::InitContext("app", true, 4), 0);
  // The refused second start sends no second initContext to the agent, yet it runs the Kinesa
  // initialisation again, hence the counts of 2 below.
  EXPECT_EQ(FramonAgent::InitContext("app", true, 4), -1);
  EXPECT_EQ(cp::sdk::kinesa::Calls().Count("Kinesa_InitEnginex"), 2u);
  EXPECT_EQ(cp::sdk::kinesa::Calls().Count("Kinesa_EnableLog"), 2u);
  ASSERT_EQ(AgentCalls("initContext").size(), 1u);
  EXPECT_EQ(cp::android::ToText(AgentCalls("initContext")[0].args.at(2)), "\"enginex\"");
  EXPECT_EQ(AgentCalls("setEngineMetaInfo").at(0).args.size(), 11u);
  EXPECT_NE(cp::engine::Engine::Get().FindNode("VexoScenode"), nullptr);
  EXPECT_TRUE(framon::ResolutionFuncSet());
  // Calls the registered function as the native side would; it must hand back the screen's width
  // and height, followed by 0.
  framon::CallResolutionFunc();
  EXPECT_EQ(framon::LastResolution(), (std::vector<int32_t>{cp::engine::Screen::Width(), cp::engine::Screen::Height(), 0}));
}

TEST(FramonStart, WithoutAnActivityTheStartFailsForGood) {
  (void)cp::engine::Engine::Get();
  Bridge::SetAnswer("com.enginex.player.EnginexPlayer", "currentActivity",
                    [](const cp::android::Call&) { return cp::android::Value(false); });
  EXPECT_EQ(FramonAgent::InitContext("app", false, 4), -3);
  // The first attempt counts as the start although it failed with -3, so a retry gets -1 and not a
  // second -3.
  EXPECT_EQ(FramonAgent::InitContext("app", false, 4), -1);
  (void)FramonAgent::GetSDKVersion();
  EXPECT_EQ(AgentCalls("getSDKVersion").size(), 1u) << "the agent object exists although it was never started";
  EXPECT_EQ(cp::engine::Engine::Get().FindNode("VexoScenode"), nullptr);
}

TEST(FramonStarted, DeviceQueriesRouteToTheirSide) {
  (void)cp::engine::Engine::Get();
  ASSERT_EQ(FramonAgent::InitContext("app", false, 4), 0);
  // The temperature is read from the native monitor under number 262, while Pss below goes to the
  // Java agent and leaves one getApmInfo call there.
  framon::SetInfo(262, 45);
  EXPECT_EQ(FramonAgent::GetApmInfo(FramonAgent::ApmInfoType::CpuTemperature, false), 45);
  (void)FramonAgent::GetApmInfo(FramonAgent::ApmInfoType::Pss, false);
  EXPECT_EQ(AgentCalls("getApmInfo").size(), 1u);
  // Core numbers 0 to 32 are accepted at both ends of the range, -1 and 33 are refused. Core 0
  // asks for 512 + 0 = 512 as a current frequency, core 32 for 1024 + 32 = 1056 as a maximum.
  struct Case {
    int32_t core;
    bool max;
    int32_t asked;  // -1: refused without asking
  } cases[] = {{33, false, -1}, {-1, false, -1}, {0, false, 512}, {32, true, 1056}, {33, true, -1}};
  for (const auto& c : cases) {
    // Clears the earlier cases' calls, so the size check below counts this case alone.
    framon::Reset();
    const int32_t r = c.max ? FramonAgent::GetCpuMaxFreq(c.core) : FramonAgent::GetCpuFreq(c.core, true);
    const auto calls = framon::Calls().Calls("vexoNativeGetInfo");
    if (c.asked < 0) {
      EXPECT_EQ(r, -1) << c.core;
      EXPECT_TRUE(calls.empty()) << c.core;
    } else {
      ASSERT_EQ(calls.size(), 1u) << c.core;
      EXPECT_EQ(calls[0].args, (std::vector<std::string>{std::to_string(c.asked), c.max ? "0" : "1"}));
    }
  }
  // Both setters end in the same agent method; its second argument tells them apart, 0 for the
  // scene and 1 for the default.
  FramonAgent::SetSceneQuality(3);
  FramonAgent::SetDefaultQuality(3);
  const auto q = AgentCalls("setQulaity");
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(cp::android::ToText(q[0].args[1]), "0");
  EXPECT_EQ(cp::android::ToText(q[1].args[1]), "1");
}

TEST(FramonFrames, FrameFiguresComeFromTheFrameClock) {
  UseGles3();
  framon::SetPostCpuFlag(1);
  framon::SetPostGpuFlag(1);
  auto& engine = cp::engine::Engine::Get();
  // At 50 frames a second a frame lasts 1000 / 50 = 20 ms, which gives lastMs 20, fps 50 and a CPU
  // time of 200 in units of 0.1 ms.
  engine.SetClock(std::make_unique<cp::engine::VirtualClock>(50));
  ASSERT_EQ(FramonAgent::InitContext("app", false, 4), 0);
  FramonAgent::MarkLevelLoad("table");
  engine.RunFrames(10);
  const auto f = framon::Frames();
  EXPECT_EQ(f.frames, 10);
  EXPECT_EQ(f.lastMs, 20);
  EXPECT_DOUBLE_EQ(f.fps, 50.0);
  const auto cpu = framon::CpuTimes();
  ASSERT_FALSE(cpu.empty());
  EXPECT_EQ(cpu.back().first, 200) << "one frame of real time, in 0.1 ms";
  EXPECT_EQ(cpu.back().second, engine.GetClock().FrameCount());
  // GPU timings are taken on the render thread, so its queue must be worked off before they are
  // read.
  cp::engine::RenderThread::Flush();
  const auto gpu = framon::GpuTimings();
  ASSERT_FALSE(gpu.empty());
  EXPECT_EQ(gpu[0].thread, cp::engine::RenderThread::Id());
  FramonAgent::MarkLevelFin();
  const auto before = framon::CpuTimes().size();
  // Two more frames after the level's end raise the frame count from 10 to 12 but add no CPU time.
  engine.RunFrames(2);
  EXPECT_EQ(framon::CpuTimes().size(), before) << "no CPU time outside a level";
  EXPECT_EQ(framon::Frames().frames, 12);
}

TEST(FramonFrames, FrameTimeIsTruncatedAndOtherGraphicsGetNoCpuOrGpuTiming) {
  framon::SetPostCpuFlag(1);
  framon::SetPostGpuFlag(1);  // but the graphics API is not OpenGL ES 3
  // 0.0169 s is 16.9 ms; the expected 16 tells cutting off from rounding, which would give 17.
  FixedClock clock(0.0169);
  FramonAgent::SetFrameClock(&clock);
  auto& engine = cp::engine::Engine::Get();
  ASSERT_EQ(FramonAgent::InitContext("app", false, 4), 0);
  FramonAgent::MarkLevelLoad("table");
  // This clock was given to the agent and not to the engine, so the test begins a frame on it by
  // hand.
  clock.BeginFrame();
  engine.RunFrames(3);
  EXPECT_EQ(framon::Frames().lastMs, 16);
  EXPECT_TRUE(framon::CpuTimes().empty());
  cp::engine::RenderThread::Flush();
  EXPECT_TRUE(framon::GpuTimings().empty());
  // The clock lives on this test's stack, so the agent must give up its address before the test
  // returns.
  FramonAgent::SetFrameClock(nullptr);
}

TEST(FramonNotices, LogNoticeParsingTable) {
  // A notice is a number and a detail with an underscore between them. The "[Framon]" prefix is
  // dropped, a doubled underscore counts as one, a number that cannot be read becomes 0, and text
  // with no underscore or with three parts is no notice.
  struct Case {
    std::string text;
    std::optional<std::pair<int32_t, std::string>> notice;
  } cases[] = {
      {"[Framon]12_detail", std::pair<int32_t, std::string>{12, "detail"}},
      {"12__detail", std::pair<int32_t, std::string>{12, "detail"}},
      {"x_detail", std::pair<int32_t, std::string>{0, "detail"}},
      {"1_2_3", std::nullopt},
      {"nothing", std::nullopt},
      {"_", std::pair<int32_t, std::string>{0, ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseLogNotice(c.text), c.notice) << c.text;
}

TEST(FramonNotices, MessagesReachTheObservers) {
  auto& engine = cp::engine::Engine::Get();
  std::vector<std::string> got;
  FramonAgent::SetOnLogObserver([&](int32_t code, const std::string& msg, const std::string& ext) {
    got.push_back(std::to_string(code) + "|" + msg + "|" + ext);
  });
  FramonAgent::SetOnSetQualityObserver([&](const std::string& q) { got.push_back("quality " + q); });
  // The number before the underscore becomes the code and the rest arrives as ext, so msg stays
  // empty: "7||late".
  engine.SendMessage("EnginexFramonCallBackGameObejct", "FramonOnLog", "[Framon]7_late");
  engine.SendMessage("EnginexFramonCallBackGameObejct", "FramonOnSetQuality", "high");
  engine.RunFrame();
  EXPECT_EQ(got, (std::vector<std::string>{"7||late", "quality high"}));
}

TEST(FramonPairJson, FlatStringsWithAbsentValuesAsNull) {
  EXPECT_EQ(PairJson({}), "{}");
  // An absent value turns into the quoted text "null", not a JSON null, and a quote inside a value
  // is escaped.
  EXPECT_EQ(PairJson({{"a", "1"}, {"b", std::nullopt}, {"q", "x\"y"}}), R"({"a":"1","b":"null","q":"x\"y"})");
}
