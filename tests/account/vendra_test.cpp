// The payment bridge over the payment helper stand-in: request JSON on the wire, answers as engine messages from
// the helper's thread to the stored callbacks, slot lifetimes, the checks before Initialize, and the log.
#include <gtest/gtest.h>

#include "account/VendraPay.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scenode.h"
#include "platform/sdk/VendraControl.h"
#include "platform/secrets/Json.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace account_vendra_test {

using namespace VendraPay;
using cp::engine::LogType;
using VendraPay::Singleton;  // not another unit's of the batch
namespace helper = cp::sdk::vendra;

namespace {

// Keeps each answer and counts expiries, so a case can tell no call, one call and a repeated call
// apart.
struct PayRecorder : VendraPay::VendraPayCallback {
  std::vector<std::shared_ptr<APVendraResponse>> results;
  int expired = 0;
  void OnVendraLoginExpired() override { ++expired; }
  void OnVendraPayFinished(std::shared_ptr<APVendraResponse> r) override { results.push_back(std::move(r)); }
};
struct InitRecorder : VendraPay::VendraInitCallback {
  std::vector<std::string> seen;
  void OnVendraInitFinished(const ResultMap* m) override {
    // A null map is written as "none", which lets a case check that the callback ran although the
    // message could not be read.
    seen.push_back(m ? cp::secrets::DumpJson(Json(*m)) : "none");
  }
};
struct InfoRecorder : VendraPay::VendraGetInfoCallback {
  std::vector<std::string> seen;
  void GetInfoFinished(const Text& type, int32_t ret, const Text&) override {
    // An unset type shows as "-". An answer of type mp with ret 4 is kept as "mp/4", so one string
    // checks both values.
    seen.push_back(type.value_or("-") + "/" + std::to_string(ret));
  }
};
struct PriceRecorder : VendraPay::VendraGetLocalPriceCallback {
  int calls = 0;
  void OnVendraGetProdcut(const ResultMap*) override { ++calls; }
};

class VendraTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    (void)cp::engine::Engine::Get();
    helper::Reset();
    // Every case below runs after the first Initialize except the first one, which checks the state before it.
  }
  void SetUp() override { helper::Reset(); }
  // Brings queued answers to the callbacks. The wait has to come first: the helper answers on its
  // own thread, and a frame run before the answer is queued would leave the callback uncalled and
  // the case dependent on timing.
  void Frames() {
    helper::WaitIdle();
    cp::engine::Engine::Get().RunFrame();
  }
  // Starts the service with a request whose two keys are easy to find in text. The answer is only
  // queued when this returns, so a case must call Frames() before it looks at the recorder or goes
  // on to another call. The default argument is evaluated at each call, so each such call gets a
  // recorder of its own.
  void Init(std::shared_ptr<VendraPay::VendraInitCallback> cb = std::make_shared<InitRecorder>()) {
    // Comes before Initialize so that the lines Initialize writes at Info level are captured too.
    VendraPayService::Instance().SetLogEnable(true);
    auto req = std::make_shared<APVendraBaseRequest>();
    req->openId = "OPEN1";
    req->openKey = "SECRETKEY";
    req->pfKey = "PFSECRET";
    VendraPayService::Instance().Initialize("local", "release", "", req, std::move(cb));
  }
  bool Logged(LogType type, const std::string& text) const { return log.Contains(type, text); }
  // A member, so gtest makes a new capture with each case's fixture, before SetUp runs.
  cp::engine::LogCapture log;
};

// Has to stay the first case in this suite. The initialized state belongs to the process, and
// gtest runs cases in the order they are defined unless told to shuffle. The assertion below stops
// the case at once if something initialized the service earlier.
TEST_F(VendraTest, A_BeforeInitializeNothingIsStoredOrSent) {
  auto& s = VendraPayService::Instance();
  ASSERT_FALSE(VendraPayService::HasInited());
  auto pay = std::make_shared<PayRecorder>();
  s.Pay(std::make_shared<APVendraGoodsRequest>(), pay);
  s.GetInfo("mp", std::make_shared<APVendraBaseRequest>(), std::make_shared<InfoRecorder>());
  EXPECT_TRUE(Logged(LogType::Error, "OrvanePay : <Pay> Please call Initialize first"));
  EXPECT_TRUE(Logged(LogType::Error, "OrvanePay : <GetInfo> Please call Initialize first"));
  // Ordinary lines stay off until SetLogEnable.
  s.SetProcess("p");
  EXPECT_FALSE(Logged(LogType::Info, "<SetProcess>"));
  // An answer with no purchase behind it. Had the refused Pay stored its callback, this message
  // would reach it; the empty results below show that it did not.
  helper::Deliver("VendraPayCallback", R"({"resultCode":0})");
  Frames();
  EXPECT_TRUE(pay->results.empty());
  // The refusal comes before the wire: the helper saw no Pay call at all.
  EXPECT_EQ(helper::Calls().Count("Pay"), 0u);
}

// The callback object is found by its component type, whatever its object is called; two of them are an error
// and the first is kept, with no new object made.
TEST_F(VendraTest, TheCallbackObjectIsFoundByItsType) {
  auto* first = cp::engine::Scenode::Create("payments")->AddComponent<CallBackUtils>();
  cp::engine::Scenode::Create("spare")->AddComponent<CallBackUtils>();
  (void)VendraPayService::Instance();
  // Compares addresses, so the component added first must be the one returned, not merely one of
  // the right type.
  EXPECT_EQ(Singleton<CallBackUtils>::Instance(), first);
  EXPECT_TRUE(Logged(LogType::Error,
                     "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                     "Reopenning the scene might fix it."));
  EXPECT_EQ(cp::engine::Engine::Get().FindNode("VendraPay.CallBackUtils"), nullptr);
}

TEST_F(VendraTest, DefaultRequestsWireJson) {
  // Value fields always go out with their initial values; unset texts and acctType never do.
  EXPECT_EQ(
      cp::secrets::ParseJson(APVendraGoodsRequest().ToString()),
      cp::secrets::ParseJson(R"({"stopPaymentAfterReproviding":false,"useOrderTransparentMode":true,"quantity":1,)"
                             R"("timeoutLimit":0,"tokenType":-1,"isReceiptMode":false})"));
  // Only offerId is set, so it is the one text added to the defaults. The three service fields
  // differ from the unset texts: serviceCode and serviceName start as empty strings, which count
  // as values and are sent as "".
  APVendraMonthRequest m;
  m.offerId = "1";
  // Both sides are parsed before they are compared, so the case checks names and values and not
  // the spacing of the text.
  EXPECT_EQ(cp::secrets::ParseJson(m.ToString()),
            cp::secrets::ParseJson(
                R"({"offerId":"1","stopPaymentAfterReproviding":false,"useOrderTransparentMode":true,)"
                R"("quantity":1,"timeoutLimit":0,"serviceCode":"","serviceName":"","serviceType":1,"autoPay":false})"));
  // The type name travels with a request on the wire (the Pay case reads it as the first
  // argument), so it is part of what the helper side depends on.
  EXPECT_STREQ(APVendraSubscribeRequest().TypeName(), "APVendraSubscribeRequest");
}

TEST_F(VendraTest, InitializeSendsTheRequestAndEveryInitAnswerReachesTheSameCallback) {
  auto& s = VendraPayService::Instance();
  s.SetLogEnable(false);  // raises the level whatever the flag
  // The line appears at Info level although the flag is false. In the first case, before
  // SetLogEnable, the SetProcess line did not.
  EXPECT_TRUE(Logged(LogType::Info, "OrvanePay : <SetLogEnable> status : False"));
  auto init = std::make_shared<InitRecorder>();
  Init(init);
  helper::Deliver("VendraInitCallback", "not json");
  helper::Deliver("VendraInitCallback", R"({"ret":1})");
  Frames();
  // Three messages give three calls in order: the helper's own answer to Initialize, the
  // unreadable text as a null map, then ret 1. The init callback therefore stays stored after an
  // answer, unlike the purchase callback below, which is dropped after its first.
  EXPECT_EQ(init->seen, (std::vector<std::string>{R"({"msg":"success","ret":0})", "none", R"({"ret":1})"}));
  auto calls = helper::Calls().Calls("Initialize");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].args[0], "local");
  EXPECT_NE(calls[0].args[3].find(R"("openKey":"SECRETKEY")"), std::string::npos);  // the wire is unchanged
  // ...but no log line shows the keys.
  for (const auto& e : log.Entries()) {
    // The scan covers each captured line, so a log line added later that prints the request with
    // its keys fails here as well.
    EXPECT_EQ(e.text.find("SECRETKEY"), std::string::npos) << e.text;
    EXPECT_EQ(e.text.find("PFSECRET"), std::string::npos) << e.text;
  }
  // Log texts are matched letter for letter; a change of wording in the bridge has to be made here
  // too.
  EXPECT_TRUE(Logged(LogType::Info, "OrvanePay : <Initialize> Call wtih enginex version : 1.0.3 req json : "));
  Init();
  EXPECT_TRUE(Logged(LogType::Info, "OrvanePay : <Initialize> Reinit"));
  // Delivers the answer to the second Initialize now, so that it is not left waiting when the next
  // case starts.
  Frames();
}

TEST_F(VendraTest, PayAnswerCarriesTheRequestsAppExtendsAndIsDeliveredOnce) {
  Init();
  Frames();
  auto pay = std::make_shared<PayRecorder>();
  auto req = std::make_shared<APVendraGoodsRequest>();
  req->appExtends = "enableScanPay=1";
  // The scripted answer carries a different appExtends on purpose. The result must show
  // "enableScanPay=1" from the request and not "other" from the message.
  helper::ScriptAnswer("Pay", "VendraPayCallback", R"({"resultCode":3,"resultMsg":"cancel","appExtends":"other"})");
  VendraPayService::Instance().Pay(req, pay);
  // Queued behind the purchase answer and handled in the same Frames(). The purchase answer
  // empties the slot first, so this notice finds no callback, while the log line checked below
  // proves that it did arrive.
  helper::Deliver("VendraLoginExpiredCallback", std::nullopt);
  Frames();
  ASSERT_EQ(pay->results.size(), 1u);
  EXPECT_EQ(pay->results[0]->resultCode, 3);
  EXPECT_EQ(pay->results[0]->resultMsg, "cancel");
  EXPECT_EQ(pay->results[0]->appExtends, "enableScanPay=1");
  EXPECT_EQ(pay->expired, 0);  // the slot was emptied by the first answer
  EXPECT_EQ(helper::Calls().Calls("Pay")[0].args[0], "APVendraGoodsRequest");
  EXPECT_TRUE(Logged(LogType::Info, "OrvanePay : <CallBackUtils> VendraLoginExpiredCallback message from Java/OC"));

  // A later purchase replaces a callback still waiting.
  auto first = std::make_shared<PayRecorder>(), second = std::make_shared<PayRecorder>();
  // With automatic answers on, the first purchase could be answered and its slot emptied before
  // the second replaced it, and the case would prove nothing.
  helper::SetAutoAnswer(false);
  VendraPayService::Instance().Pay(req, first);
  // LaunchWeb uses the same slot as Pay, so it displaces the first recorder and the expiry notice
  // goes to the second alone.
  VendraPayService::Instance().LaunchWeb(req, second);
  helper::Deliver("VendraLoginExpiredCallback", std::nullopt);
  Frames();
  EXPECT_EQ(first->expired, 0);
  EXPECT_EQ(second->expired, 1);
}

TEST_F(VendraTest, UnreadablePayAnswerKeepsTheSlot) {
  Init();
  Frames();
  helper::SetAutoAnswer(false);
  auto pay = std::make_shared<PayRecorder>();
  VendraPayService::Instance().Pay(std::make_shared<APVendraGoodsRequest>(), pay);
  // Valid JSON but not an object, so it yields no result and must not use up the slot. The
  // readable answer after it is then the single one recorded.
  helper::Deliver("VendraPayCallback", "[1]");
  helper::Deliver("VendraPayCallback", R"({"resultCode":0})");
  Frames();
  EXPECT_EQ(pay->results.size(), 1u);
}

TEST_F(VendraTest, InfoAnswers) {
  Init();
  Frames();
  helper::SetAutoAnswer(false);
  // The first message names no type, and the callback gets "mp" as asked for in GetInfo. The
  // second names "x", and the callback gets get_short_openid instead, so that message's own type
  // is overridden.
  struct Case {
    const char* message;
    const char* json;
    const char* expected;
  } cases[] = {{"VendraGetInfoCallback", R"({"ret":4})", "mp/4"},
               {"VendraGetShortOpenidCallback", R"({"type":"x","ret":0})", "get_short_openid/0"}};
  for (const auto& c : cases) {
    auto info = std::make_shared<InfoRecorder>();
    VendraPayService::Instance().GetInfo("mp", std::make_shared<APVendraBaseRequest>(), info);
    helper::Deliver(c.message, std::string(c.json));
    helper::Deliver(c.message, std::string(c.json));  // the second finds the slot empty
    Frames();
    EXPECT_EQ(info->seen, std::vector<std::string>{c.expected}) << c.message;
  }
  EXPECT_TRUE(Logged(LogType::Info, "OrvanePay : <CallBackUtils> VendraGetShortOpenidCallback result.type = get_short_openid"));
}

TEST_F(VendraTest, PriceQueriesAndUnsupportedCalls) {
  Init();
  Frames();
  auto& s = VendraPayService::Instance();
  auto price = std::make_shared<PriceRecorder>();
  s.GetLocalPrice("googleplay", std::make_shared<std::vector<Text>>(), price);
  EXPECT_TRUE(Logged(LogType::Error, "OrvanePay : <GetLocalPrice> ProductList is empty"));
  helper::Deliver("VendraGetLocalPriceCallback", R"({"a":1})");  // the callback stayed stored
  helper::Deliver("VendraQueryPromotionCallback", "x");          // never stored: dropped
  Frames();
  EXPECT_EQ(price->calls, 1);
  // A null callback is accepted here, and the product list is logged as a JSON array.
  s.GetIntroPrice("c", std::make_shared<std::vector<Text>>(std::vector<Text>{"p1", "p2"}), nullptr);
  EXPECT_TRUE(Logged(LogType::Info, R"(OrvanePay : <GetIntroPrice> ProductList:["p1","p2"])"));
  s.GetGarenaProductInfo(nullptr, nullptr);
  EXPECT_TRUE(Logged(LogType::Error, "OrvanePay : <GetGarenaProductInfo> Function is deprecated in local"));
  EXPECT_TRUE(s.IsPayEnable());
}

TEST_F(VendraTest, MissingHelperClass) {
  auto& s = VendraPayService::Instance();
  s.SetLogEnable(true);
  helper::SetAvailable(false);
  // Without the helper class a getter falls back to empty text and logs at Info level, while an
  // action such as CouponsRollBack logs an Error.
  EXPECT_EQ(s.GetVendraSDKVersion(), "");
  s.CouponsRollBack("c");
  EXPECT_TRUE(Logged(LogType::Info, "OrvanePay : <GetVendraSDKVersion> Cannot get Java helper class"));
  EXPECT_TRUE(Logged(LogType::Error, "OrvanePay : <CouponsRollBack> Cannot get Java helper class"));
  helper::SetAvailable(true);
  // The same service object answers again once the class is back, so an earlier failed lookup must
  // not be remembered.
  EXPECT_EQ(s.GetVendraSDKVersion(), "5.0.0");
}

}  // namespace

}  // namespace account_vendra_test
