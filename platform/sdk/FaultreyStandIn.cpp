// The crash SDK stand-in: the C entries over one state, and a crash thread that asks the host for the texts to
// attach and writes each report as a JSON file.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <random>
#include <unordered_map>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/sdk/FaultreyControl.h"
#include "platform/sdk/StandInCalls.h"
#include "platform/sdk/faultrey.h"
#include "platform/secrets/Json.h"
#include "platform/secrets/Secrets.h"

namespace cp::sdk::faultrey {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct State {
  std::mutex mu;
  Journal journal;
  ZqEnginexCallbackFn callback = nullptr;
  bool crashCallback = false, logCallback = false, initialized = false;
  std::string appId, appVersion, userId, deviceModel, serverUrl, scene, logPath, serverEnv;
  int32_t gameType = 0;
  json engine = json::object(), gpu = json::object(), sceneData = json::object();
  std::vector<std::pair<int32_t, std::string>> logRecords;
  // Reports and files are trimmed separately and do not match index by index: a report that
  // reached no file appears only in the first list.
  std::vector<std::string> reports;
  std::vector<fs::path> files;
  fs::path folder;
  std::function<void(const fs::path&)> listener;
  // Text results stay valid until the next call of the same entry.
  std::string deviceIdText, sessionText, uuidText;
  // The device and session ids are drawn once with the state and survive Reset. The last uuid is
  // empty until WriteReport makes a first report.
  std::string deviceId = RandomHex(16), sessionId = RandomHex(16), lastUuid;

  // The bounds on reported exceptions (see FaultreyControl.h).
  using Clock = std::chrono::steady_clock;
  std::function<Clock::time_point()> clock;
  struct Seen {
    Clock::time_point written;
    std::uint64_t repeats = 0;  // counted since it was written
  };
  std::unordered_map<std::size_t, Seen> seen;  // by a hash of the report's texts
  // Means something only while rateStarted is true; Admit sets both together.
  Clock::time_point rateStart{};
  int rateCount = 0;
  bool rateStarted = false;
  // The first counter is emptied into the next admitted report, while the other two run on until
  // Reset.
  std::uint64_t droppedSinceWritten = 0, repeatsCounted = 0, droppedOverRate = 0;

  // The crash thread.
  std::deque<std::function<void()>> jobs;
  std::condition_variable wake;
  std::thread::id crashThread;
  bool threadStarted = false;

  static std::string RandomHex(int n) {
    static std::mt19937_64 rng{std::random_device{}()};
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < n; ++i) out.push_back(digits[rng() % 16]);
    return out;
  }
};

State& S() {
  static State* s = [] {
    auto* state = new State;         // never destroyed: the crash thread outlives static destruction
    state->journal.SetLimit(10000);  // a game that throws every frame must not grow it without end
    return state;
  }();
  return *s;
}

void Record(std::string entry, std::vector<std::string> args = {}, std::vector<uint8_t> bytes = {}) noexcept {
  RecordCall(S().journal, std::move(entry), std::move(args), std::move(bytes));
}

// Null becomes an empty text, since constructing a std::string from null is undefined.
std::string T(const char* text) { return text ? std::string(text) : std::string(); }

// A report's text, cut to the library's bound at a character boundary.
std::string Capped(const char* text) {
  std::string s = T(text);
  if (s.size() <= kMaxTextBytes) return s;
  // s[keep] is the first byte to be cut. While it is a UTF-8 continuation byte the cut moves back,
  // so no character is split. In a text of 70000 bytes with a three-byte character starting at
  // 65535, keep goes from 65536 to 65535 and the note says 4465 bytes were cut. The note is added
  // on top of the bound.
  std::size_t keep = kMaxTextBytes;
  while (keep > 0 && (static_cast<unsigned char>(s[keep]) & 0xC0) == 0x80) --keep;
  const std::size_t cut = s.size() - keep;
  s.resize(keep);
  return s + " ... [" + std::to_string(cut) + " bytes cut]";
}

// Under the lock: whether a reported exception with this hash is written now; fills what the report says of
// those that were not.
bool Admit(State& s, std::size_t key, std::uint64_t& repeats, std::uint64_t& dropped) {
  // The clock is called with the state locked, so a function given to SetClock must not call
  // anything here that takes the lock.
  const auto now = s.clock ? s.clock() : State::Clock::now();
  auto it = s.seen.find(key);
  // Repeats are tested before the rate, so they use up none of the 30 places. A report written at
  // 0 s is only counted at 59 s, and at 60 s it may be written again.
  if (it != s.seen.end() && now - it->second.written < kRepeatWindow) {
    ++it->second.repeats;
    ++s.repeatsCounted;
    return false;
  }
  // The rate window is fixed, not sliding: it opens with the first report that arrives after the
  // previous window ended. One opened at 10 s takes reports until just before 70 s, and the report
  // at 70 s opens the next.
  if (!s.rateStarted || now - s.rateStart >= kRepeatWindow) {
    s.rateStart = now;
    s.rateCount = 0;
    s.rateStarted = true;
  }
  // The 30th report of a window passes and the 31st is dropped. A dropped report leaves its entry
  // in `seen` untouched, so repeats counted earlier are still there for the next one written.
  if (s.rateCount >= kReportsPerWindow) {
    ++s.droppedSinceWritten;
    ++s.droppedOverRate;
    return false;
  }
  ++s.rateCount;
  // Read before the clean-up below, which may erase the very entry `it` points to. A report
  // written at 0 s and repeated at 10 s and 20 s carries 2 when it is written at 60 s.
  repeats = it != s.seen.end() ? it->second.repeats : 0;
  dropped = std::exchange(s.droppedSinceWritten, 0);
  if (s.seen.size() > 4096)  // only reports still inside their window need remembering
    std::erase_if(s.seen, [&](const auto& e) { return now - e.second.written >= kRepeatWindow; });
  // Starts a new repeat window for this report with its count back at zero.
  s.seen[key] = {now, 0};
  return true;
}

// The time of writing in nanoseconds, 20 digits, strictly increasing within the process.
std::string WriteStamp() {
  static std::atomic<std::uint64_t> last{0};
  auto now = static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count());
  // A failed exchange loads the current value into prev, so each try computes the maximum afresh.
  // If the last stamp was 100 and the clock still says 100, or has gone back, the new stamp is
  // 101.
  std::uint64_t prev = last.load();
  while (!last.compare_exchange_weak(prev, std::max(now, prev + 1))) {
  }
  // After the successful exchange prev holds the value that was replaced, so the same formula
  // yields exactly the stamp that was stored.
  now = std::max(now, prev + 1);
  // The largest 64-bit value has 20 digits, so the width is constant and the text fits with its
  // terminator.
  char text[24];
  std::snprintf(text, sizeof text, "%020llu", static_cast<unsigned long long>(now));
  return text;
}

// Removes the oldest report files until the folder is within its bounds; the newest always stays.
void BoundFolder(const fs::path& folder) {
  // Names begin with the time of writing at a fixed width: their order is the order they were written in.
  struct File {
    fs::path path;
    std::uintmax_t size;
  };
  std::vector<File> files;
  // File errors go into error codes, so a folder that cannot be listed ends the scan instead of
  // throwing into the report that was just written.
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Temporary files begin with a dot and end in .tmp, so a report still being written, perhaps
    // by another thread, is neither counted nor removed.
    if (name.rfind("report-", 0) != 0 || it->path().extension() != ".json") continue;
    // Kept apart from `ec`, which controls the loop: a file that vanishes during the scan is
    // skipped and the scan goes on.
    std::error_code fileError;
    if (!it->is_regular_file(fileError)) continue;
    const auto size = it->file_size(fileError);
    if (!fileError) files.push_back({it->path(), size});
  }
  std::sort(files.begin(), files.end(), [](const File& a, const File& b) { return a.path < b.path; });
  std::uintmax_t total = 0;
  for (const auto& f : files) total += f.size;
  std::size_t count = files.size();
  std::vector<fs::path> removed;
  // The bound i + 1 < size spares the last, newest file even when it alone exceeds the byte limit.
  // With 201 small files one is removed and the loop stops at 200.
  for (std::size_t i = 0; i + 1 < files.size() && (count > kMaxFolderFiles || total > kMaxFolderBytes); ++i) {
    // A file that could not be removed still counts towards the totals, so the loop goes on to the
    // next oldest instead.
    if (!fs::remove(files[i].path, ec) || ec) continue;
    total -= files[i].size;
    --count;
    removed.push_back(files[i].path);
  }
  if (removed.empty()) return;
  // Locked only after the disk work, to drop the removed paths from what ReportFiles returns. The
  // caller must not hold the lock already.
  std::lock_guard lock(S().mu);
  std::erase_if(S().files,
                [&](const fs::path& p) { return std::find(removed.begin(), removed.end(), p) != removed.end(); });
}

// Runs jobs one at a time in the order they were queued, and never returns.
void CrashThreadLoop() {
  auto& s = S();
  std::unique_lock lock(s.mu);
  for (;;) {
    // The condition is also tested before sleeping, so a job queued before the thread got here is
    // not missed, and a spurious wake-up does no harm.
    s.wake.wait(lock, [&] { return !s.jobs.empty(); });
    auto job = std::move(s.jobs.front());
    s.jobs.pop_front();
    // Jobs take the same mutex in Ask and WriteReport, so running one with the lock held would
    // deadlock.
    lock.unlock();
    job();
    lock.lock();
  }
}

// Runs `fn` on the crash thread and waits for it; inline when already there (a callback that reports).
template <class R>
R OnCrashThread(std::function<R()> fn) {
  auto& s = S();
  // The task carries the result, or an exception thrown by `fn`, through the future to the caller
  // waiting in get().
  std::packaged_task<R()> task(std::move(fn));
  auto result = task.get_future();
  bool here = false;
  {
    std::lock_guard lock(s.mu);
    // The thread is started on first use. It needs the mutex held here before it can take a job,
    // so crashThread is set by the time any job runs.
    if (!s.threadStarted) {
      std::thread t(CrashThreadLoop);
      s.crashThread = t.get_id();
      t.detach();
      s.threadStarted = true;
    }
    here = std::this_thread::get_id() == s.crashThread;
    if (!here) {
      // A packaged_task cannot be copied, which std::function requires, so the job refers to the
      // local one. Waiting in result.get() keeps this frame alive until the result is there.
      s.jobs.emplace_back([&task] { task(); });
      s.wake.notify_one();
    }
  }
  // On the crash thread itself, queueing and waiting would block forever, as no other thread takes
  // jobs. The call comes after the lock is released because `fn` may need it.
  if (here) task();
  return result.get();
}

// On the crash thread: the host's answer, copied at once (the pointer is the host's for this call only).
std::optional<std::string> Ask(int32_t methodId, int32_t crashType, int32_t result) {
  // The function pointer is copied and called without the lock, so the host's callback may call
  // the zq_ entries, many of which take it.
  ZqEnginexCallbackFn fn;
  {
    std::lock_guard lock(S().mu);
    fn = S().callback;
  }
  // No callback gives no value, whereas a callback that answers null gives an empty text;
  // AskCallback passes this difference on.
  if (!fn) return std::nullopt;
  const char* answer = fn(methodId, crashType, result);
  return answer ? std::string(answer) : std::string();
}

// On the crash thread: asks for the attachments, then writes the report file.
// A report is stored on disk, so every text in it is masked before it is written; masking text by text keeps the
// file JSON whatever a text holds (an unclosed quote included) and each text as it was sent otherwise.
void MaskTexts(json& value) {
  // Walks arrays and objects down to their strings and replaces them in place; numbers, booleans
  // and null stay as they are.
  if (value.is_string())
    value = cp::secrets::Mask(value.get_ref<const std::string&>());
  else if (value.is_structured())
    for (auto& e : value) MaskTexts(e);
}
std::string Masked(json report) {
  // The report was taken by value, so the masking changes this copy and not the caller's.
  MaskTexts(report);
  // Invalid UTF-8 in a text is written replaced, never thrown on.
  return cp::secrets::DumpJson(report, 2, ' ', false, json::error_handler_t::replace);
}

std::string WriteReport(json report, int32_t crashType) {
  auto& s = S();
  // Both flags are read once, so a report that asked question 1013 also asks 1014 at the end, even
  // if the setting changes in between.
  bool ask, askLog;
  {
    std::lock_guard lock(s.mu);
    ask = s.crashCallback;
    askLog = s.logCallback;
  }
  if (ask) {
    // The questions are asked before the block below takes the lock, since Ask takes it too. With
    // the flag set but no function installed the field is an empty text.
    report["extraData"] = Ask(1011, crashType, 0).value_or("");
    report["extraMessage"] = Ask(1012, crashType, 0).value_or("");
  }
  if (askLog) report["logPath"] = Ask(1013, crashType, 0).value_or("");
  const std::string uuid = State::RandomHex(32);
  fs::path folder;
  std::function<void(const fs::path&)> listener;
  {
    // The texts the host has set are taken in one locked step, after the callback has answered, so
    // values the callback itself sets through the zq_ entries are included.
    std::lock_guard lock(s.mu);
    report["crashUuid"] = uuid;
    report["appId"] = s.appId;
    report["appVersion"] = s.appVersion;
    report["userId"] = s.userId;
    report["deviceModel"] = s.deviceModel;
    report["serverUrl"] = s.serverUrl;
    report["serverEnv"] = s.serverEnv;
    report["gameType"] = s.gameType;
    report["scene"] = s.scene;
    report["sceneData"] = s.sceneData;
    report["engine"] = s.engine;
    report["gpu"] = s.gpu;
    report["time"] = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    // Set whether or not a file gets written, so zq_getCrashUuidAdapter also names reports kept in
    // memory only.
    s.lastUuid = uuid;
    // Folder and listener are copied so that the file work and the listener run without the lock;
    // a change made meanwhile applies to the next report.
    folder = s.folder;
    listener = s.listener;
  }
  // The same masked text goes to the file, to the list behind Reports() and to the caller.
  const std::string text = Masked(report);
  fs::path written;
  if (!folder.empty()) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The temporary file lies in the same folder, so the rename stays within one file system and a
    // reader never finds a half-written file under the final name.
    const fs::path temp = folder / (".report-" + uuid + ".json.tmp");
    // The stamp comes before the uuid because BoundFolder sorts by name to find the oldest files.
    const fs::path final = folder / ("report-" + WriteStamp() + "-" + uuid + ".json");
    {
      // The inner block closes the stream before the rename.
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << text;
      out.flush();
      // After a failed write the partial file is deleted, so the exists() test below skips the
      // rename.
      if (!out) fs::remove(temp, ec);
    }
    if (fs::exists(temp, ec)) {
      fs::rename(temp, final, ec);
      // `written` stays empty unless the rename succeeded; the file list, the folder clean-up and
      // the listener all depend on it.
      if (!ec) written = final;
      else fs::remove(temp, ec);
    }
  }
  {
    std::lock_guard lock(s.mu);
    // The text is remembered even when no folder is set or the file could not be written.
    s.reports.push_back(text);
    if (s.reports.size() > kKeptReports) s.reports.erase(s.reports.begin());
    if (!written.empty()) s.files.push_back(written);
    if (s.files.size() > kKeptReports) s.files.erase(s.files.begin());
  }
  // Runs after the new path was added to the list and the lock released, because BoundFolder takes
  // the lock to drop removed paths from that list.
  if (!written.empty()) BoundFolder(folder);
  // Called without the lock, so the listener may use Reports() or ReportFiles() and will find the
  // new report there.
  if (!written.empty() && listener) listener(written);
  // Asked last, once the report is stored and the listener has been told; the answer is not used.
  if (askLog) (void)Ask(1014, crashType, 0);
  return text;
}

}  // namespace

Journal& Calls() { return S().journal; }

// The clock, the ids and a running crash thread stay, as do the folder and listener.
void Reset() {
  auto& s = S();
  std::lock_guard lock(s.mu);
  s.journal.Clear();
  s.callback = nullptr;
  s.crashCallback = s.logCallback = s.initialized = false;
  s.appId.clear(), s.appVersion.clear(), s.userId.clear(), s.deviceModel.clear(), s.serverUrl.clear();
  s.scene.clear(), s.logPath.clear(), s.serverEnv.clear();
  s.gameType = 0;
  s.engine = json::object(), s.gpu = json::object(), s.sceneData = json::object();
  s.logRecords.clear(), s.reports.clear(), s.files.clear();
  // With the memory of earlier reports gone, an exception written just before a Reset is written
  // again instead of being counted as a repeat.
  s.seen.clear();
  // Enough to restart the rate: the next Admit sees it and sets the start time itself.
  s.rateStarted = false;
  s.rateCount = 0;
  s.droppedSinceWritten = s.repeatsCounted = s.droppedOverRate = 0;
}

void SetClock(std::function<std::chrono::steady_clock::time_point()> clock) {
  std::lock_guard lock(S().mu);
  S().clock = std::move(clock);
}
std::uint64_t RepeatsCounted() {
  std::lock_guard lock(S().mu);
  return S().repeatsCounted;
}
std::uint64_t DroppedOverRate() {
  std::lock_guard lock(S().mu);
  return S().droppedOverRate;
}

void SetReportFolder(fs::path folder) {
  std::lock_guard lock(S().mu);
  S().folder = std::move(folder);
}
fs::path ReportFolder() {
  std::lock_guard lock(S().mu);
  return S().folder;
}
void SetReportListener(std::function<void(const fs::path&)> listener) {
  std::lock_guard lock(S().mu);
  S().listener = std::move(listener);
}
std::vector<std::string> Reports() {
  std::lock_guard lock(S().mu);
  return S().reports;
}
std::vector<fs::path> ReportFiles() {
  std::lock_guard lock(S().mu);
  return S().files;
}
std::string RaiseNativeCrash(int32_t crashType) {
  // Goes straight to WriteReport without Admit, so neither the repeat window nor the rate holds a
  // native crash back. The caller waits until the report is finished.
  return OnCrashThread<std::string>([crashType] {
    return WriteReport(json{{"kind", "native crash"}, {"crashType", crashType}}, crashType);
  });
}
std::optional<std::string> AskCallback(int32_t methodId, int32_t crashType, int32_t logUploadResult) {
  return OnCrashThread<std::optional<std::string>>(
      [=] { return Ask(methodId, crashType, logUploadResult); });
}
std::thread::id CrashThreadId() {
  (void)OnCrashThread<int>([] { return 0; });
  // The empty job above has started the thread if need be, so the id is a real one even on first
  // use.
  std::lock_guard lock(S().mu);
  return S().crashThread;
}
bool Initialized() {
  std::lock_guard lock(S().mu);
  return S().initialized;
}
bool CrashCallbackEnabled() {
  std::lock_guard lock(S().mu);
  return S().crashCallback;
}
bool CallbackInstalled() {
  std::lock_guard lock(S().mu);
  return S().callback != nullptr;
}
std::vector<std::pair<int32_t, std::string>> LogRecords() {
  std::lock_guard lock(S().mu);
  return S().logRecords;
}

namespace {
// Any nonzero flag is journaled as "1", so 1 and -1 look the same in the journal.
std::string B(int32_t v) { return v ? "1" : "0"; }
template <class F>
void Set(F&& f) {
  // `f` runs with the state locked, so it must not call a function that takes the same lock, such
  // as Ask or Reports.
  std::lock_guard lock(S().mu);
  f(S());
}
}  // namespace

extern "C" {

void zq_configDebugModeAdapter(int32_t enable) { Record("zq_configDebugModeAdapter", {B(enable)}); }
void zq_configGameTypeAdapter(int32_t gameType) {
  Record("zq_configGameTypeAdapter", {std::to_string(gameType)});
  Set([&](State& s) { s.gameType = gameType; });
}
void zq_configAutoReportLogLevelAdapter(int32_t level) {
  Record("zq_configAutoReportLogLevelAdapter", {std::to_string(level)});
}
void zq_configCallbackTypeAdapter(int32_t callbackType) {
  // Entries like this one, without a Set, are only journaled and change nothing in later reports.
  Record("zq_configCallbackTypeAdapter", {std::to_string(callbackType)});
}
void zq_configCrashServerUrlAdapter(const char* serverUrl) {
  Record("zq_configCrashServerUrlAdapter", {ArgText(serverUrl)});
  Set([&](State& s) { s.serverUrl = T(serverUrl); });
}
void zq_configDefaultAdapter(const char* channel, const char* version, const char* user, int64_t delay) {
  Record("zq_configDefaultAdapter", {ArgText(channel), ArgText(version), ArgText(user), std::to_string(delay)});
}
void zq_setGpuInfo(const char* version, const char* vendor, const char* renderer) {
  Record("zq_setGpuInfo", {ArgText(version), ArgText(vendor), ArgText(renderer)});
  // Replaces all three values at once; a null argument clears its field to an empty text instead
  // of keeping the old one.
  Set([&](State& s) { s.gpu = json{{"version", T(version)}, {"vendor", T(vendor)}, {"renderer", T(renderer)}}; });
}
void zq_initWithAppIdAdapter(const char* appId) {
  Record("zq_initWithAppIdAdapter", {ArgText(appId)});
  // Both fields change under one lock, so no reader sees the library initialized with the old app
  // id.
  Set([&](State& s) {
    s.appId = T(appId);
    s.initialized = true;
  });
}
void zq_setEngineInfo(const char* version, const char* buildConfig, const char* language, const char* locale) {
  Record("zq_setEngineInfo", {ArgText(version), ArgText(buildConfig), ArgText(language), ArgText(locale)});
  Set([&](State& s) {
    s.engine = json{{"version", T(version)}, {"buildConfig", T(buildConfig)}, {"language", T(language)},
                    {"locale", T(locale)}};
  });
}
void zq_logRecordAdapter(int32_t level, const char* message) {
  Record("zq_logRecordAdapter", {std::to_string(level), ArgText(message)});
  Set([&](State& s) { s.logRecords.emplace_back(level, T(message)); });
}
void zq_addSceneDataAdapter(const char* key, const char* value) {
  Record("zq_addSceneDataAdapter", {ArgText(key), ArgText(value)});
  // A repeated key overwrites its earlier value, and a null key is stored under the empty name.
  Set([&](State& s) { s.sceneData[T(key)] = T(value); });
}
void zq_setUserIdAdapter(const char* userId) {
  Record("zq_setUserIdAdapter", {ArgText(userId)});
  Set([&](State& s) { s.userId = T(userId); });
}
void zq_setSceneAdapter(const char* sceneId, int32_t upload) {
  Record("zq_setSceneAdapter", {ArgText(sceneId), B(upload)});
  Set([&](State& s) { s.scene = T(sceneId); });
}
void zq_setAppVersionAdapter(const char* appVersion) {
  Record("zq_setAppVersionAdapter", {ArgText(appVersion)});
  Set([&](State& s) { s.appVersion = T(appVersion); });
}
void zq_setDeviceIdAdapter(const char* deviceId) { Record("zq_setDeviceIdAdapter", {ArgText(deviceId)}); }
void zq_setCustomizedDeviceIDAdapter(const char* deviceId) {
  Record("zq_setCustomizedDeviceIDAdapter", {ArgText(deviceId)});
}
void zq_setCustomizedMatchIDAdapter(const char* matchId) {
  Record("zq_setCustomizedMatchIDAdapter", {ArgText(matchId)});
}
void zq_setDeviceModelAdapter(const char* deviceModel) {
  Record("zq_setDeviceModelAdapter", {ArgText(deviceModel)});
  Set([&](State& s) { s.deviceModel = T(deviceModel); });
}
void zq_setLogPathAdapter(const char* logPath) {
  Record("zq_setLogPathAdapter", {ArgText(logPath)});
  Set([&](State& s) { s.logPath = T(logPath); });
}
void zq_setCallbackMsgAdapter(const char* data) { Record("zq_setCallbackMsgAdapter", {ArgText(data)}); }
void zq_setServerEnv(const char* serverEnv) {
  Record("zq_setServerEnv", {ArgText(serverEnv)});
  Set([&](State& s) { s.serverEnv = T(serverEnv); });
}
void zq_reportLogInfo(const char* msgType, const char* msg) {
  Record("zq_reportLogInfo", {ArgText(msgType), ArgText(msg)});
}
void zq_reportExceptionAdapter(int32_t type, const char* name, const char* message, const char* stackTrace,
                               const char* extras, const char* params, int32_t quitProgram, int32_t dumpNativeType,
                               const char* errorAttachmentPath) {
  // Long texts are cut for the journal as well. Null goes to ArgText instead, because Capped would
  // turn it into an empty text.
  auto arg = [](const char* text) { return text ? Capped(text) : ArgText(text); };
  Record("zq_reportExceptionAdapter",
         {std::to_string(type), arg(name), arg(message), arg(stackTrace), arg(extras), arg(params), B(quitProgram),
          std::to_string(dumpNativeType), arg(errorAttachmentPath)});
  // The cut texts serve both the key and the report, so what is compared is what would be written.
  const std::string nameText = Capped(name), messageText = Capped(message), stackText = Capped(stackTrace);
  // The zero characters mark where each text ends, and C strings cannot contain one: name "ab"
  // with message "c" gives a different input than "a" with "bc". Extras and params are left out,
  // so reports differing only there count as repeats.
  const std::size_t key =
      std::hash<std::string>{}(std::to_string(type) + '\0' + nameText + '\0' + messageText + '\0' + stackText);
  std::uint64_t repeats = 0, dropped = 0;
  {
    std::lock_guard lock(S().mu);
    // A report that is held back is already in the journal, but it builds no JSON and asks the
    // host nothing.
    if (!Admit(S(), key, repeats, dropped)) return;
  }
  json report{{"kind", "exception"},
              {"type", type},
              {"name", nameText},
              {"message", messageText},
              {"stackTrace", stackText},
              {"extras", Capped(extras)},
              {"params", params ? json(Capped(params)) : json(nullptr)},
              {"quitProgram", quitProgram != 0},
              {"dumpNativeType", dumpNativeType},
              {"errorAttachmentPath", T(errorAttachmentPath)}};
  // Both counts appear only when they are not zero, so a reader must take a missing field as 0.
  if (repeats) report["repeats"] = repeats;
  if (dropped) report["droppedBefore"] = dropped;
  // A reported exception is written on the reporting thread, which the library asks for the attachments.
  (void)WriteReport(std::move(report), 0);
}
const char* zq_getSDKDefinedDeviceIDAdapter(void) {
  Record("zq_getSDKDefinedDeviceIDAdapter");
  std::lock_guard lock(S().mu);
  S().deviceIdText = S().deviceId;
  return S().deviceIdText.c_str();
}
const char* zq_getSDKSessionIDAdapter(void) {
  Record("zq_getSDKSessionIDAdapter");
  std::lock_guard lock(S().mu);
  S().sessionText = S().sessionId;
  return S().sessionText.c_str();
}
const char* zq_getCrashUuidAdapter(void) {
  Record("zq_getCrashUuidAdapter");
  std::lock_guard lock(S().mu);
  // Empty before the first report. The copy lets the returned pointer survive a new report, which
  // changes lastUuid but not this buffer.
  S().uuidText = S().lastUuid;
  return S().uuidText.c_str();
}
int64_t zq_getCrashThreadId(void) {
  Record("zq_getCrashThreadId");
  return 0;
}
int32_t zq_getExceptionType(const char* name) {
  Record("zq_getExceptionType", {ArgText(name)});
  // The answer is 4 whatever the name.
  return 4;
}
void zq_setLogcatBufferSize(int32_t size) { Record("zq_setLogcatBufferSize", {std::to_string(size)}); }
void zq_startDumpRoutine(int32_t dumpMode, int32_t startTimeMode, int64_t startTime, int64_t dumpInterval,
                         int32_t dumpTimes, int32_t saveLocal, const char* savePath) {
  Record("zq_startDumpRoutine", {std::to_string(dumpMode), std::to_string(startTimeMode), std::to_string(startTime),
                                 std::to_string(dumpInterval), std::to_string(dumpTimes), B(saveLocal),
                                 ArgText(savePath)});
}
void zq_startMonitorFdCount(int32_t interval, int32_t limit, int32_t dumpType) {
  Record("zq_startMonitorFdCount", {std::to_string(interval), std::to_string(limit), std::to_string(dumpType)});
}
void zq_reRegistAllMonitorsAdapter(void) { Record("zq_reRegistAllMonitorsAdapter"); }
void zq_closeAllMonitorsAdapter(void) { Record("zq_closeAllMonitorsAdapter"); }
void zq_setEnableGetPackageInfo(int32_t enable) { Record("zq_setEnableGetPackageInfo", {B(enable)}); }
void zq_setCatchMultiSignal(int32_t enable) { Record("zq_setCatchMultiSignal", {B(enable)}); }
void zq_enableDetailedPageTracing(int32_t enable) { Record("zq_enableDetailedPageTracing", {B(enable)}); }
void zq_useSavedUserId(int32_t enable) { Record("zq_useSavedUserId", {B(enable)}); }
void zq_enginexCrashCallback(void) {
  Record("zq_enginexCrashCallback");
  // From now on WriteReport asks questions 1011 and 1012; the function that answers them is
  // installed separately with zq_setEnginexCallback.
  Set([](State& s) { s.crashCallback = true; });
}
void zq_unregisterEnginexCrashCallback(void) {
  Record("zq_unregisterEnginexCrashCallback");
  Set([](State& s) { s.crashCallback = false; });
}
void zq_enginexCrashLogCallback(void) {
  Record("zq_enginexCrashLogCallback");
  // Turns on questions 1013 and 1014. The unregister entry above does not clear this flag; Reset
  // does.
  Set([](State& s) { s.logCallback = true; });
}
void zq_setEnginexCallback(ZqEnginexCallbackFn callback) {
  Record("zq_setEnginexCallback", {callback ? "<fn>" : "<null>"});
  // Null removes the callback. The two flags stay as they are, so later reports get empty texts
  // for the questions they ask.
  Set([&](State& s) { s.callback = callback; });
}

}  // extern "C"

}  // namespace cp::sdk::faultrey
