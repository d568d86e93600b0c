// The adapter's services over the account SDK bridge and its native stand-in: the one-time start, each
// operation's native call (arguments converted and reordered as the adapter does), results relayed as adapter
// records with adapter ids, the immediate not-supported answers, and the crash relays' answers.
#include <functional>
#include <thread>

#include "account/VelkServices.h"
#include "pravik_fixture.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace account_velk_services_test {

using namespace pravtest;
using namespace Velk;
using cp::engine::LogType;
using Velk::Pravik::PravikAccountService;
using Velk::Pravik::SDKService;

namespace {

// An absent text, which is not the same as an empty one: the journal shows N as "<null>" and T("")
// as "". Logout(T("Zuno"), N, false) is therefore journalled as "Zuno", "<null>", "0".
const Text N = std::nullopt;
// Builds a present text from a literal. A null pointer must not be passed, since std::string
// cannot be made from one; N stands for absence.
Text T(const char* s) { return std::string(s); }

// Starts each test with the services up and with the journal and log empty, so that exact
// comparisons (one call, one line, nothing sent) count what the test itself did.
class VelkTest : public PravikTest {
 protected:
  void SetUp() override {
    PravikTest::SetUp();
    // Does nothing when an earlier test in the same process has already started the adapter, so
    // the set-up cannot rely on it for the log level.
    UnionAdapterAPI::Init();
    // Init picks the level once, from the debug flag, and VelkStart leaves it at Error. Without
    // this line the tests that expect Info lines would depend on the order in which tests run.
    PravikLog::SetLevel(PravikLog::Level::Log);
    // Cleared after Init, because a first start prints its own line and would otherwise be counted
    // in the test's results.
    sdk::Calls().Clear();
    log.Clear();
  }
  // The one native call made since the journal was cleared, as entry and arguments.
  std::pair<std::string, std::vector<std::string>> OnlyCall() {
    auto all = sdk::Calls().All();
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // return. The check for an empty journal below then keeps all[0] from being read; with several
    // calls the failure is recorded and the first call is returned.
    EXPECT_EQ(all.size(), 1u);
    if (all.empty()) return {};
    return {all[0].entry, all[0].args};
  }
};

// A subscriber that keeps each record it gets.
template <class R>
struct Got {
  std::vector<std::shared_ptr<R>> records;
  // The handler holds this object's address, so it keeps filling these records even if the handler
  // is copied elsewhere. A Got has to stay in place and alive for as long as its event may be
  // raised.
  OnResultHandler<R> handler{[this](std::shared_ptr<R> r) { records.push_back(std::move(r)); }};
};

}  // namespace

// A plain TEST without the fixture, because VelkTest::SetUp calls Init itself and this test needs
// to see the state before it. The start is replayed by clearing SDKService::initialized by hand.
TEST(VelkStart, InitBringsUpTheBridgeOnceWithItsLogLevel) {
  (void)cp::engine::Engine::Get();
  sdk::Reset();
  cp::engine::LogCapture log;
  // The flag is shared by the whole process. Clearing it makes the getter below answer null and
  // lets the next Init run its start again.
  SDKService::initialized = false;
  // The debug flag is read when Init starts the bridge, so it is set first: on gives level Log,
  // off gives level Error, as the third Init below shows.
  UnionAdapterAPI::SetDebug(true);
  EXPECT_EQ(UnionAdapterAPI::GetAccountService(), nullptr);  // no root service before Init
  UnionAdapterAPI::Init();
  EXPECT_TRUE(sdk::CallbackInstalled());
  EXPECT_EQ(PravikLog::GetLevel(), PravikLog::Level::Log);
  bool initialed = false;
  for (const auto& e : log.Entries()) initialed |= e.text == "Pravik : Pravik initialed !";
  EXPECT_TRUE(initialed);
  // The getters give one instance each, the same on every call.
  EXPECT_EQ(UnionAdapterAPI::GetAccountService(), &PravikAccountService::Instance());
  EXPECT_EQ(UnionAdapterAPI::GetToolsService(), UnionAdapterAPI::GetToolsService());

  // After Init the flag changes, the level does not; a second Init does nothing.
  UnionAdapterAPI::SetDebug(false);
  EXPECT_FALSE(UnionAdapterAPI::IsDebug());
  EXPECT_EQ(PravikLog::GetLevel(), PravikLog::Level::Log);
  // Init prints a line when it really starts, so an empty log after the second call shows that it
  // returned early.
  log.Clear();
  UnionAdapterAPI::Init();
  EXPECT_TRUE(log.Entries().empty());

  // A release start (the flag off before Init) prints errors only.
  SDKService::initialized = false;
  // With the flag cleared this is a real start again, and the debug flag is still off from the
  // step above, hence level Error.
  UnionAdapterAPI::Init();
  EXPECT_EQ(PravikLog::GetLevel(), PravikLog::Level::Error);
  // Turns the debug flag back on for the tests that follow in this process. The level stays at
  // Error, which VelkTest::SetUp puts right for its own tests.
  UnionAdapterAPI::SetDebug(true);
}

// Follows one login from end to end: the scripted answer is put in place, Login makes the native
// call, the frames bring the result over, and the subscriber gets a converted record.
TEST_F(VelkTest, LoginRoadEndsAsAnAdapterLoginResult) {
  Got<VelkLoginResult> got;
  auto* account = UnionAdapterAPI::GetAccountService();
  account->add_LoginResultEvents(got.handler);
  sdk::ScriptAnswer("loginAdapter", 112,
                    R"({"methodNameID":112,"retCode":0,"openid":"o1","token":"SECRET-T","channel":"Zuno"})");
  account->Login(T("Zuno"), T(""), T(""), T("{}"));
  // The four texts pass in the same order and unchanged; the empty ones stay empty and do not
  // become "<null>".
  EXPECT_EQ(OnlyCall(), (std::pair<std::string, std::vector<std::string>>{"loginAdapter", {"Zuno", "", "", "{}"}}));
  Frames(2);
  // ASSERT, since records[0] is read below and must exist.
  ASSERT_EQ(got.records.size(), 1u);
  // The bridge's id 112 has become the adapter's 10102.
  EXPECT_EQ(got.records[0]->MethodId, 10102);
  EXPECT_EQ(got.records[0]->OpenId, "o1");
  EXPECT_EQ(got.records[0]->Token, "SECRET-T");  // the subscriber gets it; the log does not
  // The answer carries no such field, so -1 is the value for "not given".
  EXPECT_EQ(got.records[0]->DeleteAccountStatus, -1);
  bool dumped = false;
  for (const auto& e : log.Entries()) {
    // Looks at each line of the log, not just the dump, because the token could leak through a
    // line printed by another step. The dumped flag below keeps this from passing on a log in
    // which the result was never printed.
    EXPECT_EQ(e.text.find("SECRET-T"), std::string::npos) << e.text;
    // rfind with position 0 tests for a prefix, so the fields that follow the method id in the
    // dump are left open.
    dumped |= e.text.rfind("Pravik : OnVelkLoginRet json= {\n base:{\n methodId:10102,", 0) == 0;
  }
  EXPECT_TRUE(dumped);
  // The synchronous getter reads the module's state.
  sdk::SetReturn("getLoginRetAdapter", R"({"methodNameID":114,"openid":"me"})");
  // Needs no frame and no event: the native return value is converted on the spot, with 114
  // becoming 10104.
  auto now = account->GetAccountResult();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->OpenId, "me");
  EXPECT_EQ(now->MethodId, 10104);
  // With no native value the getter gives a null record and not one with empty fields, so callers
  // must test the pointer.
  sdk::SetReturn("getLoginRetAdapter", std::nullopt);
  EXPECT_FALSE(account->GetAccountResult());
}

// Sends one bare result per relay twice, first with nobody subscribed and then with subscribers,
// so both branches of each relay are run from the same table.
TEST_F(VelkTest, EachRelayCarriesItsResultsOnItsEventWithAdapterIds) {
  std::vector<int32_t> ids;
  // The pointer parameter only tells the compiler which R is meant; it is always null and never
  // read. into((VelkLoginResult*)nullptr) gives an OnResultHandler<VelkLoginResult> that appends
  // the record's id to ids.
  auto into = [&ids]<class R>(R*) {
    return OnResultHandler<R>([&ids](std::shared_ptr<R> r) { ids.push_back(r->MethodId); });
  };
  struct Case {
    int32_t sdkId;
    // Empty where an earlier row has already subscribed to the same event: 128 shares the event of
    // 117, and 1318 that of 1311. A second subscription there would put each id into ids twice.
    std::function<void()> subscribe;
    int32_t velkId;
    const char* noCallback;
  };
  // Every service exists before the results come (one made later misses what came before it).
  auto* acc = UnionAdapterAPI::GetAccountService();
  auto* fr = UnionAdapterAPI::GetFriendService();
  auto* push = UnionAdapterAPI::GetPushService();
  auto* tools = UnionAdapterAPI::GetToolsService();
  auto* notice = UnionAdapterAPI::GetNoticeService();
  auto* web = UnionAdapterAPI::GetWebViewService();
  auto* ext = UnionAdapterAPI::GetExtendService();
  const std::vector<Case> cases = {
      {112, [&] { acc->add_LoginResultEvents(into((VelkLoginResult*)nullptr)); }, 10102,
       "No callback for VelkLoginRetEvent !"},
      {117, [&] { acc->add_LoginBaseResultEvents(into((VelkBaseResult*)nullptr)); }, 10107,
       "No callback for VelkLoginBaseRetEvent !"},
      {128, [] {}, 10153, "No callback for VelkLoginBaseRetEvent !"},
      {124, [&] { acc->add_ConnectRetEvents(into((VelkLoginResult*)nullptr)); }, 10141,
       "No callback for VelkConnectRetEvent !"},
      {1311, [&] { acc->add_AccountEvents(into((VelkAccountResult*)nullptr)); }, 10117,
       "No callback for VelkAccountEvent!"},
      {1318, [] {}, 0, "No callback for VelkAccountEvent!"},  // password verification has no adapter id
      {211, [&] { fr->add_FriendBaseEvents(into((VelkBaseResult*)nullptr)); }, 10201,
       "No callback for VelkFriendRetEvent !"},
      {213, [&] { fr->add_QuereyFriendEvents(into((VelkFriendResult*)nullptr)); }, 10203,
       "No callback for VelkQuereyFriendEvent !"},
      {611, [&] { notice->add_NoticeResultEvents(into((VelkNoticeRet*)nullptr)); }, 10501,
       "No callback for VelkNoticeRetEvent !"},
      {511, [&] { push->add_PushBaseResultEvents(into((VelkBaseResult*)nullptr)); }, 10401,
       "No callback for VelkPushBaseRetEvent !"},
      {517, [&] { push->add_PushNotificationEvents(into((VelkPushResult*)nullptr)); }, 10407,
       "No callback for VelkPushNotificationEvent !"},
      {411, [&] { web->add_WebViewRetEvents(into((VelkWebViewRet*)nullptr)); }, 10301,
       "No callback for VelkWebViewRetEvent !"},
      {911, [&] { tools->add_ToolsResultEvents(into((VelkToolsResult*)nullptr)); }, 10601,
       "No callback for OnVelkToolsRet !"},
      {913, [&] { tools->add_ToolsFreeFlowResultEvents(into((VelkToolsFreeFlowResult*)nullptr)); }, 10604,
       "No callback for OnVelkToolsFreeFlowRet !"},
      {1111, [&] { ext->add_ExtendRetEvents(into((VelkExtendResult*)nullptr)); }, 11301,
       "No callback for VelkExtendRetEvent !"},
  };
  // First with no adapter subscriber: each result is named as unsubscribed and dropped.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sdkId);
    // Cleared for each row because some rows expect the same text. Without it the line left by 117
    // would satisfy the check for 128.
    log.Clear();
    // The id is the only field, for example {"methodNameID":112}, so this also shows that the
    // conversions cope with the other fields missing.
    sdk::Deliver(c.sdkId, "{\"methodNameID\":" + std::to_string(c.sdkId) + "}");
    Frames();
    EXPECT_TRUE(Logged(LogType::Error, std::string("Pravik : ") + c.noCallback));
  }
  // Then subscribed: the adapter id reaches the subscriber.
  for (const auto& c : cases) c.subscribe();
  // A loop of its own, run after all subscriptions are made, since the rows with an empty
  // subscribe depend on the subscription of another row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sdkId);
    ids.clear();
    sdk::Deliver(c.sdkId, "{\"methodNameID\":" + std::to_string(c.sdkId) + "}");
    Frames();
    // All handlers append to the one list, so comparing with a single element checks two things:
    // the id is right, and the result was not raised on a second event as well.
    EXPECT_EQ(ids, std::vector<int32_t>{c.velkId});
  }
}

TEST_F(VelkTest, ASubscriberThatThrowsStopsNoOther) {
  auto* acc = UnionAdapterAPI::GetAccountService();
  int second = 0;
  // Added ahead of the counting subscriber, so that the count shows the event going on past a
  // failure and not merely having run the good one first.
  acc->add_LoginResultEvents(OnResultHandler<VelkLoginResult>([](auto) { throw std::runtime_error("boom"); }));
  acc->add_LoginResultEvents(OnResultHandler<VelkLoginResult>([&](auto) { ++second; }));
  sdk::Deliver(112, R"({"methodNameID":112})");
  Frames();
  EXPECT_EQ(second, 1);
  bool logged = false;
  // A prefix match, because more text follows the exception's message after the line break.
  for (const auto& l : Lines(LogType::Error)) logged |= l.rfind("Pravik : boom\n", 0) == 0;
  EXPECT_TRUE(logged);
  // The second delivery shows that the failure left both the event and its other subscriber
  // working.
  sdk::Deliver(112, R"({"methodNameID":112})");
  Frames();
  EXPECT_EQ(second, 2);
}

// A field that cannot be read as a number costs that field alone: "tomorrow" leaves Expiretime at
// 0 and logs an error, while Uid still arrives as "u".
TEST_F(VelkTest, AnAccountResultWithABrokenExpiryStillArrives) {
  Got<VelkAccountResult> got;
  UnionAdapterAPI::GetAccountService()->add_AccountEvents(got.handler);
  sdk::Deliver(1311, R"({"methodNameID":1311,"uid":"u","expire":"tomorrow"})");
  Frames();
  ASSERT_EQ(got.records.size(), 1u);
  EXPECT_EQ(got.records[0]->Uid, "u");
  EXPECT_EQ(got.records[0]->Expiretime, 0);
  EXPECT_FALSE(Lines(LogType::Error).empty());
}

// Operations the adapter does not support raise their answer before they return, without a native
// call. The table is run once unsubscribed, for the log line alone, and once subscribed, for the
// record.
TEST_F(VelkTest, NotSupportedOperationsAnswerInsideTheCall) {
  auto* acc = UnionAdapterAPI::GetAccountService();
  auto* tools = UnionAdapterAPI::GetToolsService();
  auto* report = UnionAdapterAPI::GetReportService();
  Got<VelkLoginResult> logins;
  Got<VelkBaseResult> bases;
  Got<VelkAccountResult> accounts;
  Got<VelkIDTokenResult> idTokens;
  Got<VelkDNSResult> dns;
  Got<VelkCutoutInfo> cutouts;
  Got<VelkDetectNetworkResult> nets;
  Got<VelkDeviceLevelResult> levels;
  struct Case {
    const char* what;
    std::function<void()> call;
    // Returns the base type so that records of different kinds can be checked by one loop.
    std::function<std::shared_ptr<VelkBaseResult>()> last;  // the record raised, if any
    int32_t id;
  };
  // Holds the Got by reference, so it sees records added after the table is built. It gives null
  // while nothing has been raised, which the ASSERT in the second loop turns into a clear failure.
  auto lastOf = [](auto& g) {
    return [&g]() -> std::shared_ptr<VelkBaseResult> { return g.records.empty() ? nullptr : g.records.back(); };
  };
  const std::vector<Case> cases = {
      {"IAccountService.LoginWithPassword", [&] { acc->LoginWithPassword(T("c"), T("a"), T("pw"), N, N, 0, 0, N, N); },
       lastOf(logins), 10102},
      {"IAccountService.LoginWithVerifyCode", [&] { acc->LoginWithVerifyCode(T("c"), T("a"), N, T("1"), N, N); },
       lastOf(logins), 10102},
      {"IAccountService.Register", [&] { acc->Register(N, N, N, N, nullptr, N); }, lastOf(logins), 10124},
      {"IAccountService.QueryTransferCode", [&] { acc->QueryTransferCode(); }, lastOf(logins), 10156},
      {"IAccountService.QueryCanBind", [&] { acc->QueryCanBind(1, 2, N, N, N); }, lastOf(accounts), 10112},
      {"IAccountService.ModifyAccountWithLoginState", [&] { acc->ModifyAccountWithLoginState(N, N, N, N, N); },
       lastOf(accounts), 10119},
      {"IAccountService.Unbind", [&] { acc->Unbind(1, N, N); }, lastOf(bases), 10132},
      {"IAccountService.TransferAccount", [&] { acc->TransferAccount(N, N); }, lastOf(bases), 10157},
      {"IAccountService.QueryIDToken", [&] { acc->QueryIDToken(); }, lastOf(idTokens), 10130},
      {"IToolsService.QueryIpByHost", [&] { tools->QueryIpByHost(T("h")); }, lastOf(dns), 10607},
      {"IToolsService.LoadCutoutData", [&] { tools->LoadCutoutData(); }, lastOf(cutouts), 10603},
      {"IToolsService.StartDetectNetwork", [&] { tools->StartDetectNetwork(T("1")); }, lastOf(nets), 10606},
      {"IReportService.QueryDeviceLevel", [&] { report->QueryDeviceLevel(); }, lastOf(levels), 10702},
  };
  // Unsubscribed: one log line, nothing else.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    c.call();
    // Compares the whole list, so a second line, or a "No callback" message moved to this level,
    // would fail the row.
    EXPECT_EQ(Lines(LogType::Info), std::vector<std::string>{"Pravik : Waring : function not support"});
    EXPECT_TRUE(Lines(LogType::Error).empty());
  }
  // Subscribed only after the first pass, which needs the events empty. Several rows share a Got,
  // such as the four that end in logins, which is why the newest record is the one read.
  acc->add_LoginResultEvents(logins.handler);
  acc->add_LoginBaseResultEvents(bases.handler);
  acc->add_AccountEvents(accounts.handler);
  acc->add_IDTokenEvents(idTokens.handler);
  tools->add_DNSResultEvents(dns.handler);
  tools->add_CutoutResultEvents(cutouts.handler);
  tools->add_DetectNetWortResultEvents(nets.handler);
  report->add_DeviceLevelResultEvents(levels.handler);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log.Clear();
    c.call();
    // Read straight after the call with no frame run in between; a record that was queued for the
    // main thread would not be here yet.
    auto r = c.last();
    ASSERT_TRUE(r);
    EXPECT_EQ(r->MethodId, c.id);
    EXPECT_EQ(r->RetCode, 7);
    // The message is built from the interface and method name, for example
    // "IToolsService.QueryIpByHost is not support".
    EXPECT_EQ(r->RetMsg, std::string(c.what) + " is not support");
    EXPECT_EQ(r->ThirdCode, 0);
    EXPECT_FALSE(r->ExtraJson);
    EXPECT_EQ(Lines(LogType::Info).size(), 1u);  // the record itself is not logged
  }
  EXPECT_FALSE(logins.records.back()->OpenId);
  // Covers both passes, since the journal has not been cleared since SetUp.
  EXPECT_TRUE(sdk::Calls().All().empty());
  // A subscriber's failure reaches the caller of the operation.
  acc->add_IDTokenEvents(OnResultHandler<VelkIDTokenResult>([](auto) { throw std::runtime_error("x"); }));
  // The record is raised on the caller's own stack, so the exception travels out through
  // QueryIDToken. This differs from results that come from the bridge, where a subscriber's
  // exception is logged and the next subscriber still runs.
  EXPECT_THROW(acc->QueryIDToken(), std::runtime_error);
}

// Two values are worked out before sending. The account type is 1 for a text with '@' ("me@x") and
// 2 otherwise ("13800000000", and also ""). Codes given as text become numbers, with blanks around
// them and a plus sign accepted: " -12 " is sent as -12 and "+1234" as 1234.
TEST_F(VelkTest, AccountSystemCallsDeriveTypesAndParseCodesFirst) {
  auto* acc = UnionAdapterAPI::GetAccountService();
  using Args = std::vector<std::string>;
  struct Case {
    const char* what;
    std::function<void()> call;
    const char* entry;
    Args args;
  };
  // The expected lists pin the reordering: the channel moves to the front, and the derived type is
  // put in. Both ResetPassword operations share one entry and differ in the second argument: "2"
  // with the old password and -1 as the code, "1" with the code and an empty old password.
  const std::vector<Case> cases = {
      {"QueryVerifyCodeStatus",
       [&] { acc->QueryVerifyCodeStatus(T("me@x"), T(" -12 "), 3, T("86"), T("{}"), T("mail"), T("zh")); },
       "getVerifyCodeStatusAdapter",
       {"mail", "me@x", "1", "-12", "3", "zh", "86", "{}"}},
      {"QueryRegisterStatus",
       [&] { acc->QueryRegisterStatus(T("13800000000"), T("86"), N, T("phone"), T("zh")); },
       "getRegisterStatusAdapter",
       {"phone", "13800000000", "2", "zh", "86", "<null>"}},
      {"QueryReceiveEmail",
       [&] { acc->QueryReceiveEmail(T(""), N, N, T("c"), N); },
       "getReceiveEmailAdapter",
       {"c", "", "2", "<null>", "<null>", "<null>"}},
      {"RequestVerifyCode",
       [&] { acc->RequestVerifyCode(T("a@b"), 4, T("1"), T("e"), T("c"), T("en")); },
       "requestVerifyCodeAdapter",
       {"c", "a@b", "4", "1", "en", "1", "e"}},
      {"ResetPasswordWithOldPassword",
       [&] { acc->ResetPasswordWithOldPassword(T("a@b"), T("old"), T("86"), T("new"), T("c"), T("zh"), T("e")); },
       "resetPasswordAdapter",
       {"c", "2", "a@b", "new", "old", "1", "-1", "zh", "86", "e"}},
      {"ResetPasswordWithVerifyCode",
       [&] { acc->ResetPasswordWithVerifyCode(T("138"), T("+1234"), T("86"), T("new"), T("c"), T("zh"), T("e")); },
       "resetPasswordAdapter",
       {"c", "1", "138", "new", "", "2", "1234", "zh", "86", "e"}},
      {"ModifyAccountWithPassword",
       [&] {
         // Two accounts, so two derived types: "old@x" gives the 1 after it and "139" the 2 after
         // it. The old account has no code here and sends -1, while the new one sends 55.
         acc->ModifyAccountWithPassword(T("old@x"), T("1"), T("pw"), T("139"), T("55"), T("2"), T("c"), T("zh"),
                                        T("e"));
       },
       "modifyAdapter",
       {"c", "2", "old@x", "1", "-1", "55", "pw", "139", "2", "2", "zh", "1", "e"}},
      {"ModifyAccountWithVerifyCode",
       [&] {
         // The counterpart with two codes: 11 and 22 are sent side by side and the password is
         // empty. The text "2" given with the new account goes before the language, and the "1"
         // given with the old one goes after it.
         acc->ModifyAccountWithVerifyCode(T("138"), T("11"), T("1"), T("n@x"), T("22"), T("2"), T("c"), T("zh"),
                                          T("e"));
       },
       "modifyAdapter",
       {"c", "1", "138", "2", "11", "22", "", "n@x", "1", "2", "zh", "1", "e"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // OnlyCall expects a single entry, so the call of the row before has to be removed.
    sdk::Calls().Clear();
    c.call();
    EXPECT_EQ(OnlyCall(), (std::pair<std::string, Args>{c.entry, c.args}));
  }
  // A bad code or an absent account fails at once and sends nothing.
  sdk::Calls().Clear();
  // Digits followed by a letter are refused as a whole; the leading 12 is not taken as the code.
  EXPECT_THROW(acc->ResetPasswordWithVerifyCode(T("a@b"), T("12a4"), N, T("p"), T("c"), N, N), std::invalid_argument);
  EXPECT_THROW(acc->ResetPasswordWithVerifyCode(T("a@b"), T(""), N, T("p"), T("c"), N, N), std::invalid_argument);
  // Well formed but too large for a 32-bit number, whose limit is 2147483647, so the error is of a
  // different type from that for malformed text.
  EXPECT_THROW(acc->QueryVerifyCodeStatus(T("a@b"), T("99999999999"), 1, N, N, T("c"), N), std::out_of_range);
  EXPECT_THROW(acc->QueryRegisterStatus(N, N, N, T("c"), N), std::invalid_argument);
  // Here the old account and both codes are good and the new account is the absent one: its type
  // cannot be derived either.
  EXPECT_THROW(acc->ModifyAccountWithVerifyCode(T("a@b"), T("1"), N, N, T("2"), N, T("c"), N, N),
               std::invalid_argument);
  // Holds for the five refused calls together, and shows that types and codes are worked out
  // before the bridge is reached.
  EXPECT_TRUE(sdk::Calls().All().empty());
}

// Checks which native entry each operation uses and how its arguments are laid out. Booleans are
// journalled as "1" and "0" and absent texts as "<null>".
TEST_F(VelkTest, ServicesForwardToTheirModules) {
  using Args = std::vector<std::string>;
  auto* acc = UnionAdapterAPI::GetAccountService();
  auto* fr = UnionAdapterAPI::GetFriendService();
  auto* web = UnionAdapterAPI::GetWebViewService();
  auto* push = UnionAdapterAPI::GetPushService();
  auto* crash = UnionAdapterAPI::GetCrashService();
  auto invite = std::make_shared<VelkFriendReqInfo>();
  invite->Type = static_cast<int32_t>(VelkFriendReqType::Friend_REQ_INVITE);
  invite->Description = "come";
  // The expected argument of its row comes from the same converter the service uses, so that row
  // proves the forwarding alone. The check after the loop looks at the converted content itself.
  auto note = std::make_shared<VelkLocalNotification>();
  note->ActionType = 2;
  note->ActionParameter = "pkg";
  note->Title = "t";
  struct Case {
    const char* what;
    std::function<void()> call;
    // An empty entry means that the row is called but its journal is not compared.
    const char* entry;
    Args args;
  };
  // Some values change on the way. OpenUrl passes 2 and 3 through but sends 1 for 0 and 5, and its
  // last boolean moves behind the text. LogInfo keeps 4 and sends 0 for 6. LaunchAccountUI drops
  // its number, 9 here, and sends the text alone.
  const std::vector<Case> cases = {
      {"Logout", [&] { acc->Logout(T("Zuno"), N, false); }, "logoutAdapter", {"Zuno", "<null>", "0"}},
      {"LaunchAccountUI", [&] { acc->LaunchAccountUI(9, T("{}")); }, "loginUIAdapter", {"{}"}},
      {"ClearWakeUpAccountRet", [&] { acc->ClearWakeUpAccountRet(); }, "", {}},
      {"BindWithConfirmCode",
       [&] { acc->BindWithConfirmCode(T("c"), 4, N); },
       "bindWithConfirmCodeAdapter",
       {"c", "4", "<null>"}},
      {"Share", [&] { fr->Share(invite, T("Zuno")); }, "shareAdapter", {R"({"type":10003,"desc":"come"})", "Zuno"}},
      {"QueryFriends",
       [&] { fr->QueryFriends(1, 20, true, T("c"), N, N); },
       "queryFriendsAdapter",
       {"1", "20", "1", "c", "<null>", "<null>"}},
      {"OpenUrl 3",
       [&] { web->OpenUrl(T("u"), 3, true, false, true, T("{x}")); },
       "openUrlAdapter",
       {"u", "3", "1", "0", "{x}", "1"}},
      {"OpenUrl 2",
       [&] { web->OpenUrl(T("u"), 2, false, true, false, N); },
       "openUrlAdapter",
       {"u", "2", "0", "1", "<null>", "0"}},
      {"OpenUrl 0",
       [&] { web->OpenUrl(T("u"), 0, false, false, false, N); },
       "openUrlAdapter",
       {"u", "1", "0", "0", "<null>", "0"}},
      {"OpenUrl 5",
       [&] { web->OpenUrl(T("u"), 5, false, false, false, N); },
       "openUrlAdapter",
       {"u", "1", "0", "0", "<null>", "0"}},
      {"OpenGameDataAuthCenter",
       [&] { web->OpenGameDataAuthCenter(T("u"), 2, true, N); },
       "openGameDataAuthCenterAdapter",
       {"u", "2", "1", "<null>"}},
      {"SetPosition", [&] { web->SetPosition(1, 2, 3, 4); }, "setWebViewPositionAdapter", {"1", "2", "3", "4"}},
      {"AddLocalNotification",
       [&] { push->AddLocalNotification(T("c"), note); },
       "addLocalNotificationAdapter",
       {"c", Velk::Pravik::DataConverter::ConvertToPravik(note)->ToString()}},
      {"LogInfo 6", [&] { crash->LogInfo(6, T("t"), T("l")); }, "logInfoAdapter", {"0", "t", "l"}},
      {"LogInfo 4", [&] { crash->LogInfo(4, T("t"), T("l")); }, "logInfoAdapter", {"4", "t", "l"}},
      {"SetUserId", [&] { crash->SetUserId(T("u")); }, "setUserIdAdapter", {"u"}},
      {"InitReport", [] { UnionAdapterAPI::GetReportService()->InitReport(T("RVG")); }, "reportInitAdapter", {"RVG"}},
      {"IsAppInstalled",
       [] { UnionAdapterAPI::GetToolsService()->IsAppInstalled(T("Zuno"), N); },
       "isAppInstalledAdapter",
       {"Zuno", "<null>"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sdk::Calls().Clear();
    c.call();
    // Tests the first character, which is the terminator when the entry is the empty string.
    if (*c.entry) {
      EXPECT_EQ(OnlyCall(), (std::pair<std::string, Args>{c.entry, c.args}));
    }
  }
  // The package name carried the action parameter.
  EXPECT_NE(Velk::Pravik::DataConverter::ConvertToPravik(note)->ToString().find(R"("packageName":"pkg")"),
            std::string::npos);
}

TEST_F(VelkTest, SynchronousAnswersAndLogOnlyOperations) {
  auto* tools = UnionAdapterAPI::GetToolsService();
  auto* report = UnionAdapterAPI::GetReportService();
  sdk::SetReturn("extendInvokeAdapter", "answer");
  EXPECT_EQ(UnionAdapterAPI::GetExtendService()->Invoke(T("c"), T("m"), T("{}")), "answer");
  sdk::SetReturn("getEncodeUrlAdapter", "enc");
  EXPECT_EQ(UnionAdapterAPI::GetWebViewService()->GetEncodeUrl(T("u")), "enc");
  // The native answer is text; "1" is read as true.
  sdk::SetReturn("isAppInstalledAdapter", "1");
  EXPECT_TRUE(tools->IsAppInstalled(T("Zuno"), N));
  sdk::SetConfigChannel("sample");
  EXPECT_EQ(tools->GetConfigChannel(), "sample");
  // Stored as text and converted to the type asked for, so "12" comes back as the number 12 and
  // the default 3 is not used. A missing key gives the default.
  sdk::SetConfig("K", "12");
  EXPECT_EQ(tools->GetConfig<int32_t>("K", 3, T("some project")), 12);
  EXPECT_EQ(tools->GetConfig<std::string>("missing", "def", N), "def");

  // The region is a decimal number; anything else fails before a request.
  sdk::Calls().Clear();
  // The region goes through a number and back, which drops the blanks: " 156 " is sent as "156".
  auto reqId = UnionAdapterAPI::GetNoticeService()->LoadNoticeData(T("0"), T("zh"), T(" 156 "), T("1"), N);
  EXPECT_TRUE(reqId);
  EXPECT_EQ(OnlyCall(), (std::pair<std::string, std::vector<std::string>>{"loadNoticeDataAdapter",
                                                                          {"0", "zh", "156", "1", "<null>"}}));
  sdk::Calls().Clear();
  EXPECT_THROW(UnionAdapterAPI::GetNoticeService()->LoadNoticeData(T("0"), T("zh"), T("cn"), T("1"), N),
               std::invalid_argument);
  EXPECT_TRUE(sdk::Calls().All().empty());

  struct Case {
    const char* what;
    std::function<void()> call;
  };
  // Unlike the operations that answer with a not-supported record, these print the warning and
  // give back a neutral value: an empty text, 0 or a null record. Each row checks its own return
  // value inside the call.
  const std::vector<Case> logOnly = {
      {"GetSDKVersion", [&] { EXPECT_EQ(tools->GetSDKVersion(), ""); }},
      {"GetIpByHost", [&] { EXPECT_EQ(tools->GetIpByHost(T("h")), ""); }},
      {"GetDeviceLevel", [&] { EXPECT_EQ(report->GetDeviceLevel(), 0); }},
      {"StopTraceRoute", [&] { EXPECT_EQ(report->StopTraceRoute(), ""); }},
      {"ReportFunnel", [&] { report->ReportFunnel(VelkFunnelStep::kPayStartOrder, 1); }},
      {"SetAccountInfo", [] { UnionAdapterAPI::GetAccountService()->SetAccountInfo(N, 1, N, 1, N); }},
      {"GetIDTokenResult", [] { EXPECT_FALSE(UnionAdapterAPI::GetAccountService()->GetIDTokenResult()); }},
      {"UpdateSDK", [] { UnionAdapterAPI::UpdateSDK(); }},
  };
  for (const auto& c : logOnly) {
    SCOPED_TRACE(c.what);
    sdk::Calls().Clear();
    log.Clear();
    c.call();
    EXPECT_EQ(Lines(LogType::Info), std::vector<std::string>{"Pravik : Waring : function not support"});
    EXPECT_TRUE(sdk::Calls().All().empty());
  }
}

// The relay runs on the delivering thread; a subscriber added with add_ hears the result on the main thread.
TEST_F(VelkTest, WebViewScriptCallsReachAnAddedSubscriberOnTheMainThread) {
  // A default id belongs to no running thread, so the comparison at the end fails if the handler
  // never ran.
  std::thread::id ranOn;
  std::vector<int32_t> ids;
  UnionAdapterAPI::GetWebViewService()->add_WebViewRetEvents(OnResultHandler<VelkWebViewRet>([&](auto r) {
    ranOn = std::this_thread::get_id();
    ids.push_back(r->MethodId);
  }));
  sdk::Deliver(413, R"({"methodNameID":413,"msgJsonData":"{}"})");
  // Waits until the delivery is over. The empty list below then means that the record was handed
  // on to the main thread, and not that it had yet to be delivered.
  sdk::WaitIdle();
  EXPECT_TRUE(ids.empty());
  cp::engine::Engine::Get().RunFrame();
  EXPECT_EQ(ids, std::vector<int32_t>{10303});
  // The test body runs frames itself, so its own thread is the main thread here.
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

// The crash callbacks need their answer at once, so AskCrash returns the subscriber's text
// directly and no frame is run. The two ids have separate relays, 1011 giving 10703 and 1012
// giving 10701, which share one event.
TEST_F(VelkTest, EachCrashCallbackIsAnsweredByItsOwnRelayOnce) {
  // Unsubscribed: one dump and one error line for the callback asked, the empty answer.
  EXPECT_EQ(sdk::AskCrash(1011, R"({"methodNameID":1011})"), "");
  auto infos = Lines(LogType::Info);
  // Counts instead of searching, so that a relay which ran twice would be noticed.
  auto count = [&](const std::vector<std::string>& lines, const std::string& prefix) {
    return std::count_if(lines.begin(), lines.end(), [&](const auto& l) { return l.rfind(prefix, 0) == 0; });
  };
  EXPECT_EQ(count(infos, "Pravik : OnVelkCrashCallbackData  json= {\n methodId:10703,"), 1);
  // The other relay must stay silent: if both answered each callback, its dump would show up here.
  EXPECT_EQ(count(infos, "Pravik : OnVelkCrashCallbackMessage"), 0);
  EXPECT_EQ(Lines(LogType::Error), std::vector<std::string>{"Pravik : No callback for OnVelkCrashCallbackData !"});

  std::vector<int32_t> seen;
  // One subscription serves both relays and tells them apart by MethodId. The id is put into the
  // returned text so that each answer can be traced to the relay that gave it.
  UnionAdapterAPI::GetCrashService()->add_CrashBaseRetEvents(OnStringRetEventHandler<VelkBaseResult>([&](auto r) {
    seen.push_back(r->MethodId);
    return "extra-" + std::to_string(r->MethodId);
  }));
  log.Clear();
  EXPECT_EQ(sdk::AskCrash(1012, R"({"methodNameID":1012})"), "extra-10701");
  EXPECT_EQ(count(Lines(LogType::Info), "Pravik : OnVelkCrashCallbackMessage  json= "), 1);
  EXPECT_EQ(sdk::AskCrash(1011, R"({"methodNameID":1011})"), "extra-10703");
  // Order and length both count: each question reached the subscriber once, in the order asked.
  EXPECT_EQ(seen, (std::vector<int32_t>{10701, 10703}));

  // A failing subscriber gives the empty answer.
  UnionAdapterAPI::GetCrashService()->add_CrashBaseRetEvents(
      OnStringRetEventHandler<VelkBaseResult>([](auto) -> std::string { throw std::runtime_error("no"); }));
  // The first subscriber is still there and returns a text, yet the answer is empty, and the
  // exception does not reach whoever asked.
  EXPECT_EQ(sdk::AskCrash(1012, R"({"methodNameID":1012})"), "");
}

}  // namespace account_velk_services_test
