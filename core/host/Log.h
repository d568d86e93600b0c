#pragma once
// Tagged log lines: Log::Info("Net", "code=", 3) makes "Net$code=3" and hands it to the print hook. Arguments
// print through text::Append (an absent argument adds nothing); Error lines add ":" and the call stack.
// Any thread may log: each thread formats in its own buffer. A log call never throws.
#include <functional>
#include <memory>
#include <string>

#include "core/host/TextFormat.h"

namespace Framework::Log {

class Log {
 public:
  enum class LEVEL { OFF = 0, Error = 1, EVENT = 2, Info = 3, Debug = 4, Warning = 5, MAX = 6 };
  static constexpr const char* mSpliter = "$";
  static constexpr std::size_t TrimStrBufferSize = 4096;
  static constexpr std::size_t StrBufferInitSize = 256;

  // Where finished lines go; the default sends them to VozIrarozari::LogSink::WriteLog (the level is dropped).
  using PrintHook = std::function<void(int level, const std::string& message)>;
  static void SetPrintHook(PrintHook hook);  // null restores the default

  template <class... A>
  static void Debug(const std::string& tag, const A&... a) { WriteLog(LEVEL::Debug, tag, a...); }
  template <class... A>
  static void Info(const std::string& tag, const A&... a) { WriteLog(LEVEL::Info, tag, a...); }
  template <class... A>
  static void Warning(const std::string& tag, const A&... a) { WriteLog(LEVEL::Warning, tag, a...); }
  template <class... A>
  static void Error(const std::string& tag, const A&... a) { WriteLog(LEVEL::Error, tag, a...); }

  template <class... A>
  static void WriteLog(LEVEL level, const std::string& tag, const A&... a) {
    static_assert(sizeof...(A) >= 1 && sizeof...(A) <= 4, "one to four arguments");
    try {
      std::string& buf = BeginLine(tag);
      (VozIrarozari::text::Append(buf, a), ...);
      EndLine(level);
    } catch (...) {
      // formatting failed (out of memory): the line is lost, the caller goes on
    }
  }

  // This thread's line buffer.
  static std::string& StrBuffer();

 private:
  static std::string& BeginLine(const std::string& tag);
  static void EndLine(LEVEL level);
};

// The framework's own lines, tagged "Framework".
class FrameworkLog {
 public:
  static constexpr const char* mTag = "Framework";
  template <class... A>
  static void Debug(const A&... a) { Log::Debug(mTag, a...); }
  template <class... A>
  static void Info(const A&... a) { Log::Info(mTag, a...); }
  template <class... A>
  static void Warning(const A&... a) { Log::Warning(mTag, a...); }
  template <class... A>
  static void Error(const A&... a) { Log::Error(mTag, a...); }
};

}  // namespace Framework::Log

namespace VozIrarozari {

// The host's log sink. Until a writer is installed (the script host installs the script's writeLog when the app
// is marked launched), a line becomes the engine warning "UnwrittenToFile: " + line. With a writer, lines go to
// it on the main thread; lines from other threads are queued for the main thread. A writer that throws is
// reported as an engine error and the line falls back to the engine log. Never throws.
class LogSink {
 public:
  using Writer = std::function<void(const std::string& content)>;
  static void WriteLog(const std::string& content);
  // Null goes back to the engine log.
  static void SetWriter(Writer writer);
  static bool HasWriter();
};

}  // namespace VozIrarozari
