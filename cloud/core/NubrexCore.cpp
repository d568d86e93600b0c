/*
 * Forwards calls on the base library and its services to C functions, turning strings into C
 * pointers, enumerations into int32_t and nonzero answers into true. Text answers come back
 * through TextResult, which supplies the buffer. Notifications travel the other way: the library
 * calls OnConfigureRefreshed and NubrexTarget raises its network event, and both are passed on to
 * a MulticastEvent. Those two links are made in the constructors of RemoteConfig and
 * NetworkService, so the matching Instance must have been called before notifications can arrive.
 */
#include "cloud/core/NubrexCore.h"

#include <array>

#include "cloud/bridge/NubrexTarget.h"
#include "core/host/Singleton.h"
#include "platform/engine/Log.h"
#include "platform/sdk/nubrex.h"
#include "platform/text/Utf8.h"

namespace Nubrex {
namespace {

using VozIrarozari::Singleton;

// A text result from a caller buffer: present when the call reported true and the text is not empty.
template <std::size_t N, class F>
std::optional<std::string> TextResult(F&& call) {
  // Zeroed first, so a call that reports success without writing anything yields an empty text,
  // not stray bytes.
  std::array<char, N> buffer{};
  if (call(buffer.data(), static_cast<int32_t>(N)) == 0) return std::nullopt;
  // Ends the text inside the array even if the call filled it completely: with N = 128, at most
  // 127 bytes are read.
  buffer[N - 1] = '\0';
  std::string text = ToValidUtf8(buffer.data());
  // An empty text and a reported failure look the same to the caller: both are nullopt.
  if (text.empty()) return std::nullopt;
  return text;
}

}  // namespace

std::atomic<bool> NubrexCore::hasInit{false};

NubrexCore& NubrexCore::Instance() { return Singleton<NubrexCore>::Instance(); }

int32_t NubrexCore::Initialize() {
  // exchange sets the flag and returns its old value in one step, so of two threads arriving
  // together just one reaches nubrexcore_init. The flag is set before the library answers, so the
  // 0 from a later call means "already attempted" and says nothing about how the first attempt
  // ended.
  if (hasInit.exchange(true)) return 0;
  return nubrexcore_init(nullptr, 0);
}
void NubrexCore::SetLogLevel(PlinthLogPriority level) { NubrexCore_SetPlinthLogLevel(static_cast<int32_t>(level)); }
void NubrexCore::SetLogMode(PlinthLogMode mode) { NubrexCore_SetPlinthLogMode(static_cast<int32_t>(mode)); }
bool NubrexCore::SetRemoteConfigUrl(const std::string& url) { return nubrexcore_configure_seturl(url.c_str()) != 0; }
bool NubrexCore::ClearRemoteConfigCache() { return nubrexcore_configure_clear() != 0; }
void NubrexCore::SetUserInfo(const std::string& channelid, const std::string& openid) {
  nubrexcore_setUserInfo(channelid.c_str(), openid.c_str());
}
void NubrexCore::SetSPID(const std::string& spid) { nubrexcore_set_spid(spid.c_str()); }
void NubrexCore::SetConfig(const std::string& section, const std::string& key, const std::string& setvalue) {
  nubrexcore_set_config(section.c_str(), key.c_str(), setvalue.c_str());
}
// Releases the library's instance but leaves hasInit true, so an Initialize after this returns 0
// without reaching the library.
void NubrexCore::OnApplicationQuit() {
  cp::engine::EngineLog::Info("NubrexCore OnApplicationQuit");
  nubrexcore_releaseInstance();
}

NubrexGameLog& NubrexGameLog::Instance() { return Singleton<NubrexGameLog>::Instance(); }
void NubrexGameLog::SetLogLevel(PlinthLogPriority level) { nubrex_log_set_loglevel(static_cast<int32_t>(level)); }
// The cast does not check the range: a number outside the enumeration is passed on as it is.
PlinthLogPriority NubrexGameLog::GetLogLevel() { return static_cast<PlinthLogPriority>(nubrex_log_get_loglevel()); }
// The type of value picks the C function: integers go to the _int call and texts to the _str call,
// under the same kind of key.
void NubrexGameLog::SetOption(const std::string& key, int32_t value) { nubrex_log_set_option_int(key.c_str(), value); }
void NubrexGameLog::SetOption(const std::string& key, const std::string& value) {
  nubrex_log_set_option_str(key.c_str(), value.c_str());
}
void NubrexGameLog::Init() { nubrex_log_init(); }
void NubrexGameLog::Log(PlinthLogPriority priority, const std::string& log, const std::string& file, int32_t line,
                        const std::string& function, const std::string& tag) {
  nubrex_log_logx(static_cast<int32_t>(priority), log.c_str(), file.c_str(), line, function.c_str(), tag.c_str());
}
void NubrexGameLog::RemoveLogFile(int32_t hoursAgo, int32_t logFileNumLimit) {
  nubrex_log_remove_logfile(hoursAgo, logFileNumLimit);
}

NubrexSDKLog& NubrexSDKLog::Instance() { return Singleton<NubrexSDKLog>::Instance(); }
void NubrexSDKLog::SetLogLevel(const std::string& sdkName, PlinthLogPriority level) {
  NubrexSDKLog_setLogLevel(sdkName.c_str(), static_cast<int32_t>(level));
}
void NubrexSDKLog::SetAllLogLevel(PlinthLogPriority level) { NubrexSDKLog_setAllLogLevel(static_cast<int32_t>(level)); }

UnispanService& UnispanService::Instance() { return Singleton<UnispanService>::Instance(); }
std::optional<std::string> UnispanService::GetTraceId() {
  return TextResult<kBufferSize>([](char* b, int32_t n) { return nubrexcore_unispan_GetTraceId(b, n); });
}
std::optional<std::string> UnispanService::CreateContext(const std::string& parentContext, int32_t privateType) {
  // Capturing by reference works because TextResult runs the lambda before it returns, while
  // parentContext is still alive.
  return TextResult<kBufferSize>([&](char* b, int32_t n) {
    return nubrexcore_unispan_CreateContext(parentContext.c_str(), privateType, b, n);
  });
}
void UnispanService::SpanStart(const std::string& context, const std::string& name, const std::string& caller,
                               const std::string& callee) {
  nubrexcore_unispan_SpanStart(context.c_str(), name.c_str(), caller.c_str(), callee.c_str());
}
void UnispanService::SpanFlush(const std::string& context, const std::string& key, const std::string& value) {
  nubrexcore_unispan_SpanFlush(context.c_str(), key.c_str(), value.c_str());
}
void UnispanService::SpanFinish(const std::string& context, int32_t errCode, const std::string& errMsg) {
  nubrexcore_unispan_SpanFinish(context.c_str(), errCode, errMsg.c_str());
}

RemoteConfig& RemoteConfig::Instance() { return Singleton<RemoteConfig>::Instance(); }
// The library takes a plain function pointer, so the callback is static and finds its subscribers
// through the static event function, not through this object.
RemoteConfig::RemoteConfig() { plinth_remoteconfig_SetCallback(&OnConfigureRefreshed); }

MulticastEvent<const std::string&>& RemoteConfig::RemoteConfigRefreshedEvent() {
  // Created by whichever comes first, a subscriber or a refresh, and not deleted, so a refresh
  // that arrives while static objects are being destroyed still finds a live event.
  static auto* event = new MulticastEvent<const std::string&>("RemoteConfig.RemoteConfigRefreshedEvent");
  return *event;
}

int32_t RemoteConfig::GetInt(const std::string& key, int32_t defaultValue) {
  return plinth_remoteconfig_GetInt(key.c_str(), defaultValue);
}
int64_t RemoteConfig::GetLong(const std::string& key, int64_t defaultValue) {
  return plinth_remoteconfig_GetLong(key.c_str(), defaultValue);
}
bool RemoteConfig::GetBool(const std::string& key, bool defaultValue) {
  // The default crosses the C boundary as 1 or 0, and any nonzero answer reads as true.
  return plinth_remoteconfig_GetBool(key.c_str(), defaultValue ? 1 : 0) != 0;
}
double RemoteConfig::GetDouble(const std::string& key, double defaultValue) {
  return plinth_remoteconfig_GetDouble(key.c_str(), defaultValue);
}
std::string RemoteConfig::GetString(const std::string& key, const std::string& defaultValue) {
  // The buffer is RemoteConfig's own 1280 bytes, not the 128 of UnispanService, so up to 1279
  // bytes of a value are read.
  return TextResult<kBufferSize>([&](char* b, int32_t n) {
           return plinth_remoteconfig_GetString(key.c_str(), b, n, defaultValue.c_str());
         }).value_or(std::string());
}

// Runs on a call from the library, so a throwing subscriber is caught and logged here. A null list
// is raised as an empty text, so subscribers still learn of the refresh.
void RemoteConfig::OnConfigureRefreshed(const char* keyList) {
  try {
    const std::string keys = keyList ? ToValidUtf8(keyList) : std::string();
    // The log gets the ForLog form of the keys, while subscribers receive them without that step.
    cp::engine::EngineLog::Info("OnConfigureRefreshed KeyList : " + cp::text::ForLog(keys));
    auto& event = RemoteConfigRefreshedEvent();
    if (event.HasSubscribers()) event.Raise(keys);
  } catch (...) {
    cp::engine::EngineLog::Exception("RemoteConfig.OnConfigureRefreshed failed");
  }
}

NetworkService& NetworkService::Instance() { return Singleton<NetworkService>::Instance(); }
NetworkService::NetworkService() {
  // The handler captures this and is not removed again, which relies on the object living for the
  // process. A NetworkService built outside Instance and then destroyed would leave a dangling
  // pointer in the target's event.
  NubrexTarget::Instance().OVNNetworkChangedEvent.Add([this](NetworkState state) {
    if (NetworkChangedEvent.HasSubscribers()) NetworkChangedEvent.Raise(state);
  });
}
// Both queries ask NubrexTarget on each call; no last state is kept here, so the answer can be
// newer than the last event raised.
NetworkState NetworkService::GetNetworkState() { return NubrexTarget::Instance().GetNetworkState(); }
DetailNetworkInfo NetworkService::GetDetailNetworkInfo() { return NubrexTarget::Instance().GetDetailNetworkInfo(); }

bool AndroidResourceType::Valied(const std::string& typeName) {
  return typeName == "id" || typeName == "layout" || typeName == "drawable" || typeName == "menu" ||
         typeName == "string" || typeName == "style";
}

int32_t AndroidResourceTools::GetResourceID(const std::string& resName, const std::string& typeName) {
  // A type outside the list, such as "color" or "Layout", ends here, so the library is not asked.
  if (!AndroidResourceType::Valied(typeName)) return 0;
  return nubrex_utils_get_res_id(resName.c_str(), typeName.c_str());
}

}  // namespace Nubrex
