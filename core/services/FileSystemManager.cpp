#include "core/services/FileSystemManager.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <system_error>
#include <unordered_map>

#include "core/host/JsEnvManager.h"
#include "core/services/EnvGeneration.h"
#include "platform/assets/SafePath.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/HostFiles.h"
#include "platform/engine/Log.h"
#include "platform/text/Utf8.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/WorkerPool.h"
#include "platform/jaspel/Utf8.h"

namespace VozIrarozari {

namespace fs = std::filesystem;
using cp::engine::EngineLog;

namespace {

std::mutex& StatLock() {
    static std::mutex* m = new std::mutex;  // workers may still measure while the process exits
    return *m;
}

std::system_error Errno(const std::string& what) { return std::system_error(errno, std::generic_category(), what); }

// ---- paths ----

std::string Printable(const std::string& path) { return cp::text::ForLog(path); }

bool Beneath(const fs::path& root, const fs::path& p) {
    auto mismatch = std::mismatch(root.begin(), root.end(), p.begin(), p.end());
    return mismatch.first == root.end();
}

// A link whose target does not exist yet is left unresolved by the canonical form, yet creating the file
// through it (an append) would land where the link points: follow such links and keep them inside too.
bool DanglingLinksStayInside(fs::path p, const fs::path& root) {
    std::error_code ec;
    fs::path realRoot = fs::weakly_canonical(root, ec);
    if (ec) return false;
    if (realRoot.filename().empty()) realRoot = realRoot.parent_path();
    for (int hops = 0; hops < 40; ++hops) {
        if (!fs::is_symlink(fs::symlink_status(p, ec))) return true;
        fs::path target = fs::read_symlink(p, ec);
        if (ec) return false;
        p = fs::weakly_canonical(target.is_absolute() ? target : p.parent_path() / target, ec);
        if (ec || !Beneath(realRoot, p)) return false;
    }
    return false;  // a loop of links
}

std::optional<fs::path> ResolveBeneathDataFolder(const std::string& path, std::string& why) {
    const fs::path root = fs::path(cp::engine::Application::PersistentDataPath()).lexically_normal();
    if (root.empty()) {
        why = "the data folder is not set";
        return std::nullopt;
    }
    if (path.find('\0') != std::string::npos) {
        why = "the path holds a NUL character";
        return std::nullopt;
    }
    fs::path given(path);
    for (const auto& part : given)
        if (part == "..") {
            why = "the path holds a \"..\" part";
            return std::nullopt;
        }
    std::string relative = path;
    if (given.is_absolute()) {
        // An absolute path is taken only when it lies inside the data folder; it is then checked as the rest.
        fs::path normal = given.lexically_normal();
        fs::path rel = normal.lexically_relative(root);
        if (rel.empty() || *rel.begin() == "..") {
            why = "the path lies outside the data folder";
            return std::nullopt;
        }
        relative = rel.string();
    }
    if (relative.empty() || relative == ".") return root;
    // The host's own names at the top of the folder (where an older layout kept its files) are never the
    // scripts' to touch.
    const fs::path normal = fs::path(relative).lexically_normal();
    if (!normal.empty() && cp::engine::IsHostFileName(normal.begin()->string())) {
        why = "the path names one of the host's own files";
        return std::nullopt;
    }
    auto resolved = cp::assets::ResolveBeneath(root, relative);
    if (!resolved || !DanglingLinksStayInside(*resolved, root)) {
        why = "the path leads out of the data folder";
        return std::nullopt;
    }
    return resolved;
}

// ---- text ----

std::string FromUtf16(const unsigned char* s, size_t n, bool bigEndian) {
    std::u16string units;
    units.reserve(n / 2 + 1);
    for (size_t i = 0; i + 1 < n; i += 2)
        units.push_back(static_cast<char16_t>(bigEndian ? (s[i] << 8) | s[i + 1] : s[i] | (s[i + 1] << 8)));
    if (n % 2) units.push_back(u'\uFFFD');  // a lone last byte
    std::string out;
    cp::jaspel::AppendUtf16AsUtf8(units.data(), units.size(), out);  // lone surrogates become U+FFFD
    return out;
}

std::string FromUtf32(const unsigned char* s, size_t n, bool bigEndian) {
    std::u16string units;
    for (size_t i = 0; i + 3 < n; i += 4) {
        uint32_t cp = bigEndian ? (uint32_t(s[i]) << 24) | (uint32_t(s[i + 1]) << 16) | (uint32_t(s[i + 2]) << 8) | s[i + 3]
                                : (uint32_t(s[i + 3]) << 24) | (uint32_t(s[i + 2]) << 16) | (uint32_t(s[i + 1]) << 8) | s[i];
        cp::jaspel::AppendCodePointAsUtf16(cp, units);
    }
    if (n % 4) units.push_back(u'\uFFFD');
    std::string out;
    cp::jaspel::AppendUtf16AsUtf8(units.data(), units.size(), out);
    return out;
}

// ---- files ----

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw Errno("cannot open " + path.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) throw Errno("cannot read " + path.string());
    return std::move(bytes).str();
}

void WriteAll(int fd, const char* data, size_t n, const fs::path& path) {
    while (n > 0) {
        ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0) throw Errno("cannot write " + path.string());
        data += w;
        n -= static_cast<size_t>(w);
    }
}

// The new content goes to a temporary file beside the target, flushed to disk, then renamed over the target:
// a failure at any step leaves the old content and no temporary file.
void WriteReplacing(const fs::path& target, const char* data, size_t n) {
    static std::atomic<uint64_t> serial{0};
    // A short name, so a target near the file-name limit still gets one.
    const fs::path temp =
        target.parent_path() / (".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(serial.fetch_add(1)));
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw Errno("cannot create " + temp.string());
    try {
        WriteAll(fd, data, n, temp);
        if (::fsync(fd) != 0) throw Errno("cannot flush " + temp.string());
        if (::close(fd) != 0) {
            fd = -1;
            throw Errno("cannot close " + temp.string());
        }
        fd = -1;
        fs::rename(temp, target);
    } catch (...) {
        if (fd >= 0) ::close(fd);
        std::error_code ec;
        fs::remove(temp, ec);
        throw;
    }
}

void AppendBytes(const fs::path& target, const std::string& data) {
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) throw Errno("cannot open " + target.string());
    try {
        WriteAll(fd, data.data(), data.size(), target);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0) throw Errno("cannot close " + target.string());
}

bool IsFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

std::vector<std::string> ListFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::error_code ec;  // an entry that cannot be followed (a link loop, a dangling link) is no file
        if (entry.is_regular_file(ec)) names.push_back(entry.path().filename().string());
    }
    return names;
}

int64_t FolderSize(const fs::path& folder) {
    std::lock_guard lock(StatLock());
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;
    int64_t sum = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::error_code entryError;
        if (entry.is_regular_file(entryError)) sum += static_cast<int64_t>(entry.file_size());
    }
    return sum;
}

std::string ReadText(const fs::path& p) { return IsFile(p) ? FileSystemManager::DecodeText(ReadBytes(p)) : std::string(); }

void MakeFolder(const fs::path& p) {
    std::error_code ec;
    if (!fs::is_directory(p, ec)) fs::create_directories(p);
}

// ---- asynchronous work ----

// Callbacks given on the main thread; true while the calling environment is alive.
template <class T>
void CallBack(const Jaspel::Action<T>& cb, const T& value) {
    if (cb && JsEnvManager::Instance().IsEnvValid()) cb(value);
}

// Runs the tasks of one path one after another on the shared pool, in the order they were queued; tasks of
// different paths run side by side. A pool Shutdown ends the queues of that run: their tasks not yet started never
// run, and a later task of the same path starts a new queue.
class PathQueues {
public:
    static PathQueues& Get() {
        static PathQueues* q = new PathQueues;  // workers may still finish while the process exits
        return *q;
    }
    // Main thread.
    void Submit(const std::string& key, std::function<void()> task) {
        auto& pool = cp::engine::Engine::Get().Workers();
        const std::uint64_t epoch = pool.Epoch();
        std::deque<std::function<void()>> abandoned;  // destroyed here, on the main thread, after the lock
        std::lock_guard lock(mu_);
        auto& queue = queues_[key];
        if (queue.epoch != epoch) {
            abandoned.swap(queue.tasks);
            queue.epoch = epoch;
        }
        queue.tasks.push_back(std::move(task));
        if (queue.tasks.size() == 1) pool.Submit([this, key, epoch] { Drain(key, epoch); });
    }

private:
    struct Queue {
        std::uint64_t epoch = 0;
        std::deque<std::function<void()>> tasks;
    };
    void Drain(const std::string& key, std::uint64_t epoch) {
        auto& pool = cp::engine::Engine::Get().Workers();
        for (;;) {
            std::function<void()> task;
            {
                std::lock_guard lock(mu_);
                if (pool.Epoch() != epoch) return;  // shut down: the rest stays for the main thread to drop
                task = std::move(queues_[key].tasks.front());
            }
            task();
            std::lock_guard lock(mu_);
            auto it = queues_.find(key);
            if (it == queues_.end() || it->second.epoch != epoch) return;
            it->second.tasks.pop_front();
            if (it->second.tasks.empty()) {
                queues_.erase(it);
                return;
            }
        }
    }
    std::mutex mu_;
    std::unordered_map<std::string, Queue> queues_;
};

// The script's callback with the environment it came from. Made on the main thread and only moved through the
// worker, so the script function is never released on a worker thread.
template <class T>
struct Reply {
    Jaspel::Action<T> cb;
    EnvGeneration env;
    void Deliver(const T& value) const {
        if (cb && env.Alive()) cb(value);
    }
};

// Runs `work` on the pool in the order of `path`'s queue; its result goes to the callback on the main thread.
// When the path is refused or the work throws (logged), a write answers `failed` (false); a read, listing or
// size query (Silent) never calls back, so a failure never looks like an empty result.
enum class OnFailure { Answer, Silent };
template <class T>
void RunOnWorker(const char* op, const std::string& path, std::function<T(const fs::path&)> work, T failed,
                 OnFailure onFailure, Jaspel::Action<T> cb) {
  auto reply = std::make_shared<Reply<T>>(Reply<T>{std::move(cb), EnvGeneration::Current()});
  const bool answer = onFailure == OnFailure::Answer;
  fs::path resolved;
  try {
    resolved = FileSystemManager::Resolve(path);
  } catch (const std::exception&) {
    // Posted either way: the script function is released on the main thread.
    cp::engine::Engine::Get().Post([reply, failed, answer] {
      if (answer) reply->Deliver(failed);
    });
    return;
  }
  PathQueues::Get().Submit(resolved.string(), [op, resolved, work = std::move(work), failed, answer, reply]() mutable {
    T result = failed;
    bool done = false;
    try {
      result = work(resolved);
      done = true;
    } catch (const std::exception& e) {
      EngineLog::Error(std::string(op) + " " + e.what());
    } catch (...) {  // the path's queue must go on
      EngineLog::Error(std::string(op) + " unknown error");
    }
    const bool deliver = done || answer;
    cp::engine::Engine::Get().Post([result = std::move(result), deliver, reply = std::move(reply)] {
      if (deliver) reply->Deliver(result);
    });
  });
}

}  // namespace

fs::path FileSystemManager::Resolve(const std::string& path) {
    std::string why;
    auto resolved = ResolveBeneathDataFolder(path, why);
    if (!resolved) {
        std::string text = "FileSystemManager refused the path \"" + Printable(path) + "\": " + why;
        EngineLog::Error(text);
        throw std::invalid_argument(text);
    }
    return *resolved;
}

fs::path FileSystemManager::ResolveLocalFile(const std::string& path) {
    const fs::path temp = fs::path(cp::engine::Application::TemporaryCachePath()).lexically_normal();
    const fs::path given(path);
    if (!temp.empty() && given.is_absolute()) {
        const fs::path rel = given.lexically_normal().lexically_relative(temp);
        if (!rel.empty() && *rel.begin() != "..")
            if (auto inside = cp::assets::ResolveBeneath(temp, rel.string())) return *inside;
    }
    return Resolve(path);
}

std::string FileSystemManager::DecodeText(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    auto starts = [&](std::initializer_list<unsigned char> bom) {
        return n >= bom.size() && std::equal(bom.begin(), bom.end(), s);
    };
    if (starts({0xFF, 0xFE, 0x00, 0x00})) return FromUtf32(s + 4, n - 4, false);
    if (starts({0x00, 0x00, 0xFE, 0xFF})) return FromUtf32(s + 4, n - 4, true);
    if (starts({0xFF, 0xFE})) return FromUtf16(s + 2, n - 2, false);
    if (starts({0xFE, 0xFF})) return FromUtf16(s + 2, n - 2, true);
    size_t skip = starts({0xEF, 0xBB, 0xBF}) ? 3 : 0;
    const char* text = bytes.data() + skip;
    if (cp::jaspel::IsAscii(text, n - skip)) return std::string(text, n - skip);
    std::u16string units;
    cp::jaspel::Utf8ToUtf16(text, n - skip, units);  // each invalid sequence becomes one U+FFFD
    std::string out;
    cp::jaspel::AppendUtf16AsUtf8(units.data(), units.size(), out);
    return out;
}

std::string FileSystemManager::getUserDataPath() { return cp::engine::Application::PersistentDataPath(); }

bool FileSystemManager::accessSync(const std::string& path) {
    try {
        return IsFile(Resolve(path));
    } catch (const std::exception&) {
        return false;
    }
}

void FileSystemManager::renameSync(const std::string& oldPath, const std::string& newPath) {
    try {
        // One platform rename: it replaces the target, and a missing source leaves the target as it was.
        fs::rename(Resolve(oldPath), Resolve(newPath));
    } catch (const std::exception& e) {
        EngineLog::Info(std::string("renameSync ") + e.what());
    }
}

void FileSystemManager::unlinkSync(const std::string& filePath) {
    fs::path p = Resolve(filePath);
    if (IsFile(p)) fs::remove(p);
}

void FileSystemManager::mkdirSync(const std::string& path) {
    try {
        MakeFolder(Resolve(path));
    } catch (const std::exception&) {
    }
}

std::vector<std::string> FileSystemManager::readdirSync(const std::string& path) { return ListFiles(Resolve(path)); }

std::string FileSystemManager::readFileSync(const std::string& path) { return ReadText(Resolve(path)); }

void FileSystemManager::writeFileSync(const std::string& path, const std::string& data) {
    try {
        WriteReplacing(Resolve(path), data.data(), data.size());
    } catch (const std::exception&) {
    }
}

void FileSystemManager::appendFileSync(const std::string& path, const std::string& content) {
    try {
        AppendBytes(Resolve(path), content);
    } catch (const std::exception&) {
    }
}

int64_t FileSystemManager::statSync(const std::string& path) { return FolderSize(Resolve(path)); }

void FileSystemManager::SetStringToLocal(const std::string& key, const std::string& value) {
    EngineLog::Info("SetStringToLocal key = " + key);
    cp::engine::Prefs::SetString(key, value);
}

std::string FileSystemManager::GetStringFromLocal(const std::string& key) {
    EngineLog::Info("GetStringFromLocal key = " + key);
    return cp::engine::Prefs::HasKey(key) ? cp::engine::Prefs::GetString(key) : std::string();
}

void FileSystemManager::accessAsync(const std::string& path, BoolCallback cb) { CallBack(cb, accessSync(path)); }

void FileSystemManager::renameAsync(const std::string& oldPath, const std::string& newPath, BoolCallback cb) {
    bool ok = true;
    try {
        fs::rename(Resolve(oldPath), Resolve(newPath));
    } catch (const std::exception& e) {
        EngineLog::Info(std::string("renameSync ") + e.what());
        ok = false;
    }
    CallBack(cb, ok);
}

void FileSystemManager::unlinkASync(const std::string& filePath, BoolCallback cb) {
    unlinkSync(filePath);
    CallBack(cb, true);
}

void FileSystemManager::mkdirASync(const std::string& path, BoolCallback cb) {
    bool ok = true;
    try {
        MakeFolder(Resolve(path));
    } catch (const std::exception&) {
        ok = false;
    }
    CallBack(cb, ok);
}

void FileSystemManager::readdirAsync(const std::string& path, ListCallback cb) {
  RunOnWorker<std::vector<std::string>>("readdirAsync", path, &ListFiles, {}, OnFailure::Silent, std::move(cb));
}

void FileSystemManager::readFileAsync(const std::string& path, TextCallback cb) {
  RunOnWorker<std::string>("readFileAsync", path, &ReadText, {}, OnFailure::Silent, std::move(cb));
}

void FileSystemManager::writeFileAsync(const std::string& path, const std::string& data, BoolCallback cb) {
  RunOnWorker<bool>(
      "writeFileAsync", path,
      [data](const fs::path& p) {
        WriteReplacing(p, data.data(), data.size());
        return true;
      },
      false, OnFailure::Answer, std::move(cb));
}

void FileSystemManager::writeFileBufferAsync(const std::string& path, std::shared_ptr<Jaspel::ArrayBuffer> data,
                                             BoolCallback cb) {
  RunOnWorker<bool>(
      "writeFileBufferAsync", path,
      [data = std::move(data)](const fs::path& p) {
        // No buffer leaves an empty file.
        static const std::vector<uint8_t> kNone;
        const auto& bytes = data ? data->Bytes : kNone;
        WriteReplacing(p, reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return true;
      },
      false, OnFailure::Answer, std::move(cb));
}

void FileSystemManager::appendFileAsync(const std::string& path, const std::string& data, BoolCallback cb) {
  RunOnWorker<bool>(
      "appendFileAsync", path,
      [data](const fs::path& p) {
        AppendBytes(p, data);
        return true;
      },
      false, OnFailure::Answer, std::move(cb));
}

void FileSystemManager::statAsync(const std::string& path, bool /*recursive: accepted, not used*/, SizeCallback cb) {
  RunOnWorker<int64_t>("statAsync", path, &FolderSize, 0, OnFailure::Silent, std::move(cb));
}

}  // namespace VozIrarozari
