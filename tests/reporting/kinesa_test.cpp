#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SystemInfo.h"
#include "platform/sdk/KinesaControl.h"
#include "reporting/Kinesa.h"

using namespace Nubrex::Kinesa;
namespace kinesa = cp::sdk::kinesa;

namespace {

// Returns the argument lists of one entry point in call order, so a test can compare values and
// sequence together.
std::vector<std::vector<std::string>> Sent(const char* entry) {
  std::vector<std::vector<std::string>> out;
  for (const auto& c : kinesa::Calls().Calls(entry)) out.push_back(c.args);
  return out;
}

}  // namespace

TEST(KinesaFps, SamplesFarFromThePreviousOneAreSentSinglyAndEveryFifthSendsABatch) {
  // The samples differ from the one before by 30, 3, 7, 5 and 15.9. A difference of 5 or more is
  // sent singly, so 33 is left out, and the comparison is with the previous sample, not with the
  // last one sent.
  for (float v : {30.0f, 33.0f, 40.0f, 45.0f, 60.9f}) KinesaHelper::UpdateGameFps(v);
  using V = std::vector<std::string>;
  EXPECT_EQ(Sent("Kinesa_UpdateGameInfoII"), (std::vector<V>{{"5", "30"}, {"5", "40"}, {"5", "45"}, {"5", "60"}}))
      << "30 (from 0), 40 (7 from 33), 45 (exactly 5), 60.9 truncated";
  // The batch holds the key 5, the count 5 and then all five samples, 33 included. It keeps the
  // fractions that the single sends cut off; 60.9 prints as 60.900002 because it is a float.
  EXPECT_EQ(Sent("Kinesa_UpdateGameInfoIFL"), (std::vector<V>{{"5", "5", "30", "33", "40", "45", "60.900002"}}));
  // The batch starts again from nothing after a send: these four samples bring the total to nine,
  // one short of the second batch.
  for (float v : {61.0f, 61.0f, 61.0f, 61.0f}) KinesaHelper::UpdateGameFps(v);
  EXPECT_EQ(Sent("Kinesa_UpdateGameInfoIFL").size(), 1u) << "four samples make no batch";
}

TEST(KinesaLatency, TenSamplesMakeOneBatch) {
  for (int i = 1; i <= 9; ++i) KinesaNetworkHelper::UpdateGameLatency(static_cast<float>(i));
  EXPECT_TRUE(Sent("Kinesa_UpdateGameInfoIFL").empty());
  // The tenth sample goes in through the other helper class and still completes the batch, so both
  // classes feed the same samples.
  KinesaHelper::UpdateGameLatency(10);
  const auto batches = Sent("Kinesa_UpdateGameInfoIFL");
  ASSERT_EQ(batches.size(), 1u);
  // Key 12, then the count 10, then the samples in the order they arrived. Unlike the frame rate,
  // latency sends no single values.
  EXPECT_EQ(batches[0], (std::vector<std::string>{"12", "10", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}));
  EXPECT_TRUE(Sent("Kinesa_UpdateGameInfoII").empty());
}

TEST(KinesaUnusable, EveryOperationTakesItsFallback) {
  // With the service unable to work, queries answer fixed values of their own type and the sending
  // calls do nothing.
  kinesa::SetCanWork(false);
  EXPECT_EQ(KinesaHelper::GetDataFromKinesa("OAID", ""), "-1");
  EXPECT_EQ(KinesaHelper::GetCurrentThreadTid(), -1);
  EXPECT_EQ(KinesaHelper::GetVersionName(), "0.0.0");
  EXPECT_EQ(KinesaHelper::GetVersionCode(), 0);
  EXPECT_EQ(KinesaHelper::CheckHapticAmplitudeSupport(), -1);
  EXPECT_EQ(KinesaHelper::CheckHapticPlayerSupport(HapticPlayerType::StandardHapticPlayer), -1);
  EXPECT_EQ(KinesaNetworkHelper::CheckRouterIsSupported(), -1);
  KinesaHelper::UpdateGameFps(60);
  KinesaHelper::Init();
  // The question whether the service can work is the one entry recorded, so even Init and the
  // frame rate update stop before reaching it.
  EXPECT_EQ(kinesa::Calls().Entries(), std::vector<std::string>{"Kinesa_CanWork"});
}

TEST(KinesaAnswers, QueriesAndTheirParsing) {
  kinesa::SetAnswer("OAID", "oaid-1");
  kinesa::SetAnswer("GetTid", "4711");
  kinesa::SetAnswer("RouterSupport", "abc");
  EXPECT_EQ(KinesaHelper::GetDataFromKinesa("OAID", ""), "oaid-1");
  EXPECT_EQ(KinesaHelper::GetCurrentThreadTid(), 4711);
  EXPECT_EQ(KinesaNetworkHelper::CheckRouterIsSupported(), -1) << "a non-numeric answer";
  // This number is above the int limit of 2147483647. A text without digits gives -1 in the router
  // query above, but an overflow here is thrown on to the caller.
  kinesa::SetAnswer("GetTid", "99999999999");
  EXPECT_THROW(KinesaHelper::GetCurrentThreadTid(), std::out_of_range);
  kinesa::SetAnswer("GetOptCfg", std::nullopt);
  EXPECT_THROW(KinesaHelper::GetOptCfgStr(), std::runtime_error) << "a missing answer reaches the caller";
  (void)KinesaNetworkHelper::GetClientIp(LocalIPType::WIFI_IPV4);
  (void)KinesaNetworkHelper::GetClientIp(static_cast<LocalIPType>(9));
  const auto asked = Sent("Kinesa_GetDataFromKinesa");
  // The IP type is sent by name when it has one; the value 9 has no name and goes out as its
  // number.
  EXPECT_EQ(asked[asked.size() - 2], (std::vector<std::string>{"ClientIP", "WIFI_IPV4"}));
  EXPECT_EQ(asked.back(), (std::vector<std::string>{"ClientIP", "9"}));
}

TEST(KinesaInit, SendsTheGpuEveryTime) {
  KinesaHelper::Init();
  // The helper does not remember an earlier Init, so a second call initialises the service again.
  KinesaHelper::Init();
  EXPECT_EQ(kinesa::Calls().Count("Kinesa_InitEnginex"), 2u);
  EXPECT_EQ(kinesa::TextValue("GPU"), cp::engine::SystemInfo::Graphics().deviceName);
}

// "DeviceBind" exists to send the device id: the service gets it whole, and from then on no log line shows it.
TEST(KinesaJson, DeviceBindCarriesTheDeviceIdToTheServiceOnly) {
  TextDataMap user{{"name", "a \"b\""}, {"deviceId", "dev-7f3a9c"}, {"none", std::nullopt}};
  KinesaHelper::ReportUserInfo(&user);
  // The keys come out in sorted order, quotes are escaped, and the absent value becomes an empty
  // text here.
  EXPECT_EQ(kinesa::TextValue("DeviceBind"), R"({"deviceId":"dev-7f3a9c","name":"a \"b\"","none":""})");
  cp::engine::LogCapture log;
  // The id is written once in capitals and once as it was sent; both must be masked, so the match
  // ignores case.
  cp::engine::EngineLog::Info("bound DEV-7F3A9C for {\"id\":\"dev-7f3a9c\"}");
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].text, "bound *** for {\"id\":\"***\"}");
}

TEST(KinesaJson, DictionariesAndRouterTuples) {
  GameDataMap empty;
  // An empty map and a null pointer both count as nothing to report, and no call is made for
  // either.
  KinesaHelper::UpdateGameInfo(&empty);
  KinesaHelper::UpdateGameInfo(static_cast<const GameDataMap*>(nullptr));
  EXPECT_EQ(kinesa::Calls().Count("Kinesa_UpdateGameInfoSS"), 0u);
  GameDataMap fps{{GameDataKey::FPS, "60"}};
  KinesaHelper::UpdateGameInfo(&fps);
  // The whole map goes out as one JSON text whose keys are the numbers of the enum values, so FPS
  // appears as "5".
  EXPECT_EQ(kinesa::TextValue("MultiGameData"), R"({"5":"60"})");
  EXPECT_EQ(KinesaNetworkHelper::ConvertIpTuples2Json({}), R"({"tuples":[]})");
  // The tuple gives a server address, a port and a protocol; the client fields and the mode are
  // filled with empty text and 0.
  EXPECT_EQ(KinesaNetworkHelper::ConvertIpTuples2Json({{"1.2.3.4", 80, NetProtocolType::UDP}}),
            R"({"tuples":[{"server_ip":"1.2.3.4","server_port":80,"client_ip":"","client_port":0,"protocol":1,"mode":0}]})");
}

TEST(KinesaHaptics, PlayerSupportAndType) {
  // The native answer is not passed through as it is. For the pattern player 1 and 3 both become
  // 1, while the same 1 gives 0 for the standard and RichTap players; -1 stays -1 in both rows
  // that use it.
  struct Case {
    int32_t native;
    HapticPlayerType type;
    int32_t expected;
  } cases[] = {
      {1, HapticPlayerType::StandardHapticPlayer, 0}, {-1, HapticPlayerType::StandardHapticPlayer, -1},
      {3, HapticPlayerType::AndroidPatternPlayer, 1}, {1, HapticPlayerType::AndroidPatternPlayer, 1},
      {0, HapticPlayerType::AndroidPatternPlayer, 0}, {-1, HapticPlayerType::AndroidPatternPlayer, -1},
      {1, HapticPlayerType::RichTapPlayer, 0},
  };
  for (const auto& c : cases) {
    kinesa::SetHapticSupport(c.native);
    EXPECT_EQ(KinesaHelper::CheckHapticPlayerSupport(c.type), c.expected) << c.native;
  }
  // The value sent is the negation its key suggests: 0 when the RichTap player is chosen, 1 for
  // the pattern player.
  KinesaHelper::SetCurrentHapticPlayerType(HapticPlayerType::RichTapPlayer);
  EXPECT_EQ(kinesa::TextValue("UseNonRichTap"), "0");
  KinesaHelper::SetCurrentHapticPlayerType(HapticPlayerType::AndroidPatternPlayer);
  EXPECT_EQ(kinesa::TextValue("UseNonRichTap"), "1");
  KinesaHelper::HapticPlay("{}");
  // HapticPlay was given the pattern alone; 1, 50 and 255 are its default arguments and must reach
  // the service too.
  EXPECT_EQ(Sent("Kinesa_HapticPlay").at(0), (std::vector<std::string>{"{}", "1", "50", "255"}));
}

TEST(KinesaNotices, ReachTheRegisteredCallbackOnTheMainThread) {
  struct Callback : IKinesaCallback {
    std::vector<std::string> got;
    void notifySystemInfo(const std::string& json) override { got.push_back(json); }
  };
  auto& engine = cp::engine::Engine::Get();
  auto first = std::make_shared<Callback>(), second = std::make_shared<Callback>();
  KinesaHelper::RegisterCallback(first);
  KinesaHelper::RegisterCallback(second);
  // Queues the notice for the scene node; the callback's list is checked after a frame has run.
  engine.SendMessage("KinesaScenode", "notifySystemInfo", R"({"temp":41})");
  engine.RunFrame();
  EXPECT_TRUE(first->got.empty());
  EXPECT_EQ(second->got, std::vector<std::string>{R"({"temp":41})"}) << "a second registration replaces the first";
  // Although one callback is kept on this side, each registration is also passed to the service,
  // which makes two calls.
  EXPECT_EQ(kinesa::Calls().Count("Kinesa_RegisterCallback"), 2u);
}
