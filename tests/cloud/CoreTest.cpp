/*
 * Runs the core library wrappers against recorded native calls and checks what crosses the
 * boundary in both directions. Calls going out are read back from ctl::Calls() by name, order,
 * arguments and bytes. Traffic coming in is queued with ctl::Queue... functions and handed over
 * when Engine::RunFrame runs, so an expectation on a callback follows a frame. Each test body runs
 * through InFreshProcess, because the singletons it touches keep their state and several
 * expectations count from the very first call.
 */
#include <gtest/gtest.h>

#include "helpers/FreshProcess.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cloud/bridge/NubrexTarget.h"
#include "cloud/bridge/QuadrinObjectManager.h"
#include "cloud/core/ADebug.h"
#include "cloud/core/Nubrex.h"
#include "cloud/core/NubrexCore.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/NubrexControl.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_core_test {

using namespace Nubrex;
namespace ctl = cp::sdk::nubrex;
using cp::engine::Engine;
using cp::engine::LogCapture;
using cp::engine::LogType;

namespace {

// Doubles as a search string: the bring-up test looks for it in every captured log line.
constexpr const char* kKey = "0123456789abcdef0123456789abcdef";

// The caller's sequence that brings the core up.
void BringUp() {
  // NubrexCore goes first; the bring-up test expects nubrexcore_init ahead of every other library
  // call.
  NubrexCore::Instance().Initialize();
  auto info = std::make_shared<InitializeInfo>(42, kKey);
  INubrex::Instance().Initialize(info);
  INubrex::Instance().SetLogger(LogPriority::Debug, nullptr);
}

class Core : public ::testing::Test {
protected:
  // Installed before the test body starts, so every frame a test runs is already timed by this
  // clock.
  void SetUp() override { Engine::Get().SetClock(std::make_unique<cp::engine::VirtualClock>(30)); }
};

}  // namespace

TEST_F(Core, BringUpCallsTheLibrariesInOrderAndASecondBringUpOnlyReinitialises) {
  cp::testing::InFreshProcess([&] {
    LogCapture log;
    BringUp();
    // The whole list is compared, so an extra, missing or moved call fails. The ten Send callbacks
    // and the network callback are in place before nubrex_init, which means the library has its
    // receivers by the time it starts.
    EXPECT_EQ(ctl::Calls().Entries(),
              (std::vector<std::string>{"nubrexcore_init",
                                        "nubrex_set_SendMessageCallback",
                                        "nubrex_set_SendStructCallback",
                                        "nubrex_set_SendResultCallback",
                                        "nubrex_set_SendResultStructCallback",
                                        "nubrex_set_SendBufferCallback",
                                        "nubrex_set_SendResultBufferCallback",
                                        "nubrex_set_SendResultStructBufferCallback",
                                        "nubrex_set_SendVoidMethodCallback",
                                        "nubrex_set_SendVoidMethodParamCallback",
                                        "nubrex_set_SendVoidMethodBufferCallback",
                                        "nubrex_target_enginex_enable_ui_update",
                                        "nubrex_network_SetNetworkChangedCallback",
                                        "nubrex_init",
                                        "nubrex_setQuadrinLogger"}));
    EXPECT_EQ(ctl::Calls().Calls("nubrex_setQuadrinLogger")[0].args[0], "0");
    // The bytes given to nubrex_init are decoded back into a record, so the test checks the values
    // that arrive and not their layout. ASSERT stops here on a failed decode, since the fields
    // below would then mean nothing.
    InitializeInfo sent;
    ASSERT_TRUE(sent.Decode(ctl::Calls().Calls("nubrex_init")[0].bytes));
    EXPECT_EQ(sent.GameId, 42);
    EXPECT_EQ(sent.GameKey, kKey);

    // The pump and the default log plug-in are the per-frame objects; the pump runs every frame.
    EXPECT_EQ(QuadrinObjectManager::Instance().UpdatedObjects().size(), 2u);
    Engine::Get().RunFrame();
    Engine::Get().RunFrame();
    EXPECT_EQ(ctl::PumpCount(), 2u);

    // Cleared so that the next list holds only the second bring-up. The callbacks and
    // nubrexcore_init must not show up again; only the initialise record and the logger are sent
    // anew.
    ctl::Calls().Clear();
    BringUp();
    EXPECT_EQ(ctl::Calls().Entries(), (std::vector<std::string>{"nubrex_init", "nubrex_setQuadrinLogger"}));
    // A repeated Initialize still returns 0, although the list above shows that it no longer
    // reaches the library.
    EXPECT_EQ(NubrexCore::Instance().Initialize(), 0);
    // The capture was opened before the first bring-up, so this covers the lines of both. The game
    // key must not appear in any of them.
    for (const auto& line : log.Entries()) EXPECT_EQ(line.text.find(kKey), std::string::npos) << line.text;
  });
}

TEST_F(Core, InitializeReportsTheNativeCodeAndGuardsConnectorUse) {
  cp::testing::InFreshProcess([&] {
    // EXPECT_THROW checks only the type. The inner try reads the message and throws the same
    // exception on, so that both are verified.
    EXPECT_THROW(
        {
          try {
            NubrexCommon::RequireInitializeInfo();
          } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "INubrex.Instance.Initialize must be called before using Nubrex!");
            throw;
          }
        },
        std::logic_error);
    // The native code 14 must come back as ErrorCode::InvalidGameId. The record is stored all the
    // same: RequireInitializeInfo below returns it instead of throwing, with GameId 7.
    ctl::SetInitResult(14);
    const Result r = INubrex::Instance().Initialize(std::make_shared<InitializeInfo>(7, "k"));
    EXPECT_EQ(r.ErrorCode, ErrorCode::InvalidGameId);
    const auto held = NubrexCommon::RequireInitializeInfo();
    // A second bring-up replaces the record; what a connector already holds stays valid.
    INubrex::Instance().Initialize(std::make_shared<InitializeInfo>(8, "k"));
    EXPECT_EQ(held->GameId, 7);
    EXPECT_EQ(NubrexCommon::RequireInitializeInfo()->GameId, 8);

    try {
      // A null record throws, but it also drops the one held before: GameId 8 was current until
      // here, and InitializeInfo() is null afterwards.
      INubrex::Instance().Initialize(nullptr);
      FAIL();
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "QuadrinInfo could not be null!!");
    }
    EXPECT_EQ(NubrexCommon::InitializeInfo(), nullptr);
  });
}

TEST_F(Core, SetLoggerSetsTheFilterLevel) {
  cp::testing::InFreshProcess([&] {
    // One row gives the priority passed in, the ADebug level it must turn into, and which of the
    // three kinds of line still come out. Debug and Warning both end at Info, so nothing is
    // filtered; Event drops plain lines only; Error leaves errors alone; None silences all three.
    struct Case {
      LogPriority priority;
      ADebug::LogPriority level;
      bool log, event, error;
    };
    const Case cases[] = {
        {LogPriority::Debug, ADebug::LogPriority::Info, true, true, true},
        {LogPriority::Warning, ADebug::LogPriority::Info, true, true, true},
        {LogPriority::Event, ADebug::LogPriority::Event, false, true, true},
        {LogPriority::Error, ADebug::LogPriority::Error, false, false, true},
        {LogPriority::None, ADebug::LogPriority::None, false, false, false},
    };
    for (const auto& c : cases) {
      INubrex::Instance().SetLogger(c.priority, nullptr);
      EXPECT_EQ(ADebug::Level(), c.level);
      // Opened anew for each row, after SetLogger, so a line written under an earlier level cannot
      // satisfy this row.
      LogCapture log;
      ADebug::Log("plain");
      ADebug::LogEvent("event");
      ADebug::LogError("error");
      EXPECT_EQ(log.Contains(LogType::Info, "plain"), c.log) << int(c.priority);
      // Events are written with the Info type, like plain lines, so only the text tells the two
      // apart.
      EXPECT_EQ(log.Contains(LogType::Info, "event"), c.event) << int(c.priority);
      EXPECT_EQ(log.Contains(LogType::Error, "error"), c.error) << int(c.priority);
    }
  });
}

TEST_F(Core, SdkLogLinesReachTheInstalledSink) {
  cp::testing::InFreshProcess([&] {
    std::vector<std::string> lines;
    // The sink writes the priority as a number in front of the text, so one string checks both:
    // priority 3 and "hello" give "3hello".
    INubrex::Instance().SetLogger(LogPriority::Info,
                                  [&](LogPriority p, const std::string& t) { lines.push_back(std::to_string(int(p)) + t); });
    ctl::QueueLog(3, "hello");
    Engine::Get().RunFrame();
    // Taking the sink away has two uses: the line queued next must vanish, and the lambda, which
    // refers to the local vector, is no longer installed when that vector goes.
    INubrex::Instance().SetLogger(LogPriority::Info, nullptr);
    ctl::QueueLog(3, "dropped");
    Engine::Get().RunFrame();
    EXPECT_EQ(lines, std::vector<std::string>{"3hello"});
  });
}

TEST_F(Core, LogManagerRegistersEachPluginOnce) {
  cp::testing::InFreshProcess([&] {
    try {
      LogManager::Instance().Register(nullptr);
      FAIL();
    } catch (const std::invalid_argument& e) {
      EXPECT_STREQ(e.what(), "plugin instance could not be null");
    }
    // Counts plain lines only; the other two overrides are there to complete the interface.
    struct Counting : ILogger {
      int n = 0;
      void Log(const std::string&) override { ++n; }
      void LogError(const std::string&) override {}
      void LogException(const std::exception&) override {}
    };
    auto plugin = std::make_shared<Counting>();
    LogManager::Instance().Register(plugin);
    // The same pointer a second time must be ignored. Were it kept twice, the single Log below
    // would raise n to 2.
    LogManager::Instance().Register(plugin);
    ADebug::Log("once");
    EXPECT_EQ(plugin->n, 1);
  });
}

TEST_F(Core, FacadeQueries) {
  cp::testing::InFreshProcess([&] {
    ctl::SetInstanceId("inst-7");
    EXPECT_EQ(INubrex::Instance().GetInstanceId(), "inst-7");
    // With no id available the facade returns an empty string, so callers have no optional to
    // unwrap.
    ctl::SetInstanceId(std::nullopt);
    EXPECT_EQ(INubrex::Instance().GetInstanceId(), "");

    const UserInfo user(2, "abc");
    INubrex::Instance().SetUserInfo(&user);
    // The id 2 takes four bytes, high byte first, followed by the text length 3 in the same form
    // and then the characters without a terminator.
    EXPECT_EQ(ctl::Calls().Calls("nubrex_setUserInfo")[0].bytes, (Bytes{0, 0, 0, 2, 0, 0, 0, 3, 'a', 'b', 'c'}));
    ctl::SetSwitchPluginResult(false);
    EXPECT_FALSE(INubrex::Instance().SwitchPlugin("x"));

    // Numbers advance by two: 3, 5, 7. The absolute values hold because the sequence starts afresh
    // in this process.
    EXPECT_EQ(NubrexCommon::MsgSeq(), 3u);
    EXPECT_EQ(NubrexCommon::MsgSeq(), 5u);
    EXPECT_EQ(NubrexCommon::MsgSeq(), 7u);
  });
}

TEST_F(Core, RemoteConfigAndSpans) {
  cp::testing::InFreshProcess([&] {
    ctl::SetRemoteConfig("n", "12");
    ctl::SetRemoteConfig("s", "text");
    RemoteConfig& rc = RemoteConfig::Instance();
    EXPECT_EQ(rc.GetInt("n", 1), 12);
    EXPECT_EQ(rc.GetString("s", "dflt"), "text");
    // The two getters treat an unknown key differently: GetString returns an empty string and
    // ignores the default, while GetBool returns the default it was given.
    EXPECT_EQ(rc.GetString("unknown", "dflt"), "");
    EXPECT_TRUE(rc.GetBool("unknown", true));

    std::vector<std::string> refreshed;
    // Removed before the test ends: a subscriber must never outlive the local it writes to.
    const uint64_t sub =
        RemoteConfig::RemoteConfigRefreshedEvent().Add([&](const std::string& keys) { refreshed.push_back(keys); });
    NubrexTarget::Instance().Initialize();
    LogCapture log;
    // The changed keys travel as one comma-separated string, and subscribers receive it unsplit.
    // Nothing is expected until the next frame has run.
    ctl::QueueRemoteConfigRefreshed("n,s");
    Engine::Get().RunFrame();
    RemoteConfig::RemoteConfigRefreshedEvent().Remove(sub);
    EXPECT_EQ(refreshed, std::vector<std::string>{"n,s"});
    EXPECT_TRUE(log.Contains(LogType::Info, "OnConfigureRefreshed KeyList : n,s"));

    EXPECT_EQ(UnispanService::Instance().GetTraceId(), std::nullopt);
    // An empty trace id counts as none, the same as when no id was set at all.
    ctl::SetTraceId("");
    EXPECT_EQ(UnispanService::Instance().GetTraceId(), std::nullopt);
    ctl::SetTraceId("trace-1");
    EXPECT_EQ(UnispanService::Instance().GetTraceId(), "trace-1");
    ctl::SetContext("ctx");
    EXPECT_EQ(UnispanService::Instance().CreateContext("parent", 1), "ctx");
  });
}

TEST_F(Core, NetworkServiceReRaisesThePumpsChanges) {
  cp::testing::InFreshProcess([&] {
    std::vector<NetworkState> seen;
    const uint64_t sub = NetworkService::Instance().AddNetworkChanged([&](NetworkState s) { seen.push_back(s); });
    NubrexTarget::Instance().Initialize();
    // The raw number 2 must arrive as NetworkState::ReachableViaWiFi, after the frame that
    // delivers it.
    ctl::QueueNetworkChanged(2);
    Engine::Get().RunFrame();
    // Removed here because the handler refers to the local vector.
    NetworkService::Instance().RemoveNetworkChanged(sub);
    EXPECT_EQ(seen, std::vector<NetworkState>{NetworkState::ReachableViaWiFi});
  });
}

TEST_F(Core, ResourceIdsOnlyForKnownTypes) {
  cp::testing::InFreshProcess([&] {
    ctl::SetResourceId("icon", "drawable", 77);
    EXPECT_EQ(AndroidResourceTools::GetResourceID("icon", "drawable"), 77);
    // Cleared so that the count below concerns the second query alone. The type is matched by
    // case, so "Drawable" is unknown and gives 0 without asking the library.
    ctl::Calls().Clear();
    EXPECT_EQ(AndroidResourceTools::GetResourceID("icon", "Drawable"), 0);
    EXPECT_EQ(ctl::Calls().Count("nubrex_utils_get_res_id"), 0u);
  });
}

TEST_F(Core, BaseLibraryWrapperPassesValuesThrough) {
  cp::testing::InFreshProcess([&] {
    NubrexCore& core = NubrexCore::Instance();
    core.SetLogLevel(PlinthLogPriority::Error);
    core.SetLogMode(PlinthLogMode::AsyncCompressEncryt);
    core.SetUserInfo("2", "open");
    core.SetConfig("sec", "key", "val");
    ctl::SetRemoteConfigUrlResult(false);
    EXPECT_FALSE(core.SetRemoteConfigUrl("https://config.invalid/"));
    // Calls are listed in the order made, so index 0 is the log level and index 3 the config
    // entry. The size is asserted first, as it guards the indexing. Enums cross as numbers: Error
    // is sent as "4" and AsyncCompressEncryt as "2".
    const auto calls = ctl::Calls().All();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].args, std::vector<std::string>{"4"});
    EXPECT_EQ(calls[1].args, std::vector<std::string>{"2"});
    EXPECT_EQ(calls[2].args, (std::vector<std::string>{"2", "open"}));
    EXPECT_EQ(calls[3].args, (std::vector<std::string>{"sec", "key", "val"}));
  });
}

}  // namespace cloud_core_test
