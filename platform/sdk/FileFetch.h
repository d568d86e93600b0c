#pragma once
// Verified downloads for the native SDK stand-ins: files fetched over https (certificates verified, through
// the web layer), each checked against its size and SHA-256 before anyone may use it. Driven by polling from
// the caller's thread; the transfers themselves run on the web layer's network thread.
#include <cstdint>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cp::web {
class WebRequest;
}

namespace cp::sdk {

// Lower-case hex SHA-256 of a file read in steps, so a large file never stalls one poll.
class FileHasher {
public:
  explicit FileHasher(const std::string& path);
  ~FileHasher();
  FileHasher(const FileHasher&) = delete;
  FileHasher& operator=(const FileHasher&) = delete;
  // Hashes up to `budget` bytes (taken off it); true once the whole file is hashed or reading failed.
  bool Step(std::size_t& budget);
  bool Failed() const { return failed_; }
  const std::string& Hex() const { return hex_; }

private:
  std::ifstream in_;
  struct Ctx;
  std::unique_ptr<Ctx> ctx_;
  bool done_ = false, failed_ = false;
  std::string hex_;
};
std::string Sha256Hex(const std::string& bytes);

struct FetchFailure {
  enum class Kind { None, TimedOut, Network, Http, Storage, SizeMismatch, HashMismatch, Refused };
  Kind kind = Kind::None;
  long detail = 0;  // HTTP status for Http
  std::string message;
};

// How a finished web request that did not succeed failed (HTTP status as the detail).
FetchFailure RequestFailure(const web::WebRequest& request);
// The low 20 bits of a stand-in's download error code for a failed transfer: the kind (1 timed out, 2 network
// or HTTP, 5 storage) in bits 16..19 and its code (28, the HTTP status, 5; 7 for any other failure) below.
// Size, hash and refusals carry each stand-in's own codes, so its caller maps those first.
uint32_t DownloadErrorDetail(const FetchFailure& failure);

struct FetchSpec {
  std::string url;                 // https only
  std::string path;                // where the verified file lands
  std::optional<uint64_t> size;    // the body is cut off once it grows past this
  std::string sha256;              // lower-case hex; empty: not checked
  long timeoutMs = 0;              // the whole transfer fails as timed out after this long; 0: no deadline
};

class FileFetch {
public:
  explicit FileFetch(FetchSpec spec);
  ~FileFetch();  // aborts a transfer still running
  FileFetch(const FileFetch&) = delete;
  FileFetch& operator=(const FileFetch&) = delete;

  void Start();
  // Advances the fetch; verification takes at most `hashBudget` bytes per call. True once finished.
  bool Poll(std::size_t& hashBudget);
  void Abort();
  // Whether the network thread is done with the transfer (its temporary file renamed or removed).
  bool Settled() const;

  bool Started() const { return started_; }
  bool Finished() const { return finished_; }
  bool Ok() const { return finished_ && failure_.kind == FetchFailure::Kind::None; }
  const FetchFailure& Failure() const { return failure_; }
  uint64_t Received() const;
  const FetchSpec& Spec() const { return spec_; }

private:
  void Fail(FetchFailure::Kind kind, long detail, std::string message);

  FetchSpec spec_;
  std::unique_ptr<web::WebRequest> request_;
  std::unique_ptr<FileHasher> hasher_;
  bool started_ = false, finished_ = false;
  uint64_t received_ = 0;
  FetchFailure failure_;
};

// A set of files fetched with a few transfers at a time; the set fails with its first failure, which aborts
// the rest.
class FileSetFetch {
public:
  FileSetFetch(std::vector<FetchSpec> files, int parallel);
  // True once every file is verified or one failed.
  bool Poll(std::size_t hashBudget = 8u << 20);
  void Abort();
  // Whether every transfer is settled: after an abort, nothing of the set writes into its folders any more.
  bool Settled() const;
  bool Ok() const;
  const FetchFailure& Failure() const { return failure_; }
  uint64_t TotalSize() const { return total_; }
  uint64_t Received() const;
  std::size_t Count() const { return files_.size(); }
  std::size_t Verified() const;

private:
  std::vector<std::unique_ptr<FileFetch>> files_;
  int parallel_;
  uint64_t total_ = 0;
  bool finished_ = false;
  FetchFailure failure_;
};

// Whether a relative "/"-separated path stays inside its folder: no empty, "." or ".." parts, no leading "/",
// no backslash and no NUL.
bool IsSafeRelativePath(const std::string& path);
// A "/"-separated path for a URL: every byte but letters, digits, "-._~" and "/" percent-encoded.
std::string PercentEncodePath(const std::string& path);

}  // namespace cp::sdk
