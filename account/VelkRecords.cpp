// The adapter records' text dumps. Shape: "{\n", for a result " base:" + the base part's dump + ",\n", one
// " name:value,\n" line per field, "}". Integers in decimal, booleans True/False, floating values in their
// shortest round-trip text, absent texts and records as nothing; a list writes " name:,\n" and then each element
// as "[\n" + dump + "\n],\n".
#include <charconv>

#include "account/PravikJson.h"
#include "account/Velk.h"

namespace Velk {
namespace {

// A fixed text in place of a secret, so neither its length nor its content reaches the dump.
constexpr const char* kRedacted = "<redacted>";

// The Value overloads turn a field into its dump text, picked by the field's C++ type alone. They
// have to stand above Dump, because its templates look up a call on a built-in type only among
// names declared before them. An absent text and an empty one look the same in the dump.
std::string Value(const Text& t) { return t ? *t : std::string(); }
// A raw string literal passed to Value would land here and print True, since pointer to bool is a
// built-in conversion and beats the conversion to Text. Wrap literals in Text first.
std::string Value(bool b) { return b ? "True" : "False"; }
std::string Value(int32_t v) { return std::to_string(v); }
std::string Value(int64_t v) { return std::to_string(v); }
std::string Value(double v) { return Nubrex::Pravik::DoubleText(v); }
// Floats have their own overload because widening would spell out the rounding error: 0.1f prints
// as 0.1 here, but as 0.10000000149011612 once it is a double. The shortest text of a float fits
// easily in 32 characters. to_chars writes no terminator, so the string is built from the range up
// to r.ptr.
std::string Value(float v) {
  char buf[32];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}
// A nested record is dumped in full by its own ToString, so one call walks down all the records
// held below it.
template <class R>
std::string Value(const std::shared_ptr<R>& r) {
  return r ? r->ToString() : std::string();
}

// Builds one record's text in a single string. The appending steps return the builder by
// reference, so a ToString can be one chained expression on a temporary Dump, which lives until
// that expression ends. The order of the calls is the order of the lines.
class Dump {
 public:
  Dump() : out_("{\n") {}

  // The base part's line; `lineEnd` is ",\n" except where a record's own form ends it with "\n".
  Dump& Base(const VelkBaseResult& self, const char* lineEnd = ",\n") {
    out_ += " base:";
    // Qualified so that the base version runs even where ToString is virtual; a dispatched call
    // would come back into the derived ToString and never end.
    out_ += self.VelkBaseResult::ToString();
    out_ += lineEnd;
    return *this;
  }
  template <class V>
  Dump& F(const char* name, const V& value, const char* lineEnd = ",\n") {
    out_ += ' ';
    out_ += name;
    out_ += ':';
    out_ += Value(value);
    out_ += lineEnd;
    return *this;
  }
  // An access secret: shown as set or not, never its value.
  Dump& Secret(const char* name, const Text& value) {
    // An empty text counts as not set and leaves the value blank, as an absent one does.
    return F(name, value && !value->empty() ? Text(kRedacted) : Text());
  }
  template <class R>
  Dump& L(const char* name, const List<R>& list, const char* headerEnd = ",\n") {
    out_ += ' ';
    out_ += name;
    out_ += ':';
    out_ += headerEnd;
    // An absent list prints like an empty one: the header line and nothing after it.
    if (list)
      for (const auto& e : *list) {
        out_ += "[\n";
        // An absent element still gets its brackets, with an empty line between them, so the
        // bracket pairs match the list's size.
        out_ += Value(e);
        out_ += "\n],\n";
      }
    return *this;
  }
  // Appends the text untouched; the caller supplies the leading space and the line end.
  Dump& Raw(const char* text) {
    out_ += text;
    return *this;
  }
  // End copies and leaves the buffer usable. Open moves the buffer out, so nothing may be appended
  // to the Dump after it.
  std::string End() { return out_ + "}"; }
  std::string Open() { return std::move(out_); }  // without the closing brace

 private:
  std::string out_;
};

}  // namespace

// The block that derived results embed. RetCode 0 with an absent RetMsg gives the lines
// "retCode:0," and "retMsg:,", so a field without a value still shows its name.
std::string VelkBaseResult::ToString() const {
  return Dump()
      .F("methodId", MethodId)
      .F("retCode", RetCode)
      .F("retMsg", RetMsg)
      .F("thirdCode", ThirdCode)
      .F("thirdMsg", ThirdMsg)
      .F("extraJson", ExtraJson)
      .End();
}

// The base line ends without a comma here and in VelkExtendResult; the other results that use Base
// keep it. Labels have their own spelling: OpenId prints as openID and NeedRealNameAuth as
// realNameAuth, so search a log by label, not by member name.
std::string VelkLoginResult::ToString() const {
  return Dump()
      .Base(*this, "\n")
      .F("openID", OpenId)
      .Secret("token", Token)
      .F("tokenExpire", TokenExpire)
      .F("firstLogin", FirstLogin)
      .F("regChannelDis", RegChannelDis)
      .F("userName", UserName)
      .F("gender", Gender)
      .F("birthdate", Birthdate)
      .F("pictureUrl", PictureUrl)
      .F("pf", Pf)
      .Secret("pfKey", PfKey)
      .F("realNameAuth", NeedRealNameAuth)
      .F("channelID", ChannelID)
      .F("channel", Channel)
      .F("channelInfo", ChannelInfo)
      .Secret("confirmCode", ConfirmCode)
      .F("confirmCodeExpireTime", ConfirmCodeExpireTime)
      .F("bindList", BindList)
      .F("legalDocumentsAcceptedVersion", LegalDocumentsAcceptedVersion)
      .F("deleteAccountStatus", DeleteAccountStatus)
      .F("email", Email)
      .F("deleteAccountInfo", DeleteAccountInfo)
      .F("transferCode", TransferCode)
      .F("transferCodeExpire", TransferCodeExpire)
      .End();
}

// This record has no base result, so its base line is a fixed text with the type's name.
std::string VelkAccountProfile::ToString() const {
  return Dump()
      .Raw(" base:Velk.VelkAccountProfile,\n")
      .F("userName", UserName)
      .F("birthday", Birthday)
      .F("isReceiveEmail", IsReceiveEmail)
      .F("region", Region)
      .F("langType", LangType)
      .F("extraJson", ExtraJson)
      .F("email", Email)
      .F("phone", Phone)
      .F("phoneAreaCode", PhoneAreaCode)
      .F("accountType", AccountType)
      .F("nickName", NickName)
      .F("usernamePassVerify", UsernamePassVerify)
      .F("BirthdayYear", BirthdayYear)
      .F("BirthdayMonth", BirthdayMonth)
      .F("BirthdayDay", BirthdayDay)
      .End();
}

std::string VelkAccountResult::ToString() const {
  return Dump()
      .Base(*this)
      .F("channelID", ChannelID)
      .F("channel", Channel)
      .F("seqID", SeqID)
      .F("username", Username)
      .F("uid", Uid)
      .Secret("token", Token)
      .F("expiretime", Expiretime)
      .F("isRegister", IsRegister)
      .F("isSetPassword", IsSetPassword)
      .F("isReceiveEmail", IsReceiveEmail)
      .F("verifyCodeExpireTime", VerifyCodeExpireTime)
      .F("canBind", CanBind)
      .F("loginDays", LoginDays)
      .F("isUserNameAvailable", IsUserNameAvailable)
      .F("profile", Profile)
      .F("tosAcceptanceVersion", TosAcceptanceVersion)
      .F("ppAcceptanceVersion", PpAcceptanceVersion)
      .F("tosAcceptanceTime", TosAcceptanceTime)
      .F("ppAcceptanceTime", PpAcceptanceTime)
      .End();
}

std::string VelkIDTokenResult::ToString() const { return Dump().Base(*this).F("id_token", IdToken).End(); }

std::string VelkExtendResult::ToString() const {
  return Dump().Base(*this, "\n").F("channel", Channel).F("extendMethodName", ExtendMethodName).End();
}

std::string VelkPersonInfo::ToString() const {
  return Dump()
      .F("openid", Openid)
      .F("userName", UserName)
      .F("gender", Gender)
      .F("pictureUrl", PictureUrl)
      .F("country", Country)
      .F("province", Province)
      .F("city", City)
      .F("language", Language)
      .F("extraJson", ExtraJson)
      .End();
}

// The list header ends without the comma that the other lists write after theirs.
std::string VelkFriendResult::ToString() const {
  return Dump().Base(*this).L("friendInfoList", FriendInfoList, "\n").End();
}

std::string VelkNoticePictureInfo::ToString() const {
  return Dump()
      .F("noticePicUrl", NoticePicUrl, "\n")
      .F("noticePicHashcode", NoticePicHashcode)
      .F("noticePicTitle", NoticePicTitle)
      .F("noticePicSize", NoticePicSize)
      .F("screenDir", ScreenDir)
      .F("noticePicRedirectUrl", NoticePicRedirectUrl)
      .F("extraData", ExtraData)
      .End();
}

std::string VelkNoticeTextInfo::ToString() const {
  return Dump()
      .F("contentId", ContentId)
      .F("appContentId", AppContentId)
      .F("noticeTitle", NoticeTitle)
      .F("noticeContent", NoticeContent)
      .F("noticeRedirectUrl", NoticeRedirectUrl)
      .F("language", Language)
      .F("updateTime", UpdateTime)
      .F("extraData", ExtraData)
      .L("pictureList", PictureList)
      .End();
}

// The fields after the lists, webUrl and extraJson, belong to this record again. Nesting shows
// only in brackets and braces, since no level adds indentation.
std::string VelkNoticeInfo::ToString() const {
  return Dump()
      .F("noticeID", NoticeId)
      .F("noticeType", NoticeType)
      .F("noticeGroup", NoticeGroup)
      .F("appId", AppId)
      .F("appNoticeId", AppNoticeId)
      .F("status", Status)
      .F("beginTime", BeginTime)
      .F("endTime", EndTime)
      .F("updateTime", UpdateTime)
      .F("areaList", AreaList)
      .F("order", Order)
      .F("contentType", ContentType)
      .F("language", Language)
      .F("textInfo", TextInfo)
      .L("picUrlList", PicUrlList)
      .L("contentList", ContentList)
      .F("webUrl", WebUrl)
      .F("extraJson", ExtraJson)
      .End();
}

std::string VelkNoticeRet::ToString() const {
  return Dump().Base(*this).L("noticeInfoList", NoticeInfoList).F("reqID", ReqID).End();
}

std::string VelkPushResult::ToString() const {
  return Dump().Base(*this).F("type", Type).F("notification", Notification).End();
}

std::string VelkDeviceLevelResult::ToString() const { return Dump().Base(*this).F("device_level", DeviceLevel).End(); }

// The order is turned round here: the record's own block comes first, under its type name, and the
// base part follows as a second block beside it, not inside it.
std::string VelkToolsResult::ToString() const {
  Dump d;
  std::string out = " VelkToolsResult:" + d.F("link", Link).F("url", Url).Open();
  // Open left the brace off, so it is added here. The base call is qualified because a plain
  // ToString would be this same method again.
  return out + "}\n" + VelkBaseResult::ToString() + "\n";
}

// The same heading and block as in VelkToolsResult, but without a base result the last line is the
// fixed type name.
std::string VelkToolsFreeFlowInfo::ToString() const {
  Dump d;
  std::string out = " VelkToolsFreeFlowInfo:" +
                    d.F("ipAll", IPAll).F("ipConnect", IPConnect).F("isFree", ISFree).F("ccType", CCType).Open();
  return out + "}\nVelk.VelkToolsFreeFlowInfo\n";
}

std::string VelkToolsFreeFlowResult::ToString() const { return Dump().Base(*this).F("textInfo", FreeFlowInfo).End(); }

std::string VelkDNSResult::ToString() const { return Dump().Base(*this).F("v4", V4).F("v6", V6).F("host", Host).End(); }

std::string VelkDetectNetworkResult::ToString() const {
  return Dump()
      .Base(*this)
      .F("internet_router_time", Internet_router_time)
      .F("local_router_time", Local_router_time)
      .F("internet_delay", Internet_delay)
      .End();
}

std::string VelkCutoutRect::ToString() const {
  return Dump().F("top", Top).F("bottom", Bottom).F("left", Left).F("right", Right).End();
}

// With one cutout, the header line is followed by a bracket pair around the rectangle's dump; with
// none, safeArea comes right after the header.
std::string VelkCutoutInfo::ToString() const {
  return Dump()
      .Base(*this)
      .F("hasCutout", HasCutout)
      .F("isCutoutHidden", IsCutoutHidden)
      .F("screenHeight", ScreenHeight)
      .F("screenWidth", ScreenWidth)
      .F("statusBarHeight", StatusBarHeight)
      .L("cutoutRects", CutoutRects)
      .F("safeArea", SafeArea)
      .End();
}

std::string VelkWebViewRet::ToString() const {
  return Dump()
      .Base(*this)
      .F("msgType", MsgType)
      .F("msgJsonData", MsgJsonData)
      .F("embedProgress", EmbedProgress)
      .F("embedUrl", EmbedUrl)
      .End();
}

std::string VelkFriendReqInfo::ToString() const {
  return Dump()
      .F("type", Type)
      .F("user", User)
      .F("title", Title)
      .F("description", Description)
      .F("imagePath", ImagePath)
      .F("thumbPath", ThumbPath)
      .F("mediaPath", MediaPath)
      .F("link", Link)
      .F("extraJson", ExtraJson)
      .End();
}

std::string VelkLocalNotification::ToString() const {
  return Dump()
      .F("type", Type)
      .F("actionType", ActionType)
      .F("iconType", IconType)
      .F("lights", Lights)
      .F("ring", Ring)
      .F("vibrate", Vibrate)
      .F("styleID", StyleId)
      .F("builderID", BuilderId)
      .F("content", Content)
      .F("customContent", CustomContent)
      .F("actionParameter", ActionParameter)
      .F("packageDownloadUrl", PackageDownloadUrl)
      .F("iconRes", IconRes)
      .F("fireTime", FireTime)
      .F("date", Date)
      .F("hour", Hour)
      .F("min", Min)
      .F("title", Title)
      .F("tickerText", TickerText)
      .F("ringRaw", RingRaw)
      .F("smallIcon", SmallIcon)
      .F("category", Category)
      .F("importance", Importance)
      .End();
}

}  // namespace Velk
