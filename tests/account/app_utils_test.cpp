// The script utilities, the payment facade over the logged-in account, the launch arguments and the wake-up
// parameters, with the real script engine where the scripts take part.
#include <cmath>
#include <functional>
#include <memory>

#include "account/AccountSettings.h"
#include "account/AppUtils.h"
#include "account/LaunchArguments.h"
#include "account/LoginWrapper.h"
#include "account/Velk.h"
#include "account/VendraPay.h"
#include "core/host/ScriptContract.h"
#include "core/services_fixture.h"
#include "platform/android/AndroidBridge.h"
#include "platform/engine/Log.h"
#include "platform/engine/RenderThread.h"
#include "platform/engine/Rigmotion.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/SystemInfo.h"
#include "platform/engine/Tween.h"
#include "platform/sdk/DeskWinControl.h"
#include "platform/sdk/PravikControl.h"
#include "platform/sdk/VendraControl.h"
#include "platform/secrets/Json.h"

using cp::engine::LogType;
using namespace VozIrarozari;

namespace {

TEST(CryptoHelperTest, UrlEncodingTable) {
  // Each row is checked in both directions. A space becomes "+", escapes use lower-case hex, and a
  // character outside ASCII is escaped byte by byte: "é" is two bytes in UTF-8 and gives "%c3%a9".
  // Note that "~" is escaped while "-_.!*()" pass unchanged.
  struct Case {
    std::string plain, encoded;
  } cases[] = {{"a b&c=d/é~*", "a+b%26c%3dd%2f%c3%a9%7e*"}, {"-_.!*()", "-_.!*()"}, {"", ""}};
  for (const auto& c : cases) {
    EXPECT_EQ(CryptoHelper::URLEncode(c.plain), c.encoded);
    EXPECT_EQ(CryptoHelper::URLDecode(c.encoded), c.plain);
  }
  // Decoding also takes upper-case hex digits. "%zz" has no hex digits and "%4" ends too early, so
  // both are copied as they are.
  EXPECT_EQ(CryptoHelper::URLDecode("%E4%BD%A0+%zz%4"), "你 %zz%4");  // malformed escapes stay
  struct Encoded {
    const char* input;
    // Only a percent sign with two hex digits counts as a sign of encoding; a lone "%" at the end
    // or a "+" does not.
    bool encoded;
  } detect[] = {{"%41bc", true}, {"word", false}, {"100%", false}, {"a+b", false}, {"%e4%bd%a0", true}};
  for (const auto& d : detect) EXPECT_EQ(CryptoHelper::IsURLEncoded(d.input), d.encoded) << d.input;
}

TEST(CryptoHelperTest, AccountInfoIsWrittenWithTheWriter) {
  LoginInfo info;
  // The quote in the id shows that the value is escaped on writing and not pasted into the text.
  info.OpenId = "o\"1";
  info.AccountType = 1;
  EXPECT_EQ(CryptoHelper::CaculateInfo(info), R"({"kropenid":"o\"1","krappid":"1106287160"})");
  info.AccountType = 2;
  EXPECT_EQ(CryptoHelper::CaculateInfo(info), R"({"zunoopenid":"o\"1","zunoappid":"zu3f0c4de28a6e1b95"})");
  // A type with no fields of its own gives an empty string, not an empty JSON object.
  info.AccountType = 3;
  EXPECT_EQ(CryptoHelper::CaculateInfo(info), "");
}

TEST(GameUtilsTest, ClubCodeKnownAnswersAndTheSaltSetting) {
  // URL-safe Base64 without padding ("==" and "=" dropped), then 16 hex digits of the salted digest.
  EXPECT_EQ(GameUtils::GetVelmireCode(R"({"a":1})"), "eyJhIjoxfQ78d42e8d952e354f");
  // Two bytes encode to "YWI=", so one padding sign is dropped here, against two for the seven
  // bytes above.
  EXPECT_EQ(GameUtils::GetVelmireCode("ab"), "YWIfec334c61ffa6049");
  // A reference into the process-wide settings, so the changed salt would reach later tests if it
  // were not put back at the end.
  auto& salt = AccountSettings::Get().clubSigningSalt;
  const std::string kept = salt;
  salt = "another-salt!!";
  EXPECT_NE(GameUtils::GetVelmireCode("ab"), "YWIfec334c61ffa6049");
  salt = kept;
}

TEST(GameUtilsTest, BezierSmartControlPoints) {
  using cp::engine::Vector3;
  // Both control points lie beside the start, half of radial to either side, at right angles to
  // the direction in the x-y plane. For (0,0,0) to (10,0,0) with radial 4 that is y = 2 and y =
  // -2. The direction is normalised with its z part: in the last row (0,4,4) becomes
  // (0,0.707,0.707), so the offset is 0.707 and not 1. Equal start and end give the start itself,
  // without a division by zero.
  struct Case {
    Vector3 start, end;
    float radial;
    Vector3 c0, c1;
  } cases[] = {{{0, 0, 0}, {10, 0, 0}, 4, {0, 2, 0}, {0, -2, 0}},
               {{1, 2, 3}, {1, 2, 3}, 4, {1, 2, 3}, {1, 2, 3}},
               {{0, 0, 5}, {0, 4, 9}, 2, {-1 * 0.70710677f, 0, 5}, {0.70710677f, 0, 5}}};
  for (const auto& c : cases) {
    auto [c0, c1] = GameUtils::BezierSmartControls(c.start, c.end, c.radial);
    EXPECT_NEAR(c0.x, c.c0.x, 1e-5f);
    EXPECT_NEAR(c0.y, c.c0.y, 1e-5f);
    EXPECT_NEAR(c0.z, c.c0.z, 1e-5f);
    EXPECT_NEAR(c1.x, c.c1.x, 1e-5f);
    EXPECT_NEAR(c1.y, c.c1.y, 1e-5f);
  }
}

// The curve the tween must stay on, sampled finely and independently of the tween.
float DistanceToCubic(cp::engine::Vector3 p, const cp::engine::Vector3 (&b)[4]) {
  float best = 1e9f;
  // The step must be fine enough for the caller's tolerance of 1e-3. On the curve tested below the
  // speed is at most 3 * |end - c1|, about 30.6, so samples lie at most 0.0015 apart and a point
  // on the curve is within about 0.0008 of one.
  for (int k = 0; k <= 20000; ++k) {
    const float t = k / 20000.0f, u = 1 - t;
    const auto q = b[0] * (u * u * u) + b[1] * (3 * u * u * t) + b[2] * (3 * u * t * t) + b[3] * (t * t * t);
    const auto d = q - p;
    best = std::min(best, std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z));
  }
  return best;
}

TEST(GameUtilsTest, BezierSmartRunsOnTheCurveThereAndBackWithoutEnd) {
  using cp::engine::Vector3;
  auto& engine = cp::engine::Engine::Get();
  // The virtual clock makes the frame count exact: the leg with duration 1 takes 50 frames, so the
  // object is at the end on frame 50 and back at the start on frame 100.
  engine.SetClock(std::make_unique<cp::engine::VirtualClock>(50));
  auto* parent = cp::engine::Scenode::Create("parent");
  // The parent stands away from the origin so that a tween writing local positions would show up
  // as 100 units off the curve.
  parent->SetLocalPosition({100, 0, 0});
  auto* own = cp::engine::Scenode::Create("flyer", parent);
  int called = 0;
  const Vector3 start{0, 0, 1}, end{10, 0, 1};
  GameUtils::DoBezierSmart(own, start, end, 4, 1, [&] { ++called; });
  // The middle points follow from the rule for the control points: half of radial 4 to either side
  // of the start.
  const Vector3 curve[4] = {start, {0, 2, 1}, {0, -2, 1}, end};
  std::vector<Vector3> forward;
  for (int frame = 1; frame <= 100; ++frame) {
    engine.RunFrame();
    const Vector3 p = own->Position();
    ASSERT_LT(DistanceToCubic(p, curve), 1e-3f) << "frame " << frame;
    EXPECT_NEAR(p.z, 1, 1e-5f);
    if (frame <= 50) forward.push_back(p);
    if (frame > 50 && frame < 100) {  // yoyo: the way back retraces the way there
      // Entry i holds frame i + 1, so frame 51 is compared with entry 48, which is frame 49, and
      // frame 99 with entry 0. Frame 100 would need entry -1; it is the start itself and is
      // checked after the loop.
      const Vector3 mirror = forward[static_cast<std::size_t>(99 - frame)];
      EXPECT_NEAR(p.x, mirror.x, 1e-3f) << "frame " << frame;
      EXPECT_NEAR(p.y, mirror.y, 1e-3f) << "frame " << frame;
    }
  }
  EXPECT_NEAR(forward.back().x, 10, 1e-3f);
  EXPECT_NEAR(own->Position().x, 0, 1e-3f);
  // Start and end both have y = 0, so a clear y on the third frame can only come from the curve.
  EXPECT_GT(std::abs(forward[2].y), 0.1f) << "the path bends off the straight line";
  // Four more round trips, enough for a loop with a small limit to have completed and called back.
  engine.RunFrames(400);
  EXPECT_EQ(called, 0) << "endless loops never complete";
  EXPECT_EQ(cp::engine::Tweens::ActiveCount(), 1);
  // Destroying the parent takes the flyer with it. The tween is counted only after one more frame,
  // in which it can notice that its object is gone.
  engine.DestroyImmediate(parent);
  engine.RunFrame();
  EXPECT_EQ(cp::engine::Tweens::ActiveCount(), 0) << "the sequence ends with its object";
  EXPECT_EQ(called, 0);
  EXPECT_THROW(GameUtils::DoBezier(nullptr, start, start, end, end, 1, nullptr), Jaspel::NullReferenceException);
}

TEST(GameUtilsTest, ChatRigmotionHelpers) {
  using cp::engine::RigmotionAnimation;
  using cp::engine::Scenode;
  // Builds a component whose skeleton has the given animations, each a name and a duration.
  const auto rig = [](Scenode* n, std::vector<cp::engine::RigAnimation> anims) {
    auto* r = n->AddComponent<RigmotionAnimation>();
    r->skeletonData = std::make_shared<cp::engine::SkeletonData>(std::move(anims));
    return r;
  };
  struct Case {
    const char* what;
    // The second of the pair is the component the helpers are expected to find, or null where
    // there is none. It is null in the first two rows only.
    std::function<std::pair<Scenode*, RigmotionAnimation*>()> make;  // the object and the component used
    float time;
  } cases[] = {
      {"no object",
       [] {
         return std::pair<Scenode*, RigmotionAnimation*>{nullptr, nullptr};
       },
       0},
      {"no component",
       [] {
         return std::pair{Scenode::Create("a"), static_cast<RigmotionAnimation*>(nullptr)};
       },
       0},
      {"on an inactive grandchild",
       [&] {
         auto* go = Scenode::Create("b");
         auto* child = Scenode::Create("c", go);
         // The search must go through inactive objects as well, so the parent of the animated
         // object is switched off.
         child->SetActive(false);
         return std::pair{go, rig(Scenode::Create("g", child), {{"idle", 9}, {"show", 1.5f}})};
       },
       1.5f},
      {"the object's own before its child's",
       [&] {
         auto* go = Scenode::Create("d");
         // The child's component is added before the object's own, so the expected 2 cannot come
         // from the order of creation.
         rig(Scenode::Create("c", go), {{"show", 5}});
         return std::pair{go, rig(go, {{"show", 2}})};
       },
       2},
      {"depth first",
       [&] {
         auto* go = Scenode::Create("e");
         // The component two levels down under the first child must win over the one directly on
         // the second child; a search level by level would give 4.
         auto* deep = rig(Scenode::Create("g", Scenode::Create("c1", go)), {{"show", 3}});
         rig(Scenode::Create("c2", go), {{"show", 4}});
         return std::pair{go, deep};
       },
       3},
      {"no skeleton data",
       [] {
         auto* go = Scenode::Create("f");
         return std::pair{go, go->AddComponent<RigmotionAnimation>()};
       },
       0},
      {"no show",
       [&] {
         auto* go = Scenode::Create("h");
         // Names are compared with case, so "Show" does not count as "show" and the time is 0.
         return std::pair{go, rig(go, {{"Show", 7}})};
       },
       0},
  };
  for (const auto& c : cases) {
    auto [go, used] = c.make();
    EXPECT_EQ(GameUtils::GetRigmotionAnimationTime(go), c.time) << c.what;
    // The helpers answer in three ways. With a "show" animation they play it on track 0 and clear
    // the track again. With a component but no such animation, asking for the time gives 0 while
    // playing throws. Without a component, or without an object, playing and stopping do nothing.
    if (used && c.time > 0) {
      GameUtils::PlayChatRigmotion(go, 1);
      ASSERT_NE(used->Current(0), nullptr) << c.what;
      EXPECT_EQ(used->Current(0)->animation, "show");
      EXPECT_TRUE(used->Current(0)->loop);
      GameUtils::StopChatRigmotion(go);
      EXPECT_EQ(used->Current(0), nullptr) << c.what;
    } else if (used) {
      EXPECT_THROW(GameUtils::PlayChatRigmotion(go, 1), std::invalid_argument) << c.what;
    } else {
      EXPECT_NO_THROW(GameUtils::PlayChatRigmotion(go, 1)) << c.what;
      EXPECT_NO_THROW(GameUtils::StopChatRigmotion(go)) << c.what;
    }
  }
}

TEST(LaunchArgumentsTest, Table) {
  // The first row shows that a key is found inside an argument as well as at its start, and that
  // the third part of LAUNCHPARA is ignored. With a single part, as in "LAUNCHPARA=only", neither
  // id nor token is set. The account type is matched with case, so "KR" leaves the platform as it
  // was. A title runs to the end of its argument, even over a second "TITLE=".
  struct Case {
    std::vector<std::string> args;
    std::string openId, token, channel, title;
    PlatformTicketStore::PlatformEnum plat;
  } cases[] = {
      {{"cardplexa", "x LAUNCHPARA=o1,t1,z", "AccountType=kr", "TITLE=Hall"}, "o1", "t1", "", "Hall",
       PlatformTicketStore::PlatformEnum::PLAT_KR},
      {{"cardplexa", "LAUNCHPARA=only"}, "", "", "", "CardPlexa", PlatformTicketStore::PlatformEnum::PLAT_ZUNO},
      {{"cardplexa", "TITLE=牌桌", "CHANNELID=7"}, "", "", "7", "CardPlexa", PlatformTicketStore::PlatformEnum::PLAT_ZUNO},
      {{"cardplexa", "AccountType=KR", "TITLE=a,TITLE=b"}, "", "", "", "a,TITLE=b",
       PlatformTicketStore::PlatformEnum::PLAT_ZUNO},
  };
  for (const auto& c : cases) {
    cp::sdk::deskwin::Reset();
    // These fields are static, so values from the row before would otherwise pass for parsed ones.
    PlatformTicketStore::OpenId = PlatformTicketStore::AccessToken = PlatformTicketStore::ChannelID = "";
    PlatformTicketStore::Plat = PlatformTicketStore::PlatformEnum::PLAT_KR;
    if (c.plat == PlatformTicketStore::PlatformEnum::PLAT_ZUNO) PlatformTicketStore::Plat = c.plat;
    LaunchArgumentReceiver r;
    r.Parse(c.args);
    EXPECT_EQ(PlatformTicketStore::OpenId, c.openId);
    EXPECT_EQ(PlatformTicketStore::AccessToken, c.token);
    EXPECT_EQ(PlatformTicketStore::ChannelID, c.channel);
    EXPECT_EQ(PlatformTicketStore::Plat, c.plat);
    EXPECT_EQ(cp::sdk::deskwin::Title(cp::sdk::deskwin::OwnWindow()), c.title) << c.args.back();
    EXPECT_EQ(cp::sdk::deskwin::Title(0x0f00), "other");  // another process's window is never touched
  }
}

TEST(LaunchArgumentsTest, OnlyTheProgramPath) {
  cp::sdk::deskwin::Reset();
  cp::engine::LogCapture log;
  LaunchArgumentReceiver r;
  r.Parse({"cardplexa"});
  EXPECT_TRUE(log.Contains(LogType::Warning, "cmd arg is less than 3"));
  // With the program path alone the parser stops at the warning and does not go on to the window
  // title.
  EXPECT_EQ(cp::sdk::deskwin::Calls().Count("SetWindowTextW"), 0u);
}

// ---- with scripts -------------------------------------------------------------------------------------------

class ScriptedTest : public servicetest::ServiceTest {
 protected:
  void SetUp() override {
    // This log module records instead of logging: the tests read what the host wrote from the two
    // arrays. The fixed user number is what GetUIN_JS is later expected to return.
    game.Module(kLogModule, R"(
      globalThis.logLines = []; globalThis.globals = [];
      export function writeLog(t) { logLines.push(t); }
      export function setGlobalData(k, v) { globals.push(k + '=' + v); }
      export function getUinString() { return '4242'; })");
    // Appends each id with a comma, so the string shows the order of arrival as well as the ids.
    game.Module("Common", "export function OnGLIssuePluginEvent(id) { globalThis.events = (globalThis.events || '') + id + ','; }");
    ServiceTest::SetUp();
  }
  // Gives an empty string when the host set nothing, which is what the refused rows below expect.
  std::string Globals() { return Text("globals.join('|')"); }
};

TEST_F(ScriptedTest, WakeUpParametersReachTheScriptsOnce) {
  // The parameters may come as escaped JSON or as pairs joined by "&", and both end up as an
  // object under "query". In "a=1&b=2&c" the last piece has no "=" and is left out. "&amp;"
  // separates pairs like "&". Where nothing usable is found, neither actionType nor actionData is
  // written.
  struct Case {
    std::string response, globals;
  } cases[] = {
      {R"({"game_data":"%7B%22client_link%22%3A%22x%22%2C%22room%22%3A%229%22%7D"})",
       R"(actionType=3|actionData={"query":{"client_link":"x","room":"9"}})"},
      {R"({"game_data":"a=1&b=2&c"})", R"(actionType=3|actionData={"query":{"a":"1","b":"2"}})"},
      {R"({"game_data":"a=1&amp;b=2"})", R"(actionType=3|actionData={"query":{"a":"1","b":"2"}})"},
      {R"({"params":{"messageExt":"k=v&m=w"}})", R"(actionType=3|actionData={"query":{"k":"v","m":"w"}})"},
      {R"({"params":{"messageExt":"k=v"}})", ""},  // one pair without "&" is read as JSON, which it is not
      {"{}", ""},
      {"", ""},
      {R"({"game_data":"a=1&a=2"})", ""},  // a repeated key fails the parse
      {R"({"other":1})", ""},              // no params
      // The pairs in the document's order; a repeated JSON key keeps its first place and its last value.
      {R"({"game_data":"%7B%22z%22%3A%221%22%2C%22client_link%22%3A%22x%22%2C%22a%22%3A%222%22%2C%22z%22%3A%223%22%7D"})",
       R"(actionType=3|actionData={"query":{"z":"3","client_link":"x","a":"2"}})"},
      // A decoded byte that is not UTF-8 is written as U+FFFD.
      {R"({"game_data":"a=%E9&b=2"})", "actionType=3|actionData={\"query\":{\"a\":\"\xEF\xBF\xBD\",\"b\":\"2\"}}"},
  };
  for (const auto& c : cases) {
    // Each row starts with an empty list, so a row expecting nothing cannot pass or fail on the
    // values of the one before.
    Run("globals = [];");
    WakeUpService::Inst().Init();
    WakeUpService::Inst().parseWakeUpJson(c.response);
    EXPECT_EQ(Globals(), c.globals) << c.response;
    // The parsed pairs are held in a static dictionary. It must be empty after each row, failed
    // parses included, or old parameters would be delivered again with the next wake-up.
    EXPECT_TRUE(WakeUpService::WakeUpDic->empty());
  }
}

TEST_F(ScriptedTest, UinAndPluginEventsInIssueOrder) {
  EXPECT_EQ(GameUtils::Inst().GetUIN_JS(), "4242");
  // The ids are deliberately out of numeric order, so the expected "3,1,2," shows the order of
  // issue and not a sorted one.
  for (int id : {3, 1, 2}) GameUtils::IssuePluginEvent(id);
  // An event passes through two stages: the flush lets the render thread take the ids, and the
  // next frame hands them to the scripts.
  cp::engine::RenderThread::Flush();
  cp::engine::Engine::Get().RunFrame();
  EXPECT_EQ(Text("globalThis.events"), "3,1,2,");
  // Scripts reach the render thread's entry too; it hands the id on to the next frame.
  Run("hostside.VozIrarozari.GameUtils.OnGLIssuePluginEvent(9)");
  // Unchanged before the frame runs, because the entry only queues the id and does not call back
  // into the script that is still running.
  EXPECT_EQ(Text("globalThis.events"), "3,1,2,");
  cp::engine::Engine::Get().RunFrame();
  EXPECT_EQ(Text("globalThis.events"), "3,1,2,9,");
}

// The payment facade over a logged-in account of the account SDK stand-in.
TEST_F(ScriptedTest, PaymentFacade) {
  cp::sdk::pravik::Reset();
  cp::sdk::vendra::Reset();
  cp::android::Bridge::Reset();
  Velk::UnionAdapterAPI::Init();
  EXPECT_THROW(CurrentLoginInfo(), std::exception);  // no account result yet

  cp::sdk::pravik::SetReturn("getLoginRetAdapter",
                             R"({"retCode":0,"openid":"OID","token":"TOK-SECRET","channelid":2,"pf":"pf1",)"
                             R"("pfKey":"PFK-SECRET"})");
  // The capture opens before the first purchase, so the search for secrets at the end covers the
  // refused payment, the initialization and the accepted one.
  cp::engine::LogCapture log;
  Run("globalThis.paid = []; hostside.VozIrarozari.MobilePay.Pay('u1', (c, m) => paid.push(c + ':' + m));");
  // Before Initialize the bridge drops the purchase: the script is told at once.
  EXPECT_EQ(Text("paid.join()"), "-1:Please call Initialize first");
  // The refusal happens before the SDK is reached, so its journal holds no purchase.
  EXPECT_EQ(cp::sdk::vendra::Calls().Count("Pay"), 0u);
  Run("hostside.VozIrarozari.MobilePay.Initialize(); paid = [];");
  auto init = cp::sdk::vendra::Calls().Calls("Initialize");
  ASSERT_EQ(init.size(), 1u);
  // The fourth argument is itself JSON text and has to be parsed before its session fields can be
  // compared.
  EXPECT_EQ(cp::secrets::ParseJson(init[0].args[3])["sessionId"], "openid");  // account type 2
  EXPECT_EQ(cp::secrets::ParseJson(init[0].args[3])["sessionType"], "kp_actoken");
  Run("hostside.VozIrarozari.MobilePay.Pay('u2', (c, m) => paid.push(c + ':' + m));");
  cp::sdk::vendra::WaitIdle();
  cp::engine::Engine::Get().RunFrame();
  EXPECT_EQ(Text("paid.join()"), "0:success");
  auto pay = cp::sdk::vendra::Calls().Calls("Pay");
  ASSERT_EQ(pay.size(), 1u);
  const auto sent = cp::secrets::ParseJson(pay[0].args[1]);
  EXPECT_EQ(sent["goodsTokenUrl"], "u2");
  EXPECT_EQ(sent["tokenType"], 1);
  // The login token has to reach the SDK unchanged here, while the loop below requires that it
  // appears in no log line.
  EXPECT_EQ(sent["openKey"], "TOK-SECRET");
  EXPECT_EQ(sent["appExtends"], "enableScanPay=1");
  EXPECT_EQ(cp::android::Bridge::Journal().back().method, "setIsPermissionGranted");
  for (const auto& e : log.Entries()) {
    EXPECT_EQ(e.text.find("TOK-SECRET"), std::string::npos) << e.text;
    EXPECT_EQ(e.text.find("PFK-SECRET"), std::string::npos) << e.text;
  }
  EXPECT_EQ(Text("hostside.VozIrarozari.MobilePay.GetCurrencyCode('g')"), "USD");
}

TEST_F(ScriptedTest, WakeUpBaseResultReachesTheScriptAndMarksAccountSelection) {
  std::vector<std::string> seen;
  // The static handler keeps a reference to the local list, so it must be cleared before the test
  // returns; a later result would otherwise write to a list that no longer exists.
  LoginWrapper::OnLoginBaseRetEvent = [&](int32_t m, int32_t c, std::string, std::string) {
    seen.push_back(std::to_string(m) + ":" + std::to_string(c));
  };
  // Prepares the wake-up service first, as the result below carries parameters for it.
  WakeUpService::Inst().Init();
  auto r = std::make_shared<Velk::VelkBaseResult>();
  r->MethodId = 10109;
  r->RetCode = 1013;
  r->ExtraJson = R"({"game_data":"room=7&seat=2"})";
  // One result has three effects, checked in turn: it is passed on to the login handler as
  // "10109:1013", it sets the flag for choosing an account, and its extra JSON goes through the
  // wake-up parser, which turns "room=7&seat=2" into the query object.
  AccountService::Instance().OnLoginBaseRetEvent(r);
  EXPECT_EQ(seen, std::vector<std::string>{"10109:1013"});
  EXPECT_TRUE(AccountService::Instance().loginNeedSelectAccount);
  EXPECT_EQ(Globals(), R"(actionType=3|actionData={"query":{"room":"7","seat":"2"}})");
  LoginWrapper::OnLoginBaseRetEvent = nullptr;
}

}  // namespace
