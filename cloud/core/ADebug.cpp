/*
 * Filters log messages by one process-wide level and fans the accepted ones out to the registered
 * plug-ins. A message enters through ADebug, whose level check also makes sure the default plug-in
 * exists, then goes to LogManager, which copies its list under the lock and calls the plug-ins
 * after releasing it.
 */
#include "cloud/core/ADebug.h"

#include <cstdio>
#include <stdexcept>

#include "core/host/Singleton.h"
#include "platform/engine/Log.h"

namespace Nubrex {

using cp::engine::EngineLog;

std::atomic<ADebug::LogPriority> ADebug::level_{ADebug::LogPriority::Info};

LogManager& LogManager::Instance() { return VozIrarozari::Singleton<LogManager>::Instance(); }

void LogManager::Register(std::shared_ptr<ILogger> plugin) {
  if (!plugin) throw std::invalid_argument("plugin instance could not be null");
  // The scan and the push share one lock, so two threads registering the same pointer cannot both
  // miss the duplicate and have each message delivered twice.
  std::lock_guard lock(mutex_);
  for (const auto& p : pluginCollection)
    if (p == plugin) return;
  pluginCollection.push_back(std::move(plugin));
}

// Returns a copy so that no plug-in runs under the mutex: one that registers another from its
// callback does not deadlock, and the newcomer first hears the next message.
std::vector<std::shared_ptr<ILogger>> LogManager::Plugins() const {
  std::lock_guard lock(mutex_);
  return pluginCollection;
}

void LogManager::Log(const std::string& message) {
  for (const auto& p : Plugins()) p->Log(message);
}
void LogManager::LogError(const std::string& message) {
  for (const auto& p : Plugins()) p->LogError(message);
}
void LogManager::LogException(const std::exception& exception) {
  for (const auto& p : Plugins()) p->LogException(exception);
}

ADebug::LogPluginNubrex& ADebug::nubrexDefaultLogger() {
  // Made on first use, on the main thread; it joins the bridge's per-frame list and the plug-in list.
  static LogPluginNubrex* plugin = [] {
    auto made = QuadrinObject::New<LogPluginNubrex>();
    // LogManager has no call that removes a plug-in, so its reference keeps the raw pointer
    // returned below valid.
    LogManager::Instance().Register(made);
    return made.get();  // the manager and the plug-in list keep it for the process
  }();
  return *plugin;
}

ADebug::LogPriority ADebug::Level() {
  nubrexDefaultLogger();
  return level_.load();
}
void ADebug::Level(LogPriority level) {
  nubrexDefaultLogger();
  level_.store(level);
}

void ADebug::Log(const std::string& message) {
  // Compared by equality, so Event, Error and None all drop plain messages.
  if (Level() == LogPriority::Info) LogManager::Instance().Log(message);
}
void ADebug::LogEvent(const std::string& message) {
  // Read once, so both comparisons see the same level even if another thread changes it in
  // between.
  const LogPriority l = Level();
  if (l == LogPriority::Info || l == LogPriority::Event) LogManager::Instance().Log(message);
}
void ADebug::LogError(const std::string& message) {
  if (Level() != LogPriority::None) LogManager::Instance().LogError(message);
}
void ADebug::LogException(const std::exception& exception) {
  if (Level() != LogPriority::None) LogManager::Instance().LogException(exception);
}
// Discards its arguments; the one effect is that the default plug-in gets created.
void ADebug::LogHex(const std::string&, const uint8_t*, int32_t) { nubrexDefaultLogger(); }
void ADebug::SetLogFile(bool enable) {
  nubrexDefaultLogger();
  LogManager::Instance().EnableLogFile(enable);
}

void ADebug::LogPluginNubrex::Log(const std::string& message) { EngineLog::Info(message); }
void ADebug::LogPluginNubrex::LogError(const std::string& message) { EngineLog::Error(message); }
void ADebug::LogPluginNubrex::LogException(const std::exception& exception) { EngineLog::Exception(exception.what()); }

// The manager's list shares ownership, so the plug-in goes on receiving messages after the caller
// drops the returned pointer.
std::shared_ptr<ADebug::LogPluginSample> ADebug::LogPluginSample::Create() {
  auto plugin = std::make_shared<LogPluginSample>();
  LogManager::Instance().Register(plugin);
  return plugin;
}
void ADebug::LogPluginSample::Log(const std::string&) { std::puts("you need to implement this log Func"); }
void ADebug::LogPluginSample::LogError(const std::string&) { std::puts("you need to implement this LogError Func"); }
void ADebug::LogPluginSample::LogException(const std::exception&) {
  std::puts("you need to implement this LogException Func");
}

}  // namespace Nubrex
