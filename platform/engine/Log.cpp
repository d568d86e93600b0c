/*
 * Sends each line through one path: Write masks and caps it, echoes it if asked, records it in the
 * live captures, then calls subscribers or queues the line for the main thread.
 * DeliverMainThreadLog later hands out that queue. The shared state has one mutex, which is
 * released before handlers run, so a handler may log, subscribe or unsubscribe. Each subscription
 * has its own call mutex that serializes its handler.
 */
#include "platform/engine/Log.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/secrets/Secrets.h"

namespace cp::engine {

namespace {

// One subscription. Calls hold `callMu`, so Unsubscribe can wait for a call running on another thread (the
// handler's state may go away right after it returns); recursive, so a handler may unsubscribe itself.
struct Slot {
  explicit Slot(EngineLog::Handler h) : fn(std::move(h)) {}
  EngineLog::Handler fn;
  std::recursive_mutex callMu;
  // Read and written under `callMu`; false means a copied handler list must skip this slot.
  bool live = true;
};

struct Subscriber {
  std::uint64_t id;
  LogThread thread;
  std::shared_ptr<Slot> handler;
};

// `mu` guards the lists and `nextId`. The atomics are read without it.
struct LogState {
  std::mutex mu;
  std::vector<Subscriber> subs;
  std::vector<LogCapture*> captures;
  std::vector<LogEntry> pendingMain;
  std::uint64_t nextId = 1;
  std::atomic<bool> echo{false};
  // Until SetLogMainThread is called, the thread that first uses the log counts as main.
  std::atomic<std::thread::id> mainThread{std::this_thread::get_id()};
};

LogState& State() {
  static LogState* s = new LogState;  // never destroyed: worker threads may log during exit
  return *s;
}

// Per thread, so a handler that logs silences only its own nested lines, not those other threads
// write meanwhile.
thread_local bool tInSubscriber = false;

void CallAll(const std::vector<std::shared_ptr<Slot>>& handlers, const LogEntry& e) {
  tInSubscriber = true;
  for (auto& h : handlers) {
    std::lock_guard call(h->callMu);
    // The list was copied before this lock was taken, so the subscription may have ended since.
    if (!h->live) continue;
    try {
      h->fn(e);
    } catch (...) {
    }
  }
  // Reached even after a handler throws, since the loop swallows exceptions; otherwise this thread
  // would stop delivering lines.
  tInSubscriber = false;
}

}  // namespace

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Info: return "Info";
    case LogType::Warning: return "Warning";
    case LogType::Error: return "Error";
    case LogType::Exception: return "Exception";
  }
  return "?";
}

std::string CapText(std::string_view text, std::size_t max) {
  if (text.size() <= max) return std::string(text);
  // text[keep] is the first byte to be cut. If it is a UTF-8 continuation byte, the cut moves back
  // to the start of that character: "aé" (3 bytes) with max 2 keeps 1 byte and notes 2 cut. The
  // note itself comes on top of `max`.
  std::size_t keep = max;
  while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80) --keep;  // not inside a character
  return std::string(text.substr(0, keep)) + " ... [" + std::to_string(text.size() - keep) + " bytes cut]";
}

void EngineLog::Write(LogType type, std::string_view text) {
  auto& s = State();
  // Every line leaves through here (echo, captures, subscribers such as the crash agent): mask it once, then
  // cap it (masking first, so a cut never leaves part of a secret).
  LogEntry entry{type, CapText(cp::secrets::Mask(text), kMaxLineBytes)};
  if (s.echo.load()) {
    // Built whole and written in one call, so lines from several threads do not mix midway.
    std::string line = std::string("[") + LogTypeName(type) + "] " + entry.text + "\n";
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
  }
  bool onMain = std::this_thread::get_id() == s.mainThread.load();
  std::vector<std::shared_ptr<Slot>> now;
  {
    std::lock_guard lock(s.mu);
    for (auto* c : s.captures) {
      // Lock order is `mu`, then the capture's `mu_`. The capture cannot vanish here, because its
      // destructor needs `mu` to leave the list.
      std::lock_guard clock(c->mu_);
      c->entries_.push_back(entry);
    }
    // Nested lines are still echoed and captured, but neither delivered nor queued.
    if (tInSubscriber) return;
    bool queueForMain = false;
    for (auto& sub : s.subs) {
      if (sub.thread == LogThread::AnyThread || onMain)
        now.push_back(sub.handler);
      else
        queueForMain = true;
    }
    // One entry is queued however many main-thread subscribers wait for it.
    if (queueForMain) s.pendingMain.push_back(entry);
  }
  CallAll(now, entry);
}

std::uint64_t EngineLog::Subscribe(LogThread thread, Handler handler) {
  auto& s = State();
  std::lock_guard lock(s.mu);
  std::uint64_t id = s.nextId++;
  s.subs.push_back({id, thread, std::make_shared<Slot>(std::move(handler))});
  return id;
}

void EngineLog::Unsubscribe(std::uint64_t id) {
  auto& s = State();
  // Keeps the slot alive after its removal from the list. Its call mutex is taken only once `mu`
  // is free: a running handler holds the call mutex and may need `mu` to log, so holding both here
  // could deadlock.
  std::shared_ptr<Slot> gone;
  {
    std::lock_guard lock(s.mu);
    for (auto& sub : s.subs)
      if (sub.id == id) gone = sub.handler;
    std::erase_if(s.subs, [id](const Subscriber& sub) { return sub.id == id; });
  }
  if (!gone) return;
  std::lock_guard call(gone->callMu);  // waits for a call in progress on another thread
  gone->live = false;
}

void EngineLog::SetEcho(bool on) { State().echo.store(on); }

void detail::SetLogMainThread() { State().mainThread.store(std::this_thread::get_id()); }

// Handlers are looked up at delivery, so a subscriber added after a line was queued still gets it.
// Lines queued during delivery wait for the next call.
void detail::DeliverMainThreadLog() {
  auto& s = State();
  std::vector<LogEntry> pending;
  std::vector<std::shared_ptr<Slot>> handlers;
  {
    std::lock_guard lock(s.mu);
    pending.swap(s.pendingMain);
    for (auto& sub : s.subs)
      if (sub.thread == LogThread::MainThread) handlers.push_back(sub.handler);
  }
  for (auto& e : pending) CallAll(handlers, e);
}

LogCapture::LogCapture() : id_(0) {
  auto& s = State();
  std::lock_guard lock(s.mu);
  s.captures.push_back(this);
}

LogCapture::~LogCapture() {
  auto& s = State();
  std::lock_guard lock(s.mu);
  std::erase(s.captures, this);
}

std::vector<LogEntry> LogCapture::Entries() const {
  std::lock_guard lock(mu_);
  return entries_;
}

bool LogCapture::Contains(LogType type, std::string_view part) const {
  std::lock_guard lock(mu_);
  return std::any_of(entries_.begin(), entries_.end(), [&](const LogEntry& e) {
    return e.type == type && e.text.find(part) != std::string::npos;
  });
}

std::size_t LogCapture::Count(LogType type) const {
  std::lock_guard lock(mu_);
  return std::count_if(entries_.begin(), entries_.end(), [&](const LogEntry& e) { return e.type == type; });
}

void LogCapture::Clear() {
  std::lock_guard lock(mu_);
  entries_.clear();
}

}  // namespace cp::engine
