#include "platform/web/HttpClient.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/web/NetworkThread.h"

namespace cp::web {

bool IsHeaderValueSafe(std::string_view value) { return value.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos; }

namespace {

// What all exchanges in flight may hold in memory together, besides each one's own cap.
constexpr std::uint64_t kInFlightBudget = 256u << 20;
std::atomic<std::uint64_t> gInFlight{0};

struct Exchange {
  HttpExchange in;
  HttpReply out;
  std::function<void(HttpReply)> done;
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  bool tooLarge = false;
  bool overBudget = false;
  bool httpsOnly = false;
  bool reserved = false;
  std::uint64_t held = 0;  // bytes counted against the in-flight budget
  char errbuf[CURL_ERROR_SIZE] = {};
  int socketErrno = 0;

  void Release() {
    gInFlight.fetch_sub(held);
    held = 0;
  }
  ~Exchange() {
    Release();
    if (easy) curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
  }
};

// Counts the body's memory, up to `want` bytes in all, against the in-flight budget.
bool Hold(Exchange* x, std::uint64_t want) {
  if (want <= x->held) return true;
  const std::uint64_t extra = want - x->held;
  if (gInFlight.fetch_add(extra) + extra > kInFlightBudget) {
    gInFlight.fetch_sub(extra);
    x->overBudget = true;
    return false;
  }
  x->held = want;
  return true;
}

size_t OnWrite(char* data, size_t size, size_t count, void* user) {
  auto* x = static_cast<Exchange*>(user);
  const size_t n = size * count;
  const std::uint64_t had = x->in.binary ? x->out.bytes.size() : x->out.body.size();
  if (had + n > x->in.options.maxMemoryBody) {
    x->tooLarge = true;
    return 0;
  }
  if (!x->reserved) {
    // The body is kept in one allocation when its length is declared (a hint only: decoding may change it).
    x->reserved = true;
    curl_off_t declared = -1;
    curl_easy_getinfo(x->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &declared);
    if (declared > 0) {
      const auto want = std::min<std::uint64_t>(static_cast<std::uint64_t>(declared), x->in.options.maxMemoryBody);
      if (want > had + n && Hold(x, want)) {
        if (x->in.binary)
          x->out.bytes.reserve(want);
        else
          x->out.body.reserve(want);
      }
      x->overBudget = false;
    }
  }
  if (!Hold(x, had + n)) return 0;
  if (x->in.binary)
    x->out.bytes.insert(x->out.bytes.end(), data, data + n);
  else
    x->out.body.append(data, n);
  return n;
}

void Finish(std::unique_ptr<Exchange> x, CURLcode code) {
  HttpReply& r = x->out;
  if (code == CURLE_OK) {
    curl_easy_getinfo(x->easy, CURLINFO_RESPONSE_CODE, &r.status);
    const char* type = nullptr;
    if (curl_easy_getinfo(x->easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) r.contentType = type;
  } else {
    r.body.clear();
    r.bytes.clear();
    if (x->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
      r.error = "the response body is larger than " + std::to_string(x->in.options.maxMemoryBody) + " bytes";
    } else if (x->overBudget) {
      r.error = "the responses in flight hold more than " + std::to_string(kInFlightBudget) + " bytes";
    } else if (code == CURLE_OPERATION_TIMEDOUT && x->in.options.exchangeTimeoutMs > 0) {
      r.error = "no whole response within " + std::to_string(x->in.options.exchangeTimeoutMs) + " ms";
      if (x->errbuf[0]) r.error += std::string(": ") + x->errbuf;
    } else if (code == CURLE_UNSUPPORTED_PROTOCOL && x->httpsOnly) {
      r.error = "refused a redirect from https to another scheme";
      if (x->errbuf[0]) r.error += std::string(": ") + x->errbuf;
    } else {
      r.error = TransferError(code, x->errbuf, x->socketErrno);
    }
  }
  x->Release();  // the body now belongs to the caller
  auto done = std::move(x->done);
  HttpReply reply = std::move(r);
  x.reset();  // the handle is freed on the network thread, before the caller hears back
  done(std::move(reply));
}

}  // namespace

void SendHttp(HttpExchange exchange, std::function<void(HttpReply)> done) {
  auto x = std::make_unique<Exchange>();
  x->in = std::move(exchange);
  x->done = std::move(done);
  for (const auto& [name, value] : x->in.headers) {
    if (!IsHeaderValueSafe(name) || !IsHeaderValueSafe(value)) {
      x->out.error = "refused a header with a line break or NUL: " + name;
      auto cb = std::move(x->done);
      return cb(std::move(x->out));
    }
  }
  CURL* e = curl_easy_init();
  x->easy = e;
  const Options& o = x->in.options;
  curl_easy_setopt(e, CURLOPT_URL, x->in.url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect never lowers https to http: what the request carries (cookies, referrer) stays encrypted.
  x->httpsOnly = curl_strnequal(x->in.url.c_str(), "https://", 8);
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, x->httpsOnly ? "https" : "http,https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, o.maxRedirects);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!o.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, o.caFile.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, o.connectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, o.lowSpeedBytesPerSec);
  curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, o.lowSpeedTimeS);
  if (o.exchangeTimeoutMs > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, o.exchangeTimeoutMs);
  // Every encoding the library decodes is offered and decoded; the caps count decoded bytes, and a declared
  // length past the cap is refused before the body is read.
  curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(o.maxMemoryBody));
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, 256L << 10);  // fewer, larger writes for large bodies
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, x.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, x->errbuf);
  OpenSocketsKeepingTheCause(e, &x->socketErrno);
  bool hasType = false;
  for (const auto& [name, value] : x->in.headers) {
    if (curl_strnequal(name.c_str(), "Content-Type", 13)) hasType = true;
    x->headers = curl_slist_append(x->headers, (name + ": " + value).c_str());
  }
  // Only what the caller asked for: no invented content type, no "Expect: 100-continue" round trip.
  x->headers = curl_slist_append(x->headers, "Expect:");
  if (x->in.method == "POST") {
    if (!hasType) x->headers = curl_slist_append(x->headers, "Content-Type:");
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(x->in.body ? x->in.body->size() : 0));
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, x->in.body ? x->in.body->data() : "");
  } else {
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, x->headers);
  Exchange* raw = x.release();
  RunOnNetworkThread(e, [raw](CURLcode code) { Finish(std::unique_ptr<Exchange>(raw), code); });
}

}  // namespace cp::web
