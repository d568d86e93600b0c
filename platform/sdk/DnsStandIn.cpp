// Name resolution of the game-cloud stand-in: local lookups through getaddrinfo on a worker thread, HTTP DNS
// through a configured https endpoint.

#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <arpa/inet.h>

#include "platform/sdk/FileFetch.h"
#include "platform/sdk/HttpDnsService.h"
#include "platform/sdk/NubrexControl.h"
#include "platform/sdk/WireBytes.h"
#include "platform/sdk/nubrex_dns.h"
#include "platform/web/WebRequest.h"

namespace cp::sdk::httpdns {
namespace {

// Settings and counters shared by every Service and the control functions; each access holds the
// mutex.
struct HttpDnsState {
  std::mutex mutex;
  std::string endpoint;
  bool activity = true, creatable = true, attachOk = true;
  int attaches = 0, detaches = 0;
};
HttpDnsState& H() {
  static HttpDnsState* s = new HttpDnsState();
  return *s;
}

// Percent-encodes byte by byte, so a multi-byte UTF-8 character becomes several escapes. An
// ampersand (0x26) gives %26 and cannot start a new query parameter. The loop variable is unsigned
// because isalnum and the shift by 4 need a non-negative value.
std::string Escape(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') out += static_cast<char>(c);
    else out += {'%', hex[c >> 4], hex[c & 15]};
  }
  return out;
}

}  // namespace

void Service::Init(bool, const std::string& appId, bool, int32_t timeout) {
  appId_ = appId;
  // Zero or a negative timeout falls back to 5 seconds, so the wait in GetAddrByName has a
  // positive limit.
  timeoutSeconds_ = timeout > 0 ? timeout : 5;
}

bool Service::SetOpenId(const std::string& openId) {
  openId_ = openId;
  return true;
}

std::optional<std::string> Service::GetAddrByName(const std::string& domain, const std::optional<std::string>& netChannel) {
  // The endpoint is copied so that the mutex is free during the network wait; the attach counters
  // and setters need the same mutex.
  std::string endpoint;
  {
    std::lock_guard lock(H().mutex);
    endpoint = H().endpoint;
  }
  if (endpoint.empty() || domain.empty()) return std::string();
  // The endpoint may already carry a query: one ending in "?v=1" continues with "&dn=", one
  // without a question mark gets "?dn=".
  std::string url = endpoint + (endpoint.find('?') == std::string::npos ? "?" : "&") + "dn=" + Escape(domain);
  if (netChannel) url += "&channel=" + Escape(*netChannel);
  // The hash covers the app id, a colon and the domain as given, not its escaped form: app id "7"
  // and domain "a.b" hash the text "7:a.b".
  url += "&sig=" + Sha256Hex(appId_ + ":" + domain);
  auto request = web::WebRequest::Get(url);
  request->SetHttpsOnly(true);
  request->Send();
  // The result is looked at only when the wait ended in time; a timeout and a failed request both
  // end in Abort and an empty text.
  if (!request->Wait(std::chrono::seconds(timeoutSeconds_)) || request->GetResult() != web::Result::Success) {
    request->Abort();
    return std::string();  // the service answers an empty text when it cannot resolve
  }
  return request->GetText();
}

bool CurrentActivity() {
  std::lock_guard lock(H().mutex);
  return H().activity;
}
std::shared_ptr<Service> NewService() {
  std::lock_guard lock(H().mutex);
  return H().creatable ? std::make_shared<Service>() : nullptr;
}
bool AttachCurrentThread() {
  std::lock_guard lock(H().mutex);
  // Counted before the result is chosen, so a refused attach shows in AttachCount too.
  ++H().attaches;
  return H().attachOk;
}
void DetachCurrentThread() {
  std::lock_guard lock(H().mutex);
  ++H().detaches;
}
void SetEndpoint(std::string httpsUrl) {
  std::lock_guard lock(H().mutex);
  H().endpoint = std::move(httpsUrl);
}
void SetCurrentActivity(bool present) {
  std::lock_guard lock(H().mutex);
  H().activity = present;
}
void SetServiceCreatable(bool creatable) {
  std::lock_guard lock(H().mutex);
  H().creatable = creatable;
}
void SetAttachResult(bool ok) {
  std::lock_guard lock(H().mutex);
  H().attachOk = ok;
}
int AttachCount() {
  std::lock_guard lock(H().mutex);
  return H().attaches;
}
int DetachCount() {
  std::lock_guard lock(H().mutex);
  return H().detaches;
}
void Reset() {
  std::lock_guard lock(H().mutex);
  H().endpoint.clear();
  H().activity = H().creatable = H().attachOk = true;
  H().attaches = H().detaches = 0;
}

}  // namespace cp::sdk::httpdns

// The local lookups' own names: the game-cloud stand-in's other units share cp::sdk::nubrex.
namespace cp::sdk::nubrex::localdns {
namespace {

// Shared by all lookups of the process; the increment comes first, so the first lookup gets 1.
std::atomic<int32_t> g_sequence{0};

using wire::PutText;
using wire::PutU32;

// The addresses of `domain`, in the resolver's order without repeats; the error code of getaddrinfo on failure.
int Resolve(const std::string& domain, int proto, int version, std::vector<std::string>& out) {
  addrinfo hints{};
  // Version 1 asks for IPv4 only, 2 for IPv6 only, and other values for both families.
  hints.ai_family = version == 1 ? AF_INET : version == 2 ? AF_INET6 : AF_UNSPEC;
  hints.ai_socktype = proto == 1 ? SOCK_DGRAM : SOCK_STREAM;
  addrinfo* list = nullptr;
  const int rc = ::getaddrinfo(domain.c_str(), nullptr, &hints, &list);
  // On failure there is no list to free, and `out` stays empty.
  if (rc != 0) return rc;
  std::set<std::string> seen;
  for (addrinfo* a = list; a; a = a->ai_next) {
    char text[INET6_ADDRSTRLEN] = {};
    const void* addr = a->ai_family == AF_INET
                           ? static_cast<const void*>(&reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr)
                           : static_cast<const void*>(&reinterpret_cast<sockaddr_in6*>(a->ai_addr)->sin6_addr);
    // The set only detects repeats while the vector keeps the order: results A, B, A give A, B.
    if (::inet_ntop(a->ai_family, addr, text, sizeof text) && seen.insert(text).second) out.emplace_back(text);
  }
  ::freeaddrinfo(list);
  return 0;
}

}  // namespace

// Returns the sequence number at once; the outcome follows through QueueSendBuffer with the same
// number, which lets the caller match the two. A null domain returns -1, uses up no number and
// queues nothing.
extern "C" int32_t nubrex_dns_localdns(uint64_t id, int32_t proto, int32_t version, const char* domain) {
  Calls().Record(
      SdkCall{__func__, {std::to_string(id), std::to_string(proto), std::to_string(version), ArgText(domain)}, {}});
  if (!domain) return -1;
  const int32_t seq = ++g_sequence;
  // Everything is captured by value, the domain as its own string, because the detached thread can
  // outlive this call and the caller's pointer.
  std::thread([id, proto, version, seq, name = std::string(domain)] {
    std::vector<std::string> addresses;
    const int rc = Resolve(name, proto, version, addresses);
    std::string joined;
    // The separator goes before each address but the first: two addresses give "a;b", none an
    // empty text.
    for (std::size_t i = 0; i < addresses.size(); ++i) joined += (i ? ";" : "") + addresses[i];
    // The reader must take the fields in this order: sequence, getaddrinfo code, address count,
    // domain, joined addresses. A failed lookup is sent too, with a nonzero code, count 0 and an
    // empty list.
    Bytes result;
    PutU32(result, static_cast<uint32_t>(seq));
    PutU32(result, static_cast<uint32_t>(rc));
    PutU32(result, static_cast<uint32_t>(addresses.size()));
    PutText(result, name);
    PutText(result, joined);
    QueueSendBuffer(id, std::string("OnLocalDNSNotify"), std::move(result));
  }).detach();
  return seq;
}

}  // namespace cp::sdk::nubrex::localdns
