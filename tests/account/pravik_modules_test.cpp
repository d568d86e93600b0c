// The bridge modules over the native stand-in: each operation's journal entry (arguments in order) and entry log,
// scripted answers raised as records, synchronous results, and what a missing module or entry does.
#include <functional>

#include "account/PravikCrash.h"
#include "account/PravikModules.h"
#include "account/PravikNative.h"
#include "account/PravikTools.h"
#include "helpers/FreshProcess.h"
#include "pravik_fixture.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace account_pravik_modules_test {

using namespace pravtest;
using cp::engine::LogType;

namespace {

const Text N = std::nullopt;
// Builds a present text, so T("") differs from N: OpenUrl's empty extraJson is journalled as an
// empty string, not as <null>.
Text T(const char* s) { return std::string(s); }

struct Call {
  const char* what;
  std::function<void()> run;
  const char* entry;
  std::vector<std::string> args;
  const char* logLine;  // the entry log after "Pravik : ", or "" for none
};

}  // namespace

// Runs a table of operations one by one and compares what reached the native side with what was
// logged. The two differ on purpose in places: a flag is "1" in the journal but "True" in the log,
// and the confirm code "c0de" goes to the SDK in full while its log line shows ***.
TEST_F(PravikTest, EachOperationCallsItsEntryWithItsArgumentsInOrder) {
  // Just these two fields are set, and the expected JSON holds just these two: the enum becomes
  // the number 10001 and unset members leave no key behind.
  auto info = std::make_shared<PravikFriendReqInfo>();
  info->Type = static_cast<int32_t>(FriendReqType::Friend_REQ_LINK);
  info->Link = "https://x";
  auto note = std::make_shared<PravikLocalNotification>();
  // Rows that use info or note capture them by reference, which works because the rows run inside
  // this function while both are alive. Modify, VerifyPassword and BindWithConfirmCode expect log
  // lines without the password, code or other account values, so a log line that starts to print
  // them fails here.
  const std::vector<Call> calls = {
      {"Login",
       [] { PravikLogin::Login(T("Zuno"), T("all"), N, T("{}")); },
       "loginAdapter",
       {"Zuno", "all", "<null>", "{}"},
       "login channel= Zuno permissions=all subChannel= extraJson={}"},
      {"Logout",
       [] { PravikLogin::Logout(T("Zuno"), T("s"), true); },
       "logoutAdapter",
       {"Zuno", "s", "1"},
       "Logout channel=Zuno subChannel=s channelOnly=True"},
      {"CheckUniversalLink",
       [] { PravikLogin::CheckUniversalLink(T("c"), T("s"), T("e")); },
       "checkUniversalLinkAdapter",
       {"c", "s", "e"},
       "CheckUniversalLink channel= c subChannel=s extraJson=e"},
      {"Unconnect", [] { PravikLogin::Unconnect(T("c")); }, "unconnectAdapter", {"c"}, "unconnect channel= c"},
      {"LoginWithConfirmCode",
       [] { PravikLogin::LoginWithConfirmCode(2, T("c0de"), T("{}")); },
       "loginWithConfirmcodeAdapter",
       {"2", "c0de", "{}"},
       "LoginWithConfirmCode confirmcode= *** actionType2 extraJson{}"},
      {"BindWithConfirmCode",
       [] { PravikLogin::BindWithConfirmCode(T("c"), 7, N); },
       "bindWithConfirmCodeAdapter",
       {"c", "7", "<null>"},
       "BindWithConfirmCode"},
      {"AutoLogin", [] { PravikLogin::AutoLogin(); }, "autoLoginAdapter", {}, "AutoLogin"},
      {"ResetGuest", [] { PravikLogin::ResetGuest(); }, "resetGuestAdapter", {}, "ResetGuest Account"},
      {"Modify",
       [] { PravikAccount::Modify(T("a"), 1, T("b"), 2, 3, 4, T("c"), T("d"), 5, T("e"), T("f"), T("g"), T("h")); },
       "modifyAdapter",
       {"a", "1", "b", "2", "3", "4", "c", "d", "5", "e", "f", "g", "h"},
       "Modify channel= a"},
      {"VerifyPassword",
       [] { PravikAccount::VerifyPassword(T("mail"), T("me@x"), T("hunter2"), 1, T("zh"), N, N); },
       "verifyPasswordAdapter",
       {"mail", "me@x", "hunter2", "1", "zh", "<null>", "<null>"},
       "VerifyPassword channel= mail"},
      {"GetVerifyCodeStatus",
       [] { PravikAccount::GetVerifyCodeStatus(T("c"), T("a"), 2, 1234, 1, N, N, N); },
       "getVerifyCodeStatusAdapter",
       {"c", "a", "2", "1234", "1", "<null>", "<null>", "<null>"},
       "GetVerifyCodeStatusAdapter channel= c"},
      {"Share",
       [&] { PravikFriend::Share(info, T("Zuno")); },
       "shareAdapter",
       {R"({"type":10001,"link":"https://x"})", "Zuno"},
       R"(Share infoJson={"type":10001,"link":"https://x"} channel=Zuno)"},
      {"QueryFriends",
       [] { PravikFriend::QueryFriends(1, 20, true, T("c"), N, N); },
       "queryFriendsAdapter",
       {"1", "20", "1", "c", "<null>", "<null>"},
       "QueryFriends page=1 count=20 isInGame=True channel=c subChannel= extraJson="},
      {"CreateGroup",
       [] { PravikGroup::CreateGroup(T("u"), T("n"), T("r"), T("z"), T("i"), N); },
       "createGroupAdapter",
       {"u", "n", "r", "z", "i", "<null>"},
       "CreateGroup  unionID=u unionName=n roleName=r zoneID=z roleID=i extraJson="},
      {"GetGroupList", [] { PravikGroup::GetGroupList(); }, "getGroupListAdapter", {}, "GetGroupList"},
      {"LoadNoticeData",
       [] { PravikNotice::LoadNoticeData(T("0"), T("zh-CN"), 156, T("1"), T("0")); },
       "loadNoticeDataAdapter",
       {"0", "zh-CN", "156", "1", "0"},
       "LoadNoticeData noticeGroup=0 language=zh-CN region=156 partition=1 extraJson=0"},
      {"AddLocalNotification",
       [&] { PravikPush::AddLocalNotification(T("c"), note); },
       "addLocalNotificationAdapter",
       {"c", note->ToString()},
       ""},
      {"SetAccount",
       [] { PravikPush::SetAccount(T("c"), T("a")); },
       "setAccountAdapter",
       {"c", "a"},
       "SetAccount channel=c account=a"},
      {"OpenUrl",
       [] { PravikWebView::OpenUrl(T("u"), PravikWebViewOrientation::Landscape, true, false, T(""), false); },
       "openUrlAdapter",
       {"u", "3", "1", "0", "", "0"},
       "OpenUrl url=u screenType=Landscape isFullScreen=True isUseURLEcode=False extraJson= isBrowser=False"},
      {"SetPosition",
       [] { PravikWebView::SetPosition(0, 0, 0, 0); },
       "setWebViewPositionAdapter",
       {"0", "0", "0", "0"},
       "SetPosition x = 0, y = 0, width = 0, height = 0"},
      {"OpenOktraCenter",
       [] {
         // The orientation goes to the SDK as a number, "1" for Auto, but is logged by name. The
         // fifth argument, "part", is expected in the journal and has no place in the log line.
         PravikWebView::OpenOktraCenter(T("g"), T("a"), T("z"), T("p"), T("part"), T("r"),
                                        PravikWebViewOrientation::Auto, N);
       },
       "openOktraCenterAdapter",
       {"g", "a", "z", "p", "part", "r", "1", "<null>"},
       "OpenOktraCenter gameName=g actChannelId=a zoneId=z platformId=p roleId=r screenType=Auto extraJson="},
      {"QvView.SetVisibility", [] { PravikQvView::SetVisibility(4, true); }, "setVisibilityAdapter", {"4", "1"}, ""},
      {"QvVM.OpenUrl", [] { PravikQvVM::OpenUrl(T("u")); }, "qvVMOpenUrlAdapter", {"u"}, ""},
      {"ReportEvent",
       [] {
         // The map crosses to the native side as a JSON object, with its keys in the map's sorted
         // order, so the expected text is stable. The next row passes a null map, which becomes
         // the JSON word null and not an empty object.
         PravikReport::ReportEvent(T("e"),
                                   std::make_shared<std::map<std::string, std::string>>(
                                       std::map<std::string, std::string>{{"a", "1"}, {"b", "x"}}),
                                   T("RVG"), true);
       },
       "reportEventAdapter",
       {"e", R"({"a":"1","b":"x"})", "RVG", "1"},
       R"(ReportEvent eventName=e paramsJson={"a":"1","b":"x"} spChannels=RVG isRealTime=True)"},
      {"ReportEvent null",
       [] { PravikReport::ReportEvent(T("e"), nullptr, N, false); },
       "reportEventAdapter",
       {"e", "null", "<null>", "0"},
       "ReportEvent eventName=e paramsJson=null spChannels= isRealTime=False"},
      {"EnablePluginReport",
       [] { PravikReport::EnablePluginReport(T("a,b"), false); },
       "enablePluginReportAdapter",
       {"a,b", "0"},
       "Enable channel report with channels: a,b enable: False"},
      {"SetCouldCollectSensitiveInfo",
       [] { PravikSensitive::SetCouldCollectSensitiveInfo(true); },
       "setCouldCollectSensitiveInfoAdapter",
       {"1"},
       "Set could collect sensitive info = True"},
      {"GetLocation", [] { PravikLBS::GetLocation(); }, "getLocationAdapter", {}, "GetLocation"},
      {"GetIPInfo", [] { PravikLBS::GetIPInfo(); }, "getIPInfoAdapter", {}, "GetIPInfo jsonJsParam="},
      {"ShowLeaderBoard",
       [] { PravikGame::ShowLeaderBoard(T("b"), T("c"), T("e")); },
       "showLeaderBoardAdapter",
       {"b", "c", "e"},
       "ShowLeaderBoard board=b extraJson=e"},
      {"UnlockAchievement",
       [] { PravikGame::UnlockAchievement(T("a"), 1.5, T("c"), N); },
       "unlockAchievementAdapter",
       {"a", "1.5", "c", "<null>"},
       "UnlockAchievement board=a score=1.5 channel=c extraJson="},
      {"LogInfo",
       [] { PravikCrash::LogInfo(PravikCrashLevel::MorvetLogLevelInfo, T("t"), T("l")); },
       "logInfoAdapter",
       {"3", "t", "l"},
       "LogInfo  level=3 tag=t log=l"},
      {"ReportException",
       [] { PravikCrash::ReportException(2, T("n"), T("m"), T("s"), nullptr); },
       "reportExceptionAdapter",
       {"2", "n", "m", "s", "null"},
       ""},
      {"CloseCrashReport",
       [] { PravikCrash::CloseCrashReport(); },
       "closeCrashReportAdapter",
       {},
       "Close Crash Report = "},
      {"SetLanguage",
       [] { PravikTools::SetLanguage(T("fr")); },
       "setLanguageAdapter",
       {"fr"},
       "Set language, lang = fr"},
      {"SetRegion",
       [] { PravikTools::SetRegion(T("c"), T("p"), T("t")); },
       "setRegionAdapter",
       {"c", "p", "t"},
       "Set region, country = c, province = p, city = t"},
      {"UpdateConfig",
       [] {
         // The SDK must receive the key's real value, while the log line replaces it with ***. The
         // journal and the log therefore expect different JSON for the same map.
         PravikTools::UpdateConfig(std::make_shared<std::map<std::string, std::string>>(
             std::map<std::string, std::string>{{"APP_KEY", "s3cr3t"}}));
       },
       "updateConfigAdapter",
       {R"({"APP_KEY":"s3cr3t"})"},
       R"(UpdateConfig config = {"APP_KEY":"***"})"},
  };
  // Both records are emptied before a row runs, so what is found afterwards belongs to that row
  // alone.
  for (const auto& c : calls) {
    // Adds the row's name to a failure message; without it a mismatch inside the loop would not
    // tell which operation caused it.
    SCOPED_TRACE(c.what);
    sdk::Calls().Clear();
    log.Clear();
    c.run();
    const auto journal = sdk::Calls().All();
    // Exactly one native call per operation. This is an ASSERT because the next lines index the
    // journal; when it fails, the test ends and the remaining rows do not run.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].entry, c.entry);
    // Compares count, order and content at once, so two swapped arguments fail as long as their
    // values differ. That is why the rows mostly use distinct letters and numbers.
    EXPECT_EQ(journal[0].args, c.args);
    const auto lines = Lines(LogType::Info);
    if (*c.logLine) {
      // The whole list is compared, so a second info line fails as well as a wrong one. For
      // Unconnect the single line must be "Pravik : unconnect channel= c".
      EXPECT_EQ(lines, std::vector<std::string>{std::string("Pravik : ") + c.logLine});
    } else if (std::string(c.what) != "AddLocalNotification") {
      // An empty logLine means the operation must write no info line. AddLocalNotification also
      // has an empty logLine but is exempt, so its info output is left unchecked. The name is
      // turned into a std::string first because comparing two char pointers would compare
      // addresses.
      EXPECT_TRUE(lines.empty());
    }
  }
  // GetAchievement and GetLeaderBoard only log.
  sdk::Calls().Clear();
  // The journal was cleared just above, so finding it empty after both calls shows that neither
  // reached a native entry.
  PravikGame::GetAchievement(T("c"), T("e"));
  PravikGame::GetLeaderBoard(T("b"), T("c"), T("e"));
  EXPECT_TRUE(sdk::Calls().All().empty());
  EXPECT_TRUE(Logged(LogType::Info, "Pravik : GetAchievement channel=c extra=e"));
}

// Follows answers the whole way back: subscribe to a module's event, script what its native entry
// will answer, call the operation, let frames pass, then read the record the event raised. The
// handlers are added before any call, so no answer can arrive without a listener.
TEST_F(PravikTest, ScriptedAnswersBecomeTheModulesRecords) {
  // Seen gathers what its handler is given into records, which the checks below read once the
  // frames have run.
  Seen<PravikLoginRet> logins;
  PravikLogin::LoginRetEvent().Add(logins.handler);
  Seen<PravikFriendRet> friends;
  PravikFriend::QuereyFriendEvent().Add(friends.handler);
  Seen<PravikNoticeRet> notices;
  PravikNotice::NoticeRetEvent().Add(notices.handler);
  Seen<PravikLBSRelationRet> nearby;
  PravikLBS::LBSRelationRetEvent().Add(nearby.handler);
  Seen<PravikExtendRet> extend;
  PravikExtend::ExtendRetEvent().Add(extend.handler);

  // The number beside the entry name is the method id that goes with the answer. This JSON repeats
  // it as methodNameID, but the notice, nearby and extend answers below leave it out and must
  // still reach their own events.
  sdk::ScriptAnswer("loginAdapter", 112, R"({"methodNameID":112,"openid":"o1","channelid":3,"need_name_auth":true})");
  sdk::ScriptAnswer("queryFriendsAdapter", 213, R"({"methodNameID":213,"lists":[{"openid":"f1"},{"openid":"f2"}]})");
  // The adjacent raw strings join into one JSON text. It nests an object and an empty list inside
  // a list entry, and the title is not ASCII, so the nested reading and the text encoding are both
  // exercised.
  sdk::ScriptAnswer("loadNoticeDataAdapter", 611,
                    R"({"reqID":"1","notice_list":[{"notice_id":5,"notice_text_obj":{"notice_title":"公告"},)"
                    R"("notice_pic_list":[]}]})");
  sdk::ScriptAnswer("getNearbyAdapter", 1213,
                    R"({"personList":[{"openid":"p","distance":2.5,"timestamp":1700000000000}]})");
  // This entry is given both an answer for the event and, on the next line, a direct return value,
  // so one Invoke must deliver two separate results.
  sdk::ScriptAnswer("extendInvokeAdapter", 1111, R"({"channel":"c","extend_method_name":"m"})");
  sdk::SetReturn("extendInvokeAdapter", "at once");

  PravikLogin::Login(T("Zuno"), N, N, N);
  PravikFriend::QueryFriends(1, 20, false, T("Zuno"), N, N);
  // The request id comes back at once, before any frame has run, and equals the reqID in the
  // scripted answer.
  EXPECT_EQ(PravikNotice::LoadNoticeData(T("0"), T("zh-CN"), 156, T("1"), T("0")), "1");
  PravikLBS::GetNearby();
  // The direct return value is checked here; the record raised for the same call is checked at the
  // end, after the frames.
  EXPECT_EQ(PravikExtend::Invoke(T("c"), T("m"), T("{}")), "at once");
  // Five operations were answered and the message centre hands over one result per frame, so fewer
  // frames would leave the last records undelivered.
  Frames(5);

  // The size is asserted before the record is read, here and for the other events, so a lost
  // answer ends the test instead of indexing an empty list. A size of one also rules out a result
  // raised twice.
  ASSERT_EQ(logins.records.size(), 1u);
  EXPECT_EQ(logins.records[0]->OpenId, "o1");
  EXPECT_EQ(logins.records[0]->ChannelId, 3);
  // The JSON key is need_name_auth; the member has another name, so this checks the mapping as
  // well as the value.
  EXPECT_TRUE(logins.records[0]->RealNameAuth);
  ASSERT_EQ(friends.records.size(), 1u);
  // The JSON key "lists" fills FriendInfoList, and checking the second entry below shows that
  // order is kept.
  ASSERT_EQ(friends.records[0]->FriendInfoList->size(), 2u);
  EXPECT_EQ((*friends.records[0]->FriendInfoList)[1]->Openid, "f2");
  ASSERT_EQ(notices.records.size(), 1u);
  const auto& notice = *(*notices.records[0]->NoticeInfoList)[0];
  EXPECT_EQ(notice.TextInfo->NoticeTitle, "公告");
  // An empty JSON list must become a present, empty list. The pointer is tested first, so a null
  // one gives a plain failure instead of being dereferenced.
  EXPECT_TRUE(notice.PicUrlList && notice.PicUrlList->empty());
  ASSERT_EQ(nearby.records.size(), 1u);
  // The value does not fit in 32 bits, so a narrower type anywhere on the way would change it.
  EXPECT_EQ((*nearby.records[0]->PersonInfoList)[0]->TimeStamp, 1700000000000);
  ASSERT_EQ(extend.records.size(), 1u);
  EXPECT_EQ(extend.records[0]->ExtendMethodName, "m");
}

// Covers operations whose result is the native entry's own return text, turned into a record,
// flag, number or string without an event or a frame.
TEST_F(PravikTest, SynchronousResults) {
  EXPECT_EQ(PravikLogin::GetLoginRet(), nullptr);  // a null text
  EXPECT_TRUE(Logged(LogType::Info, "Pravik : GetLoginRet retJson= "));
  // An empty text counts as no result, just like the null one above, and is not treated as broken
  // JSON.
  sdk::SetReturn("getLoginRetAdapter", "");
  EXPECT_EQ(PravikLogin::GetLoginRet(), nullptr);
  sdk::SetReturn("getLoginRetAdapter", R"({"openid":"me","retCode":0})");
  // Asserted because the next line dereferences the result of another call, which reads the same
  // scripted text again.
  ASSERT_TRUE(PravikLogin::GetLoginRet());
  EXPECT_EQ(PravikLogin::GetLoginRet()->OpenId, "me");
  // Text that cannot be parsed must not throw out to the caller: the operation logs an error and
  // answers null.
  sdk::SetReturn("getConnectRetAdapter", "{broken");
  EXPECT_EQ(PravikLogin::GetConnectRet(), nullptr);
  // The log has not been cleared in this test, so finding this text at index 0 also shows that the
  // null and empty results before it logged no error. It is a search and not an equality because
  // more text may follow the reason.
  EXPECT_NE(Lines(LogType::Error).at(0).find("Pravik : GetConnectRet with unknown error = \njson cannot be null\n"),
            std::string::npos);

  sdk::SetReturn("switchUserAdapter", "1");
  EXPECT_TRUE(PravikLogin::SwitchUser(true));
  // A flag is true for a value other than 1 too: "2" counts as visible.
  sdk::SetReturn("isVisibleAdapter", "2");
  EXPECT_TRUE(PravikQvView::IsVisible(1));
  sdk::SetReturn("getEncodeUrlAdapter", "enc");
  EXPECT_EQ(PravikWebView::GetEncodeUrl(T("u")), "enc");
  // Neither this entry nor the next has a return value set in this test: the view's id is then 1
  // and the instance id an empty string.
  EXPECT_EQ(PravikQvView::CreateQvView(), 1);
  EXPECT_EQ(PravikReport::GetInstanceID(T("c")), "");
  sdk::SetConfigChannel("sample");
  EXPECT_EQ(PravikTools::GetConfigChannel(), "sample");
}

// With the native module missing, the operations in the table must not throw: they log one error
// and answer a fallback that fits their return type.
TEST_F(PravikTest, AMissingModuleOrEntryIsLoggedAndAnswersTheFallback) {
  // The body runs through the fresh-process helper, which keeps the missing-module switch and the
  // calls made under it apart from the other tests.
  cp::testing::InFreshProcess([&] {
    sdk::SetModuleMissing(true);
    struct Case {
      const char* head;
      std::function<bool()> fallback;  // the operation ran and answered its fallback
    };
    // The heads are matched word for word and do not follow one pattern: some carry the
    // operation's name, others the native entry's, and CheckUniversalLink has no "with". Changing
    // an operation's error text means changing its row here.
    const Case cases[] = {
        {"Login with unknown error = ",
         [] {
           // An operation without a result has no fallback to compare, so its row returns true,
           // and reaching that return shows that no exception escaped. The other void operations
           // in the table do the same.
           PravikLogin::Login(N, N, N, N);
           return true;
         }},
        {"unconnect with unknown error = ",
         [] {
           PravikLogin::Unconnect(N);
           return true;
         }},
        {"CheckUniversalLink unknown error = ",
         [] {
           PravikLogin::CheckUniversalLink(N, N, N);
           return true;
         }},
        {"GetLoginRet with unknown error = ", [] { return PravikLogin::GetLoginRet() == nullptr; }},
        {"SwitchUser with unknown error = ", [] { return !PravikLogin::SwitchUser(true); }},
        {"GetVerifyCodeStatusAdapter with unknown error = ",
         [] {
           PravikAccount::GetVerifyCodeStatus(N, N, 0, 0, 0, N, N, N);
           return true;
         }},
        {"Share with unknown error = ",
         [] {
           // Passes an empty record and not null, so that the failure seen is the missing module.
           // The null requests at the end of this test show a request that never gets as far as a
           // native call.
           PravikFriend::Share(std::make_shared<PravikFriendReqInfo>(), N);
           return true;
         }},
        {"LoadNoticeData with unknown error = ", [] { return !PravikNotice::LoadNoticeData(N, N, 0, N, N); }},
        {"GetEncodeUrl with unknown error = ", [] { return !PravikWebView::GetEncodeUrl(N); }},
        {"CreateQvView with unknown error = ", [] { return PravikQvView::CreateQvView() == -1; }},
        {"IsVisible with unknown error = ", [] { return !PravikQvView::IsVisible(0); }},
        {"Init with unknown error = ", [] { return !PravikReport::Init(N); }},
        {"GetInstanceID with unknown error = ", [] { return PravikReport::GetInstanceID(N).empty(); }},
        {"getLocationAdapter with unknown error = ",
         [] {
           // This operation's error line starts with the native entry's name, getLocationAdapter,
           // although its entry log says GetLocation.
           PravikLBS::GetLocation();
           return true;
         }},
        {"PravikExtend Invoke with unknown error = ", [] { return PravikExtend::Invoke(N, N, N).empty(); }},
        {"Close Crash Report with unknown error = ",
         [] {
           PravikCrash::CloseCrashReport();
           return true;
         }},
        {"GetConfigChannel with unknown error = ", [] { return PravikTools::GetConfigChannel().empty(); }},
        {"getFreeFlowInfo with unknown error = ", [] { return !PravikTools::GetFreeFlowInfo(N, N); }},
        {"Set region with unknown error = ",
         [] {
           PravikTools::SetRegion(N, N, N);
           return true;
         }},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.head);
      log.Clear();
      // Runs the operation and checks its fallback in one step: null for records and optional
      // texts, false for flags, -1 for a view id and an empty string for plain strings.
      EXPECT_TRUE(c.fallback());
      const auto errors = Lines(LogType::Error);
      // One failure must give one error line, so an operation that logs and then fails again on
      // the way out is caught.
      ASSERT_EQ(errors.size(), 1u);
      // A rfind that may start only at position 0 is a prefix test. The line must begin with, for
      // example, "Pravik : Init with unknown error = " and then the loader's message on a new
      // line; whatever follows is free to vary.
      EXPECT_EQ(errors[0].rfind(
                    std::string("Pravik : ") + c.head + "\nUnable to load native module 'PravikEnginexAdapter'\n", 0),
                0u);
    }
    // The crash callback switch lets the failure through.
    EXPECT_THROW(PravikCrash::SetCrashCallback(), NativeEntryMissing);

    // One missing entry; a null request fails before any call.
    sdk::SetModuleMissing(false);
    // The module is present again and a single entry is absent, so the message must now name that
    // entry and no longer the module.
    sdk::SetEntryMissing("autoLoginAdapter", true);
    log.Clear();
    PravikLogin::AutoLogin();
    EXPECT_NE(Lines(LogType::Error).at(0).find("Unable to find an entry point named 'autoLoginAdapter'"),
              std::string::npos);
    // Empties the journal so that the final check covers just the two null requests below.
    sdk::Calls().Clear();
    // Both calls must return without throwing, and no entry may appear in the journal: a null
    // request is stopped before it is handed to the native side.
    PravikPush::AddLocalNotification(N, nullptr);
    PravikGroup::SendGroupMessage(nullptr, N);
    EXPECT_TRUE(sdk::Calls().All().empty());
  });
}

}  // namespace account_pravik_modules_test
