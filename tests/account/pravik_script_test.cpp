// The bridge as scripts reach it: operations, records made and read by scripts, event subscriptions with script
// functions, the codes.
#include "account/PravikScriptTypes.h"
#include "core/services_fixture.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/PravikControl.h"

namespace sdk = cp::sdk::pravik;

namespace {

class PravikScriptTest : public servicetest::ServiceTest {
 protected:
  void SetUp() override {
    (void)cp::engine::Engine::Get();
    Nubrex::Pravik::InstallScriptShapes();
    sdk::Reset();
    sdk::SetAutoAnswer(false);
    ServiceTest::SetUp();
    Nubrex::Pravik::PravikMessageCenter::Instance()->Init();
    Run("globalThis.P = hostside.Nubrex.Pravik;");
  }
};

}  // namespace

TEST_F(PravikScriptTest, ScriptsCallTheModulesAndSubscribeToTheirEvents) {
  sdk::ScriptAnswer("loginAdapter", 112, R"({"methodNameID":112,"openid":"o1","channelid":3})");
  Run(R"(
        globalThis.got = [];
        const onLogin = (r) => got.push(r.OpenId + ':' + r.ChannelId + ':' + r.MethodNameId);
        P.PravikLogin.add_LoginRetEvent(onLogin);
        P.PravikLogin.Login('Zuno', null, null, '{}');
        const info = new P.PravikFriendReqInfo();
        info.Type = P.FriendReqType.Friend_REQ_LINK;
        info.Title = 'hi';
        P.PravikFriend.Share(info, 'Zuno');
        globalThis.sync = String(P.PravikLogin.GetLoginRet());
    )");
  sdk::WaitIdle();
  Settle();
  Settle();
  EXPECT_EQ(Text("got.join()"), "o1:3:112");
  EXPECT_EQ(Text("sync"), "null");
  const auto login = sdk::Calls().Calls("loginAdapter").at(0);
  EXPECT_EQ(login.args, (std::vector<std::string>{"Zuno", "<null>", "<null>", "{}"}));
  EXPECT_EQ(sdk::Calls().Calls("shareAdapter").at(0).args.at(0), R"({"type":10001,"title":"hi"})");
  EXPECT_EQ(Text("[P.PravikError.NEED_REALNAME, P.PravikMethodNameID.PRAVIK_LOGIN_LOGIN, P.PravikChannel.Zuno,"
                 " new P.PravikBaseRet('{\"retCode\":5}').RetCode].join()"),
            "20,112,Zuno,5");
}

TEST_F(PravikScriptTest, AResultRaisedOnTheNativeThreadReachesScriptsOnTheMainThread) {
  Run(R"(
        globalThis.web = [];
        globalThis.onWeb = (r) => web.push(r.MethodNameId + ':' + r.MsgJsonData);
        P.PravikWebView.add_WebViewRetEvent(onWeb);
    )");
  sdk::Deliver(413, R"({"methodNameID":413,"msgJsonData":"from page"})");
  sdk::WaitIdle();
  EXPECT_EQ(Text("web.join()"), "");  // handed over, not called on the module's thread
  Settle();
  EXPECT_EQ(Text("web.join()"), "413:from page");
  Run("P.PravikWebView.remove_WebViewRetEvent(onWeb);");
  sdk::Deliver(413, R"({"methodNameID":413})");
  sdk::WaitIdle();
  Settle();
  EXPECT_EQ(Text("web.join()"), "413:from page");
}

// After a hot reload the old environment's subscriptions are dead: they are skipped and dropped, and the new
// environment's subscribers (and a failing one's neighbours) still hear every result.
TEST_F(PravikScriptTest, SubscriptionsOfAGoneEnvironmentAreDroppedAndTheOthersStillHear) {
  cp::engine::LogCapture log;
  Run("P.PravikLogin.add_LoginRetEvent((r) => {});");
  mgr().ResetJSEnv(std::nullopt);
  Start();
  Run(R"(
        globalThis.P = hostside.Nubrex.Pravik;
        globalThis.got = [];
        P.PravikLogin.add_LoginRetEvent((r) => { throw new Error('this one broke'); });
        P.PravikLogin.add_LoginRetEvent((r) => got.push(r.RetCode));
    )");
  auto& event = Nubrex::Pravik::PravikLogin::LoginRetEvent();
  EXPECT_EQ(event.Snapshot()->size(), 3u);
  for (int code : {4, 5}) {
    sdk::Deliver(112, "{\"retCode\":" + std::to_string(code) + "}");
    sdk::WaitIdle();
    Settle();
    Settle();
  }
  EXPECT_EQ(Text("got.join()"), "4,5");
  EXPECT_EQ(event.Snapshot()->size(), 2u);
  EXPECT_FALSE(log.Contains(cp::engine::LogType::Error, "JsEnv had disposed!"));
}

// The hot reload of a game: its first environment subscribed, the new one starts the account layer and logs in;
// the login reaches the new environment's callback.
TEST_F(PravikScriptTest, AHotReloadThenALoginReachesTheNewCallback) {
  game.Module("DirIvuZIV", envtest::kLogModule);
  sdk::SetAutoAnswer(true);
  Run("P.PravikLogin.add_LoginRetEvent((r) => {});");
  mgr().ResetJSEnv(std::nullopt);
  Start();
  Run(R"(
        globalThis.logins = [];
        const L = hostside.VozIrarozari.LoginWrapper;
        L.AppInit(null, '1.0', null);
        L.LoginPravik('Guest', (ch, openId, token, head, code, msg) => logins.push(ch + ':' + openId + ':' + code));
    )");
  for (int i = 0; i < 20 && Text("logins.length") == "0"; ++i) {
    sdk::WaitIdle();
    Settle();
  }
  EXPECT_EQ(Text("logins.join()"), "3:standin-Guest-1:0");
}
