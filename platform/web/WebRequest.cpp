/*
 * Runs HTTP downloads and local file reads on one background thread and hands each outcome to its
 * owner through a shared Transfer. A WebRequest fills in the Transfer, and Send queues it and
 * wakes the thread; Start then reads a local path on the spot or gives a curl easy handle to the
 * multi handle, and Complete turns curl's verdict into a Result. The setters take no lock, so they
 * belong before Send. Results can be read once `done` is set, by polling or through Wait. Handles
 * built by other clients share the loop and end through their own callbacks.
 */
#include "platform/web/WebRequest.h"

#include <curl/curl.h>

#include "platform/web/NetworkThread.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cp::web {

namespace {
// Guards `g_defaults`, which is copied in and out whole. A request takes its copy when
// constructed, so later changes to the defaults do not reach it.
std::mutex g_optionsMutex;
Options g_defaults;
}  // namespace

void SetDefaultOptions(const Options& options) {
  std::lock_guard lock(g_optionsMutex);
  g_defaults = options;
}

Options DefaultOptions() {
  std::lock_guard lock(g_optionsMutex);
  return g_defaults;
}

const char* ResultName(Result r) {
  switch (r) {
    case Result::InProgress: return "InProgress";
    case Result::Success: return "Success";
    case Result::ConnectionError: return "ConnectionError";
    case Result::ProtocolError: return "ProtocolError";
    case Result::DataProcessingError: return "DataProcessingError";
  }
  return "Unknown";
}

// State shared by the request (main thread) and the network thread. Fields below `done` are written
// by the network thread before `done` is released and read by the owner only after acquiring it.
struct Transfer {
  std::string url;
  std::string filePath;
  Options options;
  bool httpsOnly = false;
  // Zero sets no cap here; a body kept in memory is still held to `options.maxMemoryBody`.
  std::uint64_t maxBody = 0;
  long totalTimeoutMs = 0;

  std::atomic<bool> sent{false};
  std::atomic<bool> aborted{false};
  std::atomic<std::uint64_t> received{0};
  // Stays zero while the size is unknown, and progress then reads as 0.
  std::atomic<std::uint64_t> expected{0};
  std::atomic<bool> done{false};

  Result result = Result::InProgress;
  std::string error;
  long status = 0;
  std::string body;

  // Network-thread only.
  CURL* easy = nullptr;
  // Null for a body kept in memory; OnWrite picks the destination by it.
  std::FILE* file = nullptr;
  std::string tempPath;
  // Also set when a body in memory outgrows `options.maxMemoryBody`. With `tooLarge` it tells
  // Complete why OnWrite stopped the transfer, since curl reports both as the same write error.
  bool writeFailed = false;
  bool tooLarge = false;
  char errbuf[CURL_ERROR_SIZE] = {};
  int socketErrno = 0;

  mutable std::mutex waitMutex;
  mutable std::condition_variable waitCv;
  // Held while an abort is noted and while a finished download is put in place, so that once Abort returns the
  // file is either in place already (the caller may remove it) or will never be.
  std::mutex placeMutex;

  // Stores the outcome first and releases `done` last, so a reader that acquires `done` sees both
  // fields whole; nothing may write the outcome after this call. Setting `done` under `waitMutex`
  // closes the gap between a waiter's test and its sleep, where the notification would otherwise
  // be lost.
  void Finish(Result r, std::string err) {
    result = r;
    error = std::move(err);
    {
      std::lock_guard lock(waitMutex);
      done.store(true, std::memory_order_release);
    }
    waitCv.notify_all();
  }
};

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Unique per transfer, so two downloads to one path never share a temporary file. Short, whatever the target's
// name: a name near the file-name limit must still get a temporary file beside it.
std::string TempPathFor(const std::string& path) {
  static std::atomic<unsigned> counter{0};
  // The first download of process 4242 gets ".4242-1.download".
  const std::string name = "." + std::to_string(::getpid()) + "-" + std::to_string(++counter) + ".download";
  // Using the target's own directory keeps both names on one file system, which the final rename
  // needs.
  return (std::filesystem::path(path).parent_path() / name).string();
}

}  // namespace

// Recognises names built by TempPathFor whose process id is not ours. ".4242-7.download" splits
// into id "4242" and counter "7"; text ahead of the last dot is allowed, so
// "map.zip.4242-7.download" matches as well.
bool IsStalePartialDownload(const std::string& fileName) {
  static const std::string suffix = ".download";
  if (fileName.size() <= suffix.size() || fileName.compare(fileName.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  const std::string stem = fileName.substr(0, fileName.size() - suffix.size());
  const std::size_t dot = stem.rfind('.');
  const std::size_t dash = stem.rfind('-');
  // Needs at least one character between dot and dash and one after the dash; the `dot + 2` test
  // also rejects a dash that comes before the dot.
  if (dot == std::string::npos || dash == std::string::npos || dash < dot + 2 || dash + 1 == stem.size()) return false;
  const std::string pid = stem.substr(dot + 1, dash - dot - 1), n = stem.substr(dash + 1);
  auto digits = [](const std::string& s) { return s.find_first_not_of("0123456789") == std::string::npos; };
  if (!digits(pid) || !digits(n)) return false;
  return pid != std::to_string(::getpid());  // this process's own downloads may still be running
}

namespace {

void RemoveQuietly(const std::string& path) {
  // The error-code overload keeps a failed removal from throwing on the network thread.
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

// The one network thread: a curl multi handle fed through a queue and woken by curl_multi_wakeup.
class NetworkThread {
 public:
  static NetworkThread& Instance() {
    // Created at first use, so a program that sends nothing starts no thread.
    static NetworkThread thread;
    return thread;
  }

  void Submit(std::shared_ptr<Transfer> t) {
    {
      std::lock_guard lock(mutex_);
      incoming_.push_back(std::move(t));
    }
    // This is the multi call that other threads may make, which is why work is queued instead of
    // added to the handle directly. A wake-up sent before the loop reaches its poll makes that
    // poll return at once.
    curl_multi_wakeup(multi_);
  }

  void Wake() { curl_multi_wakeup(multi_); }

  void SubmitForeign(CURL* easy, std::function<void(CURLcode)> done) {
    {
      std::lock_guard lock(mutex_);
      incomingForeign_.emplace_back(easy, std::move(done));
    }
    curl_multi_wakeup(multi_);
  }

 private:
  NetworkThread() {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
    // Started last, because Run uses the multi handle straight away.
    thread_ = std::thread([this] { Run(); });
  }

  ~NetworkThread() {
    stop_.store(true);
    curl_multi_wakeup(multi_);
    // After the join the loop no longer uses the maps or the multi handle, so this thread may walk
    // them.
    thread_.join();
    for (auto& [easy, t] : active_) {
      curl_multi_remove_handle(multi_, easy);
      Close(*t, false);
      t->Finish(Result::ConnectionError, "Request aborted");
    }
    for (auto& [easy, done] : foreign_) {
      // The handle leaves the multi handle before its callback runs, because the callback may free
      // it.
      curl_multi_remove_handle(multi_, easy);
      done(CURLE_ABORTED_BY_CALLBACK);
    }
    // These were still queued and never joined the multi handle, so there is nothing to remove.
    for (auto& [easy, done] : incomingForeign_) done(CURLE_ABORTED_BY_CALLBACK);
    curl_multi_cleanup(multi_);
    curl_global_cleanup();
  }

  // Stores one chunk for a curl transfer or for ReadLocal. Returning less than `n` is the signal
  // to stop: curl then fails the transfer, and ReadLocal compares the count itself.
  static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    // Tested before storing, so the body never passes the cap: with 90 of 100 bytes received, a
    // chunk of 20 is refused whole. This also covers responses that declared no length.
    if (t->maxBody && t->received.load(std::memory_order_relaxed) + n > t->maxBody) {
      t->tooLarge = true;
      return 0;
    }
    if (t->file) {
      if (std::fwrite(data, 1, n, t->file) != n) {
        t->writeFailed = true;
        return 0;
      }
    } else {
      if (t->body.size() + n > t->options.maxMemoryBody) {
        t->writeFailed = true;
        return 0;
      }
      t->body.append(data, n);
    }
    t->received.fetch_add(n, std::memory_order_relaxed);
    return n;
  }

  static int OnProgress(void* user, curl_off_t dltotal, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // curl passes 0 until it knows the length, so the last known size is kept.
    if (dltotal > 0) t->expected.store(static_cast<std::uint64_t>(dltotal), std::memory_order_relaxed);
    // A non-zero return makes curl end the transfer; this is how an abort reaches a running
    // download.
    return t->aborted.load(std::memory_order_relaxed) ? 1 : 0;
  }

  // Closes the file; keeps it (renamed into place) only when asked to.
  static bool Close(Transfer& t, bool keep) {
    // A body in memory has no file to place, and that counts as success.
    if (!t.file) return true;
    // Closing flushes the last buffered bytes and can fail, for instance on a full disk, so its
    // result decides whether the file may be kept.
    bool ok = std::fclose(t.file) == 0;
    t.file = nullptr;
    if (keep && ok) {
      std::error_code ec;
      // Renaming replaces an existing target in one step, so readers of that path do not see a
      // half-written file.
      std::filesystem::rename(t.tempPath, t.filePath, ec);
      if (!ec) return true;
      ok = false;
    }
    RemoveQuietly(t.tempPath);
    return ok;
  }

  // A local file, read in pieces under the same caps as a download: into memory for a text, else copied
  // through a temporary file beside the target without ever holding the whole file.
  void ReadLocal(Transfer& t) {
    const int fd = ::open(t.url.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return t.Finish(Result::ConnectionError, "Cannot open file " + t.url);
    struct stat st {};
    // Only a regular file has a size worth announcing; for others `expected` stays 0 and the cap
    // is enforced chunk by chunk.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) t.expected = static_cast<std::uint64_t>(st.st_size);
    // The failure exit once the descriptor is open: it drops the temporary file and any partial
    // body before publishing the result. It also works before the file exists, as Close then does
    // nothing.
    auto finish = [&](Result r, std::string error) {
      ::close(fd);
      Close(t, false);
      t.body.clear();
      t.Finish(r, std::move(error));
    };
    // The body cap holds as for a download: a file known to be larger is refused before any byte is read.
    if (t.maxBody && t.expected > t.maxBody)
      return finish(Result::DataProcessingError, "Response body larger than " + std::to_string(t.maxBody) + " bytes");
    if (!t.filePath.empty()) {
      t.tempPath = TempPathFor(t.filePath);
      t.file = std::fopen(t.tempPath.c_str(), "wb");
      if (!t.file) return finish(Result::DataProcessingError, "Cannot create file " + t.tempPath);
    }
    std::vector<char> buf(256 * 1024);
    for (;;) {
      if (t.aborted) return finish(Result::ConnectionError, "Request aborted");
      const ssize_t n = ::read(fd, buf.data(), buf.size());
      // A signal interrupted the read before any data came, so it is simply tried again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return finish(Result::ConnectionError, "Cannot read file " + t.url);
      if (n == 0) break;
      const auto got = static_cast<std::size_t>(n);
      // Going through OnWrite applies the same caps and byte count as a download.
      if (OnWrite(buf.data(), 1, got, &t) != got) {
        if (t.tooLarge)
          return finish(Result::DataProcessingError,
                        "Response body larger than " + std::to_string(t.maxBody) + " bytes");
        return finish(Result::DataProcessingError,
                      t.filePath.empty() ? "Cannot store the response body" : "Cannot write file " + t.filePath);
      }
    }
    ::close(fd);
    // The file may have changed size since it was measured, so the bytes actually read become the
    // total.
    t.expected = t.received.load();
    if (!Close(t, true)) return t.Finish(Result::DataProcessingError, "Cannot write file " + t.filePath);
    t.Finish(Result::Success, "");
  }

  void Start(std::shared_ptr<Transfer> t) {
    // Catches a request aborted while it was still queued, before any file or connection is
    // opened.
    if (t->aborted) return t->Finish(Result::ConnectionError, "Request aborted");
    const bool https = StartsWith(t->url, "https://");
    const bool http = StartsWith(t->url, "http://");
    if (!https && !http) {
      // A leading slash marks a local path. Relative paths and other schemes are refused, and the
      // scheme match is case-sensitive.
      if (!t->url.empty() && t->url[0] == '/') return ReadLocal(*t);
      return t->Finish(Result::ConnectionError, "Unsupported URL scheme: " + t->url);
    }
    if (t->httpsOnly && !https) return t->Finish(Result::ConnectionError, "Only https is allowed: " + t->url);

    // The temporary file comes first, so an unwritable target fails without any network traffic.
    if (!t->filePath.empty()) {
      t->tempPath = TempPathFor(t->filePath);
      t->file = std::fopen(t->tempPath.c_str(), "wb");
      if (!t->file) return t->Finish(Result::DataProcessingError, "Cannot create file " + t->tempPath);
    }
    CURL* e = curl_easy_init();
    t->easy = e;
    // Applied to the first URL and to redirects alike, so an https-only request cannot be
    // redirected to http.
    const char* protocols = t->httpsOnly ? "https" : "http,https";
    curl_easy_setopt(e, CURLOPT_URL, t->url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, t->options.maxRedirects);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t->options.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, t->options.caFile.c_str());
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, t->options.connectTimeoutMs);
    // Works as a pair with the next option: a transfer slower than this rate for that many seconds
    // is ended, which catches stalls even without a total time-out.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, t->options.lowSpeedBytesPerSec);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, t->options.lowSpeedTimeS);
    // Keeps curl from using signals for its time-outs, which do not mix with a multi-threaded
    // process.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    if (t->totalTimeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, t->totalTimeoutMs);
    // Refuses a declared length over the cap before the body arrives; OnWrite handles what was not
    // declared.
    if (t->maxBody) curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(t->maxBody));
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &NetworkThread::OnWrite);
    // curl keeps bare pointers into the Transfer; the entry in `active_` keeps it alive until
    // Complete takes it out.
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &NetworkThread::OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, t.get());
    // curl calls the progress function only with this switched off, and aborts depend on that
    // call.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    OpenSocketsKeepingTheCause(e, &t->socketErrno);
    curl_multi_add_handle(multi_, e);
    // Moves `t` away, so it must stay the last use.
    active_.emplace(e, std::move(t));
  }

  void Complete(CURL* e, CURLcode code) {
    if (auto f = foreign_.find(e); f != foreign_.end()) {
      // The callback is moved out before its entry is erased, and it runs after the handle has
      // left the multi handle, since it may free that handle.
      auto done = std::move(f->second);
      foreign_.erase(f);
      curl_multi_remove_handle(multi_, e);
      return done(code);
    }
    auto it = active_.find(e);
    if (it == active_.end()) return;
    // Holding a reference of its own keeps the Transfer alive past the erase, even if the
    // WebRequest is already gone.
    std::shared_ptr<Transfer> t = std::move(it->second);
    active_.erase(it);
    curl_multi_remove_handle(multi_, e);
    // Must be read before the cleanup below frees the handle.
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &t->status);
    curl_easy_cleanup(e);
    t->easy = nullptr;

    if (code != CURLE_OK) {
      Close(*t, false);
      // Tested before the other causes, so a cancelled request reports the abort whatever code
      // curl ended with.
      if (t->aborted) return t->Finish(Result::ConnectionError, "Request aborted");
      t->body.clear();
      if (t->tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        return t->Finish(Result::DataProcessingError,
                         "Response body larger than " + std::to_string(t->maxBody) + " bytes");
      if (t->writeFailed) {
        return t->Finish(Result::DataProcessingError, "Cannot store the response body");
      }
      return t->Finish(Result::ConnectionError, TransferError(code, t->errbuf, t->socketErrno));
    }
    // To curl an HTTP error status is still a completed transfer, so it is sorted out here. The
    // temporary file is dropped, but a body in memory is kept, leaving the server's error text
    // readable through GetText.
    if (t->status >= 400) {
      Close(*t, false);
      return t->Finish(Result::ProtocolError, "HTTP/1.1 " + std::to_string(t->status));
    }
    // Aborted while its last bytes arrived: the caller no longer wants the file, so it is not put in place.
    bool aborted = false, placed = false;
    {
      std::lock_guard lock(t->placeMutex);
      aborted = t->aborted;
      if (!aborted) placed = Close(*t, true);
    }
    if (aborted) {
      Close(*t, false);
      return t->Finish(Result::ConnectionError, "Request aborted");
    }
    if (!placed) return t->Finish(Result::DataProcessingError, "Cannot write file " + t->filePath);
    t->Finish(Result::Success, "");
  }

  void Run() {
    while (!stop_.load()) {
      std::deque<std::shared_ptr<Transfer>> batch;
      std::deque<std::pair<CURL*, std::function<void(CURLcode)>>> foreign;
      {
        std::lock_guard lock(mutex_);
        // Swapping empties the queues under a brief lock, so callers do not wait while transfers
        // are started.
        batch.swap(incoming_);
        foreign.swap(incomingForeign_);
      }
      for (auto& t : batch) Start(std::move(t));
      for (auto& [easy, done] : foreign) {
        curl_multi_add_handle(multi_, easy);
        foreign_.emplace(easy, std::move(done));
      }
      int running = 0;
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        // Both values are passed as copies, because removing the handle in Complete invalidates
        // `msg`.
        if (msg->msg == CURLMSG_DONE) Complete(msg->easy_handle, msg->data.result);
      }
      // Aborted transfers end at their next progress callback; poll often enough while any runs.
      curl_multi_poll(multi_, nullptr, 0, active_.empty() ? 1000 : 100, nullptr);
    }
  }

  CURLM* multi_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  // Guards the two incoming queues. `active_` and `foreign_` need no lock: they belong to the
  // network thread until it is joined.
  std::mutex mutex_;
  std::deque<std::shared_ptr<Transfer>> incoming_;
  // Keyed by easy handle, the one thing curl's completion message identifies a transfer by.
  std::unordered_map<CURL*, std::shared_ptr<Transfer>> active_;
  // Transfers of the host's other HTTP clients, ended through their own callback.
  std::deque<std::pair<CURL*, std::function<void(CURLcode)>>> incomingForeign_;
  std::unordered_map<CURL*, std::function<void(CURLcode)>> foreign_;
};

}  // namespace

namespace {
curl_socket_t OpenSocket(void* user, curlsocktype, curl_sockaddr* address) {
  // The close-on-exec flag keeps the socket from leaking into programs this process starts.
  const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  *static_cast<int*>(user) = fd < 0 ? errno : 0;
  return fd < 0 ? CURL_SOCKET_BAD : fd;
}
}  // namespace

// The pointer is stored, not the value, so `lastErrno` must outlive the transfer.
void OpenSocketsKeepingTheCause(CURL* easy, int* lastErrno) {
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &OpenSocket);
  curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, lastErrno);
}

std::string TransferError(CURLcode code, const char* errbuf, int socketErrno) {
  // With no descriptors left the text reads "Cannot open a socket: Too many open files". A zero
  // cause means the socket opened and the connection itself failed, so curl's text is used.
  if (code == CURLE_COULDNT_CONNECT && socketErrno != 0)
    return std::string("Cannot open a socket: ") + std::strerror(socketErrno);
  std::string msg = curl_easy_strerror(code);
  if (errbuf && errbuf[0]) msg += std::string(": ") + errbuf;
  return msg;
}

void RunOnNetworkThread(CURL* easy, std::function<void(CURLcode)> done) {
  NetworkThread::Instance().SubmitForeign(easy, std::move(done));
}

WebRequest::WebRequest(std::string url) : t_(std::make_shared<Transfer>()) {
  t_->url = std::move(url);
  t_->options = DefaultOptions();
}

std::unique_ptr<WebRequest> WebRequest::Get(std::string url) {
  return std::unique_ptr<WebRequest>(new WebRequest(std::move(url)));
}

// Does not wait for the thread, which holds its own reference to the Transfer and finishes it
// alone.
WebRequest::~WebRequest() { Abort(); }

void WebRequest::SetDownloadToFile(std::string path) { t_->filePath = std::move(path); }
void WebRequest::SetHttpsOnly(bool httpsOnly) { t_->httpsOnly = httpsOnly; }
void WebRequest::SetMaxBodyBytes(std::uint64_t bytes) { t_->maxBody = bytes; }
void WebRequest::SetTotalTimeoutMs(long ms) { t_->totalTimeoutMs = ms; }
void WebRequest::SetOptions(const Options& options) { t_->options = options; }

void WebRequest::Send() {
  // The exchange makes a request one-shot: a second Send does nothing.
  if (t_->sent.exchange(true)) return;
  NetworkThread::Instance().Submit(t_);
}

void WebRequest::Abort() {
  // Before Send there is nothing to stop, and no mark is left, so a later Send still runs.
  if (!t_->sent.load() || t_->done.load(std::memory_order_acquire)) return;
  {
    std::lock_guard lock(t_->placeMutex);
    t_->aborted.store(true);
  }
  // Wakes the loop so the abort is noticed sooner than the next poll time-out.
  NetworkThread::Instance().Wake();
}

bool WebRequest::IsDone() const { return t_->done.load(std::memory_order_acquire); }

Result WebRequest::GetResult() const { return IsDone() ? t_->result : Result::InProgress; }

const std::string& WebRequest::GetError() const {
  // A static gives callers a reference that stays valid while the request is still running.
  static const std::string empty;
  return IsDone() ? t_->error : empty;
}

long WebRequest::GetResponseCode() const { return IsDone() ? t_->status : 0; }

float WebRequest::GetDownloadProgress() const {
  // A finished request reads as 1 or 0, even if it failed part-way.
  if (IsDone()) return t_->result == Result::Success ? 1.0f : 0.0f;
  const auto total = t_->expected.load(std::memory_order_relaxed);
  if (total == 0) return 0.0f;
  const auto now = t_->received.load(std::memory_order_relaxed);
  // Capped at 1 in case more bytes arrive than were announced.
  return now >= total ? 1.0f : static_cast<float>(static_cast<double>(now) / static_cast<double>(total));
}

std::uint64_t WebRequest::GetDownloadedBytes() const { return t_->received.load(std::memory_order_relaxed); }

const std::string& WebRequest::GetText() const {
  static const std::string empty;
  return IsDone() ? t_->body : empty;
}

const std::string& WebRequest::GetUrl() const { return t_->url; }

bool WebRequest::Wait(std::chrono::milliseconds limit) const {
  std::unique_lock lock(t_->waitMutex);
  // The condition is tested before sleeping, so a finished request returns true at once. False
  // means the limit passed first, as it does for a request never sent.
  return t_->waitCv.wait_for(lock, limit, [&] { return t_->done.load(std::memory_order_acquire); });
}

}  // namespace cp::web
