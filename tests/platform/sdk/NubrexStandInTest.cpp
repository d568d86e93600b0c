/*
 * Drives the library through its C functions, while the ctl functions queue deliveries, preset
 * results and read back what was called. The two callbacks turn each delivery into one string in
 * g_seen, which the tests compare in order. Queued deliveries wait for
 * nubrex_target_enginex_update, which runs the callbacks on the thread that calls it. Both g_seen
 * and the library's state outlive a test, so the fixture resets them before each one.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/NubrexControl.h"
#include "platform/sdk/nubrex.h"

namespace ctl = cp::sdk::nubrex;

namespace {
std::vector<std::string> g_seen;
void OnMessage(uint64_t id, const char* fn, const char* text) {
  g_seen.push_back(std::to_string(id) + ":" + (fn ? fn : "<null>") + ":" + (text ? text : "<null>"));
  // Queued from inside a delivery: waits for the next pump.
  if (text && std::string(text) == "again") ctl::QueueSendMessage(id, "F", "later");
}
// Records pointer and length apart, since an empty buffer and an absent one both have length 0:
// "6:0:ptr" against "7:0:null".
void OnBuffer(uint64_t id, const char*, const uint8_t* data, int32_t length) {
  g_seen.push_back(std::to_string(id) + ":" + std::to_string(length) + ":" + (data ? "ptr" : "null"));
}

// Each test starts from a fresh library, whatever ran before it in this process.
class NubrexStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    ctl::Reset();
    g_seen.clear();
  }
};
}  // namespace

TEST_F(NubrexStandIn, DeliversQueuedCallbacksOnlyInsideThePump) {
  nubrex_set_SendMessageCallback(&OnMessage);
  nubrex_set_SendBufferCallback(&OnBuffer);
  ctl::QueueSendMessage(5, "OnText", "again");
  ctl::QueueSendBuffer(6, "OnData", ctl::Bytes{});
  ctl::QueueSendBuffer(7, "OnData", std::nullopt);
  EXPECT_TRUE(g_seen.empty());
  EXPECT_EQ(ctl::PendingDeliveries(), 3u);

  // A thread of its own makes the recorded pump thread differ from the test's. Its id is read
  // before join(), which clears it, and g_seen only after join(), so it needs no lock.
  std::thread pump([] { nubrex_target_enginex_update(); });
  const auto pumpId = pump.get_id();
  pump.join();
  EXPECT_EQ(g_seen, (std::vector<std::string>{"5:OnText:again", "6:0:ptr", "7:0:null"}));
  EXPECT_EQ(ctl::LastPumpThread(), pumpId);

  // The first pump delivered the three entries queued before it; the one OnMessage queued
  // meanwhile arrives only now.
  nubrex_target_enginex_update();
  EXPECT_EQ(g_seen.back(), "5:F:later");
  EXPECT_EQ(ctl::PumpCount(), 2u);
}

TEST_F(NubrexStandIn, JournalsCallsAndAnswersWithSetResults) {
  ctl::SetCoreInitResult(-3);
  ctl::SetInstanceId("inst-1");
  ctl::SetRemoteConfig("n", "12");
  EXPECT_EQ(nubrexcore_init(nullptr, 0), -3);
  nubrex_add_PlatformObject(1, "Nubrex.NubrexTarget");

  char buf[8];
  // "inst-1" takes 7 bytes with its terminator, so it fits the 8 here but not the 4 offered next.
  EXPECT_EQ(nubrex_getInstanceId(buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "inst-1");
  EXPECT_EQ(nubrex_getInstanceId(buf, 4), 0);  // does not fit
  EXPECT_EQ(plinth_remoteconfig_GetInt("n", 5), 12);
  EXPECT_EQ(plinth_remoteconfig_GetInt("missing", 5), 5);
  EXPECT_EQ(plinth_remoteconfig_GetString("missing", buf, sizeof buf, "dflt"), 0);

  EXPECT_EQ(ctl::Calls().Entries(),
            (std::vector<std::string>{"nubrexcore_init", "nubrex_add_PlatformObject", "nubrex_getInstanceId",
                                      "nubrex_getInstanceId", "plinth_remoteconfig_GetInt",
                                      "plinth_remoteconfig_GetInt", "plinth_remoteconfig_GetString"}));
  EXPECT_EQ(ctl::Calls().Calls("nubrex_add_PlatformObject")[0].args,
            (std::vector<std::string>{"1", "Nubrex.NubrexTarget"}));
  EXPECT_EQ(ctl::PlatformObjects().at(1), "Nubrex.NubrexTarget");
  nubrex_remove_PlatformObject(1);
  EXPECT_TRUE(ctl::PlatformObjects().empty());
}
