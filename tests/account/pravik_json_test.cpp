// The JSON record mapping: every record's wire keys, the type and overflow rules, lists and nested records, and
// both written forms.
#include <functional>
#include <set>

#include "account/PravikCrash.h"
#include "account/PravikModules.h"
#include "account/PravikRedact.h"
#include "account/PravikTools.h"
#include "platform/secrets/Json.h"
#include "pravik_fixture.h"

using namespace Nubrex::Pravik;
using pravtest::PravikTest;

namespace {

// A value as a test can judge it: never the member's default.
bool NonDefault(const OrderedJson& v) {
  // An unset text or list would be written as null, so null counts as the default and fails the
  // check, just like false, 0 and "".
  if (v.is_null()) return false;
  if (v.is_boolean()) return v.get<bool>();
  // Reading every number as a double keeps fractions: the embedProgress of 0.5 counts as set,
  // where an integer read would turn it into 0.
  if (v.is_number()) return v.get<double>() != 0;
  if (v.is_string()) return !v.get<std::string>().empty();
  return !v.empty();
}

// One row of the coverage test. The factory returns the base type, so a single loop can treat
// every record alike through Fields() and EnginexJsonDict().
struct Fixture {
  const char* record;
  std::function<std::shared_ptr<JsonSerializable>(const Text&)> make;
  // Null stands for the friend answer, whose text is put together after the table. Two other rows
  // point into local strings, which have to outlive the table.
  const char* json;  // every wire key of the record
};
// Turns a record type into a run-time factory. It uses the constructor that takes a text, so a
// mapping error is thrown from the call and not from building the table.
template <class R>
std::function<std::shared_ptr<JsonSerializable>(const Text&)> Make() {
  return [](const Text& t) { return std::make_shared<R>(t); };
}

// A macro rather than a constant, because adjacent literals are joined only at compile time. It
// has no braces and no trailing comma: a row writes "{" before it and either "}" or a comma with
// more keys after it.
#define BASE R"("methodNameID":7,"retCode":7,"retMsg":"m","ret":7,"msg":"m","extraJson":"{}")"
const char* kPerson =
    R"("openid":"o","user_name":"u","gender":1,"picture_url":"p","country":"c","province":"p","city":"c","language":"l")";

}  // namespace

// Checks the mapping in both directions. A key that no field claims and a field whose key the row
// lacks both break the set comparison, so a new member of a listed record needs its key, with a
// non-default value, in that row.
TEST(PravikJson, EveryWireKeyOfEveryRecordFillsItsMember) {
  // These two strings are named locals because the table keeps only their c_str() pointers; a
  // temporary would leave those pointers dangling.
  const std::string person = std::string("{") + kPerson + "}";
  const std::string lbsPerson = std::string("{") + kPerson + R"(,"distance":1.5,"isFriend":1,"timestamp":7})";
  const std::vector<Fixture> fixtures = {
      {"PravikBaseRet", Make<PravikBaseRet>(), "{" BASE "}"},
      {"PravikLoginRet", Make<PravikLoginRet>(),
       "{" BASE R"(,"openid":"o","token":"t","token_expire_time":7,"first":1,"reg_channel_dis":"r","user_name":"u",
           "gender":1,"birthdate":"b","picture_url":"p","pf":"p","pfKey":"k","need_name_auth":true,"channelid":3,
           "channel":"c","channel_info":"i","confirm_code":"c","confirm_code_expire_time":9,"bind_list":"[]"})"},
      {"PravikToolsRet", Make<PravikToolsRet>(), "{" BASE R"(,"link":"l"})"},
      {"PravikToolsFreeFlowRet", Make<PravikToolsFreeFlowRet>(),
       "{" BASE R"(,"freeflow_info":{"ip_all":"a","ipConnect":"c","is_free":1,"cc_type":2}})"},
      {"PravikToolsFreeFlowInfo", Make<PravikToolsFreeFlowInfo>(),
       R"({"ip_all":"a","ipConnect":"c","is_free":1,"cc_type":2})"},
      {"PravikAccountRet", Make<PravikAccountRet>(),
       "{" BASE R"(,"channelID":1,"channel":"c","seq":"s","user_name":"u","uid":"i","token":"t","expire":"e",
           "is_register":1,"isset_pwd":1,"is_receive_email":1,"expire_time":60})"},
      {"PravikFriendReqInfo", Make<PravikFriendReqInfo>(),
       R"({"type":10000,"user":"u","title":"t","desc":"d","imagePath":"i","thumbPath":"t","mediaPath":"m",
            "link":"l","extraJson":"{}"})"},
      {"PravikPersonInfo", Make<PravikPersonInfo>(), person.c_str()},
      {"PravikFriendRet", Make<PravikFriendRet>(), nullptr},
      {"PravikGroupInfo", Make<PravikGroupInfo>(), R"({"gc":"g","group_name":"n","extraJson":"{}"})"},
      {"PravikGroupMessage", Make<PravikGroupMessage>(),
       R"({"type":1,"actionReport":1,"title":"t","desc":"d","link":"l","extraJson":"{}"})"},
      {"PravikGroupRet", Make<PravikGroupRet>(),
       "{" BASE R"(,"status":1,"groupID":"g","groupName":"n","groupOpenID":"o","group_list":[{"gc":"g"}]})"},
      {"PravikNoticeRet", Make<PravikNoticeRet>(), "{" BASE R"(,"notice_list":[{"notice_id":1}],"reqID":"3"})"},
      {"PravikNoticeInfo", Make<PravikNoticeInfo>(),
       R"({"notice_id":1,"notice_type":2,"notice_group":"g","start_time":1,"end_time":2,"update_time":3,"order":4,
            "content_type":5,"language":"zh","notice_text_obj":{"notice_title":"t"},"notice_pic_list":[{"pic_url":"u"}],
            "notice_web_url":"w","extra_data":"e"})"},
      {"PravikNoticeTextInfo", Make<PravikNoticeTextInfo>(),
       R"({"notice_title":"t","notice_content":"c","notice_redirect_url":"r"})"},
      {"PravikNoticePictureInfo", Make<PravikNoticePictureInfo>(),
       R"({"pic_url":"u","pic_hash":"h","pic_title":"t","pic_size":"s","pic_dir":1})"},
      {"PravikLocalNotification", Make<PravikLocalNotification>(),
       R"({"type":1,"actionType":1,"iconType":1,"lights":1,"ring":1,"vibrate":1,"styleID":1,"builderID":1,
            "content":"c","customContent":"c","activity":"a","packageDownloadUrl":"u","packageName":"p","iconRes":"i",
            "date":"d","hour":"h","intent":"i","min":"m","title":"t","url":"u","ringRaw":"r","smallIcon":"s",
            "category":"c","importance":3})"},
      {"PravikPushRet", Make<PravikPushRet>(), "{" BASE R"(,"type":1,"notification":"n"})"},
      {"PravikWebViewRet", Make<PravikWebViewRet>(),
       "{" BASE R"(,"msgType":1,"msgJsonData":"d","embedProgress":0.5,"embedUrl":"u"})"},
      {"PravikQvViewRet", Make<PravikQvViewRet>(), "{" BASE R"(,"viewId":1,"pageMessage":"p"})"},
      {"PravikQvVMRet", Make<PravikQvVMRet>(), "{" BASE R"(,"requestId":1,"message":"m"})"},
      {"PravikLBSLocationRet", Make<PravikLBSLocationRet>(), "{" BASE R"(,"longitude":1.5,"latitude":2.5})"},
      {"PravikLBSPersonInfo", Make<PravikLBSPersonInfo>(), lbsPerson.c_str()},
      {"PravikLBSRelationRet", Make<PravikLBSRelationRet>(),
       "{" BASE R"(,"is_lost":"0","personList":[{"openid":"o"}]})"},
      {"PravikLBSIPInfoRet", Make<PravikLBSIPInfoRet>(),
       "{" BASE R"(,"country":"c","country_no":1,"province":"p","province_no":2,"city":"c","city_no":3,
           "timestamp":4,"is_query_by_request_header":true})"},
      {"PravikExtendRet", Make<PravikExtendRet>(), "{" BASE R"(,"channel":"c","extend_method_name":"m"})"},
  };
  // The nested person goes into the list as a JSON object, not as a quoted text, since the list is
  // read as records.
  const std::string friendRet = "{" BASE ",\"lists\":[" + person + "]}";
  for (const auto& f : fixtures) {
    SCOPED_TRACE(f.record);
    const std::string json = f.json ? f.json : friendRet;
    auto record = f.make(json);
    // Sets make the comparison independent of the order of fields and keys.
    std::set<std::string> fieldKeys, fixtureKeys;
    for (const auto& field : record->Fields()) {
      fieldKeys.insert(field.wire);
      const auto written = field.write(*record, false);
      // A value left out when written stops the whole test here, because the next line
      // dereferences it. A value that is merely default is reported and the loop goes on.
      ASSERT_TRUE(written.has_value()) << field.name;
      EXPECT_TRUE(NonDefault(*written)) << field.name;
    }
    // The keys are taken from a separate parse of the text, so the expected set does not depend on
    // the mapping under test.
    const Json parsed = cp::secrets::ParseJson(json);
    for (const auto& [k, v] : parsed.items()) fixtureKeys.insert(k);
    EXPECT_EQ(fieldKeys, fixtureKeys);
    // The wire form carries the same keys back.
    std::set<std::string> wireKeys;
    // The dictionary needs a name: items() only refers to it, and a temporary could be destroyed
    // before the loop runs.
    const OrderedJson wire = record->EnginexJsonDict();
    for (const auto& [k, v] : wire.items()) wireKeys.insert(k);
    EXPECT_EQ(wireKeys, fixtureKeys);
  }
}

// A record of each member kind, for the conversion table.
struct Kinds : JsonSerializable {
  // The macro supplies what the body does not spell out, such as the declaration of
  // MappedFields(), which is defined below.
  PRAVIK_RECORD(Kinds)
  int32_t I = 11;
  int64_t L = 0;
  bool B = false;
  double D = 0;
  // The non-empty start value separates three outcomes: a missing key leaves "init", a null drops
  // S from the output, and any other accepted value replaces it.
  Text S = std::string("init");
  // Both lists start as null pointers, which is why the expected texts leave out Texts and Records
  // unless the input filled them.
  std::shared_ptr<std::vector<Text>> Texts;
  std::shared_ptr<std::vector<std::shared_ptr<PravikGroupInfo>>> Records;
};
// Each entry pairs a member with two names: the first is used by ToJsonString(), the second is
// looked up in the input. The order of the entries is also the order of the written keys, so
// moving one changes every expected text below.
const JsonFields& Kinds::MappedFields() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const JsonFields f = {Field(&Kinds::I, "I", "i"),
                               Field(&Kinds::L, "L", "l"),
                               Field(&Kinds::B, "B", "b"),
                               Field(&Kinds::D, "D", "d"),
                               Field(&Kinds::S, "S", "s"),
                               Field(&Kinds::Texts, "Texts", "texts"),
                               Field(&Kinds::Records, "Records", "records")};
  return f;
}

// Each row fills a new Kinds and writes it back, so a row shows both what was converted and which
// members kept their start values.
TEST(PravikJson, TypeAndOverflowTable) {
  struct Case {
    const char* json;
    const char* expect;  // the member-name form after filling, or "error:<kind>"
  };
  // The integer rows sit on the 32-bit limits: 2147483647 fits and one more is an Overflow.
  // Numbers, booleans and numeric texts convert into each other, so "42" gives 42 and 3 gives
  // true, but "4x" is a Format error. A text in place of a list is skipped, while a number inside
  // a record list throws. Valid JSON that is not an object is an Argument error; broken or empty
  // text is ArgumentNull.
  const Case cases[] = {
      {R"({})", R"({"I":11,"L":0,"B":false,"D":0.0,"S":"init"})"},  // a missing key keeps the initial value
      {R"({"i":2147483647,"l":9223372036854775807})",
       R"({"I":2147483647,"L":9223372036854775807,"B":false,"D":0.0,"S":"init"})"},
      {R"({"i":2147483648})", "error:Overflow"},
      {R"({"i":-2147483649})", "error:Overflow"},
      {R"({"i":2.5,"l":3.5})", R"({"I":2,"L":4,"B":false,"D":0.0,"S":"init"})"},  // half to even
      {R"({"i":1e5})", R"({"I":0,"L":0,"B":false,"D":0.0,"S":"init"})"},          // an exponent without '.' reads as 0
      {R"({"i":"42","b":"True","d":"1.25","s":12})", R"({"I":42,"L":0,"B":true,"D":1.25,"S":"12"})"},
      {R"({"i":true,"b":3,"s":false})", R"({"I":1,"L":0,"B":true,"D":0.0,"S":"False"})"},
      {R"({"s":null})", R"({"I":11,"L":0,"B":false,"D":0.0})"},  // null text: left out when written
      {R"({"i":null})", "error:InvalidCast"},
      {R"({"i":"4x"})", "error:Format"},
      {R"({"s":{"a":1}})", "error:InvalidCast"},
      {R"({"texts":[1,2.5,"x",true]})",
       R"({"I":11,"L":0,"B":false,"D":0.0,"S":"init","Texts":["1","2.5","x","True"]})"},
      {R"({"texts":"not a list"})", R"({"I":11,"L":0,"B":false,"D":0.0,"S":"init"})"},
      {R"({"records":[5]})", "error:InvalidCast"},
      {R"([1])", "error:Argument"},
      {R"("text")", "error:Argument"},
      {R"({"i":)", "error:ArgumentNull"},
      {"", "error:ArgumentNull"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    // Declared outside the try so that a written text and an error kind end up in the same
    // comparison.
    std::string got;
    try {
      // Filling happens in the constructor, so a bad value throws before anything is written and
      // the row yields only the error.
      got = Kinds(Text(c.json)).ToJsonString();
    } catch (const JsonMappingError& e) {
      got = "error:" + e.Kind();
    }
    EXPECT_EQ(got, c.expect);
  }
}

TEST(PravikJson, ErrorTextsAndListsAlreadyPresent) {
  try {
    // The record is built only for its exception. Reaching FAIL() means the array was accepted.
    PravikBaseRet(Text("[1,2]"));
    FAIL();
  } catch (const JsonMappingError& e) {
    // what() returns a character pointer, so the string form of the comparison is needed;
    // EXPECT_EQ would compare addresses.
    EXPECT_STREQ(e.what(), "we take Dictionary<string,object> only");
  }
  try {
    // An absent text, unlike the empty text in the table above, which is present but has no
    // characters.
    PravikBaseRet(Text(std::nullopt));
    FAIL();
  } catch (const JsonMappingError& e) {
    EXPECT_STREQ(e.what(), "json cannot be null");
  }
  // A nested record given a text ends the outer filling.
  EXPECT_THROW(PravikToolsFreeFlowRet(Text(R"({"freeflow_info":"x"})")), JsonMappingError);

  // A list already there is never replaced or extended.
  Kinds k;
  k.Texts = std::make_shared<std::vector<Text>>(std::vector<Text>{std::string("kept")});
  k.Fill(Text(R"({"texts":["new"],"i":5})"));
  // Fatal on a wrong size, because the next line reads element 0.
  ASSERT_EQ(k.Texts->size(), 1u);
  EXPECT_EQ(*(*k.Texts)[0], "kept");
  EXPECT_EQ(k.I, 5);
}

TEST(PravikJson, WrittenForms) {
  // The raw literal hands the escapes to the JSON reader as written, so the member holds the real
  // characters and the expected texts show them being escaped again. Keys missing from the input,
  // such as groupID, are absent from the output, while the integer members appear as 0.
  PravikGroupRet ret(Text(R"({"retCode":0,"groupName":"\u00e9\u007f\n","group_list":[{"gc":"1","group_name":"a"}]})"));
  // Records in a list are written as their wire texts; non-ASCII and DEL escaped in lower case; 0 kept.
  EXPECT_EQ(ret.ToString(), R"({"methodNameID":0,"retCode":0,"ret":0,"status":0,"groupName":"\u00e9\u007f\n",)"
                            R"("group_list":["{\"gc\":\"1\",\"group_name\":\"a\"}"]})");
  // The member names apply to the outer record only. The nested group keeps its wire keys, gc and
  // group_name, because it is already a finished text inside the list.
  EXPECT_EQ(ret.ToJsonString(),
            R"({"MethodNameId":0,"RetCode":0,"ThirdCode":0,"Status":0,"GroupName":"\u00e9\u007f\n",)"
            R"("GroupInfo":["{\"gc\":\"1\",\"group_name\":\"a\"}"]})");

  // Built empty, a local notification carries its category and importance; filled, it leaves them to the JSON.
  EXPECT_EQ(PravikLocalNotification().EnginexJsonDict()["category"], "msg");
  EXPECT_EQ(PravikLocalNotification().EnginexJsonDict()["importance"], 3);
  EXPECT_FALSE(PravikLocalNotification(Text("{}")).Category.has_value());

  // A notice time past 2038 is kept (64-bit), and the answer is not lost.
  PravikNoticeRet notices(Text(R"({"notice_list":[{"notice_id":1,"end_time":4102444800}],"reqID":"7"})"));
  ASSERT_TRUE(notices.NoticeInfoList);
  // 4102444800 is above 2147483647, so a 32-bit member would raise Overflow and the whole answer
  // would fail to build.
  EXPECT_EQ((*notices.NoticeInfoList)[0]->EndTime, 4102444800);
  // A nested record whose key is missing stays a null pointer, so its users have to test it first.
  EXPECT_FALSE((*notices.NoticeInfoList)[0]->TextInfo);

  // The map sorts its keys, which fixes the order in the expected text.
  EXPECT_EQ(ParamsJson(std::make_shared<std::map<std::string, std::string>>(
                std::map<std::string, std::string>{{"a", "1"}, {"b", "x\u00e9"}})),
            R"({"a":"1","b":"x\u00e9"})");
  // A null map becomes the JSON word null, not an empty object.
  EXPECT_EQ(ParamsJson(nullptr), "null");
}

TEST(PravikJson, HostileTextsAreRefusedOrWrittenSafely) {
  const std::string deep = std::string(200000, '[') + std::string(200000, ']');
  EXPECT_FALSE(ReadJson(deep).has_value());  // deeper than 128: no value, and no deep recursion anywhere
  EXPECT_THROW(PravikBaseRet(Text(deep)), JsonMappingError);
  // Text that cannot be read as JSON still comes back at its full length of 400000 characters.
  // Comparing sizes keeps a failure message short.
  EXPECT_EQ(Shown(deep).size(), deep.size());
  // One object around 100 arrays makes 101 levels, and the token in front of them still has to be
  // masked. The search includes the quotes, so it matches the value alone.
  const std::string deepObject = "{\"token\":\"x\",\"a\":" + std::string(100, '[') + std::string(100, ']') + "}";
  EXPECT_EQ(Shown(deepObject).find("\"x\""), std::string::npos);
  // Invalid UTF-8 is replaced, never passed on raw.
  PravikBaseRet r(Text("{\"retMsg\":\"a\xff\"}"));
  EXPECT_EQ(r.ToString(), R"({"methodNameID":0,"retCode":0,"retMsg":"a\ufffd","ret":0})");
}

// What the SDK hands over under a secret's name is known to the masking service from then on: a later line that
// carries the bare value, with no name before it, still does not show it.
TEST(PravikJson, SecretsInAFilledRecordAreMaskedEverywhereAfter) {
  // Building the record is what makes its token and pfKey known, so this has to come before the
  // line is logged. pf and openid are not secrets and stay readable.
  PravikLoginRet login(Text(R"({"openid":"o-1","token":"tk-42x9q","pfKey":"pk-88abq","pf":"desk"})"));
  PravikLBSLocationRet where(Text(R"({"latitude":39.900002,"longitude":116.400002})"));
  EXPECT_EQ(login.Token, "tk-42x9q") << "the record itself keeps the value";
  // Captured only from here on, so the relay line is the single entry.
  cp::engine::LogCapture log;
  // Written straight to the engine log, past the bridge's own logger. The key in capitals shows
  // that letter case does not matter, and the coordinates are matched as decimal text.
  cp::engine::EngineLog::Info("relay tk-42x9q PK-88ABQ at 39.900002,116.400002 for o-1 on desk");
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].text, "relay *** *** at ***,*** for o-1 on desk");
}
