#pragma once
// The tools module of the account SDK bridge: installed-app check, deep and short links, free-flow query,
// marketing web view, rating prompt, the native configuration, language and region.
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "account/PravikBase.h"

namespace Nubrex::Pravik {

class PravikToolsRet : public PravikBaseRet {
  PRAVIK_RECORD(PravikToolsRet)
  Text Link;
};

class PravikToolsFreeFlowInfo : public JsonSerializable {
  PRAVIK_RECORD(PravikToolsFreeFlowInfo)
  Text IPAll;
  Text IPConnect;
  int32_t ISFree = 0;
  int32_t CCType = 0;
};

class PravikToolsFreeFlowRet : public PravikBaseRet {
  PRAVIK_RECORD(PravikToolsFreeFlowRet)
  std::shared_ptr<PravikToolsFreeFlowInfo> FreeFlowInfo;
};

class PravikTools {
 public:
  // Each never throws: a failure is logged and answers false, the empty text or nothing.
  static bool IsAppInstalled(const Text& channel, const Text& extra);
  static void OpenDeepLink(const Text& link);
  static bool ConvertShortUrl(const Text& url, const Text& typeMark);
  static bool GetFreeFlowInfo(const Text& key, const Text& extra);
  static void OpenSevrinWebView(const Text& jsonStr);
  static void ReportSevrin(const Text& serialNumber);
  static void ShowRatingAlert();
  static std::string GetConfigChannel();
  // Logs the keys, never the values.
  static bool UpdateConfig(const std::shared_ptr<std::map<std::string, std::string>>& config);
  static void SetLanguage(const Text& lang);
  static void SetRegion(const Text& country, const Text& province, const Text& city);

  // The native value of `key` as T (bool: true only for "1"); unset or empty gives defValue. Logs the key and
  // whether a value was set, never the value. A text that does not convert to T throws.
  template <class T>
  static T GetConfig(const std::string& key, T defValue);
  // The native text of `key` ("" when unset), after the two lines of GetConfig.
  static std::string ConfigText(const std::string& key, const std::string& defText, const char* typeName);

  static PravikRetEvent<PravikToolsRet>& ToolsRetEvent();
  static PravikRetEvent<PravikToolsFreeFlowRet>& ToolsFreeFlowRetEvent();
  static void add_ToolsRetEvent(const OnPravikRetEventHandler<PravikToolsRet>& h) { ToolsRetEvent().AddOnMain(h); }
  static void remove_ToolsRetEvent(const OnPravikRetEventHandler<PravikToolsRet>& h) { ToolsRetEvent().Remove(h); }
  static void add_ToolsFreeFlowRetEvent(const OnPravikRetEventHandler<PravikToolsFreeFlowRet>& h) {
    ToolsFreeFlowRetEvent().AddOnMain(h);
  }
  static void remove_ToolsFreeFlowRetEvent(const OnPravikRetEventHandler<PravikToolsFreeFlowRet>& h) {
    ToolsFreeFlowRetEvent().Remove(h);
  }
  static void OnToolsRet(const Text& json);
  static void OnToolsFreeFlowRet(const Text& json);
};

namespace detail {
int64_t ConfigInteger(const std::string& text, int64_t min, int64_t max);
double ConfigDouble(const std::string& text);
}  // namespace detail

template <class T>
T PravikTools::GetConfig(const std::string& key, T defValue) {
  std::string def;
  if constexpr (std::is_same_v<T, bool>)
    def = defValue ? "True" : "False";
  else if constexpr (std::is_same_v<T, std::string>)
    def = defValue;
  else
    def = Piece(defValue);
  const char* typeName = std::is_same_v<T, bool>          ? "Boolean"
                         : std::is_same_v<T, std::string> ? "String"
                         : std::is_same_v<T, int32_t>     ? "Int32"
                         : std::is_same_v<T, int64_t>     ? "Int64"
                                                          : "Double";
  const std::string val = ConfigText(key, def, typeName);
  if (val.empty()) return defValue;
  if constexpr (std::is_same_v<T, bool>)
    return val == "1";
  else if constexpr (std::is_same_v<T, std::string>)
    return val;
  else if constexpr (std::is_integral_v<T>)
    return static_cast<T>(detail::ConfigInteger(val, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  else
    return static_cast<T>(detail::ConfigDouble(val));
}

}  // namespace Nubrex::Pravik

// The start-up reads the configured channel under this name.
namespace VozIrarozari {
using Nubrex::Pravik::PravikTools;
}
