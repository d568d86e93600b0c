// The message centre over the native stand-in: one result a frame in arrival order, the ids handled at once, the
// routing table, the two engine-message paths, failures in handlers, and a flood.
#include <thread>

#include "account/PravikCrash.h"
#include "account/PravikModules.h"
#include "account/PravikTools.h"
#include "pravik_fixture.h"

using namespace pravtest;
using cp::engine::LogType;

namespace {

// Checks how native results travel through the message centre: which ones wait for a frame, which
// are handled at once, and which event each id reaches. Results enter through sdk::Deliver,
// sdk::AskCrash, Receive or an engine message. Queued ones are released one a frame by Frames or
// RunFrame, after which subscribers or the log show the outcome. Tap listens to many events at
// once and records who got what, while Base64 and IdJson build the input. Tests that deliver from
// the SDK's thread wait for it to go idle before they look at the queue.
std::string Base64(const std::string& in) {
  static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Written as i + 2 < size because size is unsigned: size - 2 would wrap to a huge number for
  // inputs shorter than two bytes.
  for (; i + 2 < in.size(); i += 3) {
    // Three bytes form one 24-bit number that is read as four groups of six bits: "611" becomes
    // "NjEx". The cast to uint8_t keeps a negative char from spreading its sign over the upper
    // bits.
    const uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += {k[n >> 18], k[(n >> 12) & 63], k[(n >> 6) & 63], k[n & 63]};
  }
  if (i + 1 == in.size()) {
    // One byte is left over: its eight bits fill two digits, padded with zero bits, and two equals
    // signs complete the group. "b" gives "Yg==".
    const uint32_t n = uint8_t(in[i]) << 16;
    out += {k[n >> 18], k[(n >> 12) & 63], '=', '='};
  } else if (i + 2 == in.size()) {
    // Two bytes are left over and fill three digits, so one equals sign is enough: "{}" gives
    // "e30=".
    const uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += {k[n >> 18], k[(n >> 12) & 63], k[(n >> 6) & 63], '='};
  }
  return out;
}

// Which event received each result, in order, as "event:methodNameID".
struct Tap {
  std::vector<std::string> got;
  // R is deduced from the event, so one template serves all record types. The handler keeps a
  // pointer to this Tap, which must therefore stay in place for as long as results can arrive.
  template <class R>
  void On(PravikRetEvent<R>& e, const char* name) {
    e.Add(OnPravikRetEventHandler<R>([this, name](std::shared_ptr<R> r) {
      got.push_back(std::string(name) + ":" + std::to_string(r->MethodNameId));
    }));
  }
  // An event left out here would make its ids look dropped in the routing test, so a new event has
  // to be added to this list as well.
  void All() {
    On(Pravik::InitRetEvent(), "Init");
    On(PravikLogin::LoginRetEvent(), "Login");
    On(PravikLogin::LoginBaseRetEvent(), "LoginBase");
    On(PravikLogin::ConnectRetEvent(), "Connect");
    On(PravikFriend::FriendRetEvent(), "Friend");
    On(PravikFriend::QuereyFriendEvent(), "QueryFriend");
    On(PravikGroup::GroupRetEvent(), "Group");
    On(PravikWebView::WebViewRetEvent(), "WebView");
    On(PravikPush::PushBaseRetEvent(), "PushBase");
    On(PravikPush::PushNotificationEvent(), "Push");
    On(PravikNotice::NoticeRetEvent(), "Notice");
    On(PravikGame::GameBaseRetEvent(), "Game");
    On(PravikTools::ToolsRetEvent(), "Tools");
    On(PravikTools::ToolsFreeFlowRetEvent(), "FreeFlow");
    On(PravikExtend::ExtendRetEvent(), "Extend");
    On(PravikLBS::LBSLocationRetEvent(), "Location");
    On(PravikLBS::LBSRetEvent(), "LBSBase");
    On(PravikLBS::LBSRelationRetEvent(), "Relation");
    On(PravikLBS::LBSIPInfoRetEvent(), "IPInfo");
    On(PravikAccount::AccountEvent(), "Account");
    On(PravikQvView::QvViewRetEvent(), "QvView");
    On(PravikQvVM::QvVMRetEvent(), "QvVM");
  }
};

// The smallest record that can be told apart: IdJson(611) gives {"methodNameID":611}.
std::string IdJson(int id) { return "{\"methodNameID\":" + std::to_string(id) + "}"; }

}  // namespace

TEST_F(PravikTest, EveryIdReachesItsHandlerOrNone) {
  Tap tap;
  tap.All();
  struct Case {
    int id;
    const char* event;  // "" for a dropped id
  };
  // Neighbouring ids need not share an event: 117 goes to LoginBase, 118 to Login and 122 nowhere,
  // so the table names each one instead of a range. Ids handled at once, such as 413, are left to
  // the tests further down.
  const Case cases[] = {
      {101, "Init"},        {111, "Login"},     {112, "Login"},     {113, "Login"},     {115, "Login"},
      {116, "Login"},       {117, "LoginBase"}, {118, "Login"},     {119, "LoginBase"}, {120, "LoginBase"},
      {121, "LoginBase"},   {122, ""},          {123, "Login"},     {124, "Connect"},   {125, ""},
      {126, "Connect"},     {127, "Login"},     {128, "LoginBase"}, {129, ""},          {130, ""},
      {131, "LoginBase"},   {132, "Login"},     {133, "Login"},     {134, "Login"},     {135, ""},
      {136, "Login"},       {137, "LoginBase"}, {138, "Login"},     {211, "Friend"},    {212, "Friend"},
      {213, "QueryFriend"}, {214, "Friend"},    {311, "Group"},     {319, "Group"},     {411, "WebView"},
      {416, "WebView"},     {417, ""},          {511, "PushBase"},  {514, "PushBase"},  {515, "Push"},
      {517, "Push"},        {519, "Push"},      {520, "PushBase"},  {521, "PushBase"},  {611, "Notice"},
      {711, "Game"},        {715, "Game"},      {911, "Tools"},     {913, "FreeFlow"},  {914, "Tools"},
      {1111, "Extend"},     {1211, "Location"}, {1212, "LBSBase"},  {1213, "Relation"}, {1214, "IPInfo"},
      {1311, "Account"},    {1313, "Account"},  {1314, ""},         {1315, "Account"},  {1318, "Account"},
      {1411, "QvView"},     {1417, "QvView"},   {1511, "QvVM"},     {102, ""},          {9999, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    tap.got.clear();
    // Called directly, without the SDK's thread, so nothing has to be waited for. The empty answer
    // is part of the check, as only the crash ids return text.
    EXPECT_EQ(PravikMessageCenter::Receive(c.id, IdJson(c.id)), "");
    // One frame is enough, because each round queues at most one result.
    Frames();
    if (*c.event)
      EXPECT_EQ(tap.got, std::vector<std::string>{std::string(c.event) + ":" + std::to_string(c.id)});
    else
      EXPECT_TRUE(tap.got.empty());
  }
}

TEST_F(PravikTest, QueuedResultsArriveOneAFrameOldestFirstAndTheImmediateOnesOvertake) {
  Tap tap;
  tap.All();
  sdk::Deliver(111, IdJson(111));
  sdk::Deliver(112, IdJson(112));
  sdk::Deliver(113, IdJson(113));
  sdk::Deliver(413, IdJson(413));  // handled on the module's thread, before the callback returns
  sdk::Deliver(114, IdJson(114));  // only logged
  sdk::WaitIdle();
  // Result 413 was delivered fourth but is the only one seen so far, as no frame has run yet.
  EXPECT_EQ(tap.got, std::vector<std::string>{"WebView:413"});
  // Only 111, 112 and 113 are waiting: 413 is already handled and 114 never enters the queue.
  EXPECT_EQ(PravikMessageCenter::QueuedCount(), 3u);
  Frames();
  EXPECT_EQ(tap.got.back(), "Login:111");
  Frames();
  EXPECT_EQ(tap.got.back(), "Login:112");
  // One result is left for three frames. The extra ones show that nothing else follows, in
  // particular no 114.
  Frames(3);
  EXPECT_EQ(tap.got, (std::vector<std::string>{"WebView:413", "Login:111", "Login:112", "Login:113"}));
  EXPECT_TRUE(Logged(LogType::Error, "Pravik : PRAVIK_LOGIN_GETLOGINRESULT"));
}

TEST_F(PravikTest, WakeUpResultIsStoredAndDelivered) {
  Tap tap;
  tap.All();
  EXPECT_EQ(PravikLogin::GetWakeUpLoginRet(), nullptr);
  sdk::Deliver(119, R"({"methodNameID":119,"openid":"wake"})");
  sdk::WaitIdle();
  auto stored = PravikLogin::GetWakeUpLoginRet();  // readable before its frame
  // Stops the test if nothing was stored, since the next line reads through the pointer.
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->OpenId, "wake");
  Frames();
  EXPECT_EQ(tap.got, std::vector<std::string>{"LoginBase:119"});
  PravikLogin::ClearWakeUpLoginRet();
  EXPECT_EQ(PravikLogin::GetWakeUpLoginRet(), nullptr);
}

TEST_F(PravikTest, CrashCallbacksAnswerOnTheModulesThreadAndOthersAnswerEmpty) {
  std::thread::id answeredOn;
  PravikCrash::add_CrashBaseRetEvent(
      OnPravikStringRetEventHandler([](std::shared_ptr<PravikBaseRet>) { return std::string("first"); }));
  // Writing to a local variable from the module's thread works here because AskCrash returns only
  // once it has the answer, so the write is complete before the comparison below.
  PravikCrash::add_CrashBaseRetEvent(OnPravikStringRetEventHandler([&](std::shared_ptr<PravikBaseRet> r) {
    answeredOn = std::this_thread::get_id();
    return "extra for " + std::to_string(r->MethodNameId);
  }));
  EXPECT_EQ(sdk::AskCrash(1011, IdJson(1011)), "extra for 1011");  // the last subscriber's text
  EXPECT_EQ(sdk::AskCrash(1012, IdJson(1012)), "extra for 1012");
  EXPECT_NE(answeredOn, std::this_thread::get_id());
  EXPECT_EQ(sdk::AskCrash(611, IdJson(611)), "");
  EXPECT_EQ(sdk::AskCrash(125, IdJson(125)), "");
  // The two waiting results are 611 and 125; the crash ids were answered without queueing. Id 125
  // reaches no event in the routing table and still takes a place here, so it is dropped only when
  // its frame comes.
  EXPECT_EQ(PravikMessageCenter::QueuedCount(), 2u);  // both wait for their frames
}

TEST_F(PravikTest, CrashCallbackWithoutSubscriberOrWithAFailingOneAnswersEmpty) {
  EXPECT_EQ(sdk::AskCrash(1011, IdJson(1011)), "");
  EXPECT_TRUE(Logged(LogType::Error, "Pravik : No callback for OnCrashCallbackData !"));
  PravikCrash::add_CrashBaseRetEvent(OnPravikStringRetEventHandler(
      [](std::shared_ptr<PravikBaseRet>) -> std::string { throw std::runtime_error("subscriber broke"); }));
  // Text that is not JSON fails before the subscriber is reached, whereas the next call reaches it
  // and makes it throw. Both must end in an empty answer, with no exception leaving the callback.
  EXPECT_EQ(sdk::AskCrash(1012, "not json"), "");
  EXPECT_EQ(sdk::AskCrash(1012, IdJson(1012)), "");
}

TEST_F(PravikTest, TheTwoEngineMessagePathsDifferOnTheSeparatorInsideTheJson) {
  Seen<PravikNoticeRet> notices;
  PravikNotice::NoticeRetEvent().Add(notices.handler);
  Seen<PravikBaseRet> base;
  PravikLogin::LoginBaseRetEvent().Add(base.handler);
  auto& engine = cp::engine::Engine::Get();

  // A message is the id, the separator "@&@" and the JSON. OnPravikMessage expects it in Base64,
  // while OnWakeLogin below takes the plain text.
  engine.SendMessage("PravikMessageCenter", "OnPravikMessage", Base64("611@&@{}"));
  Frames(2);
  ASSERT_EQ(notices.records.size(), 1u);

  // The separator also occurs inside the JSON. The Base64 path must cut only at the first one and
  // keep "a@&@b" whole, whereas the plain path is left with a broken piece such as {"retMsg":"a.
  const std::string text = R"(120@&@{"retMsg":"a@&@b"})";
  engine.SendMessage("PravikMessageCenter", "OnPravikMessage", Base64(text));
  engine.SendMessage("PravikMessageCenter", "OnWakeLogin", text);
  Frames(3);
  ASSERT_EQ(base.records.size(), 1u);  // the plain path cut the JSON at its separator: it no longer parses
  EXPECT_EQ(base.records[0]->RetMsg, "a@&@b");

  // The plain path's failure above has been logged too. Clearing here lets the count below cover
  // only the three bad messages.
  log.Clear();
  // One message for each way to fail: no separator, text that is not Base64, and an id that is not
  // a number. Each must log one error and leave nothing in the queue.
  engine.SendMessage("PravikMessageCenter", "OnPravikMessage", Base64("611{}"));
  engine.SendMessage("PravikMessageCenter", "OnPravikMessage", "%%%");
  engine.SendMessage("PravikMessageCenter", "OnWakeLogin", "x@&@{}");
  Frames(3);
  EXPECT_TRUE(Logged(LogType::Error, "Pravik : Error Result, resultJson=611{}"));
  EXPECT_EQ(Lines(LogType::Error).size(), 3u);
  EXPECT_EQ(notices.records.size(), 1u);
  EXPECT_EQ(PravikMessageCenter::QueuedCount(), 0u);
}

TEST_F(PravikTest, AFailingSubscriberLosesNothingForTheOthers) {
  Seen<PravikLoginRet> second;
  int calls = 0;
  PravikLogin::LoginRetEvent().Add(OnPravikRetEventHandler<PravikLoginRet>([&](std::shared_ptr<PravikLoginRet>) {
    // Throws for the first result only, so the same handler also shows that a failure does not
    // unsubscribe it.
    if (++calls == 1) throw std::runtime_error("first subscriber broke");
  }));
  PravikLogin::LoginRetEvent().Add(second.handler);
  sdk::Deliver(112, IdJson(112));
  sdk::Deliver(112, "[1,2]");  // the record cannot be built: the dispatch logs it
  sdk::Deliver(112, IdJson(112));
  Frames(3);
  // Three results arrive but only two records: "[1,2]" is an array, so no subscriber is called for
  // it. The first and the third count.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(second.records.size(), 2u);  // called after the failure too
  bool failureLogged = false, recordLogged = false;
  for (const auto& l : Lines(LogType::Error)) {
    failureLogged |= l.find("first subscriber broke") != std::string::npos;
    // The spaces and the line break at the end belong to the expected text, so an editor that
    // trims them changes the check.
    recordLogged |= l.find("we take Dictionary<string,object> only   \n") != std::string::npos;
  }
  EXPECT_TRUE(failureLogged);
  EXPECT_TRUE(recordLogged);
}

// A native SDK may answer inside the call, on the calling thread: a handler that calls an entry during the
// dispatch gets its answer queued for the next frame instead of waiting on the queue's lock.
TEST_F(PravikTest, AnAnswerInsideAHandlersCallIsQueuedForTheNextFrame) {
  sdk::SetAnswerOnCallingThread(true);
  // Each later call of loginAdapter now answers with id 112 and code 2, directly inside the call.
  sdk::ScriptAnswer("loginAdapter", 112, R"({"retCode":2})");
  std::vector<int32_t> codes;
  PravikLogin::LoginRetEvent().Add(OnPravikRetEventHandler<PravikLoginRet>([&](std::shared_ptr<PravikLoginRet> r) {
    codes.push_back(r->RetCode);
    // Only the first result starts a login. Without this condition each answer would trigger the
    // next one, and the queue would never run empty.
    if (codes.size() == 1) PravikLogin::Login("Zuno", "", "", "{}");
  }));
  sdk::Deliver(112, R"({"retCode":1})");
  EXPECT_EQ(PravikMessageCenter::QueuedCount(), 1u);  // delivered inside the call
  cp::engine::Engine::Get().RunFrame();
  EXPECT_EQ(codes, (std::vector<int32_t>{1}));
  // The answer arrived while code 1 was being dispatched, and it waits instead of joining the same
  // frame. A queue lock held during the handler would block here for good.
  EXPECT_EQ(PravikMessageCenter::QueuedCount(), 1u);
  cp::engine::Engine::Get().RunFrame();
  EXPECT_EQ(codes, (std::vector<int32_t>{1, 2}));
}

// The module reports its initialisation once, after the first callback it is given, as an ordinary result.
TEST_F(PravikTest, TheInitialisationResultFollowsTheFirstCallbackOnly) {
  // A reset SDK has not been given a callback yet, which makes the next Init its first again. The
  // answer is scripted after the reset and before that Init.
  sdk::Reset();
  sdk::ScriptAnswer("setEnginexCallback", 101, R"({"methodNameID":101,"retCode":17})");
  Seen<PravikBaseRet> init;
  Pravik::InitRetEvent().Add(init.handler);
  PravikMessageCenter::Instance()->Init();
  PravikMessageCenter::Instance()->Init();
  Frames(3);
  // Init ran twice, but the second registration brings no second report.
  ASSERT_EQ(init.records.size(), 1u);
  EXPECT_EQ(init.records[0]->RetCode, 17);
  sdk::Reset();  // a fresh module answers on its own
  PravikMessageCenter::Instance()->Init();
  Frames(2);
  ASSERT_EQ(init.records.size(), 2u);
  // The reset also dropped the scripted answer, so the code is 0 and no longer 17. The subscriber
  // is still in place and gets this second report.
  EXPECT_EQ(init.records[1]->RetCode, 0);
}

TEST_F(PravikTest, NoSubscriberLogsAndBuildsNothing) {
  // The text is not valid JSON on purpose: trying to build a record from it would log a further
  // error.
  sdk::Deliver(112, "[never built]");
  sdk::Deliver(1311, IdJson(1311));
  sdk::Deliver(101, IdJson(101));
  Frames(3);
  EXPECT_TRUE(Logged(LogType::Error, "Pravik : No callback for LoginRetEvent !"));
  EXPECT_TRUE(Logged(LogType::Error, "Pravik : No callback for AccountEvent!"));
  EXPECT_TRUE(Logged(LogType::Info, "Pravik : No callback for InitRetEvent !"));
  // Exactly the two messages for 112 and 1311. Id 101 without a subscriber is only an Info line,
  // and nothing was parsed.
  EXPECT_EQ(Lines(LogType::Error).size(), 2u);
}

TEST_F(PravikTest, AFloodIsDeliveredInOrderWithAHighWaterWarning) {
  std::vector<int32_t> order;
  PravikGame::GameBaseRetEvent().Add(
      OnPravikRetEventHandler<PravikBaseRet>([&](std::shared_ptr<PravikBaseRet> r) { order.push_back(r->RetCode); }));
  PravikLog::SetLevel(PravikLog::Level::Error);  // the warning is written whatever the level
  // 2500 passes 1000 and 2000 but not 3000, so exactly two warnings are due. No frame runs during
  // the deliveries, so the queue really grows to its full length.
  const int n = 2500;
  for (int i = 0; i < n; ++i) sdk::Deliver(711, "{\"retCode\":" + std::to_string(i) + "}");
  sdk::WaitIdle();
  std::vector<std::string> warnings = Lines(LogType::Warning);
  ASSERT_EQ(warnings.size(), 2u);  // at 1000 and at 2000
  EXPECT_NE(warnings[0].find("1000 results wait"), std::string::npos);
  // One result a frame means as many frames as results.
  Frames(n);
  // The size is asserted first, since the loop below reads every index up to n.
  ASSERT_EQ(order.size(), static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) ASSERT_EQ(order[i], i);
}
