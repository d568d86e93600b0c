// The update component's archive data manager: archives are folders read for real, and the downloader
// fetches over https through the shared verified downloads. Download callbacks arrive in DataMgrPollCallback.

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>

#include "platform/sdk/FileFetch.h"
#include "platform/sdk/YandleControl.h"
#include "platform/sdk/YandleInternal.h"
#include "platform/sdk/yandle.h"
#include "platform/secrets/Json.h"

// The data managers' own names: the version managers' unit shares cp::sdk::yandle.
namespace cp::sdk::yandle::data {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// The answer of GetIFileId for a name the archive does not hold. File ids are indexes into the
// sorted file list, so 0 is a real file and cannot mean "none".
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Same bits as kNone, told apart by where it stands: as a result it means not found, as the folder
// argument of YandleFindFirstFile it means the archive root.
constexpr uint32_t kRoot = 0xFFFFFFFFu;

// One entry found under the archive folder. Its index in DataManager::files is the file id the
// host sees, so the list must keep its order while the manager is initialised.
struct ArchiveFile {
  std::string name;  // relative, "/"-separated
  fs::path full;
  uint64_t size = 0;
  bool dir = false;
};

// The host's functions for one callback object. Each pointer may be null and is tested before its
// call; the token is handed back unread as the first argument.
struct DownloadCallbacks {
  YandleOnDownloadErrorFn onError = nullptr;
  YandleOnDownloadSuccessFn onSuccess = nullptr;
  YandleOnDownloadProgressFn onProgress = nullptr;
  uintptr_t token = 0;
};

// One download the host asked for. It stays in the manager's map after it is done, so
// GetDownloadTaskInfo can still answer, until it is cancelled or the manager is uninitialised.
struct Task {
  uint32_t id = 0;
  std::unique_ptr<FileFetch> fetch;  // none: an archive file, ready at once
  // Kept beside the transfer because PauseDownload builds a new FileFetch from it.
  FetchSpec spec;
  // Set for archive files only; for a transfer it stays 0 and the sizes come from the fetch.
  uint64_t size = 0;
  bool done = false;
};

// All that one manager handle owns. The three views are only handles leading back to it, and the
// callback object is held by handle, not owned, so it may be destroyed first.
struct DataManager {
  bool initialised = false;
  // One error for each getter. Only lastError is cleared by a later success; the other three keep
  // their last failure until a new one replaces it.
  uint32_t lastError = 0, readerError = 0, queryError = 0, downloaderError = 0;
  std::string packageName, packagePath;
  std::vector<ArchiveFile> files;
  uintptr_t reader = 0, query = 0, downloader = 0;
  uintptr_t callback = 0;
  bool progressCallbacks = false, paused = false;
  uint32_t speedLimit = 0, nextTask = 1;
  std::map<uint32_t, Task> tasks;
  std::map<uint32_t, std::pair<uint32_t, std::size_t>> finds;  // find handle -> (folder id, next child)
  uint32_t nextFind = 1;
};

// The kind a view handle was made for. ViewMgr compares it, so a reader handle passed to a query
// or downloader call finds no manager.
enum class View { Reader, Query, Downloader };

// The mutex guards the three maps, the handle counter and initError. It is not recursive, and the
// helpers below lock it themselves, so they must be called without it held.
struct State {
  std::mutex mutex;
  uintptr_t nextHandle = 0x80000;
  std::map<uintptr_t, std::shared_ptr<DataManager>> managers;
  std::map<uintptr_t, std::pair<uintptr_t, View>> views;  // view handle -> (manager, kind)
  std::map<uintptr_t, DownloadCallbacks> callbacks;
  std::optional<uint32_t> initError;
};

State& S() {
  static State* state = new State();  // never destroyed: entries may run during process exit
  return *state;
}

std::string H(uintptr_t h) { return std::to_string(h); }

// The shared pointer keeps the manager alive for the caller even if its handle is released
// meanwhile. Null for an unknown handle.
std::shared_ptr<DataManager> Mgr(uintptr_t h) {
  std::lock_guard lock(S().mutex);
  auto it = S().managers.find(h);
  return it == S().managers.end() ? nullptr : it->second;
}

// The manager behind a view, while that manager is initialised.
std::shared_ptr<DataManager> ViewMgr(uintptr_t h, View kind) {
  std::lock_guard lock(S().mutex);
  auto v = S().views.find(h);
  if (v == S().views.end() || v->second.second != kind) return nullptr;
  auto m = S().managers.find(v->second.first);
  if (m == S().managers.end() || !m->second->initialised) return nullptr;
  return m->second;
}

// Views, managers and callback objects draw from the same counter, so one number never names two
// of them.
uintptr_t NewView(uintptr_t mgr, View kind) {
  std::lock_guard lock(S().mutex);
  const uintptr_t h = S().nextHandle++;
  S().views[h] = {mgr, kind};
  return h;
}

void DropViews(uintptr_t mgr) {
  std::lock_guard lock(S().mutex);
  for (auto it = S().views.begin(); it != S().views.end();)
    it = it->second.first == mgr ? S().views.erase(it) : std::next(it);
}

// Takes its own copy, so the caller's configuration keeps the password and only the journaled text
// is masked.
std::string Redacted(json j) {
  if (j.is_object() && j.contains("ifs") && j["ifs"].is_object() && j["ifs"].contains("password") &&
      j["ifs"]["password"].is_object() && j["ifs"]["password"].contains("value"))
    j["ifs"]["password"]["value"] = "***";
  return cp::secrets::DumpJson(j);
}

// Reads the configuration and lists the archive folder. Only the first "filelist" entry counts;
// its "filepath" must be an existing folder, while "filename" may be absent and is then empty.
bool Open(DataManager& m, const json& j) {
  // Set ahead so that the early returns for a malformed configuration report it; the later steps
  // overwrite it.
  m.lastError = kDataBadConfig;
  if (!j.is_object() || !j.contains("ifs") || !j["ifs"].is_object()) return false;
  const json& ifs = j["ifs"];
  if (!ifs.contains("filelist") || !ifs["filelist"].is_array() || ifs["filelist"].empty() ||
      !ifs["filelist"][0].is_object())
    return false;
  const json& entry = ifs["filelist"][0];
  auto text = [&](const char* key) {
    return entry.contains(key) && entry[key].is_string() ? entry[key].get<std::string>() : std::string();
  };
  m.packagePath = text("filepath");
  m.packageName = text("filename");
  std::error_code ec;
  if (m.packagePath.empty() || !fs::is_directory(m.packagePath, ec)) {
    m.lastError = kDataNoArchive;
    return false;
  }
  m.files.clear();
  // If the folder cannot be opened, the iterator starts at its end with ec set, so the loop is
  // skipped and the check after it reports kDataNoArchive.
  for (auto it = fs::recursive_directory_iterator(m.packagePath, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    ArchiveFile f;
    f.full = it->path();
    f.name = fs::relative(it->path(), m.packagePath, ec).generic_string();
    f.dir = it->is_directory(ec);
    f.size = f.dir ? 0 : it->file_size(ec);
    m.files.push_back(std::move(f));
  }
  if (ec) {
    m.lastError = kDataNoArchive;
    return false;
  }
  // The order fixes the file ids and is what IdOf's binary search relies on. It is plain byte
  // order: "a", "a.txt", "a/b" get the ids 0, 1, 2, because '.' sorts before '/'.
  std::sort(m.files.begin(), m.files.end(), [](auto& a, auto& b) { return a.name < b.name; });
  m.lastError = 0;
  return true;
}

const ArchiveFile* FileAt(const DataManager& m, uint32_t id) { return id < m.files.size() ? &m.files[id] : nullptr; }

// An exact match on the relative name: "maps/a.bin" is found, "/maps/a.bin" or another letter case
// is not.
uint32_t IdOf(const DataManager& m, const std::string& name) {
  auto it = std::lower_bound(m.files.begin(), m.files.end(), name, [](auto& f, auto& n) { return f.name < n; });
  return it != m.files.end() && it->name == name ? static_cast<uint32_t>(it - m.files.begin()) : kNone;
}

// Children of a folder id (kRoot: the archive root), in id order.
std::vector<uint32_t> Children(const DataManager& m, uint32_t folder) {
  std::string prefix;
  if (folder != kRoot) {
    const ArchiveFile* f = FileAt(m, folder);
    if (!f || !f->dir) return {};
    prefix = f->name + "/";
  }
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < m.files.size(); ++i) {
    // A direct child starts with the prefix and has no further slash. For "maps/", the name
    // "maps/a.bin" counts, "maps/x/b.bin" does not, and neither does "maps" itself, being shorter
    // than the prefix.
    const std::string& n = m.files[i].name;
    if (n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0 &&
        n.find('/', prefix.size()) == std::string::npos)
      out.push_back(i);
  }
  return out;
}

// The caller must pass a valid id, as it is not checked here. The size field has 32 bits, so a
// larger file shows as 4294967295.
void Fill(const DataManager& m, uint32_t id, YandleFindFileInfo* info) {
  const ArchiveFile& f = m.files[id];
  info->fileId = id;
  info->fileSize = static_cast<uint32_t>(std::min<uint64_t>(f.size, UINT32_MAX));
  info->isDirectory = f.dir ? 1 : 0;
}

// Returns a copy, so the lock is free again before a host function runs and that function may call
// back into these entries, even to destroy the callback object.
std::optional<DownloadCallbacks> CallbacksOf(const DataManager& m) {
  std::lock_guard lock(S().mutex);
  auto it = S().callbacks.find(m.callback);
  if (it == S().callbacks.end()) return std::nullopt;
  return it->second;
}

// A refused fetch gets the same code that DownloadLocalData gives for an address without https,
// 0x8B00001; the other failures carry their detail in the low bits.
uint32_t TaskError(const FetchFailure& f) {
  if (f.kind == FetchFailure::Kind::Refused) return ErrorCode(3, 1, 2, 1);
  return ErrorCode(1, 1, 2, DownloadErrorDetail(f));
}

}  // namespace
}  // namespace cp::sdk::yandle::data

namespace cp::sdk::yandle {

// The version managers are reset before this mutex is taken. The handle counter is left running,
// so a handle kept from before a reset cannot match a new object.
void Reset() {
  ResetVersionManagers();
  std::lock_guard lock(data::S().mutex);
  data::S().managers.clear();
  data::S().views.clear();
  data::S().callbacks.clear();
  data::S().initError.reset();
}

void SetDataInitError(std::optional<uint32_t> code) {
  std::lock_guard lock(data::S().mutex);
  data::S().initError = code;
}
// The version side is counted first, outside this mutex.
std::size_t LiveCallbackObjects() {
  const std::size_t versions = LiveVersionCallbacks();
  std::lock_guard lock(data::S().mutex);
  return versions + data::S().callbacks.size();
}
std::size_t LiveDataManagers() {
  std::lock_guard lock(data::S().mutex);
  return data::S().managers.size();
}

}  // namespace cp::sdk::yandle

namespace cp::sdk::yandle::data {

extern "C" {

uintptr_t CreateDataManager(void) {
  std::lock_guard lock(S().mutex);
  const uintptr_t h = S().nextHandle++;
  S().managers[h] = std::make_shared<DataManager>();
  RecordCall({__func__, {H(h)}, {}});
  return h;
}

// DropViews takes the mutex itself, so it has to run before the lock below; the other way round
// the thread would deadlock on itself.
void ReleaseDataManager(uintptr_t mgr) {
  Record(__func__, {H(mgr)});
  DropViews(mgr);
  std::lock_guard lock(S().mutex);
  S().managers.erase(mgr);
}

// Null or empty input becomes a null JSON value and unparsable input a discarded one; Open refuses
// both with kDataBadConfig. Unparsable text is journaled only as "<unparsed>", since a password in
// it could not be masked.
uint8_t InitDataManager(uintptr_t mgr, uint32_t size, const uint8_t* config) {
  const json j = config && size
                     ? cp::secrets::ParseJsonOrDiscarded(std::string_view(reinterpret_cast<const char*>(config), size))
                     : json();
  Record(__func__, {H(mgr), std::to_string(size), j.is_discarded() ? "<unparsed>" : Redacted(j)});
  auto m = Mgr(mgr);
  if (!m) return 0;
  std::optional<uint32_t> injected;
  {
    std::lock_guard lock(S().mutex);
    injected = S().initError;
  }
  // An injected error returns before Open, so the configuration is not looked at and no views are
  // made.
  if (injected) {
    m->lastError = *injected;
    return 0;
  }
  m->initialised = Open(*m, j);
  if (m->initialised) {
    m->reader = NewView(mgr, View::Reader);
    m->query = NewView(mgr, View::Query);
    m->downloader = NewView(mgr, View::Downloader);
  }
  return m->initialised ? 1 : 0;
}

// The manager handle itself stays valid and can be initialised again, which gives new view
// handles; the old ones stop working here. A second call in a row returns 0.
uint8_t UnitDataManager(uintptr_t mgr) {
  Record(__func__, {H(mgr)});
  auto m = Mgr(mgr);
  if (!m || !m->initialised) return 0;
  m->initialised = false;
  m->tasks.clear();  // aborts running transfers
  m->files.clear();
  DropViews(mgr);
  return 1;
}

uintptr_t GetDataReader(uintptr_t mgr) {
  Record(__func__, {H(mgr)});
  auto m = Mgr(mgr);
  return m && m->initialised ? m->reader : 0;
}
// Each call sets the progress switch anew, so the last one decides: asking for the handle again
// with 0 turns progress callbacks off.
uintptr_t GetDataDownloader(uintptr_t mgr, uint8_t openProgressCallBack) {
  Record(__func__, {H(mgr), std::to_string(openProgressCallBack)});
  auto m = Mgr(mgr);
  if (!m || !m->initialised) return 0;
  m->progressCallbacks = openProgressCallBack != 0;
  return m->downloader;
}
uintptr_t GetDataQuery(uintptr_t mgr) {
  Record(__func__, {H(mgr)});
  auto m = Mgr(mgr);
  return m && m->initialised ? m->query : 0;
}
uint32_t GetLastDataMgrError(uintptr_t mgr) {
  Record(__func__, {H(mgr)});
  auto m = Mgr(mgr);
  return m ? m->lastError : 0;
}
// An estimate from the entry count alone; the text of long names is not included.
uint64_t GetDataMgrMemorySize(uintptr_t mgr) {
  Record(__func__, {H(mgr)});
  auto m = Mgr(mgr);
  return m ? m->files.size() * sizeof(ArchiveFile) : 0;
}

// The only place where transfers advance and download callbacks run, on the calling thread. It
// returns 1 for an initialised manager even when paused or without tasks.
uint8_t DataMgrPollCallback(uintptr_t mgr) {
  Record(__func__, {H(mgr)});
  auto m = Mgr(mgr);  // held: the host may release the manager from inside a callback
  if (!m || !m->initialised) return 0;
  // The ids are copied first because callbacks may add or cancel tasks. One cancelled by an
  // earlier task's callback is then not found and skipped, and one added now waits for the next
  // poll.
  std::vector<uint32_t> ids;
  for (auto& [id, t] : m->tasks) ids.push_back(id);
  for (uint32_t id : ids) {
    auto it = m->tasks.find(id);
    if (it == m->tasks.end() || it->second.done || m->paused) continue;
    Task& t = it->second;
    if (t.fetch) {
      // A fresh budget of 8388608 for each task, so one large transfer does not use up the share
      // of the others in the same poll.
      std::size_t budget = 8u << 20;
      t.fetch->Start();
      t.done = t.fetch->Poll(budget);
    } else {
      // An archive file is already on disk, so its task finishes in the first poll that reaches
      // it.
      t.done = true;
    }
    const auto cb = CallbacksOf(*m);
    if (!cb) continue;
    const uint64_t got = t.fetch ? t.fetch->Received() : t.size;
    // A finished transfer gets a last progress call before its success call; a failed one gets
    // only the error call.
    if (m->progressCallbacks && cb->onProgress && (!t.done || !t.fetch || t.fetch->Ok())) {
      // Without a size in the spec the total is what has arrived so far: after 500 bytes the host
      // sees 0 left, 500 received, 500 in all.
      const uint64_t size = t.fetch ? t.spec.size.value_or(got) : t.size;
      cb->onProgress(cb->token, id, YandleDownloadInfo{size > got ? size - got : 0, got, size});
    }
    if (!t.done) continue;
    const bool ok = !t.fetch || t.fetch->Ok();
    if (!ok) m->downloaderError = TaskError(t.fetch->Failure());
    if (ok && cb->onSuccess) cb->onSuccess(cb->token, id);
    if (!ok && cb->onError) cb->onError(cb->token, id, m->downloaderError);
  }
  return 1;
}

// On input *readLength is the room in the buffer, on output the bytes read. A null buffer is
// accepted only with a length of 0, and a folder counts as an unknown file.
uint8_t Read(uintptr_t reader, uint32_t fileId, uint64_t offset, uint8_t* buffer, uint32_t* readLength) {
  Record(__func__, {H(reader), std::to_string(fileId), std::to_string(offset),
                    readLength ? std::to_string(*readLength) : "<null>"});
  auto m = ViewMgr(reader, View::Reader);
  if (!m || !readLength) return 0;
  const ArchiveFile* f = FileAt(*m, fileId);
  if (!f || f->dir) {
    m->readerError = kUnknownFile;
    return 0;
  }
  if (*readLength > 0 && !buffer) return 0;
  // Cuts the request at the end of the file: with 100 bytes, offset 90 and room for 64, 10 are
  // read. At offset 100 or beyond it succeeds with 0, which is how a host sees the end.
  const uint64_t available = offset < f->size ? f->size - offset : 0;
  const auto want = static_cast<uint32_t>(std::min<uint64_t>(*readLength, available));
  std::ifstream in(f->full, std::ios::binary);
  if (want > 0) {
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(reinterpret_cast<char*>(buffer), want);
  }
  // Covers a file that cannot be opened and one that has become shorter since Open recorded its
  // size, as a short read also fails the stream.
  if (!in) {
    m->readerError = ErrorCode(2, 1, 4, 5);
    return 0;
  }
  *readLength = static_cast<uint32_t>(want > 0 ? in.gcount() : 0);
  return 1;
}
uint32_t GetLastReaderError(uintptr_t reader) {
  Record(__func__, {H(reader)});
  auto m = ViewMgr(reader, View::Reader);
  return m ? m->readerError : 0;
}

// The pointer leads into the manager's own list and is valid only until the manager is
// uninitialised, released or opened again; the host must copy the text to keep it longer.
const char* GetIFileName(uintptr_t query, uint32_t fileId) {
  Record(__func__, {H(query), std::to_string(fileId)});
  auto m = ViewMgr(query, View::Query);
  const ArchiveFile* f = m ? FileAt(*m, fileId) : nullptr;
  if (m && !f) m->queryError = kUnknownFile;
  return f ? f->name.c_str() : nullptr;
}
uint32_t GetIFileId(uintptr_t query, const char* fileName) {
  Record(__func__, {H(query), cp::sdk::ArgText(fileName)});
  auto m = ViewMgr(query, View::Query);
  if (!m || !fileName) return kNone;
  const uint32_t id = IdOf(*m, fileName);
  if (id == kNone) m->queryError = kUnknownFile;
  return id;
}
// Returns 0 for an unknown id as well as for a folder or an empty file, and sets no query error.
uint32_t GetIFileSize(uintptr_t query, uint32_t fileId) {
  Record(__func__, {H(query), std::to_string(fileId)});
  auto m = ViewMgr(query, View::Query);
  const ArchiveFile* f = m ? FileAt(*m, fileId) : nullptr;
  return f ? static_cast<uint32_t>(std::min<uint64_t>(f->size, UINT32_MAX)) : 0;
}
uint8_t IsIFileReady(uintptr_t query, uint32_t fileId) {
  Record(__func__, {H(query), std::to_string(fileId)});
  auto m = ViewMgr(query, View::Query);
  return m && FileAt(*m, fileId) ? 1 : 0;  // an archive folder is all local
}
uint8_t IsIFileDir(uintptr_t query, uint32_t fileId) {
  Record(__func__, {H(query), std::to_string(fileId)});
  auto m = ViewMgr(query, View::Query);
  const ArchiveFile* f = m ? FileAt(*m, fileId) : nullptr;
  return f && f->dir ? 1 : 0;
}
// Returns 0 for an empty folder, a file or an unknown id; find handles start at 1 so that 0 can
// say this.
uint32_t YandleFindFirstFile(uintptr_t query, uint32_t fileId, YandleFindFileInfo* info) {
  Record(__func__, {H(query), std::to_string(fileId)});
  auto m = ViewMgr(query, View::Query);
  if (!m || !info) return 0;
  const auto children = Children(*m, fileId);
  if (children.empty()) return 0;
  Fill(*m, children[0], info);
  const uint32_t handle = m->nextFind++;
  // Child 0 has just been handed out, so the next call continues at 1.
  m->finds[handle] = {fileId, 1};
  return handle;
}
uint8_t YandleFindNextFile(uintptr_t query, uint32_t findHandle, YandleFindFileInfo* info) {
  Record(__func__, {H(query), std::to_string(findHandle)});
  auto m = ViewMgr(query, View::Query);
  if (!m || !info) return 0;
  auto it = m->finds.find(findHandle);
  if (it == m->finds.end()) return 0;
  // The children are worked out again on each call from the folder id. The stored position stays
  // right because the list does not change while the manager is initialised.
  const auto children = Children(*m, it->second.first);
  if (it->second.second >= children.size()) return 0;
  Fill(*m, children[it->second.second++], info);
  return 1;
}
uint8_t YandleFindClose(uintptr_t query, uint32_t findHandle) {
  Record(__func__, {H(query), std::to_string(findHandle)});
  auto m = ViewMgr(query, View::Query);
  return m && m->finds.erase(findHandle) ? 1 : 0;
}
uint32_t GetIfsPackagesInfo(uintptr_t query, YandlePackageInfo* info, uint32_t count) {
  Record(__func__, {H(query), std::to_string(count)});
  auto m = ViewMgr(query, View::Query);
  if (!m || !info || count == 0) return 0;
  YandlePackageInfo p{};
  // The record starts zeroed and at most size minus one characters are copied, so a name too long
  // is cut but still ends in a zero.
  std::strncpy(p.szPackageName, m->packageName.c_str(), sizeof p.szPackageName - 1);
  std::strncpy(p.szPackageFilePath, m->packagePath.c_str(), sizeof p.szPackageFilePath - 1);
  for (const auto& f : m->files) p.totalSize += f.size;
  p.currentSize = p.totalSize;
  info[0] = p;  // one archive: one record, however many the caller has room for
  return 1;
}
uint32_t GetLastDataQueryError(uintptr_t query) {
  Record(__func__, {H(query)});
  auto m = ViewMgr(query, View::Query);
  return m ? m->queryError : 0;
}

// Stores the handle without checking it; it is looked up at each poll. Bind it before polling,
// because a task that finishes with no callback object is not reported later.
uint8_t InitDataDownloader(uintptr_t downloader, uintptr_t callback) {
  Record(__func__, {H(downloader), H(callback)});
  auto m = ViewMgr(downloader, View::Downloader);
  if (!m) return 0;
  m->callback = callback;
  return 1;
}
// Only lifts a pause. A new manager is not paused, so tasks run from the first poll even without
// this call.
uint8_t StartDownload(uintptr_t downloader) {
  Record(__func__, {H(downloader)});
  auto m = ViewMgr(downloader, View::Downloader);
  if (!m) return 0;
  m->paused = false;
  return 1;
}
uint8_t PauseDownload(uintptr_t downloader) {
  Record(__func__, {H(downloader)});
  auto m = ViewMgr(downloader, View::Downloader);
  if (!m) return 0;
  // Running transfers start over on resume.
  for (auto& [id, t] : m->tasks)
    if (t.fetch && !t.done) t.fetch = std::make_unique<FileFetch>(t.spec);
  m->paused = true;
  return 1;
}
uint8_t ResumeDonload(uintptr_t downloader) {
  Record(__func__, {H(downloader)});
  auto m = ViewMgr(downloader, View::Downloader);
  if (!m) return 0;
  m->paused = false;
  return 1;
}
// Drops the task and its transfer without any callback; finished tasks can be removed this way
// too.
uint8_t CancelDownload(uintptr_t downloader, uint32_t taskId) {
  Record(__func__, {H(downloader), std::to_string(taskId)});
  auto m = ViewMgr(downloader, View::Downloader);
  return m && m->tasks.erase(taskId) ? 1 : 0;
}
uint32_t GetDownloadSpeed(uintptr_t downloader) {
  Record(__func__, {H(downloader)});
  auto m = ViewMgr(downloader, View::Downloader);
  return m ? m->speedLimit : 0;
}
uint8_t SetDownloadSpeed(uintptr_t downloader, uint32_t downloadSpeed) {
  Record(__func__, {H(downloader), std::to_string(downloadSpeed)});
  auto m = ViewMgr(downloader, View::Downloader);
  if (!m) return 0;
  m->speedLimit = downloadSpeed;
  return 1;
}
// Moves no data: it queues a task with no transfer, which the next unpaused poll reports as
// complete.
uint8_t DownloadIfsData(uintptr_t downloader, uint32_t fileId, uint8_t priority, uint32_t* taskId) {
  Record(__func__, {H(downloader), std::to_string(fileId), std::to_string(priority)});
  auto m = ViewMgr(downloader, View::Downloader);
  const ArchiveFile* f = m ? FileAt(*m, fileId) : nullptr;
  if (!f || !taskId) {
    if (m) m->downloaderError = kUnknownFile;
    return 0;
  }
  Task t;
  t.id = m->nextTask++;
  t.size = f->size;
  *taskId = t.id;
  m->tasks[t.id] = std::move(t);
  return 1;
}
uint8_t DownloadLocalData(uintptr_t downloader, const char* downloadUrl, const char* savePath, uint8_t priority,
                          uint32_t* taskId, uint8_t doBrokenResume) {
  Record(__func__, {H(downloader), cp::sdk::ArgText(downloadUrl), cp::sdk::ArgText(savePath),
                    std::to_string(priority), std::to_string(doBrokenResume)});
  auto m = ViewMgr(downloader, View::Downloader);
  if (!m || !downloadUrl || !savePath || !*savePath || !taskId) return 0;
  if (std::string(downloadUrl).rfind("https://", 0) != 0) {
    m->downloaderError = ErrorCode(3, 1, 2, 1);
    return 0;
  }
  Task t;
  t.id = m->nextTask++;
  // The size is left open, since the host gives none. The transfer starts in the first poll that
  // reaches it.
  t.spec = FetchSpec{downloadUrl, savePath, std::nullopt, ""};
  t.fetch = std::make_unique<FileFetch>(t.spec);
  *taskId = t.id;
  m->tasks[t.id] = std::move(t);
  return 1;
}
uint8_t GetDownloadTaskInfo(uintptr_t downloader, uint32_t taskId, YandleDownloadInfo* info) {
  Record(__func__, {H(downloader), std::to_string(taskId)});
  auto m = ViewMgr(downloader, View::Downloader);
  if (!m || !info) return 0;
  auto it = m->tasks.find(taskId);
  if (it == m->tasks.end()) return 0;
  const Task& t = it->second;
  // An archive task counts as all or nothing: for 300 bytes it shows 300 left and 0 received
  // before its poll, then 0 left and 300 received.
  const uint64_t got = t.fetch ? t.fetch->Received() : (t.done ? t.size : 0);
  const uint64_t size = t.fetch ? t.spec.size.value_or(got) : t.size;
  *info = YandleDownloadInfo{size > got ? size - got : 0, got, size};
  return 1;
}
uint32_t GetLastDownloaderError(uintptr_t downloader) {
  Record(__func__, {H(downloader)});
  auto m = ViewMgr(downloader, View::Downloader);
  return m ? m->downloaderError : 0;
}

// The object belongs to the host and to no manager: releasing a manager leaves it alive until
// DestroyDownlaodMgrCallBack or a reset.
uintptr_t CreateDownlaodMgrCallBack(YandleOnDownloadErrorFn onError, YandleOnDownloadSuccessFn onSuccess,
                                    YandleOnDownloadProgressFn onProgress, uintptr_t token) {
  std::lock_guard lock(S().mutex);
  const uintptr_t h = S().nextHandle++;
  S().callbacks[h] = DownloadCallbacks{onError, onSuccess, onProgress, token};
  RecordCall({__func__, {H(h), std::to_string(token)}, {}});
  return h;
}
uintptr_t GetDownloadCallbackGCHandle(uintptr_t callback) {
  Record(__func__, {H(callback)});
  std::lock_guard lock(S().mutex);
  auto it = S().callbacks.find(callback);
  return it == S().callbacks.end() ? 0 : it->second.token;
}
void DestroyDownlaodMgrCallBack(uintptr_t callback) {
  Record(__func__, {H(callback)});
  std::lock_guard lock(S().mutex);
  S().callbacks.erase(callback);
}

}  // extern "C"

}  // namespace cp::sdk::yandle::data
