/*
 * Downloads listed files over https straight to disk and accepts each one only after its size and,
 * where one is given, its SHA-256 match the listing. A fetch is started once and then polled: it
 * watches the transfer first, then reads the stored file back through a hasher, a slice per poll.
 * A set polls its files in list order and hands one hash budget by reference from file to file, so
 * a poll's hashing is bounded for the whole set. Failures found while fetching pass through one
 * method that ends the fetch and removes its file. The polling state has no lock, so one thread
 * must drive it.
 */
#include "platform/sdk/FileFetch.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/web/WebRequest.h"

namespace cp::sdk {

namespace {
std::string ToHex(const unsigned char* d, unsigned n) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  out.reserve(n * 2);
  for (unsigned i = 0; i < n; ++i) {
    out += digits[d[i] >> 4];
    out += digits[d[i] & 15];
  }
  return out;
}
}  // namespace

struct FileHasher::Ctx {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Ctx() { EVP_MD_CTX_free(md); }
};

FileHasher::FileHasher(const std::string& path) : in_(path, std::ios::binary), ctx_(std::make_unique<Ctx>()) {
  // A file that cannot be opened, or a digest that cannot be set up, counts as done and failed
  // from the start, so the first Step returns true without reading.
  if (!in_ || !ctx_->md || EVP_DigestInit_ex(ctx_->md, EVP_sha256(), nullptr) != 1) failed_ = done_ = true;
}
FileHasher::~FileHasher() = default;

bool FileHasher::Step(std::size_t& budget) {
  char buf[64 * 1024];
  while (!done_ && budget > 0) {
    in_.read(buf, static_cast<std::streamsize>(std::min(sizeof buf, budget)));
    const auto n = static_cast<std::size_t>(in_.gcount());
    // An empty read still costs one byte, so every turn shrinks the budget and the loop ends. A
    // budget of 8 MiB allows 128 full reads of 64 KiB.
    budget -= std::min(budget, std::max<std::size_t>(n, 1));
    if (n > 0 && EVP_DigestUpdate(ctx_->md, buf, n) != 1) failed_ = done_ = true;
    if (in_.bad()) failed_ = done_ = true;
    // The end shows only when a read comes up short. A file of exactly 65536 bytes fills the first
    // read and needs a second, empty one to finish, possibly in the next call.
    if (!done_ && in_.eof()) {
      unsigned char digest[EVP_MAX_MD_SIZE];
      unsigned len = 0;
      if (EVP_DigestFinal_ex(ctx_->md, digest, &len) != 1) failed_ = true;
      hex_ = ToHex(digest, len);
      done_ = true;
    }
  }
  return done_;
}

std::string Sha256Hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &len, EVP_sha256(), nullptr);
  return ToHex(digest, len);
}

std::string PercentEncodePath(const std::string& path) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  // The unsigned type matters: isalnum needs a non-negative value, and a byte such as 0xC3 must
  // shift down to a digit index of 12, giving "%C3".
  for (unsigned char c : path) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

bool IsSafeRelativePath(const std::string& path) {
  if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos ||
      path.find('\0') != std::string::npos)
    return false;
  std::size_t start = 0;
  // Using <= lets a trailing slash produce one last empty part: for "a/" the second turn starts at
  // 2, the length, finds nothing and rejects the path.
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

FetchFailure RequestFailure(const web::WebRequest& request) {
  using K = FetchFailure::Kind;
  switch (request.GetResult()) {
    case web::Result::Success:
      return {};
    case web::Result::ProtocolError:
      return {K::Http, request.GetResponseCode(), request.GetError()};
    case web::Result::DataProcessingError:
      return {K::Storage, 0, request.GetError()};
    default: {
      // Timeouts have no result value of their own here, so they are told from other network
      // failures by this case-sensitive word in the error text.
      const bool timedOut = request.GetError().find("Timeout") != std::string::npos;
      return {timedOut ? K::TimedOut : K::Network, 0, request.GetError()};
    }
  }
}

uint32_t DownloadErrorDetail(const FetchFailure& failure) {
  // An HTTP 404 becomes (2 << 16) | 404, which is 0x20194; a timeout becomes 0x1001C. The mask
  // keeps a large code from spilling into the kind.
  auto detail = [](uint32_t kind, uint32_t code) { return (kind << 16) | (code & 0xFFFFu); };
  switch (failure.kind) {
    case FetchFailure::Kind::TimedOut:
      return detail(1, 28);
    case FetchFailure::Kind::Http:
      return detail(2, static_cast<uint32_t>(failure.detail));
    case FetchFailure::Kind::Storage:
      return detail(5, 5);
    default:
      return detail(2, 7);
  }
}

FileFetch::FileFetch(FetchSpec spec) : spec_(std::move(spec)) {}
FileFetch::~FileFetch() { Abort(); }

// This can still be false after the fetch has finished, because Fail only asks the request to
// stop. Without a request, as before Start or after a refused address, there is nothing to wait
// for.
bool FileFetch::Settled() const { return !request_ || request_->IsDone(); }

void FileFetch::Start() {
  if (started_) return;
  started_ = true;
  // Searching backwards from position 0 tests the prefix only, and case counts. A refusal leaves
  // request_ null but sets finished_, which keeps Poll from touching it.
  if (spec_.url.rfind("https://", 0) != 0) return Fail(FetchFailure::Kind::Refused, 0, "not https: " + spec_.url);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(spec_.path).parent_path(), ec);
  std::filesystem::remove(spec_.path, ec);
  request_ = web::WebRequest::Get(spec_.url);
  request_->SetHttpsOnly(true);
  request_->SetDownloadToFile(spec_.path);
  if (spec_.timeoutMs > 0) request_->SetTotalTimeoutMs(spec_.timeoutMs);
  request_->Send();
}

void FileFetch::Fail(FetchFailure::Kind kind, long detail, std::string message) {
  failure_ = FetchFailure{kind, detail, std::move(message)};
  finished_ = true;
  // Dropping the hasher closes its file stream first; on Windows an open stream would keep the
  // file from being deleted below.
  hasher_.reset();
  if (request_) request_->Abort();
  std::error_code ec;
  std::filesystem::remove(spec_.path, ec);
}

bool FileFetch::Poll(std::size_t& hashBudget) {
  if (finished_ || !started_) return finished_;
  if (!hasher_) {
    received_ = request_->GetDownloadedBytes();
    if (spec_.size && received_ > *spec_.size) {
      Fail(FetchFailure::Kind::SizeMismatch, 0, "larger than listed: " + spec_.url);
      return true;
    }
    if (!request_->IsDone()) return false;
    if (request_->GetResult() != web::Result::Success) {
      FetchFailure f = RequestFailure(*request_);
      Fail(f.kind, f.detail, std::move(f.message));
      return true;
    }
    std::error_code ec;
    const auto size = std::filesystem::file_size(spec_.path, ec);
    // The check above stops a body that grows too long while it is still arriving; this one also
    // catches a short body. With 1000 bytes listed, a complete file of 900 fails here.
    if (ec || (spec_.size && size != *spec_.size)) {
      Fail(FetchFailure::Kind::SizeMismatch, 0, "size differs from the list: " + spec_.url);
      return true;
    }
    received_ = size;
    if (spec_.sha256.empty()) {
      finished_ = true;
      return true;
    }
    hasher_ = std::make_unique<FileHasher>(spec_.path);
  }
  // Hashing begins in the same poll that saw the transfer end. If earlier files used up the
  // budget, this returns false and the file waits for a later poll.
  if (!hasher_->Step(hashBudget)) return false;
  if (hasher_->Failed()) {
    Fail(FetchFailure::Kind::Storage, 0, "cannot read " + spec_.path);
  } else if (hasher_->Hex() != spec_.sha256) {
    Fail(FetchFailure::Kind::HashMismatch, 0, "SHA-256 differs from the list: " + spec_.url);
  } else {
    finished_ = true;
    hasher_.reset();
  }
  return true;
}

void FileFetch::Abort() {
  if (request_ && !finished_) request_->Abort();
}

uint64_t FileFetch::Received() const { return received_; }

// At least one transfer must be allowed, or nothing would ever start: 0 becomes 1, and 20 becomes
// 8.
FileSetFetch::FileSetFetch(std::vector<FetchSpec> files, int parallel) : parallel_(std::clamp(parallel, 1, 8)) {
  for (auto& f : files) {
    total_ += f.size.value_or(0);
    files_.push_back(std::make_unique<FileFetch>(std::move(f)));
  }
}

bool FileSetFetch::Poll(std::size_t hashBudget) {
  if (finished_) return true;
  int running = 0;
  bool allDone = true;
  for (auto& f : files_) {
    // Files start in list order, so those already started come before this one and running has
    // counted them all. With two allowed, the poll that sees the first file finish also starts the
    // third. A file being hashed still holds its place.
    if (!f->Started()) {
      allDone = false;
      if (running < parallel_) {
        f->Start();
        ++running;
      }
      continue;
    }
    if (!f->Poll(hashBudget)) {
      ++running;
      allDone = false;
    } else if (!f->Ok()) {
      failure_ = f->Failure();
      Abort();
      return finished_ = true;
    }
  }
  // An empty set finishes successfully on its first poll.
  return finished_ = allDone;
}

void FileSetFetch::Abort() {
  for (auto& f : files_) f->Abort();
}

bool FileSetFetch::Settled() const {
  return std::all_of(files_.begin(), files_.end(), [](auto& f) { return f->Settled(); });
}

bool FileSetFetch::Ok() const { return finished_ && failure_.kind == FetchFailure::Kind::None; }

uint64_t FileSetFetch::Received() const {
  uint64_t n = 0;
  for (auto& f : files_) n += f->Received();
  return n;
}

std::size_t FileSetFetch::Verified() const {
  return static_cast<std::size_t>(std::count_if(files_.begin(), files_.end(), [](auto& f) { return f->Ok(); }));
}

}  // namespace cp::sdk
