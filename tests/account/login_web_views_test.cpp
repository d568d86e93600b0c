// The login wrapper's web views and invitation share over the adapter, the account SDK stand-in and the real
// script engine: one-shot callbacks, the hand-over of results from the native thread, the requests' JSON and the
// invitation link.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <nlohmann/json.hpp>
#include <thread>

#include "account/AccountSettings.h"
#include "account/LoginWrapper.h"
#include "account/PravikMessageCenter.h"
#include "core/host/ScriptContract.h"
#include "core/services_fixture.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/PravikControl.h"
#include "platform/secrets/Json.h"

using cp::engine::LogType;
using namespace VozIrarozari;
namespace sdk = cp::sdk::pravik;

namespace {

// Drives the login wrapper's web pages and invitation share from real scripts and checks what
// reaches the script and what reaches the account SDK. SetUp brings the simulated SDK, the message
// centre and the account service to a quiet state, then creates the script globals L and got.
// Results enter either straight through AccountService or through sdk::Deliver on the SDK's
// thread. Those from a foreign thread wait for RunFrame before script callbacks run, so tests call
// WaitIdle, then RunFrame, then read got. Requests are read from the SDK's call record, which
// counts from the end of SetUp.
class LoginWebViewsTest : public servicetest::ServiceTest {
 protected:
  void SetUp() override {
    // An empty writeLog takes the place of the script's log module, and it is registered before
    // the base set-up runs.
    game.Module(kLogModule, "export function writeLog(t) {}");
    ServiceTest::SetUp();
    sdk::Reset();
    Nubrex::Pravik::PravikMessageCenter::Instance()->Init();  // the stand-in's callback again
    AccountService::Instance().Init();
    // Registering the callback makes the SDK report its initialisation, and that result waits for
    // a frame. It is used up here, so the first RunFrame of a test serves the test's own result.
    sdk::WaitIdle();
    cp::engine::Engine::Get().RunFrame();
    sdk::Calls().Clear();
    // Both names go on globalThis so that later Run calls in the same test can still reach them.
    Run("globalThis.L = hostside.VozIrarozari.LoginWrapper; globalThis.got = [];");
  }
  // Both callbacks are statics of LoginWrapper and would outlive the test, along with the script
  // functions they hold. They are dropped before the base class tears down.
  void TearDown() override {
    LoginWrapper::_WebViewCloseCallback = nullptr;
    LoginWrapper::PravikWebViewRetEvent = nullptr;
    ServiceTest::TearDown();
  }
  // Builds the adapter's form of a web view event. In these tests 10301 runs the close callback,
  // while 10302 is only logged.
  static std::shared_ptr<Velk::VelkWebViewRet> Adapter(int32_t method) {
    auto r = std::make_shared<Velk::VelkWebViewRet>();
    r->MethodId = method;
    return r;
  }
  // Builds the bridge's form of a page result, whose number and text reach the script callback as
  // m and j.
  static std::shared_ptr<Nubrex::Pravik::PravikWebViewRet> Bridge(int32_t method, std::string json) {
    auto r = std::make_shared<Nubrex::Pravik::PravikWebViewRet>();
    r->MethodNameId = method;
    r->MsgJsonData = std::move(json);
    return r;
  }
  cp::engine::LogCapture log;
};

TEST_F(LoginWebViewsTest, WebViewCallbacksRunOnceAndAThrowingOneStays) {
  Run(R"(
    globalThis.failClose = true;
    L.OpenUrlFullScreen('https://a.example/p', () => {
      got.push('close');
      if (failClose) { failClose = false; throw new Error('page gone'); }
    });
    L.PravikOpenUrl('https://b.example/q', 0.5, (m, j) => got.push(m + ':' + j), true, false, 1);
  )");
  auto& service = AccountService::Instance();
  service.WebViewCallBack(Adapter(10302));  // not a close
  service.WebViewCallBack(Adapter(10301));  // throws: stays set
  EXPECT_TRUE(log.Contains(LogType::Error, "page gone"));
  service.WebViewCallBack(Adapter(10301));
  service.WebViewCallBack(Adapter(10301));  // already used
  service.OnWebViewRetEvent(nullptr);  // no result: the callback waits for one
  service.OnWebViewRetEvent(Bridge(413, "hi"));
  service.OnWebViewRetEvent(Bridge(413, "again"));
  // The first 10301 pushes 'close' and throws, the second pushes it again and uses the callback
  // up, and the third finds nothing. Of the two 413 results only "hi" arrives, since that callback
  // also serves once.
  EXPECT_EQ(Text("got.join()"), "close,close,413:hi");
  EXPECT_TRUE(log.Contains(LogType::Warning, "vq 2 WebViewCallBack MethodId = 10302"));

  // A close callback that opens the next page keeps that page's callback.
  Run(R"(got = [];
    L.OpenUrlFullScreen('u', () => { got.push('first'); L.OpenUrlFullScreen('u', () => got.push('second')); });)");
  service.WebViewCallBack(Adapter(10301));
  service.WebViewCallBack(Adapter(10301));
  // Using up the first callback must not wipe the one it has just set. The first close gives
  // 'first' and leaves the inner callback stored, and the second close runs it.
  EXPECT_EQ(Text("got.join()"), "first,second");
}

TEST_F(LoginWebViewsTest, ResultsFromANativeThreadReachTheScriptOnTheMainThreadInArrivalOrder) {
  // A page's call delivered by the SDK on its own thread, through the message centre, the bridge and the adapter.
  // A second Init subscribes nothing twice.
  AccountService::Instance().Init();
  Run("L.PravikOpenUrl('u', 1, (m, j) => got.push(m + ':' + j), false, false, 1);");
  // The message centre handles 413 at once on the SDK's thread, without its frame queue. The wait
  // for the main thread therefore happens later, in the account service.
  sdk::Deliver(413, R"({"methodNameID":413,"msgJsonData":"from page"})");
  sdk::WaitIdle();
  // The SDK has finished, yet the script has seen nothing: its callback must not run on the SDK's
  // thread.
  EXPECT_EQ(Text("got.join()"), "");
  cp::engine::Engine::Get().RunFrame();
  EXPECT_EQ(Text("got.join()"), "413:from page");
  // Counts the log lines containing the text; each comparison adds 0 or 1.
  auto count = [&](const std::string& part) {
    int n = 0;
    for (const auto& e : log.Entries()) n += e.text.find(part) != std::string::npos;
    return n;
  };
  // One page call shows up twice, as adapter event 10303 and as the bridge result. A count of 2
  // for either would mean that the second Init had subscribed again.
  EXPECT_EQ(count("vq 2 WebViewCallBack MethodId = 10303"), 1);
  EXPECT_EQ(count("VQ OnWebViewRetEvent  = "), 1);

  // Three results from another thread: nothing runs there, and the main thread sees them in their order.
  std::atomic<bool> closedOnMain{false};
  // The lambda refers to a local variable, so it has to be used up before the test returns. The
  // 10301 event sent below does that in the next frame.
  LoginWrapper::_WebViewCloseCallback = [&] { closedOnMain = cp::engine::Engine::Get().IsMainThread(); };
  Run("L.PravikOpenUrl('u', 1, (m, j) => got.push(m + ':' + j), false, false, 1); got = [];");
  log.Clear();
  // Joining at once puts all three results in before the main thread adds its own, which makes the
  // expected order certain.
  std::thread([] {
    AccountService::Instance().WebViewCallBack(Adapter(10302));
    AccountService::Instance().OnWebViewRetEvent(Bridge(414, "second"));
    AccountService::Instance().WebViewCallBack(Adapter(10301));
  }).join();
  // Even the log lines wait for the main thread, so a handler does no part of its visible work on
  // the calling thread.
  EXPECT_EQ(log.Entries().size(), 0u);
  // Although this call is made on the main thread, it must not run at once, or "on main" would
  // overtake the three results already waiting.
  AccountService::Instance().OnWebViewRetEvent(Bridge(415, "on main"));  // after those that came first
  cp::engine::Engine::Get().RunFrame();
  std::vector<std::string> lines;
  // The fragment "ebView" is found in the lines of both handlers. All four must come from the
  // single RunFrame above.
  for (const auto& e : log.Entries())
    if (e.text.find("ebView") != std::string::npos) lines.push_back(e.text);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_NE(lines[0].find("MethodId = 10302"), std::string::npos);
  EXPECT_NE(lines[1].find(R"("msgJsonData":"second")"), std::string::npos);
  EXPECT_NE(lines[2].find("MethodId = 10301"), std::string::npos);
  EXPECT_NE(lines[3].find(R"("msgJsonData":"on main")"), std::string::npos);
  // Result 414 used up the callback, so 415 is logged but does not reach the script.
  EXPECT_EQ(Text("got.join()"), "414:second");
  EXPECT_TRUE(closedOnMain);
}

TEST_F(LoginWebViewsTest, PageRequests) {
  // A scale between 0 and 1 is sent as webview_window_scale; 1, 0 and not-a-number ask for full
  // screen instead. The texts are compared exactly, so the order of members counts. 0.3f must come
  // out as 0.3, although widening the float to double gives about 0.30000001.
  struct Case {
    float scale;
    bool toolbar;
    std::string json;
  } cases[] = {
      {0.5f, true, R"({"is_closable":true,"webview_window_resizable":false,"WEBVIEW_TOOL_BAR_ENABLE":true,"webview_window_scale":0.5})"},
      {0.3f, false, R"({"is_closable":true,"webview_window_resizable":false,"WEBVIEW_TOOL_BAR_ENABLE":false,"webview_window_scale":0.3})"},
      {1.0f, false, R"({"is_closable":true,"webview_window_resizable":false,"WEBVIEW_TOOL_BAR_ENABLE":false,"WEBVIEW_IS_FULLSCREEN":true})"},
      {0.0f, true, R"({"is_closable":true,"webview_window_resizable":false,"WEBVIEW_TOOL_BAR_ENABLE":true,"WEBVIEW_IS_FULLSCREEN":true})"},
      {std::nanf(""), true, R"({"is_closable":true,"webview_window_resizable":false,"WEBVIEW_TOOL_BAR_ENABLE":true,"WEBVIEW_IS_FULLSCREEN":true})"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoginWrapper::PravikOpenUrlExtraJson(c.scale, c.toolbar), c.json) << c.scale;

  Run("L.PravikOpenUrl('https://b.example/q', 0.5, null, true, true, 3);");
  // The script's last argument, 3, arrives in second place. The extra JSON in fifth place is the
  // text of the first case, as scale and toolbar are the same.
  EXPECT_EQ(sdk::Calls().Calls("openUrlAdapter").at(0).args,
            (std::vector<std::string>{"https://b.example/q", "3", "0", "1", cases[0].json, "0"}));
  Run("L.OpenUrlFullScreen('https://a.example/p', null);");
  // The call record is not cleared in between, so the full-screen request is entry 1. Its JSON has
  // just two members, unlike the one built for PravikOpenUrl.
  const auto full = sdk::Calls().Calls("openUrlAdapter").at(1).args;
  EXPECT_EQ(full.at(0), "https://a.example/p");
  EXPECT_EQ(full.at(4), R"({"WEBVIEW_IS_FULLSCREEN":true,"WEBVIEW_TOOL_BAR_ENABLE":false})");
  EXPECT_TRUE(log.Contains(LogType::Warning, R"(OpenUrl url = https://a.example/p extraJson = {"WEBVIEW_IS_FULLSCREEN")"));

  // The default handler: journaled by the player, no SDK call.
  Run("L.OpenUrl('https://c.example/', true);");
  EXPECT_EQ(cp::engine::Application::OpenedURLs().back(), "https://c.example/");
  EXPECT_EQ(sdk::Calls().Count("openUrlAdapter"), 2u);

  // The scripted return value has to come back to the script unchanged, and the plain address has
  // to reach the SDK.
  sdk::SetReturn("getEncodeUrlAdapter", "https://b.example/q?enc=1");
  EXPECT_EQ(Text("L.GetEncodeUrl('https://b.example/q')"), "https://b.example/q?enc=1");
  EXPECT_EQ(sdk::Calls().Calls("getEncodeUrlAdapter").at(0).args.at(0), "https://b.example/q");
}

TEST_F(LoginWebViewsTest, ShareSendsTheInvitationLinkWithTheOpenIdEncoded) {
  // Sharing needs an account for the link, so before a login it must raise an error that the
  // script can read.
  EXPECT_NE(Text("err(() => L.Share(0, 't', 'd', 'th', '', '&q=1', null))").find("no login has completed yet"),
            std::string::npos);

  // The stand-in answers an explicit login with an account of the requested channel.
  Run("L.LoginPravik('Guest', (ch, open, token, head, code) => got.push([ch, open, token ? 'token' : '', code].join(':')));");
  sdk::WaitIdle();
  for (int frame = 0; frame < 4; ++frame) cp::engine::Engine::Get().RunFrame();  // one result a frame
  EXPECT_EQ(Text("got.join()"), "3:standin-Guest-1:token:0");

  const auto& settings = AccountSettings::Get();
  // An empty url makes the wrapper build the invitation link, and type 0 is sent as 10001. Channel
  // 3 takes zunoAppId and channel 1 takes lumioAppId. The open id is form-encoded with lower-case
  // hex: "a b/c+d&e" becomes "a+b%2fc%2bd%26e". The extra "&q=1" is appended as it stands. With
  // its own url, the last case keeps type and link untouched and gets no suffix.
  struct Case {
    int32_t channelId;
    std::string openId;
    int type;
    std::string url, sentType, link;
  } cases[] = {
      {3, "standin-Guest-1", 0, "", "10001",
       settings.inviteBase + "/public/vqapp/vqInviteLink.html?appid=" + settings.zunoAppId +
           "&pf=invite&from=androidzuno&plat=zuno&originuin=standin-Guest-1&ADTAG=gameobj.msg_heart&q=1"},
      {1, "a b/c+d&e", 0, "", "10001",
       settings.inviteBase + "/public/vqapp/vqInviteLink.html?appid=" + settings.lumioAppId +
           "&pf=invite&from=androidzuno&plat=zuno&originuin=a+b%2fc%2bd%26e&ADTAG=gameobj.msg_heart&q=1"},
      {1, "o", 10003, "https://own.example/x", "10003", "https://own.example/x"},
  };
  for (const auto& c : cases) {
    // The first case uses the account of the login above. The others change the SDK's stored login
    // result without a new login, so the wrapper has to read it at each share.
    if (c.channelId != 3)
      sdk::SetReturn("getLoginRetAdapter",
                     cp::secrets::DumpJson(nlohmann::json{
                         {"openid", c.openId}, {"channelid", c.channelId}, {"channel", "Lumio"}, {"token", "tk"}}));
    sdk::Calls().Clear();
    Run("L.Share(" + std::to_string(c.type) + ", 't', 'd', 'th', '" + c.url + "', '&q=1', null);");
    const auto sent = sdk::Calls().Calls("sendMessageAdapter");
    // An assertion that stops the test, since the next line reads the first entry.
    ASSERT_EQ(sent.size(), 1u) << c.openId;
    const auto info = cp::secrets::ParseJson(sent[0].args.at(0));
    EXPECT_EQ(info.value("link", ""), c.link);
    EXPECT_EQ(std::to_string(info.value("type", 0)), c.sentType);
    EXPECT_EQ(info.value("thumbPath", ""), "th");
    // The second argument is the channel's name, not its number: 3 goes with "Guest" and 1 with
    // "Lumio".
    EXPECT_EQ(sent[0].args.at(1), c.channelId == 3 ? "Guest" : "Lumio");
  }
  // The logged type is 10001 although the script passed 0, so the line is written after the
  // default has been filled in. The null last argument prints as empty text.
  EXPECT_TRUE(log.Contains(LogType::Info, "ShareService.Share Type = 10001, Title = t, Description = d, Link = " +
                                              cases[0].link + ", ThumbPath = th, ExtraJson = , channelid=Guest"));
}

}  // namespace
