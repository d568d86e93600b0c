#pragma once
// The scrambler's loggers: to the engine log by level (1 error, 5 warning, else information) and to
// "cryptOutput.log" in the persistent folder. Nothing in the host calls them; the packing side may.
#include <fstream>
#include <mutex>
#include <string>

namespace ZyQuillet::Crypt {

class CryptLogger {
 public:
  static constexpr const char* LogTag = "Crypt";
  static void PrintEnginexConsoleLog(int level, const std::string& msg);
  static void PrintFileLog(int level, const std::string& msg);
  static void CloseFileLog();
  static void OpenLog() {}
  static void CloseLog() {}
  static void PrintLog(int, const std::string&) {}
};

class CryptFileLogger {
 public:
  static CryptFileLogger& Instance();
  void PrintLog(int level, const std::string& msg);
  void Dispose();

 private:
  std::mutex mutex_;
  std::ofstream logWriter;
  bool opened_ = false;
  bool disposed = false;
};

// A scope that does nothing.
class CryptLogScope {
 public:
  CryptLogScope() = default;
  void Dispose() {}
};

}  // namespace ZyQuillet::Crypt
