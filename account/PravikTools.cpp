/*
 * Forwards the tools calls of the account SDK to native adapters and turns the native answers into
 * events. The outgoing calls share one pattern: a guard around a lambda that first writes a log
 * line and then makes the native call. Answers come back as JSON through the two On methods, which
 * hand them to the event stores that subscribers were added to. Configuration reads take a path of
 * their own: GetConfig asks ConfigText for the text and converts it with the two helpers in
 * detail.
 */
#include "account/PravikTools.h"

#include <charconv>

#include "account/PravikNative.h"
#include "platform/engine/Log.h"

namespace Nubrex::Pravik {

using cp::engine::EngineLog;

// The table is built on the first call and shared afterwards, so callers may keep the reference.
// Extend starts from the base record's fields; without it RetCode and its neighbours would be
// missing from this record's mapping.
const JsonFields& PravikToolsRet::MappedFields() {
  static const JsonFields f = Extend(PravikBaseRet::MappedFields(), {Field(&PravikToolsRet::Link, "Link", "link")});
  return f;
}
// The outside names follow no single rule (ip_all, but ipConnect), so each is spelled out and
// cannot be derived from the member name. There is no Extend because this record does not build on
// PravikBaseRet.
const JsonFields& PravikToolsFreeFlowInfo::MappedFields() {
  using R = PravikToolsFreeFlowInfo;
  static const JsonFields f = {Field(&R::IPAll, "IPAll", "ip_all"), Field(&R::IPConnect, "IPConnect", "ipConnect"),
                               Field(&R::ISFree, "ISFree", "is_free"), Field(&R::CCType, "CCType", "cc_type")};
  return f;
}
// FreeFlowInfo is a shared pointer to a nested record and starts out null, so a reader has to test
// it before use.
const JsonFields& PravikToolsFreeFlowRet::MappedFields() {
  static const JsonFields f = Extend(PravikBaseRet::MappedFields(),
                                     {Field(&PravikToolsFreeFlowRet::FreeFlowInfo, "FreeFlowInfo", "freeflow_info")});
  return f;
}

PRAVIK_EVENT_STORE(PravikTools, PravikToolsRet, ToolsRetEvent)
PRAVIK_EVENT_STORE(PravikTools, PravikToolsFreeFlowRet, ToolsFreeFlowRetEvent)

bool PravikTools::IsAppInstalled(const Text& channel, const Text& extra) {
  // The second argument is the answer when the lambda fails, so a caller cannot tell a failed call
  // from an app that is not installed.
  return GuardedResult(Head("IsAppInstalled"), false, [&] {
    PravikLog::Log(Line("IsAppInstalled channel=", channel));
    return PRAVIK_NATIVE(isAppInstalledAdapter, channel, extra) != 0;
  });
}
void PravikTools::OpenDeepLink(const Text& link) {
  Guarded(Head("OpenDeepLink"), [&] {
    PravikLog::Log(Line("OpenDeepLink link=", link));
    PRAVIK_NATIVE(openDeepLinkAdapter, link);
  });
}
bool PravikTools::ConvertShortUrl(const Text& url, const Text& typeMark) {
  return GuardedResult(Head("ConvertShortUrl"), false, [&] {
    PravikLog::Log(Line("ConvertShortUrl url=", url, " typeMark=", typeMark));
    return PRAVIK_NATIVE(convertShortUrlAdapter, url, typeMark) != 0;
  });
}
// The result is just the native call's nonzero answer as a bool; the record with the addresses is
// a separate type that arrives through OnToolsFreeFlowRet.
bool PravikTools::GetFreeFlowInfo(const Text& key, const Text& extra) {
  return GuardedResult(Head("getFreeFlowInfo"), false, [&] {
    PravikLog::Log(Line("getFreeFlowInfo key=", key));
    return PRAVIK_NATIVE(getFreeFlowInfoAdapter, key, extra) != 0;
  });
}
// Only the name is logged here, not the JSON; ReportSevrin likewise leaves out its serial number.
void PravikTools::OpenSevrinWebView(const Text& jsonStr) {
  Guarded(Head("OpenSevrinWebView"), [&] {
    PravikLog::Log("OpenSevrinWebView");
    PRAVIK_NATIVE(openSevrinWebViewAdapter, jsonStr);
  });
}
void PravikTools::ReportSevrin(const Text& serialNumber) {
  Guarded(Head("ReportSevrin"), [&] {
    PravikLog::Log("ReportSevrin");
    PRAVIK_NATIVE(reportSevrinAdapter, serialNumber);
  });
}
void PravikTools::ShowRatingAlert() {
  Guarded(Head("ShowRatingAlert"), [&] {
    PravikLog::Log("ShowRatingAlert");
    PRAVIK_NATIVE(showRatingAlertAdapter);
  });
}
std::string PravikTools::GetConfigChannel() {
  return GuardedResult(Head("GetConfigChannel"), std::string(), [&] {
    // The native call may give no text at all; value_or turns that into the empty text, the same
    // answer as on failure.
    std::string channel = PRAVIK_NATIVE(getConfigChannelAdapter).value_or("");
    PravikLog::Log("GetConfigChannel =" + channel);
    return channel;
  });
}
bool PravikTools::UpdateConfig(const std::shared_ptr<std::map<std::string, std::string>>& config) {
  return GuardedResult(Head("UpdateConfig"), false, [&] {
    // Two objects are filled side by side: full goes to the native side, keys to the log. An entry
    // a=1 becomes a=1 in the first and a=*** in the second.
    OrderedJson full = OrderedJson::object(), keys = OrderedJson::object();
    // A null map is not an error: both objects stay empty and the native side receives an empty
    // JSON object.
    if (config)
      for (const auto& [k, v] : *config) {
        full[k] = v;
        keys[k] = "***";
      }
    PravikLog::Log("UpdateConfig config = " + WriteJson(keys));  // the keys, never the values
    return PRAVIK_NATIVE(updateConfigAdapter, WriteJson(full)) != 0;
  });
}
void PravikTools::SetLanguage(const Text& lang) {
  Guarded(Head("Set language"), [&] {
    PravikLog::Log(Line("Set language, lang = ", lang));
    PRAVIK_NATIVE(setLanguageAdapter, lang);
  });
}
void PravikTools::SetRegion(const Text& country, const Text& province, const Text& city) {
  Guarded(Head("Set region"), [&] {
    PravikLog::Log(Line("Set region, country = ", country, ", province = ", province, ", city = ", city));
    PRAVIK_NATIVE(setRegionAdapter, country, province, city);
  });
}

// Unlike the methods above, this has no guard around it: only a missing native entry is caught and
// read as unset, and any other exception reaches the caller of GetConfig.
std::string PravikTools::ConfigText(const std::string& key, const std::string& defText, const char* typeName) {
  EngineLog::Info("GetConfig key=" + key + " defValue=" + defText + " typeof(T)=" + typeName);
  std::string val;
  try {
    val = PRAVIK_NATIVE(getConfigAdapter, key).value_or("");
  } catch (const NativeEntryMissing& e) {
    PravikLog::LogError(FailureText(Head("GetConfig"), e.what()));  // read as unset, not a crash of the caller
  }
  // Configuration values can be credentials: only whether one is set is written.
  EngineLog::Info(std::string("GetConfig string val=") + (val.empty() ? "" : "***"));
  return val;
}

// The limits are those of the T asked for, so for int32_t they are -2147483648 and 2147483647, and
// GetConfig can cast the int64_t result back to T.
int64_t detail::ConfigInteger(const std::string& text, int64_t min, int64_t max) {
  return convert::ToInteger(Json(text), min, max, "Int64");
}
// Serves each T of GetConfig that is neither bool, text nor integer; the result is cast to T
// there.
double detail::ConfigDouble(const std::string& text) { return convert::ToDouble(Json(text)); }

// The event passed in fixes the record type its subscribers receive, so it must match the kind of
// answer; the last text is for the case that nobody subscribed.
void PravikTools::OnToolsRet(const Text& json) {
  Deliver("OnToolsRet  json= ", json, ToolsRetEvent(), "No callback for OnToolsRet !");
}
void PravikTools::OnToolsFreeFlowRet(const Text& json) {
  Deliver("OnToolsFreeFlowRet  json= ", json, ToolsFreeFlowRetEvent(), "No callback for OnToolsFreeFlowRet !");
}

}  // namespace Nubrex::Pravik
