// The adapter's record and id converter and the records' dumps: the id table with its surprising rows, each
// record conversion with absent lists and sources, the fixed values the adapter fills in, and dumps that keep
// the access secrets out.
#include <gtest/gtest.h>

#include "account/VelkConverter.h"
#include "platform/engine/Log.h"

using namespace Velk;
using namespace Velk::Pravik;
using bridge::PravikMethodNameID;

namespace {

// Builds a bridge record from JSON text, so the conversion tests start from the form the SDK
// answers in and also cover a key that is left out.
template <class R>
std::shared_ptr<R> FromJson(const char* json) {
  return std::make_shared<R>(bridge::Text(json));
}

}  // namespace

TEST(VelkConverter, MethodIdTable) {
  // The pairs are plain integers, so ids without a counterpart can be listed beside the mapped
  // ones. There is no fixed offset to compute: 111 gives 10101, but 123 gives 10137, and 1011 and
  // 1012 give 10703 and 10701, in reverse order. A new id needs its own row.
  const std::vector<std::pair<int32_t, int32_t>> cases = {
      {111, 10101},
      {112, 10102},
      {114, 10104},
      {117, 10107},
      {121, 10111},
      {123, 10137},
      {124, 10141},
      {127, 10144},
      {128, 10153},
      {129, 10146},
      {131, 10147},
      {134, 10150},
      {136, 10151},
      {137, 10152},
      {138, 10159},
      {211, 10201},
      {214, 10204},
      {411, 10301},
      {415, 10305},
      {416, 10308},
      {511, 10401},
      {521, 10411},
      {611, 10501},
      {911, 10601},
      {912, 10602},
      {913, 10604},
      {914, 10605},
      {1011, 10703},
      {1012, 10701},
      {1111, 11301},
      {1311, 10117},
      {1317, 10123},
      // without an adapter counterpart
      {0, 0},
      {101, 0},
      {122, 0},
      {311, 0},
      {319, 0},
      {417, 0},
      {711, 0},
      {1211, 0},
      {1318, 0},
      {1411, 0},
      {1511, 0},
      {99999, 0},
  };
  // The cast lets numbers such as 99999 be passed in; an id the table doesn't know must come out
  // as 0.
  for (const auto& [sdk, velk] : cases)
    EXPECT_EQ(static_cast<int32_t>(DataConverter::ConvertToVelk(static_cast<PravikMethodNameID>(sdk))), velk)
        << "SDK id " << sdk;
}

// The optional second argument is the record to fill. It lets a derived result reuse the base
// conversion for its own base part.
TEST(VelkConverter, BaseConversionFillsTheGivenTargetOrANewOne) {
  auto ret = FromJson<bridge::PravikBaseRet>(
      R"({"methodNameID":117,"retCode":3,"retMsg":"m","ret":44,"msg":"third","extraJson":"{}"})");
  auto target = std::make_shared<VelkBaseResult>();
  // This compares pointers: the given target itself must come back, not a copy of it.
  EXPECT_EQ(DataConverter::ConvertToVelk(ret, target), target);
  EXPECT_EQ(target->MethodId, 10107);
  EXPECT_EQ(target->RetCode, 3);
  EXPECT_EQ(target->RetMsg, "m");
  EXPECT_EQ(target->ThirdCode, 44);
  EXPECT_EQ(target->ThirdMsg, "third");
  EXPECT_EQ(target->ExtraJson, "{}");
  auto fresh = DataConverter::ConvertToVelk(ret);
  ASSERT_TRUE(fresh);
  EXPECT_NE(fresh, target);
  EXPECT_EQ(fresh->MethodId, 10107);
  // An absent source fills and makes nothing.
  EXPECT_FALSE(DataConverter::ConvertToVelk(std::shared_ptr<bridge::PravikBaseRet>(), target));
  // The typed null pointers choose the overload; each conversion has its own check for an absent
  // source.
  EXPECT_FALSE(DataConverter::ConvertToVelk(std::shared_ptr<bridge::PravikLoginRet>()));
  EXPECT_FALSE(DataConverter::ConvertToVelk(std::shared_ptr<bridge::PravikNoticeRet>()));
}

// Fields the SDK sends are copied. Those it never sends get fixed values, so that callers can tell
// "not provided" from a real value.
TEST(VelkConverter, LoginResultCopiesTheSdkFieldsAndFillsWhatItNeverSends) {
  auto ret = FromJson<bridge::PravikLoginRet>(
      R"({"methodNameID":112,"retCode":0,"openid":"o1","token":"t","token_expire_time":5000000000,"first":1,)"
      R"("user_name":"u","gender":2,"pf":"p","pfKey":"k","need_name_auth":true,"channelid":3,"channel":"Zuno",)"
      R"("confirm_code":"cc","confirm_code_expire_time":9,"bind_list":"[]"})");
  auto v = DataConverter::ConvertToVelk(ret);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->MethodId, 10102);
  EXPECT_EQ(v->OpenId, "o1");
  EXPECT_EQ(v->Token, "t");
  // 5000000000 doesn't fit in 32 bits, so a narrower type anywhere on the way would change it.
  EXPECT_EQ(v->TokenExpire, 5000000000);
  EXPECT_EQ(v->FirstLogin, 1);
  EXPECT_EQ(v->Gender, 2);
  EXPECT_EQ(v->PfKey, "k");
  EXPECT_TRUE(v->NeedRealNameAuth);
  EXPECT_EQ(v->ChannelID, 3);
  EXPECT_EQ(v->Channel, "Zuno");
  EXPECT_EQ(v->ConfirmCode, "cc");
  EXPECT_EQ(v->ConfirmCodeExpireTime, 9);
  EXPECT_EQ(v->BindList, "[]");
  // The converter sets these to -1. A freshly made record has 0 in TransferCodeExpire, as the dump
  // test shows, so the value can't come from the record's defaults.
  EXPECT_EQ(v->DeleteAccountStatus, -1);
  EXPECT_EQ(v->TransferCodeExpire, -1);
  for (const auto* t : {&v->LegalDocumentsAcceptedVersion, &v->TransferCode, &v->Email, &v->DeleteAccountInfo})
    EXPECT_EQ(*t, "");
  EXPECT_FALSE(v->Birthdate);  // absent in the SDK's answer, absent here
}

// The bridge gives the expiry as text and the record holds a number. Absent or empty text is
// normal and quietly gives 0; text that can't be read also gives 0, but with an error in the log.
TEST(VelkConverter, AccountResultReadsItsExpiryTextAndFillsTheRest) {
  struct Case {
    const char* expire;  // nullptr: key left out
    int64_t want;
    bool logged;
  };
  // Spaces around the number are accepted, but trailing letters are not: "12x" gives 0 and not 12.
  // The last case has 20 digits, more than a 64-bit signed integer can hold.
  const std::vector<Case> cases = {
      {nullptr, 0, false}, {"", 0, false},   {"1700000000123", 1700000000123, false}, {" 42 ", 42, false},
      {"soon", 0, true},   {"12x", 0, true}, {"99999999999999999999", 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expire ? c.expire : "(absent)");
    // Made anew for each case, so an error line from one case can't be counted for the next.
    cp::engine::LogCapture log;
    std::string json = R"({"methodNameID":1312,"channelID":4,"uid":"u1","token":"tk","is_register":1)";
    // A null pointer leaves the key out altogether, which is a different input from an empty
    // string.
    if (c.expire) json += std::string(R"(,"expire":")") + c.expire + "\"";
    json += "}";
    auto v = DataConverter::ConvertToVelk(std::make_shared<bridge::PravikAccountRet>(bridge::Text(json)));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->Expiretime, c.want);
    bool errorLine = false;
    // Only whether an error was logged is checked, not how many lines or their wording.
    for (const auto& e : log.Entries()) errorLine |= e.type == cp::engine::LogType::Error;
    EXPECT_EQ(errorLine, c.logged);
    EXPECT_EQ(v->MethodId, 10118);
    EXPECT_EQ(v->ChannelID, 4);
    EXPECT_EQ(v->Uid, "u1");
    EXPECT_EQ(v->IsRegister, 1);
    EXPECT_EQ(v->LoginDays, -1);
    EXPECT_EQ(v->CanBind, 0);
    // The SDK's answer has no profile, but one is made all the same, holding its own defaults (-1
    // and 1970), so callers can read it without a null check.
    ASSERT_TRUE(v->Profile);
    EXPECT_EQ(v->Profile->AccountType, -1);
    EXPECT_EQ(v->Profile->BirthdayYear, 1970);
    EXPECT_EQ(v->TosAcceptanceVersion, "");
  }
}

// Each entry carries only some of its keys, so a field must come from its own entry and not from
// its neighbour.
TEST(VelkConverter, FriendListKeepsOrderAndAbsentListsBecomeEmpty) {
  auto two = DataConverter::ConvertToVelk(FromJson<bridge::PravikFriendRet>(
      R"({"methodNameID":213,"lists":[{"openid":"f1","user_name":"A","gender":1},{"openid":"f2","city":"C"}]})"));
  ASSERT_TRUE(two && two->FriendInfoList);
  ASSERT_EQ(two->FriendInfoList->size(), 2u);
  EXPECT_EQ(two->MethodId, 10203);
  EXPECT_EQ((*two->FriendInfoList)[0]->Openid, "f1");
  EXPECT_EQ((*two->FriendInfoList)[0]->UserName, "A");
  EXPECT_EQ((*two->FriendInfoList)[1]->Openid, "f2");
  EXPECT_EQ((*two->FriendInfoList)[1]->City, "C");
  // The entries bring no extra JSON; the converter fills in an empty object, so the text can still
  // be parsed.
  for (const auto& p : *two->FriendInfoList) EXPECT_EQ(p->ExtraJson, "{}");

  auto none = DataConverter::ConvertToVelk(FromJson<bridge::PravikFriendRet>(R"({"methodNameID":213})"));
  // A missing list must become an empty list and not a null pointer, so callers can loop over it
  // directly.
  ASSERT_TRUE(none && none->FriendInfoList);
  EXPECT_TRUE(none->FriendInfoList->empty());
}

// The first notice has every part and the second only an id. Together they show which absent parts
// become empty and which stay absent.
TEST(VelkConverter, NoticesWithAndWithoutTheirParts) {
  auto ret = DataConverter::ConvertToVelk(FromJson<bridge::PravikNoticeRet>(
      R"({"methodNameID":611,"reqID":"7","notice_list":[)"
      R"({"notice_id":5,"notice_group":"g","start_time":4102444800,"language":"zh","notice_web_url":"w",)"
      R"("notice_text_obj":{"notice_title":"T","notice_content":"C"},)"
      R"("notice_pic_list":[{"pic_url":"p1","pic_hash":"h","pic_dir":2}]},)"
      R"({"notice_id":6}]})"));
  ASSERT_TRUE(ret && ret->NoticeInfoList);
  EXPECT_EQ(ret->MethodId, 10501);
  EXPECT_EQ(ret->ReqID, "7");
  ASSERT_EQ(ret->NoticeInfoList->size(), 2u);
  const auto& full = *(*ret->NoticeInfoList)[0];
  EXPECT_EQ(full.NoticeId, 5);
  EXPECT_EQ(full.BeginTime, 4102444800);  // after 2038, kept whole
  // The answer has neither of these fields, so the converter fills in empty text.
  EXPECT_EQ(full.AppId, "");
  EXPECT_EQ(full.AreaList, "");
  EXPECT_EQ(full.WebUrl, "w");
  ASSERT_TRUE(full.TextInfo);
  EXPECT_EQ(full.TextInfo->NoticeTitle, "T");
  // The notice's own language is "zh", yet the text part's stays empty: it isn't copied down from
  // the notice.
  EXPECT_EQ(full.TextInfo->ContentId, 0);
  EXPECT_EQ(full.TextInfo->Language, "");
  ASSERT_TRUE(full.TextInfo->PictureList);
  EXPECT_TRUE(full.TextInfo->PictureList->empty());
  // The picture list is filled from the notice itself, while the list inside the text part stays
  // empty.
  ASSERT_EQ(full.PicUrlList->size(), 1u);
  EXPECT_EQ((*full.PicUrlList)[0]->NoticePicUrl, "p1");
  EXPECT_EQ((*full.PicUrlList)[0]->ScreenDir, 2);
  EXPECT_EQ((*full.PicUrlList)[0]->NoticePicRedirectUrl, "");
  ASSERT_TRUE(full.ContentList);
  EXPECT_TRUE(full.ContentList->empty());

  const auto& bare = *(*ret->NoticeInfoList)[1];
  // Absent parts are treated by kind: the text record stays null and the web address unset, but
  // the picture list is there and empty. Code using TextInfo must check it first.
  EXPECT_FALSE(bare.TextInfo);
  ASSERT_TRUE(bare.PicUrlList);
  EXPECT_TRUE(bare.PicUrlList->empty());
  EXPECT_FALSE(bare.WebUrl);

  auto empty = DataConverter::ConvertToVelk(FromJson<bridge::PravikNoticeRet>(R"({"methodNameID":611})"));
  ASSERT_TRUE(empty && empty->NoticeInfoList);
  EXPECT_TRUE(empty->NoticeInfoList->empty());
}

// Covers the other direction, where the caller's records become bridge records, and then the way
// back, which shows what is lost.
TEST(VelkConverter, RequestsTowardTheBridge) {
  auto req = std::make_shared<VelkFriendReqInfo>();
  req->Type = static_cast<int32_t>(VelkFriendReqType::Friend_REQ_INVITE);
  req->Title = "t";
  req->Description = "d";
  req->Link = "l";
  auto p = DataConverter::ConvertToPravik(req);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->Type, 10003);
  EXPECT_EQ(p->Desc, "d");
  EXPECT_EQ(p->Link, "l");
  // Description and Desc are the same field under two names, so the round trip must return the
  // same text.
  EXPECT_EQ(DataConverter::ConvertToVelk(p)->Description, "d");

  // The action parameter lands in the one field its action type names.
  using N = bridge::PravikLocalNotification;
  // Each action type is paired with a pointer to the member that must receive the parameter. Types
  // 5 and 0 have none, so the parameter is dropped for them.
  const std::vector<std::pair<int32_t, Text N::*>> actions = {{1, &N::Activity}, {2, &N::PackageName}, {3, &N::Intent},
                                                              {4, &N::Url},      {5, nullptr},         {0, nullptr}};
  for (const auto& [type, field] : actions) {
    SCOPED_TRACE(type);
    auto n = std::make_shared<VelkLocalNotification>();
    n->ActionType = type;
    n->ActionParameter = "P";
    n->Content = "c";
    n->FireTime = 77;
    n->Importance = 5;
    auto b = DataConverter::ConvertToPravik(n);
    // All four fields are checked for each type, so a parameter written to a second field is
    // caught as well. With a null field nothing matches, and all four must be empty.
    for (auto f : {&N::Activity, &N::PackageName, &N::Intent, &N::Url}) EXPECT_EQ((*b).*f, f == field ? "P" : "");
    EXPECT_EQ(b->Content, "c");
    // The notification doesn't set a category; the adapter fills in "msg".
    EXPECT_EQ(b->Category, "msg");
    EXPECT_EQ(b->Importance, 5);
    auto back = DataConverter::ConvertToVelk(b);
    // On the way back the parameter is read from the field its type names, so for types 5 and 0 it
    // is lost.
    EXPECT_EQ(back->ActionParameter, field ? Text("P") : Text());
    EXPECT_EQ(back->FireTime, 0);  // no bridge counterpart
  }
}

TEST(VelkConverter, OrientationAndCrashLevelRules) {
  using O = bridge::PravikWebViewOrientation;
  // Only 3 and 2 have a meaning of their own; any other number tried, negative ones included,
  // falls back to Auto.
  for (auto [in, want] : std::vector<std::pair<int32_t, O>>{
           {3, O::Landscape}, {2, O::Portrait}, {0, O::Auto}, {1, O::Auto}, {5, O::Auto}, {7, O::Auto}, {-3, O::Auto}})
    EXPECT_EQ(DataConverter::ConvertToPravik(in), want) << in;
  // Levels outside 1 to 5 become 0 and aren't moved to the nearest end: 6 gives 0, not 5.
  for (int32_t level : {-1, 0, 6, 100}) EXPECT_EQ(static_cast<int32_t>(DataConverter::getLevel(level)), 0) << level;
  for (int32_t level = 1; level <= 5; ++level) EXPECT_EQ(static_cast<int32_t>(DataConverter::getLevel(level)), level);
}

// Three small conversions: a missing url becomes empty text, while a missing free flow part stays
// null and must be checked before use.
TEST(VelkConverter, ToolsFreeFlowAndWebViewRecords) {
  auto tools = DataConverter::ConvertToVelk(FromJson<bridge::PravikToolsRet>(R"({"methodNameID":912,"link":"s"})"));
  EXPECT_EQ(tools->MethodId, 10602);
  EXPECT_EQ(tools->Link, "s");
  EXPECT_EQ(tools->Url, "");
  auto flow = DataConverter::ConvertToVelk(
      FromJson<bridge::PravikToolsFreeFlowRet>(R"({"methodNameID":913,"freeflow_info":{"ip_all":"a","is_free":1}})"));
  ASSERT_TRUE(flow->FreeFlowInfo);
  EXPECT_EQ(flow->FreeFlowInfo->IPAll, "a");
  EXPECT_EQ(flow->FreeFlowInfo->ISFree, 1);
  EXPECT_FALSE(DataConverter::ConvertToVelk(FromJson<bridge::PravikToolsFreeFlowRet>("{}"))->FreeFlowInfo);
  auto web = DataConverter::ConvertToVelk(
      FromJson<bridge::PravikWebViewRet>(R"({"methodNameID":416,"msgType":2,"embedProgress":0.5,"embedUrl":"u"})"));
  EXPECT_EQ(web->MethodId, 10308);
  EXPECT_EQ(web->MsgType, 2);
  EXPECT_FLOAT_EQ(web->EmbedProgress, 0.5f);
  EXPECT_EQ(web->EmbedUrl, "u");
}

// ---- dumps --------------------------------------------------------------------------------------------------

TEST(VelkDump, BaseResultIsEightLines) {
  // The whole text is compared: two braces and six fields make the eight lines. Empty text leaves
  // nothing between the colon and the comma, and no line break follows the last brace.
  VelkBaseResult r;
  r.MethodId = 10102;
  r.RetCode = 7;
  r.RetMsg = "IAccountService.LoginWithPassword is not support";
  EXPECT_EQ(r.ToString(),
            "{\n methodId:10102,\n retCode:7,\n retMsg:IAccountService.LoginWithPassword is not support,\n"
            " thirdCode:0,\n thirdMsg:,\n extraJson:,\n}");
}

TEST(VelkDump, LoginResultNestsItsBaseAndMasksItsSecrets) {
  VelkLoginResult r;
  r.MethodId = 10102;
  r.OpenId = "o1";
  // The three secret values share the word SECRET, so a single search over the dump finds any of
  // them, under whatever label it might appear.
  r.Token = "tok-SECRET";
  r.PfKey = "pf-SECRET";
  r.ConfirmCode = "cc-SECRET";
  r.NeedRealNameAuth = true;
  r.TokenExpire = 5000000000;
  const std::string d = r.ToString();
  EXPECT_EQ(d.rfind("{\n base:{\n methodId:10102,\n", 0), 0u) << d;
  // The nested base closes with a bare brace and line break, without a comma, and the record's own
  // fields follow directly.
  EXPECT_NE(d.find(" extraJson:,\n}\n openID:o1,\n token:<redacted>,\n tokenExpire:5000000000,\n"), std::string::npos)
      << d;
  EXPECT_NE(d.find(" pfKey:<redacted>,\n realNameAuth:True,\n"), std::string::npos) << d;
  EXPECT_NE(d.find(" confirmCode:<redacted>,\n"), std::string::npos) << d;
  EXPECT_EQ(d.find("SECRET"), std::string::npos) << d;
  EXPECT_TRUE(d.ends_with(",\n transferCodeExpire:0,\n}")) << d;
  // Unset secrets show as unset.
  EXPECT_NE(VelkLoginResult().ToString().find(" token:,\n"), std::string::npos);

  // The account result has its own dump, so its token needs its own check.
  VelkAccountResult a;
  a.Token = "acct-SECRET";
  EXPECT_EQ(a.ToString().find("SECRET"), std::string::npos);
}

TEST(VelkDump, NestedRecordsAndLists) {
  // Nothing but the id is set, so the parts that are still null must print as empty and must not
  // be followed.
  VelkNoticeInfo n;
  n.NoticeId = 3;
  const std::string nd = n.ToString();
  EXPECT_EQ(nd.rfind("{\n noticeID:3,\n", 0), 0u);
  EXPECT_NE(nd.find(" textInfo:,\n picUrlList:,\n contentList:,\n webUrl:,\n extraJson:,\n}"), std::string::npos) << nd;

  VelkCutoutInfo c;
  EXPECT_NE(c.ToString().find(" statusBarHeight:0,\n cutoutRects:,\n safeArea:,\n}"), std::string::npos);

  VelkFriendResult f;
  // The record starts without a list, so the test makes one before adding to it.
  f.FriendInfoList = std::make_shared<Jaspel::HostList<std::shared_ptr<VelkPersonInfo>>>();
  auto p = std::make_shared<VelkPersonInfo>();
  p->Openid = "f1";
  f.FriendInfoList->push_back(p);
  // A list opens on its own line after the label, and each entry is dumped in full. The second
  // check shows that no comma follows the last entry before the bracket.
  EXPECT_NE(f.ToString().find(",\n friendInfoList:\n[\n{\n openid:f1,\n"), std::string::npos) << f.ToString();
  EXPECT_NE(f.ToString().find(" extraJson:,\n}\n],\n}"), std::string::npos) << f.ToString();

  VelkAccountResult a;
  a.Profile = std::make_shared<VelkAccountProfile>();
  // The profile's base line holds its type name, where the login result prints a nested record.
  EXPECT_NE(a.ToString().find(" profile:{\n base:Velk.VelkAccountProfile,\n userName:,\n"), std::string::npos);
  EXPECT_NE(a.ToString().find(" accountType:-1,\n"), std::string::npos);
  EXPECT_NE(a.ToString().find(" BirthdayYear:1970,\n BirthdayMonth:1,\n BirthdayDay:1,\n}"), std::string::npos);

  VelkNoticePictureInfo pic;
  pic.NoticePicUrl = "u";
  EXPECT_EQ(pic.ToString().rfind("{\n noticePicUrl:u\n noticePicHashcode:,\n", 0), 0u);
}

TEST(VelkDump, ToolsRecordsHaveTheirOwnForms) {
  VelkToolsResult t;
  t.MethodId = 10602;
  t.Link = "l";
  // These records print their own fields first and the base after them, the reverse of the login
  // result. The qualified call gets the base's dump; a plain ToString() would give the whole text
  // again.
  EXPECT_EQ(t.ToString(), " VelkToolsResult:{\n link:l,\n url:,\n}\n" + t.VelkBaseResult::ToString() + "\n");

  VelkToolsFreeFlowInfo i;
  i.IPAll = "a";
  i.ISFree = 1;
  EXPECT_EQ(
      i.ToString(),
      " VelkToolsFreeFlowInfo:{\n ipAll:a,\n ipConnect:,\n isFree:1,\n ccType:0,\n}\nVelk.VelkToolsFreeFlowInfo\n");

  VelkToolsFreeFlowResult r;
  EXPECT_NE(r.ToString().find(",\n textInfo:,\n}"), std::string::npos);
  VelkQrCodeResult q;
  q.QrCodeUrl = "x";
  // The code's address is set but must not show: the dump is exactly that of an empty base result.
  EXPECT_EQ(q.ToString(), VelkBaseResult().ToString());
  VelkWebViewRet w;
  // 0.1f isn't exactly 0.1, and widened to double it would print extra digits. The dump must give
  // the short form.
  w.EmbedProgress = 0.1f;
  EXPECT_NE(w.ToString().find(" embedProgress:0.1,\n"), std::string::npos);
}
