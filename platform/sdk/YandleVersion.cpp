// The update component's version managers (current and "VKRAN" entries) over one job engine that really
// updates: version description and file list over https, verified downloads, staged install.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/engine/HostFiles.h"
#include "platform/sdk/FileFetch.h"
#include "platform/sdk/YandleControl.h"
#include "platform/sdk/YandleInstall.h"
#include "platform/sdk/YandleInternal.h"
#include "platform/sdk/yandle.h"
#include "platform/secrets/Json.h"
#include "platform/web/WebRequest.h"

namespace cp::sdk::yandle {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Stage numbers the job reports.
enum Stage : int32_t {
  // Enter stores the number in the manager, so progress and error callbacks carry the stage the
  // job is at. InjectError looks faults up by the same numbers.
  kVersion = 69,
  kApkList = 71,
  kApkDownload = 73,
  kApkCheck = 79,
  kResList = 91,
  kResDownload = 94,
  kResInstall = 95,
};

// Any pointer may be null and is tested before its call. The token goes back to the host with each
// callback, unread here. `former` selects which of the two error signatures Fail uses.
struct CallbackObject {
  bool former = false;
  YandleOnGetNewVersionInfoFn onVersion = nullptr;
  YandleOnProgressFn onProgress = nullptr;
  YandleOnProgressDetailFn onProgressDetail = nullptr;
  YandleOnErrorFn onError = nullptr;
  VkranOnErrorFn onErrorFormer = nullptr;
  YandleOnSuccessFn onSuccess = nullptr;
  YandleOnNoticeInstallApkFn onInstallApk = nullptr;
  YandleOnActionMsgFn onActionMsg = nullptr;
  YandleOnNoticeSourceExtractFn onSourceExtract = nullptr;
  YandleOnNoticeNextActionFn onNextAction = nullptr;
  uintptr_t token = 0;
};

struct Config {
  bool packageJob = false;
  std::string tempDir, server, curSrc, curApp, extractPath, packageDir;
  int maxTasks = 4;
  bool noticeExtract = false;
};

struct Version {
  uint16_t part[4] = {0, 0, 0, 0};
  bool valid = false;
};

// "a.b.c.d": one to four decimal parts of 16 bits each.
Version ParseVersion(const std::string& text) {
  Version v;
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    const std::size_t end = std::min(text.find('.', start), text.size());
    const std::string piece = text.substr(start, end - start);
    // Five digits at most keeps stoul within range; a piece such as "99999" passes here and is
    // refused by the next check.
    if (piece.empty() || piece.size() > 5 || piece.find_first_not_of("0123456789") != std::string::npos) return {};
    const unsigned long n = std::stoul(piece);
    if (n > 65535) return {};
    v.part[i] = static_cast<uint16_t>(n);
    // For "1.2" the end of the text is reached in the second pass, leaving the last two parts 0.
    // For "1.2." the third piece is empty and the whole text is refused.
    if (end == text.size()) {
      v.valid = true;
      return v;
    }
    start = end + 1;
  }
  // Four parts were read and text is left, as in "1.2.3.4.5".
  return {};
}

// An invalid version equals nothing, not even another invalid one, so a job whose current version
// cannot be read counts as needing an update.
bool SameVersion(const Version& a, const Version& b) {
  return a.valid && b.valid && std::equal(a.part, a.part + 4, b.part);
}

// Poll drives the job from left to right. AwaitVersion and AwaitExtract are left through the
// host's answer in NextStage, or through Cancel; AwaitExtract is skipped unless the configuration
// asked for it. Done follows success, failure and cancel alike, and CheckUpdate may start again
// from there.
enum class Phase { Idle, Version, List, AwaitVersion, StartDownload, Download, AwaitExtract, Install, Succeed, Done };

// One listed file. Once ParseFileList accepts the list, the path has passed IsSafeRelativePath and
// the digest is 64 lower-case hex digits.
struct Entry {
  std::string path;
  uint64_t size = 0;
  std::string sha256;
};

// One update job and its settings. The lock in State guards the map that finds a manager, not
// these fields, so calls that change the same manager must not overlap.
struct Manager {
  bool former = false;
  // `released` tells a Poll still on the stack to stop stepping: its own shared pointer keeps the
  // manager alive after the map has dropped it.
  bool initialised = false, released = false;
  uintptr_t callback = 0;
  // Set by Fail and by a refused init. A successful init clears it; a new check does not.
  uint32_t lastError = 0;
  Config cfg;
  Phase phase = Phase::Idle;
  int32_t stage = 0;
  std::unique_ptr<web::WebRequest> request;
  std::string listUrl;
  std::vector<Entry> entries;
  uint64_t total = 0;
  bool needUpdate = false, forced = false;
  Version current, offered;
  // Set while a download runs. An empty pointer means there is nothing to abort, which
  // EndTransfers relies on.
  std::unique_ptr<FileSetFetch> fetch;
  // An ended job's aborted transfers, until the network thread is done with them: one may still create its
  // temporary file in the staging folder, or rename a finished one into it, after the folder was removed.
  std::unique_ptr<FileSetFetch> settling;
  std::chrono::steady_clock::time_point jobDeadline;
  // No byte count equals this start value, so the first poll of a download reports progress even
  // at 0 bytes.
  uint64_t reportedNow = UINT64_MAX;
  uint32_t filesDone = 0;
  std::vector<std::tuple<uint8_t, uint64_t, std::string>> packages;

  // Goes into the error codes, so that the same failure reads differently for a package job and a
  // resource job.
  uint32_t Second() const { return cfg.packageJob ? 10 : 8; }
  // The name depends on the temporary folder alone, so managers that run at the same time need
  // different temporary folders.
  std::string Staging() const { return cfg.tempDir + "/yandle-staging"; }
};

// How long the job's transfers may take: each text, each file (a base plus its size at a least speed) and the
// whole download (the same for the total), so a server that drips ends the job with a time-out.
struct Deadlines {
  long textMs = 30000;
  long fileBaseMs = 60000;
  long jobBaseMs = 120000;
  uint64_t minBytesPerSecond = 32768;

  // Whole seconds at the least speed are added to the base. A file of 10 MiB is 10485760 / 32768 =
  // 320 seconds, so with the default base of 60000 it gets 380000 ms; a file below 32768 bytes
  // gets the base alone. The inner max keeps a configured speed of 0 from dividing by zero.
  long For(long baseMs, uint64_t bytes) const {
    const uint64_t ms = static_cast<uint64_t>(baseMs) + bytes / std::max<uint64_t>(1, minBytesPerSecond) * 1000;
    return static_cast<long>(std::min<uint64_t>(ms, uint64_t{1} << 40));
  }
};

// Shared by all managers and callback objects. The mutex is not recursive and is released before
// any host callback runs, so a callback may call the entries again; new code has to keep it that
// way.
struct State {
  std::mutex mutex;
  Deadlines deadlines;
  Journal journal;
  // Managers and callback objects draw from one counter that is not reset, so a stale handle finds
  // nothing instead of someone else's object, and 0 can mean "none".
  uintptr_t nextHandle = 0x1000;
  std::map<uintptr_t, std::shared_ptr<Manager>> managers;
  std::map<uintptr_t, CallbackObject> callbacks;
  // Stays in force for every init until it is changed or reset, unlike the injected stage errors,
  // the move failure and the stop, which are used up when taken.
  std::optional<uint32_t> initError;
  bool checkResult = true;
  std::map<int32_t, uint32_t> injected;
  std::optional<std::size_t> failMove;
  std::optional<std::size_t> stopAt;
  // Not tied to a manager: whichever one is polled next takes the whole queue and delivers it
  // through its own callback object.
  std::deque<std::function<void(const CallbackObject&)>> queued;
  std::optional<std::thread::id> pollThread;
};

State& S() {
  static State* state = new State();  // never destroyed: entries may run during process exit
  return *state;
}

// Returns a shared copy, so the manager stays alive for the caller even when another call releases
// the handle meanwhile. An unknown handle gives null.
std::shared_ptr<Manager> Find(uintptr_t handle) {
  std::lock_guard lock(S().mutex);
  auto it = S().managers.find(handle);
  return it == S().managers.end() ? nullptr : it->second;
}

// Returns a copy rather than a reference, because the host may destroy the object from inside the
// very callback being made.
std::optional<CallbackObject> CallbackOf(const Manager& m) {
  std::lock_guard lock(S().mutex);
  auto it = S().callbacks.find(m.callback);
  if (it == S().callbacks.end()) return std::nullopt;
  return it->second;
}

// Writes the handle in decimal: the first one, 0x1000, stands in the journal as "4096".
std::string Hex(uintptr_t h) { return std::to_string(h); }

// Low byte first whatever the machine's own order: 0x0102 in two bytes becomes 02 01.
void PutLE(uint8_t* p, uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The version record as the native side lays it out: 48 bytes, or 56 for the older copy.
std::vector<uint8_t> VersionRecord(const Manager& m) {
  // Both layouts share the offsets filled below; in the longer one bytes 48 to 55 stay zero, like
  // every byte not written here.
  std::vector<uint8_t> r(m.former ? 56 : 48, 0);
  r[0] = m.cfg.packageJob ? 1 : 0;
  r[1] = m.needUpdate ? 1 : 0;
  r[2] = m.forced ? 1 : 0;
  // A version takes eight bytes, two for each part: the offered one fills bytes 6 to 13, the
  // current one 32 to 39.
  auto putVersion = [&](std::size_t at, const Version& v) {
    for (int i = 0; i < 3; ++i) PutLE(&r[at + 2 * i], v.part[i], 2);
    PutLE(&r[at + 6], v.part[3], 2);
  };
  putVersion(6, m.offered);
  // Two sizes stand side by side: this one is 0 when no update is needed, the next is the full
  // size of the list either way.
  PutLE(&r[16], m.needUpdate ? m.total : 0, 8);
  PutLE(&r[24], m.total, 8);
  putVersion(32, m.current);
  if (!m.former) r[42] = 1;  // a normal version
  return r;
}

// Calls the manager's callback object outside the lock; false when the object is gone.
template <class F>
bool Deliver(Manager& m, F&& call) {
  // The callers here ignore the result: once its callback object is destroyed a job goes on
  // silently.
  auto cb = CallbackOf(m);
  if (!cb) return false;
  call(*cb);
  return true;
}

void ReportProgress(Manager& m, uint64_t total, uint64_t now) {
  Deliver(m, [&](const CallbackObject& c) {
    if (c.onProgress) c.onProgress(c.token, m.stage, total, now);
  });
}

void CleanStaging(const Manager& m) {
  std::error_code ec;
  // Without this test a manager that was never configured would point at "/yandle-staging" in the
  // root of the file system. Errors are dropped, as StartDownloads clears the folder again before
  // it fills it.
  if (!m.cfg.tempDir.empty()) fs::remove_all(m.Staging(), ec);
}

// Aborts the job's transfers; the staging folder is cleaned again once they have settled (see Poll).
void EndTransfers(Manager& m) {
  // With nothing running, a set still settling from an earlier job keeps its place.
  if (!m.fetch) return;
  m.fetch->Abort();
  m.settling = std::move(m.fetch);
}

// The single way a job ends in error. Everything is put away and the phase and code are set before
// the callback, so the host can read the last error or start a new check from inside it. Nothing
// may touch the manager after the delivery, or it would disturb that new job.
void Fail(Manager& m, uint32_t code) {
  EndTransfers(m);
  m.request.reset();
  CleanStaging(m);
  m.phase = Phase::Done;
  m.lastError = code;
  Deliver(m, [&](const CallbackObject& c) {
    if (c.former && c.onErrorFormer)
      c.onErrorFormer(c.token, m.stage, code, std::to_string(code).c_str());
    else if (!c.former && c.onError)
      c.onError(c.token, m.stage, code);
  });
}

// Enters a stage; false when an injected fault ended the job there.
bool Enter(Manager& m, int32_t stage) {
  // Set before the fault is looked up, so an injected error is reported with the stage it was
  // meant for.
  m.stage = stage;
  std::optional<uint32_t> code;
  {
    // The lock ends with this block: Fail delivers a callback, and finding the callback object
    // takes the same mutex.
    std::lock_guard lock(S().mutex);
    auto it = S().injected.find(stage);
    if (it != S().injected.end()) {
      code = it->second;
      // A fault fires once; the next job passes this stage.
      S().injected.erase(it);
    }
  }
  if (!code) return true;
  Fail(m, *code);
  return false;
}

// Serves the two JSON texts as well as the file downloads, so a time-out or network error maps to
// the same code for either. A refused fetch counts as a bad file list.
uint32_t FetchFailureCode(const Manager& m, const FetchFailure& f) {
  switch (f.kind) {
    case FetchFailure::Kind::SizeMismatch:
      return SizeMismatch(m.Second());
    case FetchFailure::Kind::HashMismatch:
      return HashMismatch(m.Second());
    case FetchFailure::Kind::Refused:
      return BadFileList(m.Second());
    default:
      return ErrorCode(1, 2, m.Second(), DownloadErrorDetail(f));
  }
}

std::string FolderOf(const std::string& url) { return url.substr(0, url.rfind('/')); }

// Starts a GET of a small JSON text; the job goes on when it is done.
Deadlines CurrentDeadlines() {
  // Copied under the lock, so the values one download uses belong together even when SetDeadlines
  // runs meanwhile.
  std::lock_guard lock(S().mutex);
  return S().deadlines;
}

void StartText(Manager& m, const std::string& url) {
  // Kept in the manager: later polls ask it through TakeJson whether it is done, so no poll waits
  // for the network.
  m.request = web::WebRequest::Get(url);
  m.request->SetHttpsOnly(true);
  m.request->SetTotalTimeoutMs(CurrentDeadlines().textMs);
  m.request->Send();
}

// The finished text, or a failure reported at the current stage (nullopt either way while running).
std::optional<json> TakeJson(Manager& m, bool& failed) {
  failed = false;
  if (!m.request || !m.request->IsDone()) return std::nullopt;
  // Taken out of the manager first, since an empty request is what tells the Version phase that
  // nothing has been sent yet.
  auto request = std::move(m.request);
  // Fail has ended the job by the time nullopt comes back from here, so the callers return at
  // once, just as they do while the request still runs.
  if (request->GetResult() != web::Result::Success) {
    failed = true;
    Fail(m, FetchFailureCode(m, RequestFailure(*request)));
    return std::nullopt;
  }
  json j = cp::secrets::ParseJsonOrDiscarded(request->GetText());
  // Text that does not parse and valid JSON that is no object, such as an array, are refused
  // alike; the code below uses keys without asking again.
  if (j.is_discarded() || !j.is_object()) {
    failed = true;
    // The phase is what tells the two texts apart here.
    Fail(m, m.phase == Phase::Version ? kBadVersionDescription : BadFileList(m.Second()));
    return std::nullopt;
  }
  return j;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Fills the entries and the total. On false they may be partly filled: the caller fails the job,
// and the next list starts from empty.
bool ParseFileList(Manager& m, const json& list) {
  m.entries.clear();
  m.total = 0;
  // Indexing a constant JSON object with a key it lacks is undefined in nlohmann, hence the
  // contains test before each access.
  const json* files = list.contains("files") ? &list["files"] : nullptr;
  if (!files || !files->is_array()) return false;
  for (const auto& f : *files) {
    // An unsigned number is demanded, so a negative or fractional size ends the job instead of
    // being converted to a wrong one.
    if (!f.is_object() || !f.contains("path") || !f["path"].is_string() || !f.contains("size") ||
        !f["size"].is_number_unsigned() || !f.contains("sha256") || !f["sha256"].is_string())
      return false;
    Entry e{f["path"].get<std::string>(), f["size"].get<uint64_t>(), f["sha256"].get<std::string>()};
    // Digests may be listed in upper case; from here on the check, the download and the journal
    // all see lower case.
    std::transform(e.sha256.begin(), e.sha256.end(), e.sha256.begin(), [](unsigned char c) { return std::tolower(c); });
    if (!IsSafeRelativePath(e.path) || e.sha256.size() != 64 ||
        e.sha256.find_first_not_of("0123456789abcdef") != std::string::npos)
      return false;
    m.total += e.size;
    m.entries.push_back(std::move(e));
  }
  // Each path once, none below another listed file, none named as the install names its own files: each
  // would end the install half done.
  std::set<std::string> paths;
  // If "x.bin" and "x.bin.yandle-old" were both listed, the kept copy of the first would take the
  // place of the second.
  for (const auto& e : m.entries)
    if (EndsWith(e.path, kPartSuffix) || EndsWith(e.path, kBackupSuffix)) return false;
  // Nor over the host's own files, which an older layout kept at the top of the resource folder.
  if (!m.cfg.packageJob)
    for (const auto& e : m.entries)
      if (cp::engine::IsHostFileName(cp::engine::FirstPathPart(e.path))) return false;
  for (const auto& e : m.entries)
    if (!paths.insert(e.path).second) return false;
  // For "a/b/c" this looks up "a" and "a/b": a listed file cannot also be the folder of another
  // one.
  for (const auto& e : m.entries)
    for (auto slash = e.path.find('/'); slash != std::string::npos; slash = e.path.find('/', slash + 1))
      if (paths.count(e.path.substr(0, slash))) return false;
  // A package job installs exactly one file, and Install takes the first entry on the strength of
  // this. An empty list is valid for a resource job and leads straight to success.
  return !m.cfg.packageJob || m.entries.size() == 1;
}

// True when `path` lies strictly below `root` (both canonical).
bool Below(const fs::path& root, const fs::path& path) {
  // The comparison goes by path component, not by character: "/data/resource" is not below
  // "/data/res". A path equal to the root is not below it either, since nothing of it is left.
  auto [r, p] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
  return r == root.end() && p != path.end();
}

// Every destination resolves inside the resource folder, also through links already there, and outside the
// staging folder, which may lie in the resource folder and is wiped after the install.
bool DestinationsInside(const Manager& m) {
  std::error_code ec;
  // The root is resolved too, because it may itself be reached through a link while the
  // destinations below come out resolved.
  const fs::path root = fs::weakly_canonical(m.cfg.extractPath, ec);
  if (ec) return false;
  const fs::path staging = fs::weakly_canonical(m.Staging(), ec);
  if (ec) return false;
  for (const auto& e : m.entries) {
    // The part that exists is resolved through its links and the rest is only normalised, so files
    // not yet there can be tested. If "a" in the resource folder is a link to another place, "a/x"
    // resolves there and the list is refused.
    const fs::path dest = fs::weakly_canonical(fs::path(m.cfg.extractPath) / e.path, ec);
    if (ec || !Below(root, dest) || dest == staging || Below(staging, dest)) return false;
  }
  return true;
}

// One file put in place: what it replaced (empty: nothing) and the first folder made for it (empty: none).
struct Placed {
  fs::path target, backup, created;
};

// The highest folder of `dir` below `root` that does not exist yet.
fs::path FirstMissingFolder(const fs::path& root, fs::path dir) {
  // Climbs from the deepest folder until something exists. With "root/a" present and "root/a/b/c"
  // wanted it returns "root/a/b", so removing that one folder undoes all that were made. The
  // resource folder itself is never returned, and a dangling link counts as existing.
  fs::path missing;
  std::error_code ec;
  while (!dir.empty() && dir != root && dir != dir.parent_path() && !fs::exists(fs::symlink_status(dir, ec))) {
    missing = dir;
    dir = dir.parent_path();
  }
  return missing;
}

// Undoes the moves so far, newest first: each replaced file back, each new file and folder gone.
void Restore(const std::vector<Placed>& placed) {
  // The order matters with shared folders: if "a/x" created "a" and "a/y" followed, y goes first,
  // then x and the folder with it. Errors are ignored so that one file that cannot be put back
  // does not keep the others from it.
  for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
    std::error_code ignored;
    if (it->backup.empty())
      fs::remove(it->target, ignored);
    else
      fs::rename(it->backup, it->target, ignored);
    if (!it->created.empty()) fs::remove_all(it->created, ignored);
  }
}

std::string VersionText(const Version& v) {
  return std::to_string(v.part[0]) + "." + std::to_string(v.part[1]) + "." + std::to_string(v.part[2]) + "." +
         std::to_string(v.part[3]);
}

// The job ends where it stands: nothing undone, nothing cleaned, no callback (what a kill leaves).
void StopDead(Manager& m) {
  m.fetch.reset();
  m.request.reset();
  m.phase = Phase::Done;
}

void Install(Manager& m) {
  if (m.cfg.packageJob) {
    if (!Enter(m, kApkCheck)) return;
    // Only the file name is kept: a listed "apk/x.apk" ends up directly in the package folder.
    const fs::path staged = fs::path(m.Staging()) / m.entries[0].path;
    const fs::path target = fs::path(m.cfg.packageDir) / staged.filename();
    if (!MoveInto(staged.string(), target.string())) return Fail(m, ErrorCode(2, 2, 10, 5));
    CleanStaging(m);
    ReportProgress(m, m.total, m.total);
    // Set before the callback, so a cancel from inside it, which moves the phase to Done, is not
    // overwritten.
    m.phase = Phase::Succeed;
    Deliver(m, [&](const CallbackObject& c) {
      if (c.onInstallApk) c.onInstallApk(c.token, target.string().c_str());
    });
    return;
  }
  if (!Enter(m, kResInstall)) return;
  // Checked here, right before the moves, because the answer depends on the links on disk at this
  // time.
  if (!DestinationsInside(m)) return Fail(m, BadFileList(m.Second()));
  // A folder where a file goes would stop the moves half way: refuse before the first one.
  for (const auto& e : m.entries) {
    std::error_code ec;
    // A rename replaces a file or a link, never a folder.
    if (fs::is_directory(fs::symlink_status(fs::path(m.cfg.extractPath) / e.path, ec)))
      return Fail(m, ErrorCode(2, 2, 8, 5));
  }
  std::optional<std::size_t> failMove, stopAt;
  {
    std::lock_guard lock(S().mutex);
    // Taken and cleared in one go, so an injected fault hits this install and not the next, and
    // the moves below need no lock.
    failMove = std::exchange(S().failMove, std::nullopt);
    stopAt = std::exchange(S().stopAt, std::nullopt);
  }
  // Each change on disk is a step; an injected stop ends the job dead there, as a kill would.
  std::size_t step = 0;
  // With no stop injected the empty optional equals no step. For a single replaced file the steps
  // are 0 for the journal written, 1 for the old file set aside, 2 for the new one in place and 3
  // for the journal marked done.
  auto stop = [&] { return stopAt == step++; };
  InstallJournal journal{VersionText(m.offered), m.cfg.extractPath, m.Staging(), {}, false};
  // Whether a file is replaced is settled for all entries before anything moves. The link itself
  // is looked at, not its target, so a dangling link is also set aside and can be put back.
  for (const auto& e : m.entries) {
    std::error_code ec;
    journal.files.push_back(
        {e.path, e.size, e.sha256, fs::exists(fs::symlink_status(fs::path(m.cfg.extractPath) / e.path, ec))});
  }
  // Written before the first move, so a start after a kill can finish or undo the moves.
  if (!WriteJournal(m.cfg.tempDir, journal)) return Fail(m, ErrorCode(2, 2, 8, 5));
  if (stop()) return StopDead(m);
  // What each move replaced stays beside it until all are in place, so a failing move can put it back.
  std::vector<Placed> placed;
  uint64_t moved = 0;
  // The files go back before the journal is dropped: a kill in between still leaves the next start
  // a record to work from. Fail comes last, as it wipes the staging folder and calls the host.
  auto undo = [&] {
    Restore(placed);
    ForgetInstall(m.cfg.tempDir);
    Fail(m, ErrorCode(2, 2, 8, 5));
  };
  for (std::size_t i = 0; i < m.entries.size(); ++i) {
    const auto& e = m.entries[i];
    const fs::path target = fs::path(m.cfg.extractPath) / e.path;
    // Must be worked out before MoveInto, which makes the missing folders.
    Placed p{target, {}, FirstMissingFolder(m.cfg.extractPath, target.parent_path())};
    if (journal.files[i].replaces) {
      std::error_code ec;
      p.backup = target.string() + kBackupSuffix;
      fs::rename(target, p.backup, ec);
      // This file is not in `placed` yet and has not moved, so only the ones before it are undone.
      if (ec) return undo();
      if (stop()) return StopDead(m);
    }
    // Added before the move, so that a move that fails still gets its replaced file back.
    placed.push_back(p);
    if (failMove == i || !MoveInto((fs::path(m.Staging()) / e.path).string(), target.string())) return undo();
    if (stop()) return StopDead(m);
    moved += e.size;
  }
  // This is the turning point: until the mark is on disk the kept files are needed for a way back,
  // so they are removed only after it. If the mark cannot be written, everything can still be
  // undone.
  journal.done = true;
  if (!WriteJournal(m.cfg.tempDir, journal)) return undo();
  if (stop()) return StopDead(m);
  for (const auto& p : placed) {
    std::error_code ignored;
    if (!p.backup.empty()) fs::remove(p.backup, ignored);
  }
  CleanStaging(m);
  ReportProgress(m, m.total, moved);
  m.phase = Phase::Succeed;
}

void StartDownloads(Manager& m) {
  if (!Enter(m, m.cfg.packageJob ? kApkDownload : kResDownload)) return;
  // Leftovers of an earlier job go first, so what is staged belongs to this list.
  CleanStaging(m);
  std::vector<FetchSpec> specs;
  // The address gets each path percent-encoded, while the staged file keeps the plain path the
  // install will look for.
  const std::string folder = FolderOf(m.listUrl);
  const Deadlines d = CurrentDeadlines();
  for (const auto& e : m.entries)
    specs.push_back({folder + "/" + PercentEncodePath(e.path), m.Staging() + "/" + e.path, e.size, e.sha256,
                     d.For(d.fileBaseMs, e.size)});
  m.fetch = std::make_unique<FileSetFetch>(std::move(specs), m.cfg.maxTasks);
  // The whole download has a limit besides the one for each file: 100 MiB gives 3200 seconds at
  // the default speed plus the base of 120, so 3320 seconds in all.
  m.jobDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(d.For(d.jobBaseMs, m.total));
  m.reportedNow = UINT64_MAX;
  m.filesDone = 0;
  m.phase = Phase::Download;
}

// One step of the job; the poll repeats it while the phase moves on.
void Step(Manager& m) {
  switch (m.phase) {
    case Phase::Idle:
    case Phase::AwaitVersion:
    case Phase::AwaitExtract:
    case Phase::Done: return;
    case Phase::Version: {
      // The first pass sends the request and later passes wait for it. CheckUpdate clears any old
      // request so that a new job starts here.
      if (!m.request) {
        if (!Enter(m, kVersion)) return;
        ReportProgress(m, 0, 0);
        return StartText(m, m.cfg.server + "/version.json");
      }
      bool failed = false;
      auto d = TakeJson(m, failed);
      if (!d) return;
      const char* versionKey = m.cfg.packageJob ? "appVersion" : "resVersion";
      const char* listKey = m.cfg.packageJob ? "appFileList" : "resFileList";
      if (!d->contains(versionKey) || !(*d)[versionKey].is_string() || !d->contains(listKey) ||
          !(*d)[listKey].is_string() || !IsSafeRelativePath((*d)[listKey].get<std::string>()))
        return Fail(m, kBadVersionDescription);
      m.offered = ParseVersion((*d)[versionKey].get<std::string>());
      if (!m.offered.valid) return Fail(m, kBadVersionDescription);
      // A current version that is missing or unreadable is no error; it only makes the update
      // needed.
      m.current = ParseVersion(m.cfg.packageJob ? m.cfg.curApp : m.cfg.curSrc);
      m.needUpdate = !SameVersion(m.current, m.offered);
      // Optional: a missing key, or a value that is not a boolean, means not forced.
      m.forced = d->contains("force") && (*d)["force"].is_boolean() && (*d)["force"].get<bool>();
      m.listUrl = m.cfg.server + "/" + PercentEncodePath((*d)[listKey].get<std::string>());
      if (!Enter(m, m.cfg.packageJob ? kApkList : kResList)) return;
      ReportProgress(m, 0, 0);
      StartText(m, m.listUrl);
      m.phase = Phase::List;
      return;
    }
    case Phase::List: {
      bool failed = false;
      auto list = TakeJson(m, failed);
      if (!list) return;
      if (!ParseFileList(m, *list)) return Fail(m, BadFileList(m.Second()));
      // Set before the callback, so the host may answer with the next-stage entry from inside it;
      // NextStage accepts an answer only in this phase.
      m.phase = Phase::AwaitVersion;
      // The host gets a pointer into this local buffer, so it has to copy what it wants to keep
      // before its callback returns.
      const auto record = VersionRecord(m);
      Deliver(m, [&](const CallbackObject& c) {
        if (c.onVersion) c.onVersion(c.token, record.data(), "");
      });
      return;
    }
    case Phase::Download: {
      const bool finished = m.fetch->Poll();
      const uint64_t now = m.fetch->Received();
      const auto verified = static_cast<uint32_t>(m.fetch->Verified());
      // Reported only when the count has changed, and not for a set that ended in failure, where
      // the error callback is what follows.
      if (now != m.reportedNow && (!finished || m.fetch->Ok())) {
        m.reportedNow = now;
        ReportProgress(m, m.total, now);
      }
      if (verified != m.filesDone && (!finished || m.fetch->Ok())) {
        m.filesDone = verified;
        Deliver(m, [&](const CallbackObject& c) {
          if (c.onProgressDetail) c.onProgressDetail(c.token, m.stage, static_cast<int32_t>(verified), m.total, now);
        });
      }
      // A cancel from inside a progress callback moves the transfers out of the manager and the
      // phase to Done; the lines below need both as they were.
      if (m.phase != Phase::Download) return;
      // A download found finished in this poll is not failed for being late.
      if (!finished && std::chrono::steady_clock::now() >= m.jobDeadline) {
        FetchFailure late{FetchFailure::Kind::TimedOut, 0, "the download did not end in time"};
        return Fail(m, FetchFailureCode(m, late));
      }
      if (!finished) return;
      if (!m.fetch->Ok()) return Fail(m, FetchFailureCode(m, m.fetch->Failure()));
      // The files are staged by now and the job no longer needs the transfers, so a later cancel
      // has nothing to abort.
      m.fetch.reset();
      // Only the newer entries' resource jobs stop here. The phase changes before the notice, so
      // the host can answer from inside it.
      if (m.cfg.noticeExtract && !m.former && !m.cfg.packageJob) {
        m.phase = Phase::AwaitExtract;
        Deliver(m, [&](const CallbackObject& c) {
          if (c.onSourceExtract) c.onSourceExtract(c.token);
        });
        return;
      }
      m.phase = Phase::Install;
      return;
    }
    case Phase::StartDownload: return StartDownloads(m);
    case Phase::Install: return Install(m);
    case Phase::Succeed:
      // Done comes before the callback, so the host can start a new check from inside it without
      // the phase being overwritten.
      m.phase = Phase::Done;
      m.stage = 99;
      Deliver(m, [&](const CallbackObject& c) {
        if (c.onSuccess) c.onSuccess(c.token);
      });
      return;
  }
}

std::optional<Config> ParseConfig(const json& j, uint32_t& error) {
  // The answer for every refusal below that sets no code of its own, including a missing temporary
  // or resource folder at the end.
  error = kInitBadConfig;
  if (!j.is_object()) return std::nullopt;
  // A missing key and a value of the wrong type both read as empty text, so one test for empty
  // covers them later.
  auto text = [](const json& o, const char* key) {
    return o.is_object() && o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
  };
  // The references below may bind to this object, so it has to live as long as they do.
  const json none = json::object();
  const json& basic = j.contains("basic_version") ? j["basic_version"] : none;
  const json& diff = j.contains("full_diff") ? j["full_diff"] : none;
  const json& apk = j.contains("basic_diffupdata") ? j["basic_diffupdata"] : none;
  Config c;
  const int type = j.contains("m_update_type") && j["m_update_type"].is_number_integer() ? j["m_update_type"].get<int>() : 0;
  // Every other value, and a missing one, makes a resource job.
  c.packageJob = type == 20 || type == 22;
  c.tempDir = text(j, "log_save_path");
  c.curSrc = text(basic, "m_cur_src_version_str");
  c.curApp = text(basic, "m_cur_app_version_str");
  c.extractPath = text(diff, "m_file_extract_path");
  c.packageDir = text(apk, "m_diff_temp_path");
  // A package job without a folder of its own puts the package in the temporary folder, beside the
  // staging folder and so out of reach of its clean-up.
  if (c.packageDir.empty()) c.packageDir = c.tempDir;
  if (diff.is_object() && diff.contains("m_max_dl_task") && diff["m_max_dl_task"].is_number_integer())
    c.maxTasks = std::clamp(diff["m_max_dl_task"].get<int>(), 1, 8);
  c.noticeExtract = diff.is_object() && diff.contains("notice_extract") && diff["notice_extract"].is_boolean() &&
                    diff["notice_extract"].get<bool>();
  // Only the first address of the list is used; the others are not tried when it fails.
  if (basic.is_object() && basic.contains("m_server_url_list") && basic["m_server_url_list"].is_array() &&
      !basic["m_server_url_list"].empty() && basic["m_server_url_list"][0].is_string())
    c.server = basic["m_server_url_list"][0].get<std::string>();
  while (!c.server.empty() && c.server.back() == '/') c.server.pop_back();
  if (c.server.empty()) {
    error = kInitNoServer;
    return std::nullopt;
  }
  if (c.server.find("://") == std::string::npos) c.server = "https://" + c.server;
  if (c.server.rfind("https://", 0) != 0) {
    error = kInitInsecureServer;
    return std::nullopt;
  }
  if (c.tempDir.empty() || (!c.packageJob && c.extractPath.empty())) return std::nullopt;
  return c;
}

// Journal text of a configuration: client tokens never leave the component.
std::string Redacted(const json& j) {
  json copy = j;
  if (copy.is_object() && copy.contains("basic_version") && copy["basic_version"].is_object())
    for (const char* key : {"zelk_token", "pravik_auth_token", "app_identity_key"}) {
      auto& b = copy["basic_version"];
      // An empty token stays empty, so the journal still shows that none was given.
      if (b.contains(key) && b[key].is_string() && !b[key].get<std::string>().empty()) b[key] = "***";
    }
  return cp::secrets::DumpJson(copy);
}

uintptr_t NewManager(bool former, const char* entry) {
  auto m = std::make_shared<Manager>();
  m->former = former;
  std::lock_guard lock(S().mutex);
  const uintptr_t h = S().nextHandle++;
  S().managers[h] = std::move(m);
  // Recorded under the same lock that hands out the handle, so creations stand in the journal in
  // the order of their handles.
  S().journal.Record({entry, {Hex(h)}, {}});
  return h;
}

uint8_t InitManager(const char* entry, uintptr_t handle, uintptr_t callback, uint32_t size, const uint8_t* config) {
  // The text is taken by its length and needs no terminating zero. Null or size 0 gives a JSON
  // null, which ParseConfig refuses like any other value that is no object.
  const json j = config && size
                     ? cp::secrets::ParseJsonOrDiscarded(std::string_view(reinterpret_cast<const char*>(config), size))
                     : json();
  Record(entry, {Hex(handle), Hex(callback), std::to_string(size), j.is_discarded() ? "<unparsed>" : Redacted(j)});
  auto m = Find(handle);
  if (!m) return 0;
  // Only the handle is kept and it is looked up at each delivery, so the callback object may be
  // destroyed before the manager.
  m->callback = callback;
  std::optional<uint32_t> injected;
  {
    std::lock_guard lock(S().mutex);
    injected = S().initError;
  }
  uint32_t error = 0;
  auto cfg = ParseConfig(j, error);
  // An injected error wins over whatever the configuration itself would have given. A refusal
  // leaves the earlier configuration in place but marks the manager unusable for CheckUpdate.
  if (injected || !cfg) {
    m->lastError = injected.value_or(error);
    m->initialised = false;
    return 0;
  }
  m->cfg = *cfg;
  m->initialised = true;
  m->lastError = 0;
  return 1;
}

uint8_t CheckUpdate(const char* entry, uintptr_t handle) {
  Record(entry, {Hex(handle)});
  auto m = Find(handle);
  bool ok = false;
  {
    std::lock_guard lock(S().mutex);
    ok = S().checkResult;
  }
  // Refused while a job is under way, which includes one waiting for the host's answer.
  if (!m || !m->initialised || !ok || (m->phase != Phase::Idle && m->phase != Phase::Done)) return 0;
  // Nothing is sent yet: the next poll enters the stage and starts the request, so this call makes
  // no callback.
  m->phase = Phase::Version;
  m->request.reset();
  return 1;
}

void Poll(const char* entry, uintptr_t handle) {
  Record(entry, {Hex(handle)});
  auto m = Find(handle);  // held: the host may release the manager from inside a callback
  if (!m) return;
  std::deque<std::function<void(const CallbackObject&)>> queued;
  {
    std::lock_guard lock(S().mutex);
    S().pollThread = std::this_thread::get_id();
    // Swapped out so the callbacks run without the lock; a message queued from inside one waits
    // for the next poll.
    queued.swap(S().queued);
  }
  for (auto& q : queued) Deliver(*m, q);
  if (m->settling && m->settling->Settled()) {
    m->settling.reset();
    // A new job may already be using the same folder, so it is cleaned only when none is active.
    if (m->phase == Phase::Done || m->phase == Phase::Idle) CleanStaging(*m);
  }
  // Cheap steps follow each other within one poll; a step that waits for the network ends it.
  for (int i = 0; i < 4 && !m->released; ++i) {
    const Phase before = m->phase;
    const int32_t stage = m->stage;
    Step(*m);
    // Neither phase nor stage moved, so the job waits for the network or the host. A download that
    // ends well can go through Install and Succeed to Done in this same poll.
    if (m->phase == before && m->stage == stage) break;
  }
}

uint8_t NextStage(const char* entry, uintptr_t handle, uint8_t goon) {
  Record(entry, {Hex(handle), std::to_string(goon)});
  auto m = Find(handle);
  if (!m) return 0;
  if (m->phase == Phase::AwaitVersion) {
    // A refusal ends the job without any callback; the return value still says that the answer was
    // taken.
    if (!goon) {
      m->phase = Phase::Done;
    } else if (m->needUpdate && !m->entries.empty()) {
      m->phase = Phase::StartDownload;  // the next poll starts them: callbacks come only from polls
    } else {
      // Nothing to fetch, so the next poll reports success without a download.
      m->phase = Phase::Succeed;
    }
    return 1;
  }
  if (m->phase == Phase::AwaitExtract) {
    m->phase = goon ? Phase::Install : Phase::Done;
    // The verified files will not be installed, and nothing else would remove them once the phase
    // is Done.
    if (!goon) CleanStaging(*m);
    return 1;
  }
  // In any other phase there was no question, so an answer that comes too early or twice changes
  // nothing.
  return 0;
}

// Ends the job like Fail does, but without a callback or an error code.
void Cancel(Manager& m) {
  EndTransfers(m);
  m.request.reset();
  // An ended job's folder is left alone: after StopDead the staged files have to stay for
  // RecoverInstall.
  if (m.phase != Phase::Idle && m.phase != Phase::Done) CleanStaging(m);
  m.phase = Phase::Done;
}

}  // namespace

void RecordCall(SdkCall call) noexcept {
  try {
    S().journal.Record(std::move(call));
  } catch (...) {
    // out of memory: the call goes unrecorded, the entry still answers
  }
}
void Record(std::string entry, std::vector<std::string> args) noexcept {
  try {
    RecordCall(SdkCall{std::move(entry), std::move(args), {}});
  } catch (...) {
  }
}

Journal& Calls() { return S().journal; }

void ResetVersionManagers() {
  std::lock_guard lock(S().mutex);
  S().journal.Clear();
  // A Poll on the stack may still hold one of these managers; the mark ends its loop after the
  // current step.
  for (auto& [h, m] : S().managers) m->released = true;
  S().managers.clear();
  S().callbacks.clear();
  S().initError.reset();
  S().checkResult = true;
  S().injected.clear();
  S().failMove.reset();
  S().stopAt.reset();
  S().deadlines = Deadlines();
  S().queued.clear();
  S().pollThread.reset();
}

// Read when a text request or a download starts, so one already running keeps the limits it began
// with.
void SetDeadlines(long textMs, long fileBaseMs, long jobBaseMs, uint64_t minBytesPerSecond) {
  std::lock_guard lock(S().mutex);
  S().deadlines = Deadlines{textMs, fileBaseMs, jobBaseMs, minBytesPerSecond};
}
void SetInitError(std::optional<uint32_t> code) {
  std::lock_guard lock(S().mutex);
  S().initError = code;
}
void SetCheckAppUpdateResult(bool ok) {
  std::lock_guard lock(S().mutex);
  S().checkResult = ok;
}
// Counts the changes on disk as Install does, from 0 for the journal. Taken by the next resource
// install that gets as far as the moves; a package install leaves it waiting.
void InjectInstallStop(std::size_t step) {
  std::lock_guard lock(S().mutex);
  S().stopAt = step;
}
// The index counts the files of the list from 0. One past the end makes no move fail but is still
// used up by that install.
void InjectMoveFailure(std::size_t index) {
  std::lock_guard lock(S().mutex);
  S().failMove = index;
}
// One fault for each stage: a second call for the same stage replaces the first.
void InjectError(int32_t stage, uint32_t code) {
  std::lock_guard lock(S().mutex);
  S().injected[stage] = code;
}
void QueueActionMsg(std::string msg) {
  std::lock_guard lock(S().mutex);
  // The text is captured by value, so it lasts until a poll delivers it, however long that takes.
  S().queued.push_back([msg](const CallbackObject& c) {
    if (c.onActionMsg) c.onActionMsg(c.token, msg.c_str());
  });
}
void QueueNoticeNextAction(int32_t actionType) {
  std::lock_guard lock(S().mutex);
  S().queued.push_back([actionType](const CallbackObject& c) {
    // This signature takes the token last, unlike the other callbacks.
    if (c.onNextAction) c.onNextAction(actionType, c.token);
  });
}
void QueueNoticeInstallApk(std::string path) {
  std::lock_guard lock(S().mutex);
  S().queued.push_back([path](const CallbackObject& c) {
    if (c.onInstallApk) c.onInstallApk(c.token, path.c_str());
  });
}
// Counts managers until they are released; one that was only uninitialised is still among them.
std::size_t LiveVersionManagers() {
  std::lock_guard lock(S().mutex);
  return S().managers.size();
}
std::size_t LiveVersionCallbacks() {
  std::lock_guard lock(S().mutex);
  return S().callbacks.size();
}
// Empty until a poll with a known handle has run.
std::optional<std::thread::id> LastPollThread() {
  std::lock_guard lock(S().mutex);
  return S().pollThread;
}

namespace {

uintptr_t NewCallback(const char* entry, CallbackObject object) {
  std::lock_guard lock(S().mutex);
  const uintptr_t h = S().nextHandle++;
  S().journal.Record({entry, {Hex(h), std::to_string(object.token)}, {}});
  S().callbacks[h] = object;
  return h;
}

// An unknown handle gives 0, the same as an object created with token 0.
uintptr_t CallbackToken(const char* entry, uintptr_t callback) {
  Record(entry, {Hex(callback)});
  std::lock_guard lock(S().mutex);
  auto it = S().callbacks.find(callback);
  return it == S().callbacks.end() ? 0 : it->second.token;
}

// Managers that hold this handle are not told; their later reports find no object and are dropped.
void DestroyCallback(const char* entry, uintptr_t callback) {
  Record(entry, {Hex(callback)});
  std::lock_guard lock(S().mutex);
  S().callbacks.erase(callback);
}

// Records the call first, so one with an unknown handle also shows in the journal, then answers
// with the fallback. The function runs without the lock, on a manager kept alive by the shared
// pointer.
template <class R, class F>
R WithManager(const char* entry, uintptr_t handle, std::vector<std::string> args, R fallback, F&& f) {
  args.insert(args.begin(), Hex(handle));
  Record(entry, std::move(args));
  auto m = Find(handle);
  return m ? f(*m) : fallback;
}

uint8_t ProgressDetail(const char* entry, uintptr_t h, uint32_t* stage, uint32_t* fileInfo, uint64_t* total,
                       uint64_t* now) {
  return WithManager<uint8_t>(entry, h, {}, 0, [&](Manager& m) -> uint8_t {
    // All four pointers are required: either every value is written or none is.
    if (!stage || !fileInfo || !total || !now) return 0;
    *stage = static_cast<uint32_t>(m.stage);
    *fileInfo = m.filesDone;
    *total = m.total;
    *now = m.fetch ? m.fetch->Received() : (m.phase == Phase::Done || m.phase == Phase::Succeed ? m.total : 0);
    return 1;
  });
}

// Answers 1 only for a manager that was initialised, so a second call gives 0. The manager keeps
// its handle and may be initialised again.
uint8_t Unit(const char* entry, uintptr_t h) {
  return WithManager<uint8_t>(entry, h, {}, 0, [](Manager& m) -> uint8_t {
    Cancel(m);
    const bool was = m.initialised;
    m.initialised = false;
    return was ? 1 : 0;
  });
}

void Release(const char* entry, uintptr_t h) {
  Record(entry, {Hex(h)});
  std::shared_ptr<Manager> m;
  {
    std::lock_guard lock(S().mutex);
    auto it = S().managers.find(h);
    if (it == S().managers.end()) return;
    // Taken out of the map under the lock but cancelled after it, as aborting transfers and
    // deleting files may take time.
    m = std::move(it->second);
    S().managers.erase(it);
  }
  // When the host releases from inside a callback, this mark is what stops the Poll further up the
  // stack.
  m->released = true;
  Cancel(*m);
}

}  // namespace

extern "C" {

// Each entry passes its own name on to the journal, so renaming one changes what is recorded.
uintptr_t CreateVersionManager(void) { return NewManager(false, __func__); }
uint8_t InitVersionMgr(uintptr_t mgr, uintptr_t callback, uint32_t size, const uint8_t* config) {
  return InitManager(__func__, mgr, callback, size, config);
}
uint8_t CheckAppUpdate(uintptr_t mgr) { return CheckUpdate(__func__, mgr); }
void PoolVersionManager(uintptr_t mgr) { Poll(__func__, mgr); }
uint8_t SetNextStage(uintptr_t mgr, uint8_t goonWork) { return NextStage(__func__, mgr, goonWork); }
void CancelUpdate(uintptr_t mgr) {
  WithManager<int>(__func__, mgr, {}, 0, [](Manager& m) {
    Cancel(m);
    return 0;
  });
}
uint8_t GetProgressDetail(uintptr_t mgr, uint32_t* curStage, uint32_t* fileInfo, uint64_t* totalSize,
                          uint64_t* nowSize) {
  return ProgressDetail(__func__, mgr, curStage, fileInfo, totalSize, nowSize);
}
uint8_t GetSubpatchNewVesion(uintptr_t mgr, uint32_t subid, const char* version, uint64_t*) {
  // No sub-patches are offered.
  return WithManager<uint8_t>(__func__, mgr, {std::to_string(subid), cp::sdk::ArgText(version)}, 0,
                              [](Manager&) -> uint8_t { return 0; });
}
// The call is recorded with a copy of the buffer and has no other effect; the handle is not looked
// up.
void DynamicAdjustMarlovoSystemParameter(uintptr_t mgr, int32_t key, uint32_t size, const uint8_t* buffer) {
  RecordCall({__func__, {Hex(mgr), std::to_string(key), std::to_string(size)},
              buffer && size ? std::vector<uint8_t>(buffer, buffer + size) : std::vector<uint8_t>{}});
}
// Recorded only: the retry and time-out values do not reach the job's transfers.
void VersionManagerSetIOSBGDownloadAttribute(uintptr_t mgr, uint8_t cellular, uint8_t resume, uint32_t timeout,
                                             uint32_t retry) {
  Record(__func__, {Hex(mgr), std::to_string(cellular), std::to_string(resume), std::to_string(timeout),
                    std::to_string(retry)});
}
int16_t GetCurDataVersion(uintptr_t mgr) {
  return WithManager<int16_t>(__func__, mgr, {}, 0, [](Manager& m) {
    return static_cast<int16_t>(ParseVersion(m.cfg.curSrc).part[3]);
  });
}
uint32_t GetVersionMgrLastError(uintptr_t mgr) {
  return WithManager<uint32_t>(__func__, mgr, {}, 0, [](Manager& m) { return m.lastError; });
}
// No memory use is measured, so a known and an unknown handle both answer 0; the download speed
// below works the same way.
uint64_t GetMemorySize(uintptr_t mgr) {
  return WithManager<uint64_t>(__func__, mgr, {}, 0, [](Manager&) { return uint64_t{0}; });
}
uint32_t GetActionDownloadSpeed(uintptr_t mgr) {
  return WithManager<uint32_t>(__func__, mgr, {}, 0, [](Manager&) { return uint32_t{0}; });
}
uint8_t UnitVersionMgr(uintptr_t mgr) { return Unit(__func__, mgr); }
void ReleaseVersionManager(uintptr_t mgr) { Release(__func__, mgr); }
uintptr_t CreateVersionInfoCallBack(YandleOnGetNewVersionInfoFn onVersion, YandleOnProgressFn onProgress,
                                    YandleOnProgressDetailFn onProgressDetail, YandleOnErrorFn onError,
                                    YandleOnSuccessFn onSuccess, YandleOnNoticeInstallApkFn onInstallApk,
                                    YandleOnActionMsgFn onActionMsg, YandleOnNoticeSourceExtractFn onSourceExtract,
                                    YandleOnNoticeNextActionFn onNextAction, uintptr_t token) {
  CallbackObject c;
  c.onVersion = onVersion;
  c.onProgress = onProgress;
  c.onProgressDetail = onProgressDetail;
  c.onError = onError;
  c.onSuccess = onSuccess;
  c.onInstallApk = onInstallApk;
  c.onActionMsg = onActionMsg;
  c.onSourceExtract = onSourceExtract;
  c.onNextAction = onNextAction;
  c.token = token;
  return NewCallback(__func__, c);
}
uintptr_t GetCallBackGCHandle(uintptr_t callback) { return CallbackToken(__func__, callback); }
void DestroyVersionInfoCallBack(uintptr_t callback) { DestroyCallback(__func__, callback); }

// Use it with VKRANCreateVersionInfoCallBack: the size of the version record follows the manager,
// but the error signature follows the callback object.
uintptr_t VKRANCreateVersionManager(void) { return NewManager(true, __func__); }
uint8_t VKRANInitVersionMgr(uintptr_t mgr, uintptr_t callback, uint32_t size, const uint8_t* config) {
  return InitManager(__func__, mgr, callback, size, config);
}
uint8_t VKRANCheckAppUpdate(uintptr_t mgr) { return CheckUpdate(__func__, mgr); }
void VKRANPoolVersionManager(uintptr_t mgr) { Poll(__func__, mgr); }
uint8_t VKRANSetNextStage(uintptr_t mgr, uint8_t goonWork) { return NextStage(__func__, mgr, goonWork); }
void VKRANCancelUpdate(uintptr_t mgr) {
  WithManager<int>(__func__, mgr, {}, 0, [](Manager& m) {
    Cancel(m);
    return 0;
  });
}
uint8_t VKRANGetProgressDetail(uintptr_t mgr, uint32_t* curStage, uint32_t* fileInfo, uint64_t* totalSize,
                               uint64_t* nowSize) {
  return ProgressDetail(__func__, mgr, curStage, fileInfo, totalSize, nowSize);
}
uint8_t VKRANGetSubpatchNewVesion(uintptr_t mgr, uint32_t subid, const char* version, uint64_t*) {
  return WithManager<uint8_t>(__func__, mgr, {std::to_string(subid), cp::sdk::ArgText(version)}, 0,
                              [](Manager&) -> uint8_t { return 0; });
}
void VKRANDynamicAdjustMarlovoSystemParameter(uintptr_t mgr, int32_t key, uint32_t size, const uint8_t* buffer) {
  RecordCall({__func__, {Hex(mgr), std::to_string(key), std::to_string(size)},
              buffer && size ? std::vector<uint8_t>(buffer, buffer + size) : std::vector<uint8_t>{}});
}
void VKRANVersionManagerSetIOSBGDownloadAttribute(uintptr_t mgr, uint8_t cellular, uint8_t resume,
                                                  uint32_t timeout, uint32_t retry) {
  Record(__func__, {Hex(mgr), std::to_string(cellular), std::to_string(resume), std::to_string(timeout),
                    std::to_string(retry)});
}
int16_t VKRANGetCurDataVersion(uintptr_t mgr) {
  return WithManager<int16_t>(__func__, mgr, {}, 0, [](Manager& m) {
    return static_cast<int16_t>(ParseVersion(m.cfg.curSrc).part[3]);
  });
}
uint32_t VKRANGetVersionMgrLastError(uintptr_t mgr) {
  return WithManager<uint32_t>(__func__, mgr, {}, 0, [](Manager& m) { return m.lastError; });
}
uint64_t VKRANGetMemorySize(uintptr_t mgr) {
  return WithManager<uint64_t>(__func__, mgr, {}, 0, [](Manager&) { return uint64_t{0}; });
}
uint32_t VKRANGetActionDownloadSpeed(uintptr_t mgr) {
  return WithManager<uint32_t>(__func__, mgr, {}, 0, [](Manager&) { return uint32_t{0}; });
}
uint8_t VKRANUnitVersionMgr(uintptr_t mgr) { return Unit(__func__, mgr); }
void VKRANReleaseVersionManager(uintptr_t mgr) { Release(__func__, mgr); }
uintptr_t VKRANCreateVersionInfoCallBack(YandleOnGetNewVersionInfoFn onVersion, YandleOnProgressFn onProgress,
                                         YandleOnProgressDetailFn onProgressDetail, VkranOnErrorFn onError,
                                         YandleOnSuccessFn onSuccess, YandleOnNoticeInstallApkFn onInstallApk,
                                         YandleOnActionMsgFn onActionMsg, YandleOnNoticeNextActionFn onNextAction,
                                         uintptr_t token) {
  // There is no source-extract notice in this signature, and a manager of this kind does not wait
  // for an answer to one either.
  CallbackObject c;
  c.former = true;
  c.onVersion = onVersion;
  c.onProgress = onProgress;
  c.onProgressDetail = onProgressDetail;
  c.onErrorFormer = onError;
  c.onSuccess = onSuccess;
  c.onInstallApk = onInstallApk;
  c.onActionMsg = onActionMsg;
  c.onNextAction = onNextAction;
  c.token = token;
  return NewCallback(__func__, c);
}
uintptr_t VKRANGetCallBackGCHandle(uintptr_t callback) { return CallbackToken(__func__, callback); }
void VKRANDestroyVersionInfoCallBack(uintptr_t callback) { DestroyCallback(__func__, callback); }
uint8_t VKRANAddPackageInfo(uintptr_t mgr, uint8_t enable, uint64_t id, const char* version) {
  return WithManager<uint8_t>(__func__, mgr, {std::to_string(enable), std::to_string(id), cp::sdk::ArgText(version)},
                              0, [&](Manager& m) -> uint8_t {
                                // A null version is stored as empty text, since a std::string must
                                // not be built from a null pointer.
                                m.packages.emplace_back(enable, id, version ? version : "");
                                return 1;
                              });
}
void VKRANClearPackageInfo(uintptr_t mgr) {
  WithManager<int>(__func__, mgr, {}, 0, [](Manager& m) {
    m.packages.clear();
    return 0;
  });
}
// Drops the job but keeps the configuration, the callback and the initialised mark, so a check may
// follow without another init.
void VKRANReInit(uintptr_t mgr) {
  WithManager<int>(__func__, mgr, {}, 0, [](Manager& m) {
    Cancel(m);
    m.phase = Phase::Idle;
    return 0;
  });
}
void VKRANSetEnablePcdnP2p(uintptr_t mgr, uint8_t enable) { Record(__func__, {Hex(mgr), std::to_string(enable)}); }

}  // extern "C"

}  // namespace cp::sdk::yandle
