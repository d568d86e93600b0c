/*
 * Two ways of feeding start parameters into the program. Command-line arguments are split into
 * login fields for PlatformTicketStore and a window title, which is applied to the native window
 * owned by this process. Wake-up data arrives either as a platform response or as an iOS message;
 * both are reduced to WakeUpDic, an ordered map of texts, which is then handed to the launcher as
 * global data and emptied. Parsing errors on the wake-up path are thrown by the helpers and end in
 * a log line inside the two parse methods, so callers there get no failure signal.
 */
#include "account/LaunchArguments.h"

#include <unistd.h>

#include <stdexcept>

#include "account/AccountSettings.h"
#include "account/AppUtils.h"
#include "account/PravikJson.h"
#include "account/PravikRedact.h"
#include "core/host/PlexaLauncher.h"
#include "core/host/VozIrarozariUtils.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/sdk/deskwin.h"
#include "platform/secrets/Json.h"
#include "platform/secrets/Secrets.h"

using cp::engine::EngineLog;
using VozIrarozari::WriteScriptLog;

// ---- launch arguments ---------------------------------------------------------------------------------------

namespace {

// The rest of `arg` after `key` found anywhere in it (ordinal), or none.
std::optional<std::string> After(const std::string& arg, std::string_view key) {
  // The key may sit anywhere in the argument, so "--TITLE=abc" and "TITLE=abc" both yield "abc".
  // The result runs to the end of the argument, and an empty value is still a match, distinct from
  // none.
  const auto at = arg.find(key);
  if (at == std::string::npos) return std::nullopt;
  return arg.substr(at + key.size());
}

// Converts UTF-8 to the UTF-16 that the wide title call takes. The lead byte gives the sequence
// length n, or 0 when it cannot start a sequence.
std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0xFFFD;
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) {
      // A bad lead byte or a sequence cut off by the end of the text becomes U+FFFD and uses up
      // one byte, so the loop still advances.
      n = 1;
    } else {
      // The mask keeps the lead byte's payload bits, and each following byte adds six. E4 B8 AD:
      // E4 & 0F = 4, then 4<<6|38 = 138 hex, then 138<<6|2D = 4E2D.
      cp = n == 1 ? c : c & (0x7F >> n);
      for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 63);
    }
    i += n;
    // Code points beyond 16 bits need a surrogate pair. U+1F600 leaves F600 after the subtraction,
    // which gives D83D and DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

intptr_t g_found = 0;  // main thread only: the enumeration runs inside SetTitle

int32_t EnumWindCallback(intptr_t hwnd, intptr_t lParam) {
  uint32_t pid = 0;
  DeskWin_GetWindowThreadProcessId(hwnd, &pid);
  if (static_cast<intptr_t>(pid) == lParam) {
    g_found = hwnd;
    // Zero stops the enumeration, so the first window of the process is the one kept; nonzero
    // moves on to the next window.
    return 0;
  }
  return 1;
}

}  // namespace

std::string LaunchArgumentReceiver::EXE_NAME() { return VozIrarozari::AccountSettings::Get().windowTitle; }

void LaunchArgumentReceiver::Start() { Parse(cp::engine::Application::CommandLineArgs()); }

void LaunchArgumentReceiver::Parse(const std::vector<std::string>& args) {
  // The first entry is by convention the program itself, so fewer than two means nothing was
  // passed.
  if (args.size() < 2) {
    EngineLog::Warning("cmd arg is less than 3");
    return;
  }
  for (const auto& arg : args) {
    if (auto rest = After(arg, "LAUNCHPARA=")) {
      std::vector<std::string> parts;
      std::size_t from = 0;
      for (;;) {
        const auto comma = rest->find(',', from);
        parts.push_back(rest->substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
      }
      // Empty pieces count: "id," gives two parts with an empty token, while "id" alone gives one
      // and leaves the store as it was. Parts after the second are ignored.
      if (parts.size() >= 2) {
        PlatformTicketStore::OpenId = parts[0];
        PlatformTicketStore::AccessToken = parts[1];
        cp::secrets::Register(parts[1]);  // a launch credential: the login receives it, no log shows it
      }
    }
    if (auto rest = After(arg, "CHANNELID=")) PlatformTicketStore::ChannelID = *rest;
    if (auto rest = After(arg, "TITLE="))
      SetTitle(*rest);
    else
      SetTitle(EXE_NAME());
    if (auto rest = After(arg, "AccountType="))
      PlatformTicketStore::Plat =
          *rest == "kr" ? PlatformTicketStore::PlatformEnum::PLAT_KR : PlatformTicketStore::PlatformEnum::PLAT_ZUNO;
  }
}

void LaunchArgumentReceiver::SetTitle(const std::string& titleName) {
  // Cleared so that a search finding nothing is not mistaken for the previous result; in that case
  // myWindowHandle keeps its earlier value.
  g_found = 0;
  DeskWin_EnumWindows(&EnumWindCallback, static_cast<intptr_t>(getpid()));
  if (g_found) myWindowHandle = g_found;
  const std::u16string title = Utf16(titleName);
  DeskWin_SetWindowTextW(myWindowHandle, title.c_str());
}

// ---- wake-up parameters -------------------------------------------------------------------------------------

namespace {

using Nubrex::Pravik::Json;

// A JSON object read as a map of texts in document order (a repeated key keeps its first place and its last
// value); anything else, or a member that is not a scalar, fails.
WakeUpService::Dict ReadTextMap(const std::string& text) {
  const auto j = cp::secrets::ParseOrderedJson(text);  // throws on text that is not JSON
  if (!j.is_object()) throw std::runtime_error("the text is not a JSON object");
  WakeUpService::Dict out;
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (it->is_structured()) throw std::runtime_error("the member " + it.key() + " is not a text");
    // Scalars are turned into text, so a number and a string can both be values; null becomes an
    // empty text and its key stays.
    out.emplace_back(it.key(), it->is_null() ? std::string() : Nubrex::Pravik::convert::ToText(Json(*it)).value_or(""));
  }
  return out;
}

// Pieces "k=v" joined by "&": each piece of exactly two parts is a pair; a repeated key fails.
WakeUpService::Dict SplitPairs(const std::string& data) {
  // For "a=1&b&c=2=3&d=" the result is a=1 and d with an empty value: "b" has no equals sign and
  // "c=2=3" has two, so both are skipped without an error.
  WakeUpService::Dict out;
  std::size_t from = 0;
  for (;;) {
    const auto amp = data.find('&', from);
    const std::string piece = data.substr(from, amp == std::string::npos ? std::string::npos : amp - from);
    const auto eq = piece.find('=');
    if (eq != std::string::npos && piece.find('=', eq + 1) == std::string::npos) {
      std::string key = piece.substr(0, eq);
      for (const auto& [k, v] : out)
        if (k == key) throw std::runtime_error("An item with the same key has already been added. Key: " + key);
      out.emplace_back(std::move(key), piece.substr(eq + 1));
    }
    if (amp == std::string::npos) break;
    from = amp + 1;
  }
  return out;
}

// messageExt of {"params":{...}}; a response without params fails.
std::string MessageExt(const std::string& response) {
  const Json j = cp::secrets::ParseJson(response);
  if (!j.is_object() || !j.contains("params") || !j["params"].is_object())
    throw std::runtime_error("the wake-up response has no params");
  const auto& p = j["params"];
  // An absent or null messageExt means no data, which callers test for with empty(); a value of
  // another type is an error.
  if (!p.contains("messageExt") || p["messageExt"].is_null()) return "";
  if (!p["messageExt"].is_string()) throw std::runtime_error("messageExt is not a text");
  return p["messageExt"].get<std::string>();
}

using Nubrex::Pravik::Shown;

void LogPairs(const WakeUpService::Dict& dict) {
  for (const auto& [k, v] : dict)
    WriteScriptLog("OBX1B103 game_data Key = " + k + ", game_data Value = " + Nubrex::Pravik::Shown(v));
}

}  // namespace

std::string WakeUpService::GetGameDataEx(const std::string& response) {
  std::string data;
  const Json j = cp::secrets::ParseJsonOrDiscarded(response);
  if (!j.is_discarded() && j.is_object()) {
    // A game_data of another type, null included, fails here instead of falling back to
    // messageExt. Only an absent or empty one falls back.
    if (j.contains("game_data") && !j["game_data"].is_string())
      throw std::runtime_error("game_data is not a text");
    data = j.contains("game_data") ? j["game_data"].get<std::string>() : std::string();
    if (!data.empty()) {
      WriteScriptLog("OBX1B103 WakeUpService parseWakeUpJson game_data 从game_data解析出来 >>> ");
    } else {
      data = MessageExt(response);
      if (!data.empty())
        WriteScriptLog("OBX1B103 WakeUpService parseWakeUpJson game_data 从messageExt解析出来, game_data解析不出来 >>> ");
    }
  } else {
    data = MessageExt(response);
    if (!data.empty())
      WriteScriptLog("OBX1B103 WakeUpService parseWakeUpJson game_data 从messageExt解析出来, configDict解析不出来 >>> ");
  }
  if (VozIrarozari::CryptoHelper::IsURLEncoded(data)) {
    WriteScriptLog("OBX1B103 WakeUpService parseWakeUpJson game_data 经过了 url encode");
    data = VozIrarozari::CryptoHelper::URLDecode(data);
  } else {
    WriteScriptLog("OBX1B103 WakeUpService parseWakeUpJson game_data 没有经过 url encode");
  }
  // Undoes HTML-escaped separators so the pairs can be split on "&": "a=1&amp;b=2" becomes
  // "a=1&b=2". It runs after URL decoding so that escapes revealed by the decoding are removed
  // too. Searching again from the start also reduces "&amp;amp;" to "&", and each pass shortens
  // the text, so the loop ends.
  for (std::size_t at; (at = data.find("amp;")) != std::string::npos;) data.erase(at, 4);
  WriteScriptLog("OBX1B103 WakeUpService parseWakeUpJson game_data(启动参数) = " + Shown(data));
  return data;
}

void WakeUpService::parseWakeUpJson(const std::optional<std::string>& responseIn) {
  const std::string response = responseIn.value_or("");
  WriteScriptLog("OBX1B103 WakeUpService parseWakeUpJson response(启动参数) = " + Shown(response));
  try {
    // Replaced before any parsing, so text that fails to parse leaves an empty map and not the
    // pairs of an earlier wake-up. It also gives the optional a value for the empty() test below.
    WakeUpDic = Dict();
    EngineLog::Info("parseWakeUpJson response = " + Shown(response));
    if (response.empty() || response == "{}") {
      EngineLog::Info("parseWakeUpJson response is 0");
    } else if (const std::string data = GetGameDataEx(response); !data.empty()) {
      // First attempt: a JSON object that has a client_link key. Anything else, including valid
      // JSON without that key, is thrown to the handler below, which picks the format by whether
      // the text contains "&".
      try {
        Dict map = ReadTextMap(data);
        bool link = false;
        for (const auto& [k, v] : map) link = link || k == "client_link";
        if (!link) {
          WriteScriptLog("OBX1B103 WakeUpService parseWakeUpJson game_data is not client_link json!");
          throw std::runtime_error("parseWakeUpJson game_data is not client_link json!");
        }
        // Assigned only after the key check, so a rejected map never reaches WakeUpDic.
        WakeUpDic = std::move(map);
      } catch (const std::exception&) {
        WakeUpDic = data.find('&') == std::string::npos ? ReadTextMap(data) : SplitPairs(data);
      }
    }
    if (WakeUpDic->empty()) {
      WriteScriptLog("parseWakeUpJson query is null");
      return;
    }
    LogPairs(*WakeUpDic);
    SetNativeShareParameter();
  } catch (const std::exception& e) {
    EngineLog::Error(std::string("parseWakeUpJson 解析发生错误： ") + e.what());
  }
}

// Takes the parameters themselves, not a platform response: there is no game_data or messageExt
// lookup and no URL decoding. The text is read as pairs when it contains "&" and as a JSON object
// otherwise.
void WakeUpService::parseWakeUpParam(const std::optional<std::string>& responseIn) {
  const std::string response = responseIn.value_or("");
  WriteScriptLog("OBX1B103 WakeUpService parseWakeUpJson response(启动参数，但是从页面透传过来而不是平台) = " +
                 Shown(response));
  try {
    WakeUpDic = Dict();
    if (!response.empty())
      WakeUpDic = response.find('&') == std::string::npos ? ReadTextMap(response) : SplitPairs(response);
    if (WakeUpDic->empty()) {
      EngineLog::Info("parseWakeUpJson query is null");
      return;
    }
    WriteScriptLog("OBX1B103 下述参数通过ReceiveIOSMessage传过来的...");
    LogPairs(*WakeUpDic);
    SetNativeShareParameter();
  } catch (const std::exception& e) {
    EngineLog::Error(std::string("parseWakeUpJson 解析发生错误： ") + e.what());
  }
}

void WakeUpService::SetNativeShareParameter() {
  // With nothing to hand over, the launcher's existing global data is left untouched.
  if (!WakeUpDic || WakeUpDic->empty()) return;
  Nubrex::Pravik::OrderedJson query = Nubrex::Pravik::OrderedJson::object();
  for (const auto& [k, v] : *WakeUpDic) query[k] = v;
  // The pairs are wrapped under one "query" member, with each value as a string: a=1, b=2 becomes
  // {"query":{"a":"1","b":"2"}}.
  const std::string actionData = Nubrex::Pravik::JsonText(Nubrex::Pravik::OrderedJson{{"query", query}});
  WriteScriptLog("OBX1B123 parseWakeUpJson actionData = " + Shown(actionData));
  auto& launcher = VozIrarozari::DefaultCardPlexaLauncher::Instance();
  launcher.SetGlobalData(std::string("actionType"), std::string("3"));
  launcher.SetGlobalData(std::string("actionData"), actionData);
  // The parameters are handed over once: another call before the next parse stops at the check at
  // the top.
  WakeUpDic->clear();
}

// ---- the iOS path -------------------------------------------------------------------------------------------

ReceiveOCMessage::ReceiveOCMessage() {
  // The handler captures this, so it must not run after the object is gone.
  OnMessage("ReceiveIOSMessage", [this](const std::string& msg) { ReceiveIOSMessage(msg); });
}

void ReceiveOCMessage::Start() { EngineLog::Info("ReceiveOCMessage start"); }

void ReceiveOCMessage::ReceiveIOSMessage(const std::string& msg) {
  WriteScriptLog("OBX1B103 ReceiveIOSMessage >>>, msg = " + Shown(msg));
  // Everything before the last "gameType" is dropped, so "x?gameType=1&room=5" is passed on as
  // "gameType=1&room=5". A message without that word is ignored and leaves WakeUpDic unchanged.
  const auto at = msg.rfind("gameType");
  if (at == std::string::npos) return;
  WriteScriptLog("OBX1B103 ReceiveIOSMessage found gameType");
  WakeUpService::Inst().parseWakeUpParam(msg.substr(at));
}
