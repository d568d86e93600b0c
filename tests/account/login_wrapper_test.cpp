// The login wrapper over the adapter and the account SDK stand-in: the order of a login's calls, the result
// filter, base results with wake-up links, the client type and the account facts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "account/LoginWrapper.h"
#include "account/PravikMessageCenter.h"
#include "core/services/Bridges.h"
#include "platform/engine/Device.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/SystemInfo.h"
#include "platform/sdk/PravikControl.h"

using namespace VozIrarozari;
namespace sdk = cp::sdk::pravik;

namespace {

// Checks the login wrapper against a simulated account SDK, without a script engine: tests call
// LoginWrapper or AccountService from C++ and read the SDK's call record, the log or a stored
// callback. SetUp resets the SDK, initialises the service and lets one frame deliver the SDK's
// initialisation result before it clears the record. AccountService is a single shared instance,
// so callbacks, channel and chosen notice persist until something replaces them, and tests set the
// state they depend on. The same holds for the device facts and the screen, which are put back
// after use.
class LoginWrapperTest : public ::testing::Test {
 protected:
  void SetUp() override {
    (void)cp::engine::Engine::Get();
    sdk::Reset();
    AccountService::Instance().Init();
    // The initialisation result comes from the SDK's thread and needs a frame to be delivered.
    // Without this wait it could arrive in the middle of a test.
    sdk::WaitIdle();
    cp::engine::Engine::Get().RunFrame();
    sdk::Calls().Clear();
  }
  // The named call is left out of the list. Reading the login result can happen at several points
  // and would blur the order that the tests pin down.
  std::vector<std::string> Calls() { return sdk::Calls().Entries({"getLoginRetAdapter"}); }
  // As a member it captures from construction on, before SetUp runs. The test of the SDK's own
  // initialisation result relies on this, since its line is written during SetUp.
  cp::engine::LogCapture log;
};

TEST_F(LoginWrapperTest, ExplicitLoginOrder) {
  cp::engine::DeviceFacts facts = cp::engine::Device::Facts();
  // The quotes in the model name check that the JSON text sent to the SDK is escaped.
  facts.deviceModel = "Pixel \"7\"";
  cp::engine::Device::SetFacts(facts);
  LoginWrapper::LoginPravik("Zuno", nullptr);
  // The complete list in order: the old session ends first, and the device information is handed
  // over before the channel is read and the login starts.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"logoutAdapter", "loadNoticeDataAdapter",
                                               "setCouldCollectSensitiveInfoAdapter", "setSensitiveInfoAdapter",
                                               "getConfigChannelAdapter", "loginAdapter"}));
  EXPECT_EQ(sdk::Calls().Calls("setSensitiveInfoAdapter")[0].args[0], R"({"Model":"Pixel \"7\""})");
  // Zuno logs in with an empty extra object here. Lumio below gets the QR code flag without
  // asking, and LoginWithQRCodePravik sets it for Zuno too.
  EXPECT_EQ(sdk::Calls().Calls("loginAdapter")[0].args[3], "{}");
  EXPECT_EQ(sdk::Calls().Calls("setCouldCollectSensitiveInfoAdapter")[0].args[0], "1");

  // The messaging app not installed: the QR code login.
  sdk::Calls().Clear();
  LoginWrapper::LoginPravik("Lumio", nullptr);
  EXPECT_EQ(sdk::Calls().Calls("loginAdapter")[0].args[3], R"({"QRCode":true})");
  sdk::Calls().Clear();
  LoginWrapper::LoginWithQRCodePravik("Zuno", nullptr);
  EXPECT_EQ(sdk::Calls().Calls("loginAdapter")[0].args[3], R"({"QRCode":true})");

  // Auto-login: no logout, no notices.
  sdk::Calls().Clear();
  LoginWrapper::AutoLogin(nullptr);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"setCouldCollectSensitiveInfoAdapter", "setSensitiveInfoAdapter",
                                               "getConfigChannelAdapter", "autoLoginAdapter"}));
  cp::engine::Device::ResetFacts();
}

// The device model is outside text: a byte that is not UTF-8 is written as U+FFFD and the login goes on.
TEST_F(LoginWrapperTest, ADeviceModelThatIsNotUtf8StillLogsIn) {
  cp::engine::DeviceFacts facts = cp::engine::Device::Facts();
  facts.deviceModel = "Pixel\xE9";
  cp::engine::Device::SetFacts(facts);
  LoginWrapper::LoginPravik("Zuno", nullptr);
  // The facts are reset before the checks, because a failing ASSERT returns from the test and
  // would leave the broken model name in place.
  cp::engine::Device::ResetFacts();
  ASSERT_FALSE(Calls().empty());
  EXPECT_EQ(Calls().back(), "loginAdapter");
  // The single byte E9 becomes the three bytes EF BF BD, the UTF-8 form of U+FFFD. A raw string
  // would not process the \x escapes, so the quotes are escaped by hand.
  EXPECT_EQ(sdk::Calls().Calls("setSensitiveInfoAdapter").at(0).args[0], "{\"Model\":\"Pixel\xEF\xBF\xBD\"}");
}

TEST_F(LoginWrapperTest, ResultFilter) {
  // For method 10102 a returned channel must match the requested one. "Lumio" and an empty text
  // both fail against "Zuno", while an absent returned channel passes, as does a result when
  // nothing was requested. Method 10101 is not compared, so "Lumio" gets through there. Code 20 is
  // dropped even though the channels match, yet code 5 is reported.
  struct Case {
    std::optional<std::string> requested, returned;
    int32_t method, retCode;
    bool reaches;
  } cases[] = {
      {"Zuno", "Zuno", 10102, 0, true},   {"Zuno", "Lumio", 10102, 0, false}, {"Zuno", std::nullopt, 10102, 5, true},
      {"Zuno", "", 10102, 0, false},      {"Zuno", "Lumio", 10101, 0, true},  {"Zuno", "Zuno", 10102, 20, false},
      {std::nullopt, std::nullopt, 10102, 0, true},
  };
  auto& service = AccountService::Instance();
  for (const auto& c : cases) {
    std::vector<std::string> seen;
    LoginCallback cb = [&](int32_t ch, std::string open, std::string, std::string head, int32_t code, std::string) {
      seen.push_back(std::to_string(ch) + "|" + open + "|" + head + "|" + std::to_string(code));
    };
    // The same function is stored for both kinds of login. Two events must give exactly two
    // entries, so a result may call one of the two callbacks but not both.
    service.loginCallback = cb;
    service.autoLoginCallback = cb;
    service.loginChannel = c.requested;
    auto r = std::make_shared<Velk::VelkLoginResult>();
    r->MethodId = c.method;
    r->RetCode = c.retCode;
    r->Channel = c.returned;
    r->ChannelID = 2;
    r->OpenId = "O";
    r->UserName = "nick";
    r->PictureUrl = "pic";
    service.OnLoginRetEvent(r);
    service.OnLoginRetEvent(r);  // the callback stays stored
    EXPECT_EQ(seen.size(), c.reaches ? 2u : 0u) << c.requested.value_or("-") << "/" << c.returned.value_or("-");
    if (c.reaches) {
      // The fourth argument packs user name, picture address and code with semicolons. The first
      // case gives "2|O|nick;pic;0|0", and the third, with code 5, ends in "nick;pic;5|5".
      EXPECT_EQ(seen[0], "2|O|nick;pic;" + std::to_string(c.retCode) + "|" + std::to_string(c.retCode));
    }
  }
  service.loginCallback = nullptr;
  // With no callback stored, the result is only reported in the log. The wording is fixed, while
  // either of two levels is accepted.
  service.OnLoginRetEvent(std::make_shared<Velk::VelkLoginResult>());
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Warning, "[Login] OnLoginRetEvent call null") ||
              log.Contains(cp::engine::LogType::Info, "[Login] OnLoginRetEvent call null"));
}

// Subscribers added beside the stored callback all hear a result; the service's own assignment replaces them.
TEST_F(LoginWrapperTest, LoginCallbacksAreEventsThatAssignmentReplaces) {
  auto& service = AccountService::Instance();
  std::vector<std::string> seen;
  // The tag is copied into each callback, because the parameter is gone once tagged returns. The
  // list is held by reference and shared.
  auto tagged = [&](std::string tag) -> LoginCallback {
    return [&seen, tag](int32_t, std::string, std::string, std::string, int32_t, std::string) { seen.push_back(tag); };
  };
  LoginCallback a = tagged("a"), b = tagged("b"), c = tagged("c");
  auto result = [] {
    auto r = std::make_shared<Velk::VelkLoginResult>();
    r->MethodId = 10101;
    return r;
  };
  // The service is shared between tests, so assigning null first removes whatever an earlier one
  // stored. After that only a and b are subscribed.
  service.autoLoginCallback = nullptr;
  service.autoLoginCallback.Add(a);
  service.autoLoginCallback.Add(b);
  service.OnLoginRetEvent(result());
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
  // Remove gets the same callback object that Add received; afterwards only b hears the second
  // result.
  service.autoLoginCallback.Remove(a);
  service.OnLoginRetEvent(result());
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "b"}));
  service.SetLoginPravikCallback(c, "Zuno");  // clears the automatic login's subscribers
  seen.clear();
  // Method 10101 belongs to the automatic login, whose subscribers are now gone. It must not fall
  // through to c, which was stored for the explicit login.
  service.OnLoginRetEvent(result());
  EXPECT_TRUE(seen.empty());
}

TEST_F(LoginWrapperTest, ClientType) {
  // The figures fit a screen diagonal divided by the dpi. 1536x2048 has a diagonal of 2560 pixels,
  // about 9.7 at 264 dpi, and gives 268; 1080x1920 at 440 dpi comes to about 5.0 and gives 64.
  // Zero dpi with a real size gives infinity, which counts as large. A result that is not a number
  // falls to 64.
  struct Case {
    int w, h;
    float dpi;
    int32_t type;
  } cases[] = {{1080, 1920, 440, 64},
               {1536, 2048, 264, 268},
               {1080, 1920, 0, 268},
               {0, 0, 0, 64},  // 0/0 is not a number
               {1080, 1920, std::numeric_limits<float>::quiet_NaN(), 64}};
  for (const auto& c : cases) {
    cp::engine::Screen::SetResolution(c.w, c.h);
    cp::engine::Screen::SetDpi(c.dpi);
    EXPECT_EQ(AccountService::GetClientType(), c.type) << c.w << "x" << c.h << "@" << c.dpi;
  }
  // The last case leaves a dpi that is not a number, so an ordinary value is set for the tests
  // that follow.
  cp::engine::Screen::SetDpi(96);
}

TEST_F(LoginWrapperTest, AccountFacts) {
  // With no login result the three lookups differ: the full info throws, the token is empty, and
  // automatic login is refused.
  EXPECT_THROW(LoginWrapper::GetLoginInfo(), std::exception);
  EXPECT_EQ(LoginWrapper::GetToken(), "");
  EXPECT_FALSE(LoginWrapper::CanAutoLogin());
  sdk::SetReturn("getLoginRetAdapter", R"({"retCode":0,"openid":"OID","token":"TOK","channelid":1,"pf":"p"})");
  const LoginInfo info = LoginWrapper::GetLoginInfo();
  EXPECT_EQ(info.OpenId, "OID");
  EXPECT_EQ(info.AccountType, 1);
  // The JSON has no separate pay token, so PayToken is filled from "token". AccountType comes from
  // "channelid".
  EXPECT_EQ(info.PayToken, "TOK");
  EXPECT_EQ(LoginWrapper::GetToken(), "TOK");
  EXPECT_TRUE(LoginWrapper::CanAutoLogin());
  sdk::SetReturn("getLoginRetAdapter", R"({"retCode":0,"openid":"OID","token":""})");
  EXPECT_EQ(LoginWrapper::GetToken(), "TOK");  // the cached token
  // The token must not appear in any captured log line, whatever its level.
  for (const auto& e : log.Entries()) EXPECT_EQ(e.text.find("TOK"), std::string::npos) << e.text;
}

// The SDK reports its initialisation (101) once the callback is registered; the set-up's frame delivered it, so
// the four app services are in their facades.
TEST_F(LoginWrapperTest, TheSdkInitialisationResultInstallsTheFourAppServices) {
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Warning, "UnwrittenToFile: OnInitRetEvent in Pravik 0"));
  EXPECT_NE(ADVManager::GetADV(), nullptr);
  EXPECT_NE(ShareManager::GetShare(), nullptr);
  EXPECT_NE(MiscManager::GetMisc(), nullptr);
  EXPECT_NE(VoiceManager::GetVoice(), nullptr);
}

TEST_F(LoginWrapperTest, InitResultInstallsTheAppServices) {
  // The frame in SetUp has already installed the services, so the slot is emptied by hand.
  // Otherwise the failing result below would prove nothing.
  MiscManager::mMisc = nullptr;
  auto fail = std::make_shared<Nubrex::Pravik::PravikBaseRet>();
  fail->RetCode = 1;
  AccountService::Instance().OnInitRetEvent(fail);
  EXPECT_EQ(MiscManager::mMisc, nullptr);
  // A default result has code 0, which counts as success. The handler is called directly, so no
  // frame is needed before the check.
  AccountService::Instance().OnInitRetEvent(std::make_shared<Nubrex::Pravik::PravikBaseRet>());
  EXPECT_NE(MiscManager::mMisc, nullptr);
}

}  // namespace

namespace {

TEST_F(LoginWrapperTest, NoticeSelectionByTimeWindow) {
  using Nubrex::Pravik::PravikNoticeRet;
  // Notice 2 has a window that covers every tested time but the wrong type, so choosing it would
  // show that the type is ignored. The windows of 3 and 4 meet at 150, and 4 also covers the whole
  // window of 1, so the list order decides where they overlap.
  auto ret = std::make_shared<PravikNoticeRet>(std::optional<std::string>(R"({"notice_list":[
      {"notice_id":1,"notice_type":1000,"start_time":200,"end_time":300},
      {"notice_id":2,"notice_type":999,"start_time":0,"end_time":9999999999},
      {"notice_id":3,"notice_type":1000,"start_time":100,"end_time":150,"notice_text_obj":{"notice_title":"t3"}},
      {"notice_id":4,"notice_type":1000,"start_time":150,"end_time":400,"notice_text_obj":{"notice_title":"t4"}}]})"));
  ASSERT_TRUE(ret->NoticeInfoList && ret->NoticeInfoList->size() == 4u);
  // Both ends of a window are included and the first match in the list wins. At 150 notices 3 and
  // 4 both fit and 3 comes first; at 151 only 4 is left; at 200 notice 1 goes before 4. At 99 and
  // 401 nothing fits.
  struct Case {
    int64_t now;
    int32_t chosen;  // 0: none
  } cases[] = {{150, 3}, {100, 3}, {151, 4}, {200, 1}, {401, 0}, {99, 0}};
  auto& service = AccountService::Instance();
  for (const auto& c : cases) {
    service.OnNoticeRet(ret, c.now);
    // 0 stands for no notice. The case at 401 follows one that chose notice 1, so each call has to
    // clear the earlier choice.
    EXPECT_EQ(service.popupNoticeBeforeLogin ? service.popupNoticeBeforeLogin->NoticeId : 0, c.chosen) << c.now;
  }
  service.OnNoticeRet(ret, 200);  // notice 1 has no text: it prints empty and the scan goes on
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Warning, " 有效时间[200, 300] type=1000 content=  all=") ||
              log.Contains(cp::engine::LogType::Info, " 有效时间[200, 300] type=1000 content=  all="));
  // Windows far in the past: nothing to show now.
  EXPECT_EQ(service.GetPopupNoticeBeforeLogin(), std::nullopt);
}

}  // namespace
