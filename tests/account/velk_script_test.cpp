// The adapter as scripts reach it: the facade and services by reflection, records read by scripts, event
// subscriptions with script functions called on the main thread, the codes.
#include "account/VelkScriptTypes.h"
#include "core/services_fixture.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/PravikControl.h"

namespace sdk = cp::sdk::pravik;

namespace {

class VelkScriptTest : public servicetest::ServiceTest {
 protected:
  void SetUp() override {
    (void)cp::engine::Engine::Get();
    Nubrex::Pravik::InstallScriptShapes();
    Velk::InstallScriptShapes();
    sdk::Reset();
    sdk::SetAutoAnswer(false);
    ServiceTest::SetUp();
    Run("globalThis.V = hostside.Velk; V.UnionAdapterAPI.Init();");
  }
};

}  // namespace

TEST_F(VelkScriptTest, ScriptsLogInThroughTheAdapterAndReadItsRecords) {
  sdk::ScriptAnswer("loginAdapter", 112, R"({"methodNameID":112,"retCode":0,"openid":"o1","channel":"Zuno"})");
  Run(R"(
        globalThis.got = [];
        const account = V.UnionAdapterAPI.GetAccountService();
        account.add_LoginResultEvents((r) => got.push(r.OpenId + ':' + r.MethodId + ':' + r.DeleteAccountStatus));
        account.Login('Zuno', '', '', '{}');
        globalThis.codes = [V.VelkErrorCode.NEED_REALNAME, V.VelkMethodID.VELK_ACCOUNT_CAN_BIND,
                            V.VelkFriendReqType.Friend_REQ_INVITE].join();
    )");
  sdk::WaitIdle();
  Settle();
  Settle();
  EXPECT_EQ(Text("got.join()"), "o1:10102:-1");
  EXPECT_EQ(Text("codes"), "20,10153,10003");
  // A share request made by a script reaches the bridge converted.
  Run(R"(
        const info = new V.VelkFriendReqInfo();
        info.Type = V.VelkFriendReqType.Friend_REQ_LINK;
        info.Description = 'd';
        V.UnionAdapterAPI.GetFriendService().Share(info, 'Zuno');
    )");
  EXPECT_EQ(sdk::Calls().Calls("shareAdapter").at(0).args.at(0), R"({"type":10001,"desc":"d"})");
}

TEST_F(VelkScriptTest, AWebViewCallFromThePageReachesScriptsOnTheMainThread) {
  Run(R"(
        globalThis.web = [];
        V.UnionAdapterAPI.GetWebViewService().add_WebViewRetEvents((r) => web.push(r.MethodId + ':' + r.MsgJsonData));
        globalThis.answer = [];
        V.UnionAdapterAPI.GetAccountService().add_IDTokenEvents((r) => answer.push(r.RetMsg));
        V.UnionAdapterAPI.GetAccountService().QueryIDToken();
    )");
  EXPECT_EQ(Text("answer.join()"), "IAccountService.QueryIDToken is not support");  // inside the call
  sdk::Deliver(413, R"({"methodNameID":413,"msgJsonData":"from page"})");
  sdk::WaitIdle();
  EXPECT_EQ(Text("web.join()"), "");  // handed over, not called on the module's thread
  Settle();
  EXPECT_EQ(Text("web.join()"), "10303:from page");
}

// A script subscription to an adapter event is dropped once its environment is gone; the new one's still hears.
TEST_F(VelkScriptTest, SubscriptionsOfAGoneEnvironmentAreDropped) {
  Run("V.UnionAdapterAPI.GetAccountService().add_LoginResultEvents((r) => {});");
  mgr().ResetJSEnv(std::nullopt);
  Start();
  Run(R"(
        globalThis.V = hostside.Velk;
        globalThis.got = [];
        V.UnionAdapterAPI.GetAccountService().add_LoginResultEvents((r) => got.push(r.OpenId));
    )");
  auto& event = Velk::Pravik::PravikAccountService::Instance().LoginResultEvents;
  EXPECT_EQ(event.Snapshot()->size(), 2u);
  sdk::Deliver(112, R"({"methodNameID":112,"retCode":0,"openid":"o2"})");
  sdk::WaitIdle();
  Settle();
  Settle();
  EXPECT_EQ(Text("got.join()"), "o2");
  EXPECT_EQ(event.Snapshot()->size(), 1u);
}

// The operations that take a text map, from scripts: an object or a Map reaches the bridge as the map's JSON; a
// value of another kind is refused before anything is sent.
TEST_F(VelkScriptTest, MapTakingOperationsReachTheBridgeWithTheScriptsMap) {
  Run(R"(
        const api = V.UnionAdapterAPI;
        globalThis.updated = api.GetToolsService().UpdateConfig({APP_KEY: 'k1', mode: 'b'}, 'proj');
        api.GetReportService().ReportEvent('ev', new Map([['a', '1'], ['b', '二']]), 'ch', true);
        api.GetReportService().ReportRevenue('buy', {sku: 's'}, 'EUR', '1', '', '{}');
        api.GetCrashService().ReportException(1, 'n', 'm', 's', {where: 'here'});
        hostside.Nubrex.Pravik.PravikReport.ReportEvent('direct', {k: 'v'}, '', false);
        globalThis.refused = (() => {
          try { api.GetToolsService().UpdateConfig({n: 1}, ''); return 'no error'; }
          catch (e) { return e.message.split(',stack:')[0]; }
        })();
    )");
  sdk::WaitIdle();
  const auto& calls = sdk::Calls();
  ASSERT_EQ(calls.Calls("updateConfigAdapter").size(), 1u);
  EXPECT_EQ(calls.Calls("updateConfigAdapter").at(0).args.at(0), R"({"APP_KEY":"k1","mode":"b"})");
  ASSERT_EQ(calls.Calls("reportEventAdapter").size(), 2u);
  EXPECT_EQ(calls.Calls("reportEventAdapter").at(0).args.at(1), R"({"a":"1","b":"\u4e8c"})");
  EXPECT_EQ(calls.Calls("reportEventAdapter").at(1).args.at(1), R"({"k":"v"})");
  ASSERT_EQ(calls.Calls("reportExceptionAdapter").size(), 1u);
  EXPECT_EQ(calls.Calls("reportExceptionAdapter").at(0).args.at(4), R"({"where":"here"})");
  EXPECT_EQ(Text("refused"), "hostside exception:invalid cast from script number to string at key 'n' of configsDic");
}
