/*
 * Formats each log line in a buffer owned by the calling thread and passes a copy of the finished
 * line to the installed hook, or to the sink when there is none. The sink runs its writer on the
 * main thread and falls back to the engine log. Hook and writer are each held by a shared_ptr
 * whose mutex is locked just to copy or replace that pointer, so neither runs under a lock.
 */
#include "core/host/Log.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/binding/StackTrace.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace Framework::Log {

namespace {

std::mutex gHookMu;
std::shared_ptr<Log::PrintHook> gHook;

// The returned copy keeps the hook alive through its call even if another thread replaces it
// meanwhile.
std::shared_ptr<Log::PrintHook> CurrentHook() {
  std::lock_guard lock(gHookMu);
  return gHook;
}

// The call stack from the code that logged outwards, with file and line: the log's own frames (however many
// the compiler kept) are left out.
[[gnu::noinline]] void AppendStack(std::string& out) {
  out += Jaspel::FormatStack(Jaspel::CaptureStack(), "\n  at ", {"Framework::Log::", "AppendStack"});
}

}  // namespace

void Log::SetPrintHook(PrintHook hook) {
  std::lock_guard lock(gHookMu);
  gHook = hook ? std::make_shared<PrintHook>(std::move(hook)) : nullptr;
}

std::string& Log::StrBuffer() {
  thread_local std::string buf = [] {
    std::string s;
    s.reserve(StrBufferInitSize);
    return s;
  }();
  return buf;
}

std::string& Log::BeginLine(const std::string& tag) {
  std::string& buf = StrBuffer();
  buf.clear();
  // clear() keeps the capacity, so one huge line would otherwise hold its memory for the thread's
  // life. From a capacity of 4096 on, a fresh 256-byte buffer takes over.
  if (buf.capacity() >= TrimStrBufferSize) {
    std::string fresh;
    fresh.reserve(StrBufferInitSize);
    buf.swap(fresh);
  }
  buf += tag;
  buf += mSpliter;
  return buf;
}

[[gnu::noinline]] void Log::EndLine(LEVEL level) {
  std::string& buf = StrBuffer();
  if (level == LEVEL::Error) {
    buf += ':';
    AppendStack(buf);
  }
  std::string line = buf;  // the hook may log again, reusing the buffer
  auto hook = CurrentHook();
  try {
    if (hook)
      (*hook)(static_cast<int>(level), line);
    else
      VozIrarozari::LogSink::WriteLog(line);
  } catch (...) {
    cp::engine::EngineLog::Error("Log print hook failed: " + line);
  }
}

}  // namespace Framework::Log

namespace VozIrarozari {

namespace {
std::mutex gWriterMu;
std::shared_ptr<LogSink::Writer> gWriter;

std::shared_ptr<LogSink::Writer> CurrentWriter() {
  std::lock_guard lock(gWriterMu);
  return gWriter;
}

void ToEngine(const std::string& content) { cp::engine::EngineLog::Warning("UnwrittenToFile: " + content); }
}  // namespace

void LogSink::SetWriter(Writer writer) {
  std::lock_guard lock(gWriterMu);
  gWriter = writer ? std::make_shared<Writer>(std::move(writer)) : nullptr;
}

bool LogSink::HasWriter() { return CurrentWriter() != nullptr; }

void LogSink::WriteLog(const std::string& content) {
  try {
    auto writer = CurrentWriter();
    if (!writer) return ToEngine(content);
    auto& engine = cp::engine::Engine::Get();
    if (!engine.IsMainThread()) {
      // The queued call owns its copy of the text and looks the writer up again when it runs, so a
      // writer replaced in between is respected.
      engine.Post([content] { WriteLog(content); });
      return;
    }
    try {
      (*writer)(content);
    } catch (const std::exception& e) {
      cp::engine::EngineLog::Error(std::string("Log sink failed: ") + e.what());
      ToEngine(content);
    } catch (...) {
      cp::engine::EngineLog::Error("Log sink failed");
      ToEngine(content);
    }
  } catch (...) {
  }
}

}  // namespace VozIrarozari
