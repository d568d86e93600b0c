// The on-demand download plug-in of the game-cloud stand-in: a file list over https, tasks with priorities,
// verified downloads staged and then renamed into place, restores that re-check the local files.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/sdk/FileFetch.h"
#include "platform/sdk/KesmirControl.h"
#include "platform/sdk/StandInCalls.h"
#include "platform/sdk/kesmir.h"
#include "platform/secrets/Json.h"
#include "platform/web/WebRequest.h"

namespace cp::sdk::kesmir {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Stands for "nothing": returned where a file or task can't be had, passed as the file of a
// batch's closing result, and held in reportedNow before the first progress report. It can't pass
// the bounds check in FileOf.
constexpr uint64_t kNone = UINT64_MAX;
constexpr uint64_t kMaxListBytes = 8u << 20;
constexpr std::size_t kHashBudget = 8u << 20;  // bytes hashed per step, so one update never stalls

// Sent through onInitProgress, and not in numeric order: a normal start reports 0, then 4 while
// the list is fetched, then 2 once it has been compared.
enum InitStage : uint32_t { kStart = 0, kUpdateFileList = 2, kGetFileList = 4 };
// kCheckFilelistMd5 goes with the hashing phase of a restore, although the digest compared there
// is the SHA-256 from the list.
enum RestoreStage : uint32_t { kStartRestore = 0, kLoadLocalFilelist = 1, kCheckFilelistMd5 = 2, kRestoreEnd = 3 };
// Tells the receiver of onDownloadBatchReturn what a result is about: one file on its first try,
// one file on its second, or the batch as a whole.
enum BatchType : uint32_t { kBatchTask = 0, kFileTask = 1, kFileTaskRetry = 2 };
// How an entry differs from the list saved by the previous run. It says nothing about whether the
// file is on disk; Entry::ready does that.
enum ListStatus : uint32_t { kNormal = 0, kUpdate = 1, kDelete = 2, kAdd = 3 };

using Event = std::function<void(const Callbacks&)>;

// The parsed form of the JSON given to InitKesmirManager. maxTasks and perTask are kept as given
// and clamped to 1..8 where they are used.
struct Config {
  std::string server, resDir, eifsDir;
  uint32_t maxTasks = 6, perTask = 3;
  bool restoreOnInit = false, removeOld = true, extractProgress = false;
  uint32_t showList = 0;
};

// One file of the list. Its id is its index in Manager::files, so the vector must not be reordered
// while ids are in use. Downloads and local checks compare sha256; md5 may be empty and is just
// handed out on request.
struct Entry {
  std::string path, sha256, md5;
  uint64_t size = 0;
  uint32_t status = kNormal;
  bool ready = false;
};

// A transfer in progress. retry has to travel with it through Suspend, or an interrupted second
// try would be counted as a first one and earn another.
struct Fetching {
  std::unique_ptr<FileFetch> fetch;
  bool retry = false;
};

// A unit of work that StepTasks advances a little on each update. A download task moves file ids
// from files (by next) or again into running, and finishes when finishedFiles reaches
// files.size(). A restore uses next and hasher instead and leaves running empty.
struct Task {
  enum class Kind { File, Batch, Restore } kind = Kind::File;
  uint64_t id = 0, seq = 0;
  uint32_t priority = 0;
  bool paused = false;
  std::vector<uint64_t> files;
  std::size_t next = 0;                          // the next file to start
  std::map<uint64_t, Fetching> running;          // by file id
  std::vector<std::pair<uint64_t, bool>> again;  // to start (again): file, whether it is the retry
  // doneBytes counts completed files; bytes of transfers still running are added when progress is
  // computed. reportedNow starts at kNone so that the first report goes out even when it is 0.
  uint64_t total = 0, doneBytes = 0, reportedNow = kNone;
  uint32_t firstError = 0;
  std::size_t finishedFiles = 0;
  // restore
  std::unique_ptr<FileHasher> hasher;
  bool restoreFailed = false;
};

// Everything behind one manager handle, guarded by State::mutex. initCalled is set by
// InitKesmirManager; afterwards either ready or initFailed becomes true, and tasks can be added
// only once ready holds.
struct Manager {
  bool initCalled = false, ready = false, initFailed = false;
  uintptr_t callback = 0;
  std::string configText;  // journaled form
  Config cfg;
  std::unique_ptr<web::WebRequest> listRequest;
  std::vector<Entry> files;
  std::map<std::string, uint64_t> byPath;
  std::map<std::string, std::string> installed;  // path -> SHA-256 of what was installed
  std::deque<uint64_t> toHash;                   // init: local files still to check
  std::unique_ptr<FileHasher> hasher;
  std::vector<std::unique_ptr<Task>> tasks;
  uint64_t nextTask = 1, nextSeq = 1;
  // Collected by KesmirManagerAddBatchListItem and handed over whole to the next
  // KesmirManagerDownloadBatchList.
  std::vector<uint64_t> batchList;
  // Calls to the host, queued under the lock in the order they must arrive and run by Deliver
  // after the lock is released.
  std::deque<Event> pending;
  // Samples of time and total bytes received, oldest first; the current speed is the slope between
  // the two ends.
  std::deque<std::pair<std::chrono::steady_clock::time_point, uint64_t>> speed;
  uint64_t maxSpeed = 0, bytesDone = 0;
  uint32_t pollingTime = 0, gapSize = 0;

  std::string Staging() const { return cfg.eifsDir + "/staging"; }
  std::string Target(const Entry& e) const { return cfg.resDir + "/" + e.path; }
};

// Process-wide state shared by the exported entries. Managers and callback objects live in
// separate maps and have separate lifetimes: a manager keeps just the handle of its callback
// object and looks it up for each event.
struct State {
  std::mutex mutex;
  Journal journal;
  std::map<uintptr_t, std::unique_ptr<Manager>> managers;
  std::map<uintptr_t, Callbacks> callbacks;
  // Counts up for managers and callback objects alike, so a generated handle of one kind doesn't
  // match one of the other.
  uintptr_t nextHandle = 0x6b000;
  std::optional<uintptr_t> nextCreate;
  std::map<uintptr_t, std::deque<Event>> injected;
};
State& S() {
  static State* s = new State();  // never destroyed: entries may be called during exit
  return *s;
}

void Record(std::string entry, std::vector<std::string> args = {}) noexcept {
  RecordCall(S().journal, std::move(entry), std::move(args));
}

// The lookup helpers expect the caller to hold the mutex. Their pointers are good only until it is
// released, since another thread may then destroy the manager.
Manager* Find(uintptr_t mgr) {
  auto it = S().managers.find(mgr);
  return it == S().managers.end() ? nullptr : it->second.get();
}
// For entries that need the file list. Entries that work on tasks or settings use Find instead,
// because they make sense without a finished list or find nothing to act on.
Manager* Ready(uintptr_t mgr) {
  Manager* m = Find(mgr);
  return m && m->ready ? m : nullptr;
}
// An id past the end, kNone included, gives null, so ids from the host can be passed in unchecked.
Entry* FileOf(Manager& m, uint64_t id) { return id < m.files.size() ? &m.files[id] : nullptr; }
Task* TaskOf(Manager& m, uint64_t id) {
  for (auto& t : m.tasks)
    if (t->id == id) return t.get();
  return nullptr;
}

bool IsHex(const std::string& s, std::size_t n) {
  return s.size() == n && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Turns a failed transfer into the number the host receives. The two mismatch kinds have codes of
// their own; all others go through ErrorCode with the detail from the failure.
uint32_t FetchError(const FetchFailure& f) {
  switch (f.kind) {
    case FetchFailure::Kind::HashMismatch:
      return kHashMismatch;
    case FetchFailure::Kind::SizeMismatch:
      return kSizeMismatch;
    default:
      return ErrorCode(1, 4, DownloadErrorDetail(f));
  }
}

// Written beside its final name and renamed, so a crash never leaves half a file.
bool WriteJson(const std::string& path, const json& value) {
  // The error code isn't looked at: if the folder can't be made, the stream below fails to open
  // and the function returns false there.
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  const std::string temp = path + ".tmp";
  {
    // The inner block closes the stream before the rename, so what remains buffered is written out
    // and the file is no longer open when it moves.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << cp::secrets::DumpJson(value);
    if (!out) return false;
  }
  fs::rename(temp, path, ec);
  return !ec;
}
// A missing file gives a null value and a broken one a discarded value. Both fail is_object(), so
// callers treat either as having no record.
json ReadJson(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return json();
  return cp::secrets::ParseJsonOrDiscarded(in);
}

void SaveInstalled(Manager& m) { WriteJson(m.cfg.eifsDir + "/installed.json", m.installed); }

// A cheap test made before hashing. A missing or unreadable file sets the error code and counts as
// a mismatch.
bool SizeMatches(const Manager& m, const Entry& e) {
  std::error_code ec;
  const auto size = fs::file_size(m.Target(e), ec);
  return !ec && size == e.size;
}

// Events must capture by value: they run after the lock is released, when the task or even the
// manager they describe may be gone.
void Emit(Manager& m, Event e) { m.pending.push_back(std::move(e)); }

// Ends initialisation one way or the other. Setting one of the two flags also stops StepLocked
// from calling StepInit again.
void InitDone(Manager& m, bool ok, uint32_t code) {
  m.ready = ok;
  m.initFailed = !ok;
  Emit(m, [ok, code](const Callbacks& c) { c.onInitReturn(c.token, ok ? 1 : 0, code); });
}

// The list arrived: compare it with the previous one, drop what it no longer holds, decide what is ready.
void TakeList(Manager& m, const std::string& body) {
  // The whole list is parsed and checked into locals first. One bad entry fails initialisation
  // before the manager's file table, the saved lists or the local files have been touched.
  json j = cp::secrets::ParseJsonOrDiscarded(body);
  if (!j.is_object() || !j.contains("files") || !j["files"].is_array()) return InitDone(m, false, kBadFileList);
  std::vector<Entry> files;
  std::map<std::string, uint64_t> byPath;
  for (const auto& f : j["files"]) {
    if (!f.is_object() || !f.contains("path") || !f["path"].is_string() || !f.contains("size") ||
        !f["size"].is_number_unsigned() || !f.contains("sha256") || !f["sha256"].is_string())
      return InitDone(m, false, kBadFileList);
    Entry e;
    e.path = f["path"].get<std::string>();
    e.size = f["size"].get<uint64_t>();
    e.sha256 = f["sha256"].get<std::string>();
    if (f.contains("md5") && f["md5"].is_string()) e.md5 = f["md5"].get<std::string>();
    // The path gets joined to local folders, so it must stay relative and inside them. Digests
    // must be lower-case hex, since they are later compared as plain strings. A path listed twice
    // is refused because byPath can hold one id for it.
    if (!IsSafeRelativePath(e.path) || !IsHex(e.sha256, 64) || !(e.md5.empty() || IsHex(e.md5, 32)) ||
        byPath.count(e.path))
      return InitDone(m, false, kBadFileList);
    // Must come before push_back: files.size() is then the index this entry is about to get, and
    // that index is its id.
    byPath.emplace(e.path, files.size());
    files.push_back(std::move(e));
  }
  // The saved copy is a flat object of path to SHA-256, not the server's format with its "files"
  // array. On a first run it is absent, before stays empty, and each entry becomes kAdd.
  const json previous = ReadJson(m.cfg.eifsDir + "/filelist.json");
  std::map<std::string, std::string> before;
  if (previous.is_object())
    for (const auto& [path, sha] : previous.items())
      if (sha.is_string()) before[path] = sha.get<std::string>();
  // Records for paths that left the list are not taken over, so the SaveInstalled below drops them
  // from disk as well.
  const json kept = ReadJson(m.cfg.eifsDir + "/installed.json");
  if (kept.is_object())
    for (const auto& [path, sha] : kept.items())
      if (sha.is_string() && byPath.count(path)) m.installed[path] = sha.get<std::string>();

  std::vector<std::pair<std::string, uint32_t>> report;
  json now = json::object();
  for (auto& e : files) {
    now[e.path] = e.sha256;
    auto it = before.find(e.path);
    // With a:X and b:Y saved and a:X and c:Z in the new list, a is kNormal and c is kAdd; b is
    // found by the next loop and reported as kDelete. Had a arrived with another hash it would be
    // kUpdate.
    e.status = it == before.end() ? kAdd : it->second == e.sha256 ? kNormal : kUpdate;
    // show_filelist 2 reports each listed file with its status, while 1 is enough for the
    // deletions below.
    if (m.cfg.showList == 2) report.emplace_back(e.path, e.status);
  }
  for (const auto& [path, sha] : before) {
    // The path comes from a file on disk this time and is about to be used for a delete, so it
    // gets the same check as one from the server.
    if (byPath.count(path) || !IsSafeRelativePath(path)) continue;
    if (m.cfg.showList >= 1) report.emplace_back(path, kDelete);
    if (m.cfg.removeOld) {
      std::error_code ec;
      fs::remove(m.cfg.resDir + "/" + path, ec);
    }
  }
  m.files = std::move(files);
  m.byPath = std::move(byPath);
  // Written after the comparison, since this replaces the list that before was read from.
  WriteJson(m.cfg.eifsDir + "/filelist.json", now);
  SaveInstalled(m);
  for (auto& item : report)
    Emit(m, [path = item.first, status = item.second](const Callbacks& c) {
      c.onFileListItem(c.token, path.c_str(), status);
    });

  const uint64_t count = m.files.size();
  Emit(m, [count](const Callbacks& c) { c.onInitProgress(c.token, kUpdateFileList, 0, count); });
  for (uint64_t id = 0; id < count; ++id) {
    Entry& e = m.files[id];
    // The entry stays not ready, so a later download task will fetch it even without the force
    // flag.
    if (!SizeMatches(m, e)) continue;
    if (m.cfg.restoreOnInit)
      m.toHash.push_back(id);
    else {
      // Without a full check, ready rests on the size and on the recorded hash. If a file changed
      // from X to Y at the same size, the record still says X, so the old copy isn't taken for the
      // new one.
      auto it = m.installed.find(e.path);
      e.ready = it != m.installed.end() && it->second == e.sha256;
    }
  }
}

// Hashes local files within the step's budget; true once none is left.
bool HashLocal(Manager& m, std::size_t& budget) {
  // Works through the queue across as many updates as needed; the front file and m.hasher carry
  // the position from one step to the next.
  while (!m.toHash.empty() && budget > 0) {
    Entry& e = m.files[m.toHash.front()];
    if (!m.hasher) m.hasher = std::make_unique<FileHasher>(m.Target(e));
    // False means the budget ran out in the middle of this file. The hasher is kept, so the next
    // update goes on from there.
    if (!m.hasher->Step(budget)) return false;
    e.ready = !m.hasher->Failed() && m.hasher->Hex() == e.sha256;
    if (e.ready)
      m.installed[e.path] = e.sha256;
    else
      m.installed.erase(e.path);
    m.hasher.reset();
    m.toHash.pop_front();
  }
  if (!m.toHash.empty()) return false;
  // Saved once at the end rather than after each file. With nothing queued this is reached on the
  // first call.
  SaveInstalled(m);
  return true;
}

// Runs on each update until InitDone is called. The first phase waits for the list, the second
// hashes local files; with the request gone, later calls go straight to the hashing.
void StepInit(Manager& m, std::size_t& budget) {
  if (m.listRequest) {
    if (!m.listRequest->IsDone()) return;
    // Taking the request out of the manager marks the first phase as over and frees it on return.
    auto request = std::move(m.listRequest);
    if (request->GetResult() != web::Result::Success) {
      // a download error of the init module
      return InitDone(m, false, ErrorCode(1, 1, DownloadErrorDetail(RequestFailure(*request))));
    }
    TakeList(m, request->GetText());
    // TakeList has already reported its failure; going on would find nothing to hash and report
    // success as well.
    if (m.initFailed) return;
  }
  if (HashLocal(m, budget)) InitDone(m, true, 0);
}

// Reports the bytes of finished files plus those of running transfers. The figure may go down,
// because a failed or suspended transfer takes its partial bytes with it.
void Progress(Manager& m, Task& t) {
  uint64_t now = t.doneBytes;
  for (auto& [id, f] : t.running) now += f.fetch->Received();
  // Keeps the host from seeing more than 100% if a transfer has received more than the list
  // promised.
  now = std::min(now, t.total);
  if (now == t.reportedNow) return;
  t.reportedNow = now;
  const uint64_t id = t.id, total = t.total;
  if (t.kind == Task::Kind::File)
    Emit(m, [id, now, total](const Callbacks& c) { c.onDownloadProgress(c.token, id, now, total); });
  else
    Emit(m, [id, now, total](const Callbacks& c) { c.onDownloadBatchProgress(c.token, id, now, total); });
}

// Called once per file, with its final outcome. A batch file that failed its first try doesn't
// come here until the second is decided, which keeps finishedFiles equal to the number of files
// settled.
void FileResult(Manager& m, Task& t, uint64_t file, bool ok, uint32_t code, bool retry) {
  ++t.finishedFiles;
  if (!ok && !t.firstError) t.firstError = code;
  const uint64_t id = t.id;
  if (t.kind == Task::Kind::File) {
    Emit(m, [id, file, ok, code](const Callbacks& c) { c.onDownloadReturn(c.token, id, file, ok ? 1 : 0, code); });
    return;
  }
  // Copied into the event, because the file table may be replaced before the event is delivered.
  const std::string path = m.files[file].path;
  const uint32_t type = retry ? kFileTaskRetry : kFileTask;
  Emit(m, [id, file, ok, code, type, path](const Callbacks& c) {
    c.onDownloadBatchReturn(c.token, id, file, ok ? 1 : 0, code, type, path.c_str());
  });
}

// A verified file goes into place by one rename; the installed copy stays until then.
bool Install(Manager& m, Task& t, Entry& e, const std::string& staged) {
  std::error_code ec;
  fs::create_directories(fs::path(m.Target(e)).parent_path(), ec);
  fs::rename(staged, m.Target(e), ec);
  // The staged copy is dropped and e.ready is left as it was, so an older installed file keeps its
  // state.
  if (ec) {
    fs::remove(staged, ec);
    return false;
  }
  e.ready = true;
  m.installed[e.path] = e.sha256;
  SaveInstalled(m);
  // Nothing is unpacked here, so the host gets a single report that is already complete.
  if (m.cfg.extractProgress) {
    const uint64_t id = t.id, size = e.size;
    Emit(m, [id, size](const Callbacks& c) { c.onExtractProgress(c.token, id, size, size); });
  }
  return true;
}

// Moves a file into running. The caller must make sure it isn't there yet, as emplace would keep
// the old transfer and discard the new one.
void StartFile(Manager& m, Task& t, uint64_t file, bool retry) {
  Entry& e = m.files[file];
  // The staging name is task id, dash, file id, such as "7-12". Two tasks fetching the same file
  // thus write to different places, and KesmirManagerRemoveFile can find the copies of a file by
  // the ending.
  FetchSpec spec{m.cfg.server + "/files/" + PercentEncodePath(e.path),
                 m.Staging() + "/" + std::to_string(t.id) + "-" + std::to_string(file), e.size, e.sha256};
  Fetching f{std::make_unique<FileFetch>(std::move(spec)), retry};
  f.fetch->Start();
  t.running.emplace(file, std::move(f));
}

// True once the task is finished (its result is emitted).
bool StepDownload(Manager& m, Task& t, std::size_t& budget) {
  // A file task has a single file. For a batch, a setting of 20 gives 8 transfers. Lowering the
  // setting doesn't stop transfers already running; it holds back new ones until enough have
  // ended.
  const std::size_t limit = t.kind == Task::Kind::File ? 1 : std::clamp<uint32_t>(m.cfg.perTask, 1, 8);
  while (t.running.size() < limit && (!t.again.empty() || t.next < t.files.size())) {
    if (!t.again.empty()) {
      // Retries and suspended files go ahead of files not yet started, the latest added first. The
      // flag is kept, so a suspended second try is still a second try.
      const auto [file, retry] = t.again.back();
      t.again.pop_back();
      StartFile(m, t, file, retry);
    } else {
      StartFile(m, t, t.files[t.next++], false);
    }
  }
  struct Outcome {
    uint64_t file;
    bool ok;
    uint32_t code;
    bool retry;
  };
  // Collected because Progress has to run after the loop, when doneBytes includes these files. The
  // host then sees 100% before the last result, not after it.
  std::vector<Outcome> outcomes;  // reported after the progress they complete
  for (auto it = t.running.begin(); it != t.running.end();) {
    FileFetch& f = *it->second.fetch;
    if (!f.Poll(budget)) {
      ++it;
      continue;
    }
    const uint64_t file = it->first;
    const bool retry = it->second.retry;
    Entry& e = m.files[file];
    if (f.Ok()) {
      // Copied before the erase, which destroys the transfer that f refers to. The error code in
      // the failure branch is read early for the same reason.
      const std::string staged = f.Spec().path;
      it = t.running.erase(it);
      if (Install(m, t, e, staged)) {
        t.doneBytes += e.size;
        m.bytesDone += e.size;
        outcomes.push_back({file, true, 0, retry});
      } else {
        // A failed install is final: the download itself was good, so no second try is queued, not
        // even in a batch.
        outcomes.push_back({file, false, kInstallFailed, retry});
      }
      continue;
    }
    const uint32_t code = FetchError(f.Failure());
    it = t.running.erase(it);
    // A batch file gets one more try, started by a later update and not reported yet. When that
    // fails too, its result carries kFileTaskRetry. A file task reports its first failure at once.
    if (t.kind == Task::Kind::Batch && !retry)
      t.again.emplace_back(file, true);
    else
      outcomes.push_back({file, false, code, retry});
  }
  Progress(m, t);
  for (const auto& o : outcomes) FileResult(m, t, o.file, o.ok, o.code, o.retry);
  // Files waiting in again aren't counted as finished, so a batch can't end while a second try is
  // due. A batch with no files left to fetch passes here on its first step.
  if (t.finishedFiles < t.files.size()) return false;
  if (t.kind == Task::Kind::Batch) {
    const uint64_t id = t.id;
    // The batch succeeds only if no file failed; otherwise it carries the code of the first
    // failure, though the other files were still fetched.
    const uint32_t code = t.firstError;
    Emit(m, [id, code](const Callbacks& c) {
      c.onDownloadBatchReturn(c.token, id, kNone, code ? 0 : 1, code, kBatchTask, "");
    });
  }
  return true;
}

// Re-checks the listed files against their hashes and corrects ready and installed, without
// downloading anything. True once all files have been looked at; files found bad don't make the
// restore itself fail.
bool StepRestore(Manager& m, Task& t, std::size_t& budget) {
  if (t.next == 0 && !t.hasher) {
    const uint64_t total = t.total;
    Emit(m, [](const Callbacks& c) { c.onRestoreProgress(c.token, kStartRestore, 0, 0); });
    Emit(m, [total](const Callbacks& c) { c.onRestoreProgress(c.token, kLoadLocalFilelist, 0, total); });
  }
  while (t.next < t.files.size() && budget > 0) {
    Entry& e = m.files[t.files[t.next]];
    if (!t.hasher) {
      // No need to hash a file of the wrong size. Its bytes aren't added to doneBytes, so the
      // checking progress can end below the total; the closing kRestoreEnd report gives the full
      // total.
      if (!SizeMatches(m, e)) {
        e.ready = false;
        m.installed.erase(e.path);
        ++t.next;
        continue;
      }
      t.hasher = std::make_unique<FileHasher>(m.Target(e));
    }
    // The budget is used up; t.hasher and t.next keep the place for the next update.
    if (!t.hasher->Step(budget)) break;
    e.ready = !t.hasher->Failed() && t.hasher->Hex() == e.sha256;
    if (e.ready)
      m.installed[e.path] = e.sha256;
    else
      m.installed.erase(e.path);
    t.doneBytes += e.size;
    t.hasher.reset();
    ++t.next;
  }
  const uint64_t now = t.doneBytes, total = t.total;
  if (now != t.reportedNow) {
    t.reportedNow = now;
    Emit(m, [now, total](const Callbacks& c) { c.onRestoreProgress(c.token, kCheckFilelistMd5, now, total); });
  }
  if (t.next < t.files.size()) return false;
  SaveInstalled(m);
  Emit(m, [total](const Callbacks& c) { c.onRestoreProgress(c.token, kRestoreEnd, total, total); });
  Emit(m, [](const Callbacks& c) { c.onRestoreReturn(c.token, 1, 0); });
  return true;
}

// Stops a task's transfers; their files start over when it runs again.
void Suspend(Task& t) {
  // The files go back with their retry flag. A restore has no running entries, so for it this
  // changes nothing and its half-done hash is kept.
  for (auto& [file, f] : t.running) t.again.emplace_back(file, f.retry);
  t.running.clear();
}

// Picks which tasks may work in this step. They share one budget, so tasks earlier in the order
// draw on it first.
void StepTasks(Manager& m, std::size_t& budget) {
  std::vector<Task*> order;
  for (auto& t : m.tasks)
    if (!t->paused) order.push_back(t.get());
  // Higher numbers go first; among equals the older task wins, as seq is given at creation and
  // doesn't change.
  std::stable_sort(order.begin(), order.end(), [](const Task* a, const Task* b) {
    return a->priority != b->priority ? a->priority > b->priority : a->seq < b->seq;
  });
  std::size_t active = 0;
  // Read afresh on each step, so a new setting applies at the next update. Values above 8 act as
  // 8.
  const std::size_t limit = std::clamp<uint32_t>(m.cfg.maxTasks, 1, 8);
  std::vector<uint64_t> finished;
  for (Task* t : order) {
    if (active == limit) {
      Suspend(*t);  // a task of higher priority took its place
      continue;
    }
    // A task that finishes in this step still holds its slot until the next one, when a waiting
    // task can move up.
    ++active;
    const bool done = t->kind == Task::Kind::Restore ? StepRestore(m, *t, budget) : StepDownload(m, *t, budget);
    if (done) finished.push_back(t->id);
  }
  // Removed after the loop, because order holds raw pointers into m.tasks.
  std::erase_if(m.tasks,
                [&](const auto& t) { return std::find(finished.begin(), finished.end(), t->id) != finished.end(); });
}

// Adds one sample per update. The total may fall when a transfer is dropped, since its partial
// bytes are no longer counted; KesmirManagerGetCurrentSpeed allows for that.
void MeasureSpeed(Manager& m) {
  uint64_t bytes = m.bytesDone;
  for (auto& t : m.tasks)
    for (auto& [id, f] : t->running) bytes += f.fetch->Received();
  const auto now = std::chrono::steady_clock::now();
  // Old samples leave from the front while more than two remain. With samples at 0.0, 0.5 and 1.2
  // seconds, the first is over a second old and goes, leaving a pair to measure between. Slow
  // updates still keep two samples.
  m.speed.emplace_back(now, bytes);
  while (m.speed.size() > 2 && now - m.speed.front().first > std::chrono::seconds(1)) m.speed.pop_front();
}

// One step of a manager's work; the events it produced, to deliver outside the lock.
std::deque<Event> StepLocked(uintptr_t handle) {
  Manager* m = Find(handle);
  std::deque<Event> out;
  if (!m) return out;
  std::size_t budget = kHashBudget;
  // The initFailed test matters: after a failure there is no request left, and StepInit would run
  // through to a success report.
  if (m->initCalled && !m->ready && !m->initFailed) StepInit(*m, budget);
  if (m->ready) {
    StepTasks(*m, budget);
    MeasureSpeed(*m);
  }
  out.swap(m->pending);
  // Injected events follow the manager's own. Those for a handle without a manager stay queued, as
  // the function has returned above.
  if (auto it = S().injected.find(handle); it != S().injected.end()) {
    for (auto& e : it->second) out.push_back(std::move(e));
    S().injected.erase(it);
  }
  return out;
}

// Runs the events in order without holding the mutex while the host's code runs. The mutex isn't
// recursive, so a callback that calls an exported entry would otherwise deadlock. The lookup is
// repeated for each event, because an earlier callback may have shut down the manager or destroyed
// the callback object; the remaining events are then dropped.
void Deliver(uintptr_t handle, std::deque<Event> events) {
  for (auto& e : events) {
    Callbacks c{};
    {
      std::lock_guard lock(S().mutex);
      Manager* m = Find(handle);
      // An uninitialised manager or a destroyed callback object hears nothing more.
      if (!m || !m->initCalled) return;
      auto it = S().callbacks.find(m->callback);
      if (it == S().callbacks.end()) return;
      // A copy, so the function pointers stay usable even if the callback object is erased during
      // the call.
      c = it->second;
    }
    // A throwing callback must not cost the host the events queued behind it.
    try {
      e(c);
    } catch (...) {
      std::fputs("kesmir stand-in: a callback threw\n", stderr);
    }
  }
}

void Update(uintptr_t handle) {
  std::deque<Event> events;
  {
    std::lock_guard lock(S().mutex);
    events = StepLocked(handle);
  }
  Deliver(handle, std::move(events));
}

// The files below `dir` ("" is the root), with or without its sub-folders.
std::vector<uint64_t> DirFiles(const Manager& m, const char* dir, bool subDir) {
  // Trailing slashes are cut, so "maps/" and "maps" mean the same and "/" means the root.
  std::string d = dir ? dir : "";
  while (!d.empty() && d.back() == '/') d.pop_back();
  std::vector<uint64_t> out;
  for (uint64_t id = 0; id < m.files.size(); ++id) {
    const std::string& p = m.files[id].path;
    // The character after the prefix must be a slash. For "a/b", "a/b/c.txt" matches, while
    // "a/bc.txt" has a 'c' there and is skipped, as is a file named exactly "a/b".
    if (!d.empty() && (p.size() <= d.size() || p.compare(0, d.size(), d) != 0 || p[d.size()] != '/')) continue;
    const std::string rest = d.empty() ? p : p.substr(d.size() + 1);
    if (subDir || rest.find('/') == std::string::npos) out.push_back(id);
  }
  return out;
}

// Counts a ready file in full, even while a forced download of it is running. Otherwise it gives
// the bytes of the first task transferring it, or 0.
uint64_t Downloaded(const Manager& m, uint64_t id) {
  const Entry& e = m.files[id];
  if (e.ready) return e.size;
  for (auto& t : m.tasks)
    if (auto it = t->running.find(id); it != t->running.end()) return it->second.fetch->Received();
  return 0;
}

// Creates a task and returns its id; the work starts with the next update. The ids in files must
// be valid, and for a file task the vector must not be empty.
uint64_t AddTask(Manager& m, Task::Kind kind, std::vector<uint64_t> files, bool force, uint32_t priority) {
  auto t = std::make_unique<Task>();
  t->kind = kind;
  t->id = m.nextTask++;
  t->seq = m.nextSeq++;
  t->priority = priority;
  for (uint64_t id : files) {
    // Files already in place are left out unless forced, and the total shrinks with them: of sizes
    // 10, 20 and 30 with the second ready, the batch counts to 40. A restore takes all files,
    // since ready is what it checks.
    if (kind != Task::Kind::Restore && !force && m.files[id].ready) continue;
    t->files.push_back(id);
    t->total += m.files[id].size;
  }
  // A file task whose file is already there reports at once, as a batch of nothing does.
  if (kind == Task::Kind::File && t->files.empty()) {
    // The id is taken from the argument, as t->files is empty here. The task isn't stored, so its
    // id is good for matching the result but not for pausing or removing.
    const uint64_t id = t->id, file = files.front();
    Emit(m, [id, file](const Callbacks& c) { c.onDownloadReturn(c.token, id, file, 1, 0); });
    return id;
  }
  const uint64_t id = t->id;
  m.tasks.push_back(std::move(t));
  return id;
}

std::string Num(uint64_t v) { return std::to_string(v); }

// Runs a function under the mutex. Its return type is deduced, so callers whose branches return
// different types, such as a literal 0 and a uint64_t, spell out the lambda's return type.
template <class F>
auto Locked(F&& f) {
  std::lock_guard lock(S().mutex);
  return f();
}

// A limit set while running; 0 is refused.
template <class F>
int32_t Setting(const char* entry, uintptr_t mgr, uint64_t value, F&& apply) {
  Record(entry, {Num(mgr), Num(value)});
  return Locked([&] {
    Manager* m = Find(mgr);
    // Needs an initialised manager but not a finished list, so limits can be set while the list is
    // still loading.
    if (!m || !m->initCalled || value == 0) return 0;
    apply(*m);
    return 1;
  });
}

}  // namespace

Journal& Calls() { return S().journal; }

// Clears the shared state, but nextHandle keeps counting, so a handle from before a reset doesn't
// come to mean a new object.
void Reset() {
  std::lock_guard lock(S().mutex);
  S().managers.clear();
  S().callbacks.clear();
  S().injected.clear();
  S().nextCreate.reset();
  S().journal.Clear();
}

// Queues a call for the next update of this handle. The handle isn't checked, but if its manager
// exists without having been initialised, Deliver drops the event.
void Inject(uintptr_t mgr, std::function<void(const Callbacks&)> call) {
  std::lock_guard lock(S().mutex);
  S().injected[mgr].push_back(std::move(call));
}
// Applies to one creation only. The handle is returned without a manager behind it, so entries
// called with it behave as for an unknown one.
void SetNextCreateResult(uintptr_t handle) {
  std::lock_guard lock(S().mutex);
  S().nextCreate = handle;
}
std::size_t LiveManagers() {
  std::lock_guard lock(S().mutex);
  return S().managers.size();
}
std::size_t LiveCallbackObjects() {
  std::lock_guard lock(S().mutex);
  return S().callbacks.size();
}
// Gives the journaled text, in which user_id is masked, not the bytes the host passed. It is empty
// until an initialisation has been accepted.
std::string LastConfig(uintptr_t mgr) {
  std::lock_guard lock(S().mutex);
  Manager* m = Find(mgr);
  return m ? m->configText : std::string();
}

// Every manager's step, from the game-cloud pump.
void PumpAll() {
  // The handles are copied first because callbacks may create or destroy managers during the loop.
  // One destroyed meanwhile is skipped by Update, and a new one waits for the next pump.
  std::vector<uintptr_t> handles;
  {
    std::lock_guard lock(S().mutex);
    for (auto& [h, m] : S().managers) handles.push_back(h);
  }
  for (uintptr_t h : handles) Update(h);
}

extern "C" {

uintptr_t CreateKesmirManager(void) {
  Record(__func__);
  return Locked([] {
    // The exchange takes the forced value and clears it in one go, so the next call creates a
    // manager again.
    if (auto forced = std::exchange(S().nextCreate, std::nullopt)) return *forced;
    const uintptr_t h = ++S().nextHandle;
    S().managers.emplace(h, std::make_unique<Manager>());
    return h;
  });
}

// Callback objects are left alone; the host destroys them through DestroyKesmirCallBack. Events
// not yet delivered find no manager and are dropped.
void DestoryKesmirManager(uintptr_t mgr) {
  Record(__func__, {Num(mgr)});
  std::unique_ptr<Manager> dropped;  // its transfers are aborted outside the lock
  {
    std::lock_guard lock(S().mutex);
    if (auto it = S().managers.find(mgr); it != S().managers.end()) {
      dropped = std::move(it->second);
      S().managers.erase(it);
    }
    S().injected.erase(mgr);
  }
}

uintptr_t CreateKesmirCallBack(KesmirOnInitReturnFn a, KesmirOnInitProgressFn b, KesmirOnDownloadReturnFn c,
                               KesmirOnDownloadProgressFn d, KesmirOnRestoreReturnFn e, KesmirOnRestoreProgressFn f,
                               KesmirOnDownloadBatchReturnFn g, KesmirOnDownloadBatchProgressFn h,
                               KesmirOnDownloadIOSBackgroundDoneFn i, KesmirOnFileListItemFn j,
                               KesmirOnExtractProgressFn k, uintptr_t token) {
  Record(__func__, {Num(token)});
  // All functions are required, because events call them without a null check. The initialiser
  // below relies on the parameters having the order of the members of Callbacks.
  if (!a || !b || !c || !d || !e || !f || !g || !h || !i || !j || !k) return 0;
  return Locked([&] {
    const uintptr_t handle = ++S().nextHandle;
    S().callbacks.emplace(handle, Callbacks{a, b, c, d, e, f, g, h, i, j, k, token});
    return handle;
  });
}

uintptr_t GetKesmirCallBackGCHandle(uintptr_t callback) {
  Record(__func__, {Num(callback)});
  return Locked([&]() -> uintptr_t {
    auto it = S().callbacks.find(callback);
    return it == S().callbacks.end() ? 0 : it->second.token;
  });
}

// Managers using this callback object go on working, but their events are discarded.
void DestroyKesmirCallBack(uintptr_t callback) {
  Record(__func__, {Num(callback)});
  Locked([&] { return S().callbacks.erase(callback); });
}

// Accepts the configuration and starts fetching the list. Returns 0 without changing the manager
// if the arguments don't fit or it is already initialised. Returning 1 doesn't mean success: the
// outcome comes later through onInitReturn. After a failed start, UninitKesmirManager is needed
// before another attempt.
int32_t InitKesmirManager(uintptr_t mgr, uintptr_t callback, uint32_t size, const uint8_t* config) {
  const std::string text = config && size ? std::string(reinterpret_cast<const char*>(config), size) : std::string();
  json j = cp::secrets::ParseJsonOrDiscarded(text);
  json shown = j;
  // Masked in a copy, so the identifier stays out of the journal and of LastConfig while j keeps
  // the real value.
  if (shown.is_object() && shown.contains("user_id")) shown["user_id"] = "***";
  const std::string journaled = shown.is_discarded()
                                    ? std::string("<not JSON>")
                                    : cp::secrets::DumpJson(shown, -1, ' ', false, json::error_handler_t::replace);
  Record(__func__, {Num(mgr), Num(callback), journaled});
  std::lock_guard lock(S().mutex);
  Manager* m = Find(mgr);
  if (!m || m->initCalled || !S().callbacks.count(callback) || !j.is_object()) return 0;
  // These three read a key or fall back when it is missing or of another type. A negative number
  // isn't unsigned, so it gives the fallback as well.
  auto text_of = [&](const char* key) {
    return j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : std::string();
  };
  auto uint_of = [&](const char* key, uint32_t fallback) {
    return j.contains(key) && j[key].is_number_unsigned() ? j[key].get<uint32_t>() : fallback;
  };
  auto bool_of = [&](const char* key, bool fallback) {
    return j.contains(key) && j[key].is_boolean() ? j[key].get<bool>() : fallback;
  };
  Config cfg;
  cfg.server = text_of("kesmir_server");
  cfg.resDir = text_of("res_dir");
  cfg.eifsDir = text_of("eifs_dir");
  cfg.maxTasks = uint_of("max_down_task", 6);
  cfg.perTask = uint_of("max_download_pertask", 3);
  cfg.restoreOnInit = bool_of("need_fileRestore", false);
  cfg.removeOld = bool_of("remove_old_when_update", true);
  cfg.extractProgress = bool_of("extract_temp_file", false);
  cfg.showList = uint_of("show_filelist", 0);
  while (!cfg.server.empty() && cfg.server.back() == '/') cfg.server.pop_back();
  // Must come before the staging folder is removed: with an empty eifs_dir that path would be
  // "/staging".
  if (cfg.resDir.empty() || cfg.eifsDir.empty()) return 0;
  m->initCalled = true;
  m->callback = callback;
  m->configText = journaled;
  m->cfg = cfg;
  m->maxSpeed = uint_of("max_down_speed", 0);
  std::error_code ec;
  fs::remove_all(m->Staging(), ec);  // what an earlier run left half-done
  Emit(*m, [](const Callbacks& c) { c.onInitProgress(c.token, kStart, 0, 0); });
  // A prefix test, which an empty server fails too. The failure is queued as an event, so the host
  // hears of it on the next update, like other failures.
  if (cfg.server.rfind("https://", 0) != 0) {
    InitDone(*m, false, kInitNoServer);
    return 1;
  }
  Emit(*m, [](const Callbacks& c) { c.onInitProgress(c.token, kGetFileList, 0, 0); });
  m->listRequest = cp::web::WebRequest::Get(cfg.server + "/filelist.json");
  m->listRequest->SetHttpsOnly(true);
  m->listRequest->SetMaxBodyBytes(kMaxListBytes);
  m->listRequest->Send();
  return 1;
}

void UninitKesmirManager(uintptr_t mgr) {
  Record(__func__, {Num(mgr)});
  // Declared before the lock, so they are destroyed after it: locals go in reverse order, and
  // aborting transfers then doesn't hold up other threads.
  std::vector<std::unique_ptr<Task>> dropped;
  std::unique_ptr<cp::web::WebRequest> request;
  std::lock_guard lock(S().mutex);
  Manager* m = Find(mgr);
  if (!m) return;
  dropped = std::move(m->tasks);
  request = std::move(m->listRequest);
  *m = Manager();
  S().injected.erase(mgr);
}

void KesmirManagerUpdate(uintptr_t mgr) {
  Record(__func__, {Num(mgr)});
  Update(mgr);
}

// The path must match the list exactly. The id holds until the manager is uninitialised; with
// another list the same number may mean another file.
uint64_t KesmirManagerGetFileId(uintptr_t mgr, const char* filePath) {
  Record(__func__, {Num(mgr), ArgText(filePath)});
  return Locked([&]() -> uint64_t {
    Manager* m = Ready(mgr);
    if (!m || !filePath) return kNone;
    auto it = m->byPath.find(filePath);
    return it == m->byPath.end() ? kNone : it->second;
  });
}

int32_t KesmirManagerIsFileReady(uintptr_t mgr, uint64_t fileId) {
  Record(__func__, {Num(mgr), Num(fileId)});
  return Locked([&] {
    Manager* m = Ready(mgr);
    Entry* e = m ? FileOf(*m, fileId) : nullptr;
    return e && e->ready ? 1 : 0;
  });
}

uint64_t KesmirManagerGetFileSizeCompressed(uintptr_t mgr, uint64_t fileId) {
  Record(__func__, {Num(mgr), Num(fileId)});
  return Locked([&]() -> uint64_t {
    Manager* m = Ready(mgr);
    Entry* e = m ? FileOf(*m, fileId) : nullptr;
    return e ? e->size : 0;
  });
}

uint64_t KesmirManagerGetFileSizeDownloaded(uintptr_t mgr, uint64_t fileId) {
  Record(__func__, {Num(mgr), Num(fileId)});
  return Locked([&]() -> uint64_t {
    Manager* m = Ready(mgr);
    return m && FileOf(*m, fileId) ? Downloaded(*m, fileId) : 0;
  });
}

uint64_t KesmirManagerDownloadFile(uintptr_t mgr, uint64_t fileId, int32_t forceSync, uint32_t priority) {
  Record(__func__, {Num(mgr), Num(fileId), std::to_string(forceSync), Num(priority)});
  return Locked([&]() -> uint64_t {
    Manager* m = Ready(mgr);
    if (!m || !FileOf(*m, fileId)) return kNone;
    return AddTask(*m, Task::Kind::File, {fileId}, forceSync != 0, priority);
  });
}

// Takes the id of each listed file, ready or not. If the list is empty, the restore still runs and
// reports its end on the first step.
uint64_t KesmirManagerStartRestoreFiles(uintptr_t mgr, uint32_t priority) {
  Record(__func__, {Num(mgr), Num(priority)});
  return Locked([&]() -> uint64_t {
    Manager* m = Ready(mgr);
    if (!m) return kNone;
    std::vector<uint64_t> all(m->files.size());
    for (uint64_t i = 0; i < all.size(); ++i) all[i] = i;
    return AddTask(*m, Task::Kind::Restore, std::move(all), true, priority);
  });
}

// The host gets no result event for a removed task, though events already queued are still
// delivered.
int32_t KesmirManagerRemoveTask(uintptr_t mgr, uint64_t taskId) {
  Record(__func__, {Num(mgr), Num(taskId)});
  std::unique_ptr<Task> dropped;  // aborts its transfers
  return Locked([&] {
    Manager* m = Find(mgr);
    if (!m) return 0;
    for (auto it = m->tasks.begin(); it != m->tasks.end(); ++it)
      if ((*it)->id == taskId) {
        dropped = std::move(*it);
        m->tasks.erase(it);
        return 1;
      }
    return 0;
  });
}

int32_t KesmirManagerSetImmDLMaxSpeed(uintptr_t mgr, uint64_t v) {
  return Setting(__func__, mgr, v, [&](Manager& m) { m.maxSpeed = v; });
}
int32_t KesmirManagerSetImmDLMaxTask(uintptr_t mgr, uint32_t v) {
  return Setting(__func__, mgr, v, [&](Manager& m) { m.cfg.maxTasks = v; });
}
int32_t KesmirManagerSetImmDLMaxDownloadsPerTask(uintptr_t mgr, uint32_t v) {
  return Setting(__func__, mgr, v, [&](Manager& m) { m.cfg.perTask = v; });
}
int32_t KesmirManagerSetImmDLPollingTime(uintptr_t mgr, uint32_t v) {
  return Setting(__func__, mgr, v, [&](Manager& m) { m.pollingTime = v; });
}
int32_t KesmirManagerSetImmDLGapSize(uintptr_t mgr, uint32_t v) {
  return Setting(__func__, mgr, v, [&](Manager& m) { m.gapSize = v; });
}

// Takes effect when the next update sorts the tasks, and may cost a running task its slot.
int32_t KesmirManagerSetTaskPriority(uintptr_t mgr, uint64_t taskId, uint32_t priority) {
  Record(__func__, {Num(mgr), Num(taskId), Num(priority)});
  return Locked([&] {
    Manager* m = Find(mgr);
    Task* t = m ? TaskOf(*m, taskId) : nullptr;
    if (!t) return 0;
    t->priority = priority;
    return 1;
  });
}

// Bytes per second over the last second or so: 1,000,000 bytes at 10.0 s and 3,000,000 at 11.0 s
// give 2,000,000. Fewer than two samples give 0.
double KesmirManagerGetCurrentSpeed(uintptr_t mgr) {
  Record(__func__, {Num(mgr)});
  return Locked([&] {
    Manager* m = Find(mgr);
    if (!m || m->speed.size() < 2) return 0.0;
    const auto& [t0, b0] = m->speed.front();
    const auto& [t1, b1] = m->speed.back();
    const double seconds = std::chrono::duration<double>(t1 - t0).count();
    // The total can drop between samples, and the unsigned difference would then wrap to a huge
    // number, so a falling total is reported as 0.
    return seconds > 0 && b1 > b0 ? static_cast<double>(b1 - b0) / seconds : 0.0;
  });
}

int32_t KesmirManagerGetBatchDirFileCount(uintptr_t mgr, const char* dir, int32_t subDir, uint32_t* total) {
  Record(__func__, {Num(mgr), ArgText(dir), std::to_string(subDir)});
  return Locked([&] {
    Manager* m = Ready(mgr);
    if (!m || !dir || !total) return 0;
    *total = static_cast<uint32_t>(DirFiles(*m, dir, subDir != 0).size());
    return *total > 0 ? 1 : 0;
  });
}

uint64_t KesmirManagerDownloadBatchDir(uintptr_t mgr, const char* dir, int32_t subDir, int32_t forceSync,
                                       uint32_t priority) {
  Record(__func__, {Num(mgr), ArgText(dir), std::to_string(subDir), std::to_string(forceSync), Num(priority)});
  return Locked([&]() -> uint64_t {
    Manager* m = Ready(mgr);
    if (!m || !dir) return kNone;
    auto files = DirFiles(*m, dir, subDir != 0);
    // An unknown or empty folder gets no task. One whose files are all ready does, and reports
    // success on its first step.
    if (files.empty()) return kNone;
    return AddTask(*m, Task::Kind::Batch, std::move(files), forceSync != 0, priority);
  });
}

// Starts a new list. The order is this call, one KesmirManagerAddBatchListItem per file, then
// KesmirManagerDownloadBatchList.
void KesmirManagerPrepare4DownloadBatchList(uintptr_t mgr) {
  Record(__func__, {Num(mgr)});
  Locked([&] {
    if (Manager* m = Find(mgr)) m->batchList.clear();
    return 0;
  });
}

int32_t KesmirManagerAddBatchListItem(uintptr_t mgr, uint64_t fileId) {
  Record(__func__, {Num(mgr), Num(fileId)});
  return Locked([&] {
    Manager* m = Ready(mgr);
    if (!m || !FileOf(*m, fileId)) return 0;
    // A repeated file is accepted but stored once. Task::running is keyed by file id, so two
    // transfers of one file would collapse into one and the batch would wait forever for the
    // missing result.
    if (std::find(m->batchList.begin(), m->batchList.end(), fileId) == m->batchList.end())
      m->batchList.push_back(fileId);
    return 1;
  });
}

uint64_t KesmirManagerDownloadBatchList(uintptr_t mgr, int32_t forceSync, uint32_t priority) {
  Record(__func__, {Num(mgr), std::to_string(forceSync), Num(priority)});
  return Locked([&]() -> uint64_t {
    Manager* m = Ready(mgr);
    if (!m || m->batchList.empty()) return kNone;
    // The list is emptied as it is handed over, so a second call without new items returns kNone.
    return AddTask(*m, Task::Kind::Batch, std::exchange(m->batchList, {}), forceSync != 0, priority);
  });
}

// A paused task is left out of the ordering and takes no slot. Its transfers are dropped, and
// their files start over after KesmirManagerResumeTask.
int32_t KesmirManagerPauseTask(uintptr_t mgr, uint64_t taskId) {
  Record(__func__, {Num(mgr), Num(taskId)});
  return Locked([&] {
    Manager* m = Find(mgr);
    Task* t = m ? TaskOf(*m, taskId) : nullptr;
    if (!t || t->paused) return 0;
    t->paused = true;
    Suspend(*t);
    return 1;
  });
}

int32_t KesmirManagerResumeTask(uintptr_t mgr, uint64_t taskId) {
  Record(__func__, {Num(mgr), Num(taskId)});
  return Locked([&] {
    Manager* m = Find(mgr);
    Task* t = m ? TaskOf(*m, taskId) : nullptr;
    if (!t || !t->paused) return 0;
    t->paused = false;
    return 1;
  });
}

void KesmirManagerSetIOSBGDownloadKesmirSettings(uintptr_t mgr, int32_t cellular, int32_t resume, uint32_t timeout,
                                                 uint32_t retry, uint32_t minFileSize, uint32_t maxTasks) {
  Record(__func__, {Num(mgr), std::to_string(cellular), std::to_string(resume), Num(timeout), Num(retry),
                    Num(minFileSize), Num(maxTasks)});
}

uint64_t KesmirManagerGetBatchDirSizeCompressed(uintptr_t mgr, const char* dir, int32_t subDir) {
  Record(__func__, {Num(mgr), ArgText(dir), std::to_string(subDir)});
  return Locked([&]() -> uint64_t {
    Manager* m = Ready(mgr);
    if (!m || !dir) return 0;
    uint64_t n = 0;
    for (uint64_t id : DirFiles(*m, dir, subDir != 0)) n += m->files[id].size;
    return n;
  });
}

uint64_t KesmirManagerGetBatchDirSizeDownloaded(uintptr_t mgr, const char* dir, int32_t subDir) {
  Record(__func__, {Num(mgr), ArgText(dir), std::to_string(subDir)});
  return Locked([&]() -> uint64_t {
    Manager* m = Ready(mgr);
    if (!m || !dir) return 0;
    uint64_t n = 0;
    for (uint64_t id : DirFiles(*m, dir, subDir != 0)) n += Downloaded(*m, id);
    return n;
  });
}

// Returns 1 only if the folder holds at least one file and all of them are ready. The three counts
// are filled in even when the answer is 0, provided the arguments are valid.
int32_t KesmirManagerIsBatchDirReady(uintptr_t mgr, const char* dir, int32_t subDir, uint32_t* total, uint32_t* ready,
                                     uint32_t* notReady) {
  Record(__func__, {Num(mgr), ArgText(dir), std::to_string(subDir)});
  return Locked([&] {
    Manager* m = Ready(mgr);
    if (!m || !dir || !total || !ready || !notReady) return 0;
    const auto files = DirFiles(*m, dir, subDir != 0);
    *total = static_cast<uint32_t>(files.size());
    *ready = static_cast<uint32_t>(
        std::count_if(files.begin(), files.end(), [&](uint64_t id) { return m->files[id].ready; }));
    *notReady = *total - *ready;
    return *total > 0 && *notReady == 0 ? 1 : 0;
  });
}

int32_t KesmirManagerGetFileMd5(uintptr_t mgr, uint64_t fileId, uint32_t bufferSize, uint8_t* buffer) {
  Record(__func__, {Num(mgr), Num(fileId), Num(bufferSize)});
  return Locked([&] {
    Manager* m = Ready(mgr);
    Entry* e = m ? FileOf(*m, fileId) : nullptr;
    // The terminator needs room too: a digest of 32 characters takes a buffer of at least 33
    // bytes.
    if (!e || e->md5.empty() || !buffer || bufferSize <= e->md5.size()) return 0;
    std::memcpy(buffer, e->md5.c_str(), e->md5.size() + 1);
    return 1;
  });
}

// Type 1 removes just the staged copies; type 0 also deletes the installed file and its record.
// The entry stays in the list, so the file can be downloaded again.
int32_t KesmirManagerRemoveFile(uintptr_t mgr, uint64_t fileId, uint32_t removeType) {
  Record(__func__, {Num(mgr), Num(fileId), Num(removeType)});
  return Locked([&] {
    Manager* m = Ready(mgr);
    Entry* e = m ? FileOf(*m, fileId) : nullptr;
    if (!e || removeType > 1) return 0;
    std::error_code ec;
    // The dash keeps ids apart: for file 2 the ending "-2" matches "7-2" but not "7-12". If the
    // staging folder doesn't exist, the iterator is empty and the loop does nothing.
    const std::string suffix = "-" + std::to_string(fileId);
    for (const auto& staged : fs::directory_iterator(m->Staging(), ec)) {
      const std::string name = staged.path().filename().string();
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        fs::remove(staged.path(), ec);
    }
    if (removeType == 0) {
      fs::remove(m->Target(*e), ec);
      e->ready = false;
      m->installed.erase(e->path);
      SaveInstalled(*m);
    }
    return 1;
  });
}

// Overrides the status, and the digest if one is given, in memory. All arguments are checked
// before anything changes, and an empty or null md5 keeps the old one.
int32_t KesmirManagerSetFileStatus(uintptr_t mgr, uint64_t fileId, uint32_t status, const char* md5) {
  Record(__func__, {Num(mgr), Num(fileId), Num(status), ArgText(md5)});
  return Locked([&] {
    Manager* m = Ready(mgr);
    Entry* e = m ? FileOf(*m, fileId) : nullptr;
    const std::string digest = md5 ? md5 : "";
    if (!e || status > kAdd || !(digest.empty() || IsHex(digest, 32))) return 0;
    e->status = status;
    if (!digest.empty()) e->md5 = digest;
    // kDelete also removes the local file. The entry keeps its id, so the host can still ask for
    // it.
    if (status == kDelete) {
      std::error_code ec;
      fs::remove(m->Target(*e), ec);
      e->ready = false;
      m->installed.erase(e->path);
      SaveInstalled(*m);
    }
    return 1;
  });
}

int32_t KesmirManagerDynamicAdjustSystemParameter(uintptr_t mgr, int32_t key, const char* value) {
  Record(__func__, {Num(mgr), std::to_string(key), ArgText(value)});
  return Locked([&] {
    Manager* m = Find(mgr);
    if (!m || !value || key < 1 || key > 3) return 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(value, &end, 10);
    // The whole text must be a number: "12x" stops at the 'x' and is refused, and for an empty
    // text end still equals value.
    if (end == value || *end != '\0') return 0;
    if (key == 3) m->maxSpeed = v;
    return 1;
  });
}

}  // extern "C"

}  // namespace cp::sdk::kesmir
