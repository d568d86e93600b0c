#pragma once
// The game-cloud layer's log filter and its list of plug-in loggers. The default plug-in is made on the first
// use of ADebug (never during static initialisation); it writes to the engine log.

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "cloud/bridge/QuadrinObject.h"

namespace Nubrex {

class ILogger {
public:
  virtual ~ILogger() = default;
  virtual void Log(const std::string& message) = 0;
  virtual void LogError(const std::string& message) = 0;
  virtual void LogException(const std::exception& exception) = 0;
};

class LogManager {
public:
  static LogManager& Instance();

  // A plug-in is registered once; an absent one fails with "plugin instance could not be null".
  void Register(std::shared_ptr<ILogger> plugin);
  void Log(const std::string& message);
  void LogError(const std::string& message);
  void LogException(const std::exception& exception);
  bool EnableLogFile() const { return enableLogFile.load(); }
  void EnableLogFile(bool enable) { enableLogFile.store(enable); }

private:
  std::vector<std::shared_ptr<ILogger>> Plugins() const;

  mutable std::mutex mutex_;
  std::vector<std::shared_ptr<ILogger>> pluginCollection;
  std::atomic<bool> enableLogFile{false};
};

class ADebug {
public:
  enum class LogPriority : int32_t { Info = 0, Event = 1, Error = 2, None = 3 };

  static LogPriority Level();
  static void Level(LogPriority level);

  static void Log(const std::string& message);        // at Info
  static void LogEvent(const std::string& message);   // at Info or Event
  static void LogError(const std::string& message);   // unless None
  static void LogException(const std::exception& exception);  // unless None
  static void LogHex(const std::string& prefix, const uint8_t* data, int32_t length);  // writes nothing
  static void SetLogFile(bool enable);

  // The default plug-in: per-frame object without an id, writing to the engine log.
  class LogPluginNubrex : public QuadrinObject, public ILogger {
  public:
    LogPluginNubrex() : QuadrinObject(false, true) {}
    void Log(const std::string& message) override;
    void LogError(const std::string& message) override;
    void LogException(const std::exception& exception) override;
  };

  // A template for a game's own plug-in; nothing creates it.
  class LogPluginSample : public ILogger {
  public:
    static std::shared_ptr<LogPluginSample> Create();  // registers the new plug-in
    void Log(const std::string& message) override;
    void LogError(const std::string& message) override;
    void LogException(const std::exception& exception) override;
  };

  // The default plug-in, created on first use.
  static LogPluginNubrex& nubrexDefaultLogger();

private:
  static std::atomic<LogPriority> level_;
};

}  // namespace Nubrex
