/*
 * Stamps log lines with the local time and writes them to the engine log or to a file opened on
 * first use. The file logger is a single shared object whose mutex guards the stream and its two
 * flags. After Dispose, lines still reach the engine log but no longer the file.
 */
#include "cloud/crypt/CryptLogger.h"

#include <ctime>
#include <filesystem>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"
#include "platform/text/Utf8.h"

namespace ZyQuillet::Crypt {

namespace {
std::string Stamped(const std::string& msg) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &local);
  return std::string(buf) + ": " + msg;
}

void ToEngine(int level, const std::string& line) {
  using cp::engine::EngineLog;
  if (level == 1)
    EngineLog::Error(line);
  else if (level == 5)
    EngineLog::Warning(line);
  else
    EngineLog::Info(line);
}
}  // namespace

void CryptLogger::PrintEnginexConsoleLog(int level, const std::string& msg) { ToEngine(level, Stamped(msg)); }

void CryptLogger::PrintFileLog(int level, const std::string& msg) { CryptFileLogger::Instance().PrintLog(level, msg); }

void CryptLogger::CloseFileLog() { CryptFileLogger::Instance().Dispose(); }

CryptFileLogger& CryptFileLogger::Instance() {
  static CryptFileLogger instance;
  return instance;
}

void CryptFileLogger::PrintLog(int level, const std::string& msg) {
  {
    std::lock_guard lock(mutex_);
    if (!opened_ && !disposed) {
      // Set before the open, so a file that cannot be opened is reported once and not tried again
      // for each line.
      opened_ = true;
      const auto path = std::filesystem::path(cp::engine::Application::PersistentDataPath()) / "cryptOutput.log";
      logWriter.open(path, std::ios::out | std::ios::trunc);
      if (!logWriter)
        cp::engine::EngineLog::Error("Failed to write log to file: cannot open " + cp::text::ForLog(path.string()));
    }
    if (logWriter.is_open()) {
      logWriter << Stamped(msg) << '\n';
      logWriter.flush();
      if (!logWriter) {
        cp::engine::EngineLog::Error("Failed to write log to file: write failed");
        // Clears the error state, without which the stream would refuse the lines that follow.
        logWriter.clear();
      }
    }
  }
  // Runs after the lock is released and passes the line without the stamp.
  ToEngine(level, msg);
}

void CryptFileLogger::Dispose() {
  std::lock_guard lock(mutex_);
  if (disposed) return;
  disposed = true;
  if (logWriter.is_open()) logWriter.close();
}

}  // namespace ZyQuillet::Crypt
