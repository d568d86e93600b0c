#pragma once
// Web requests over libcurl. Every transfer runs on one shared network thread; the main thread only
// polls the request (IsDone, progress, bytes) once per frame, as the engine's routines do.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace cp::web {

enum class Result {
  InProgress,
  Success,
  ConnectionError,      // no connection, time-out, TLS failure, reset, refused address
  ProtocolError,        // the server answered with HTTP status 400 or above
  DataProcessingError,  // the body could not be stored (disk full, too large for memory)
};

const char* ResultName(Result r);

// Applied to each request when it is made. Certificates are always verified; the CA file only
// chooses which authorities are trusted (empty: the system store).
struct Options {
  std::string caFile;
  long connectTimeoutMs = 10000;
  long lowSpeedBytesPerSec = 1;  // slower than this for lowSpeedTimeS seconds ends the transfer
  long lowSpeedTimeS = 20;
  long maxRedirects = 8;
  std::uint64_t maxMemoryBody = 64u << 20;  // bodies kept in memory are capped
};

void SetDefaultOptions(const Options& options);
Options DefaultOptions();

struct Transfer;

// True for the temporary file of a download (".<pid>-<n>.download", once "<name>.<pid>-<n>.download") left by
// another process, such as a run that was killed before it could remove it.
bool IsStalePartialDownload(const std::string& fileName);

// One GET. Targets: an http or https address, or an absolute local path (read from disk, which is how
// the desktop player reads packaged files). Other schemes are refused with a ConnectionError.
class WebRequest {
 public:
  static std::unique_ptr<WebRequest> Get(std::string url);
  ~WebRequest();  // aborts a transfer still running
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // Before Send. The body goes to a temporary file beside `path` (".<id>.download"), renamed to `path` only when the
  // whole body arrived and the status is a success; on failure nothing is left at either name.
  void SetDownloadToFile(std::string path);
  void SetHttpsOnly(bool httpsOnly);  // also for redirects
  // A body (as decoded, after any content encoding) larger than this fails at once with a
  // DataProcessingError, also when the announced length already exceeds it. 0: no limit beyond the options'.
  void SetMaxBodyBytes(std::uint64_t bytes);
  // The whole transfer, connection included, fails with a ConnectionError after this long. 0: no limit.
  void SetTotalTimeoutMs(long ms);
  void SetOptions(const Options& options);
  void Send();
  void Abort();

  bool IsDone() const;
  Result GetResult() const;
  const std::string& GetError() const;  // empty unless failed; valid once done
  long GetResponseCode() const;
  float GetDownloadProgress() const;    // 0..1; 1 once done successfully
  std::uint64_t GetDownloadedBytes() const;
  const std::string& GetText() const;   // the body when not downloading to a file; valid once done
  const std::string& GetUrl() const;
  bool Wait(std::chrono::milliseconds limit) const;  // blocks until done or the limit passes

 private:
  explicit WebRequest(std::string url);
  std::shared_ptr<Transfer> t_;
};

}  // namespace cp::web
