#pragma once
// The engine log. Any thread may write. Subscribers choose their thread:
//  - AnyThread: called on the writing thread, right away;
//  - MainThread: called on the main thread (right away when written there, else at the next frame).
// A subscriber that writes to the log itself does not see its own nested lines (no recursion).
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace cp::engine {

enum class LogType { Info, Warning, Error, Exception };
const char* LogTypeName(LogType type);

struct LogEntry {
  LogType type;
  std::string text;
};

enum class LogThread { AnyThread, MainThread };

class EngineLog {
 public:
  using Handler = std::function<void(const LogEntry&)>;

  static void Write(LogType type, std::string_view text);
  static void Info(std::string_view text) { Write(LogType::Info, text); }
  static void Warning(std::string_view text) { Write(LogType::Warning, text); }
  static void Error(std::string_view text) { Write(LogType::Error, text); }
  static void Exception(std::string_view text) { Write(LogType::Exception, text); }

  // Returns an id for Unsubscribe. Handler exceptions are swallowed (a log never throws). One handler is never
  // called on two threads at once.
  static std::uint64_t Subscribe(LogThread thread, Handler handler);
  // Once this returns the handler is not running and is never called again.
  static void Unsubscribe(std::uint64_t id);

  // Echo every line to stdout as "[Type] text" (the player turns this on).
  static void SetEcho(bool on);

  // Longer lines are cut (see CapText): one runaway text must not flood the log.
  static constexpr std::size_t kMaxLineBytes = 32 * 1024;
};

// `text` cut to at most about `max` bytes at a character boundary, with a note of how much was cut.
std::string CapText(std::string_view text, std::size_t max);

// Test control: records every line written while it lives (from every thread).
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogEntry> Entries() const;
  // True when a line of that type contains `part`.
  bool Contains(LogType type, std::string_view part) const;
  std::size_t Count(LogType type) const;
  void Clear();

 private:
  friend class EngineLog;
  mutable std::mutex mu_;
  std::vector<LogEntry> entries_;
  std::uint64_t id_;
};

}  // namespace cp::engine

namespace cp::engine::detail {
// Used by the frame loop: which thread is main, and delivery of lines queued for main-thread subscribers.
void SetLogMainThread();
void DeliverMainThreadLog();
}  // namespace cp::engine::detail
