/*
 * Puts an object interface over the SDK's C functions: records are encoded to bytes on the way in,
 * and numeric answers become a Result, a bool or text. INubrex::Instance publishes the facade's
 * address in g_facade, because the SDK's log callback is a plain function with no object; lines
 * arriving there are raised on logEvent.
 */
#include "cloud/core/Nubrex.h"

#include <algorithm>
#include <stdexcept>

#include "cloud/bridge/NubrexTarget.h"
#include "cloud/core/ADebug.h"
#include "core/host/Singleton.h"
#include "platform/engine/Log.h"
#include "platform/sdk/nubrex.h"

namespace Nubrex {
namespace {
std::atomic<Nubrex*> g_facade{nullptr};
}  // namespace

INubrex& INubrex::Instance() {
  Nubrex& facade = VozIrarozari::Singleton<Nubrex>::Instance();
  g_facade.store(&facade);
  return facade;
}

Nubrex::Nubrex() : mBuf(kInstanceIdSize) { NubrexTarget::Instance().Initialize(); }

void Nubrex::SetLogger(LogPriority priority, LogHandler callback) {
  // ADebug has four levels, so Debug and Warning fall to Info here, while the SDK still receives
  // the original priority.
  switch (priority) {
    case LogPriority::Event: ADebug::Level(ADebug::LogPriority::Event); break;
    case LogPriority::Error: ADebug::Level(ADebug::LogPriority::Error); break;
    case LogPriority::None: ADebug::Level(ADebug::LogPriority::None); break;
    default: ADebug::Level(ADebug::LogPriority::Info); break;
  }
  // Set before the SDK learns of the callback, so a line logged during registration already finds
  // the handler.
  logEvent.Reset(std::move(callback));
  nubrex_setQuadrinLogger(static_cast<int32_t>(priority), &OnQuadrinLogDelegate);
}

// Called from the SDK, so exceptions stop here and become one engine log entry; a null text is
// raised as an empty string.
void Nubrex::OnQuadrinLogDelegate(int32_t priority, const char* text) {
  try {
    Nubrex* facade = g_facade.load();
    if (facade && facade->logEvent.HasSubscribers())
      facade->logEvent.Raise(static_cast<LogPriority>(priority), text ? std::string(text) : std::string());
  } catch (...) {
    cp::engine::EngineLog::Exception("Nubrex.OnQuadrinLogDelegate failed");
  }
}

Result Nubrex::Initialize(std::shared_ptr<const ::Nubrex::InitializeInfo> initInfo) {
  NubrexCommon::InitializeInfo(initInfo);
  if (!initInfo) throw std::invalid_argument("QuadrinInfo could not be null!!");
  Bytes bytes;
  if (!initInfo->Encode(bytes)) return Result(ErrorCode::InnerError);
  const int32_t code = nubrex_init(bytes.data(), static_cast<int32_t>(bytes.size()));
  std::fill(bytes.begin(), bytes.end(), 0);  // the encoded key does not linger in freed memory
  return Result(static_cast<ErrorCode>(code));
}

bool Nubrex::SwitchPlugin(const std::string& pluginName) { return nubrex_switchplugin(pluginName.c_str()) != 0; }

void Nubrex::SetUserInfo(const UserInfo* userInfo) {
  if (!userInfo) return;
  Bytes bytes;
  if (userInfo->Encode(bytes)) nubrex_setUserInfo(bytes.data(), static_cast<int32_t>(bytes.size()));
}

std::string Nubrex::GetInstanceId() {
  // One buffer serves all calls, so the lock covers clearing, filling and copying out.
  std::lock_guard lock(bufferMutex_);
  // The length is found by trimming trailing zeros, so a leftover tail of a longer id would
  // otherwise be read as part of this one. A three-byte id takes end from 256 down to 3.
  std::fill(mBuf.begin(), mBuf.end(), 0);
  if (nubrex_getInstanceId(reinterpret_cast<char*>(mBuf.data()), kInstanceIdSize) == 0) return {};
  std::size_t end = mBuf.size();
  while (end > 0 && mBuf[end - 1] == 0) --end;
  return ToValidUtf8(std::string_view(reinterpret_cast<const char*>(mBuf.data()), end));
}

uint64_t Nubrex::Plugin_GetNubrexPlugin() { return GetNubrexPlugin(); }

bool Nubrex::Plugin_RegNubrexPluginToPlinthPluginManager(uint64_t handle) {
  return RegNubrexPluginToPlinthPluginManager(handle) != 0;
}

}  // namespace Nubrex
