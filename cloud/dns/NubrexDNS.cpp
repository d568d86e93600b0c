/*
 * Resolves host names by two separate routes. LocalDNS passes a request to the native library, and
 * OnLocalDNSNotify later decodes the answer and raises OnLocalDNSEvent. The HTTP DNS calls go to
 * one Java service object, which Init must create first, and return their answer directly.
 */
#include "cloud/dns/NubrexDNS.h"

#include <mutex>
#include <stdexcept>

#include "platform/android/AndroidBridge.h"
#include "platform/engine/Log.h"
#include "platform/sdk/HttpDnsService.h"
#include "platform/sdk/nubrex_dns.h"
#include "platform/secrets/Secrets.h"

namespace Nubrex {
namespace {

using cp::android::Bridge;
using cp::android::JavaObject;
using cp::android::Value;

// Held while the service object is replaced or copied, not during lookups, so calls from several
// threads don't wait for each other here.
std::mutex g_httpDnsMutex;
std::optional<JavaObject> g_httpDnsObj;  // absent until Init succeeds

// Returns a copy taken under the lock, so a caller keeps its own handle even if Init replaces or
// clears the shared one meanwhile.
JavaObject RequireService() {
  std::lock_guard lock(g_httpDnsMutex);
  if (!g_httpDnsObj) throw std::logic_error("HttpDns.Init must succeed before HTTP DNS is used");
  return *g_httpDnsObj;
}

// True just for a bool holding false; a value of another type counts as not false.
bool IsFalse(const Value& v) {
  const bool* b = std::get_if<bool>(&v);
  return b && !*b;
}

}  // namespace

NubrexDNS& NubrexDNS::Instance() {
  static std::shared_ptr<NubrexDNS> instance = QuadrinObject::New<NubrexDNS>();
  return *instance;
}

int32_t NubrexDNS::LocalDNS(int32_t proto, int32_t version, const std::string& domain) {
  return nubrex_dns_localdns(ObjectId, proto, version, domain.c_str());
}

void NubrexDNS::OnLocalDNSNotify(const Bytes& info) {
  if (info.empty()) return;
  NubrexDNSResult result;
  // An empty or undecodable answer is dropped without an event, so a subscriber can't count on one
  // event per request.
  if (!result.Decode(info)) return;
  if (!OnLocalDNSEvent.HasSubscribers()) return;
  // A zero Retcode with IPNum 0 also counts as failed, and subscribers get a null list.
  if (result.Retcode != 0 || result.IPNum <= 0)
    return OnLocalDNSEvent.Raise(result.Sequence, result.Retcode, result.Domain, nullptr);
  // Every ";" cuts, so a trailing one gives an empty last entry.
  auto pieces = std::make_shared<std::vector<std::string>>();
  std::size_t start = 0;
  // With "a;b;" the cuts at 1 and 3 push "a" and "b" and leave start at 4, the length, where
  // substr is still valid and gives "". IPNum doesn't limit the entries.
  for (std::size_t at; (at = result.IPList.find(';', start)) != std::string::npos; start = at + 1)
    pieces->push_back(result.IPList.substr(start, at - start));
  pieces->push_back(result.IPList.substr(start));
  OnLocalDNSEvent.Raise(result.Sequence, result.Retcode, result.Domain, pieces);
}

const QuadrinHandlerTable& NubrexDNS::Handlers() const {
  static const QuadrinHandlerTable table =
      QuadrinHandlerTable(&QuadrinObject::Handlers()).On("OnLocalDNSNotify", &NubrexDNS::OnLocalDNSNotify);
  return table;
}

// The thread of the first use, normally the main thread.
std::thread::id HttpDns::MainThread() {
  // Fixed once by the first caller, so Init should run on the main thread before workers look
  // anything up; Lookup decides by this id whether to attach.
  static const std::thread::id first = std::this_thread::get_id();
  return first;
}

void HttpDns::Init(const std::string& appId, bool debug, int32_t timeout) {
  (void)MainThread();
  // The app id signs the lookups: it stays out of every log line, the bridge's own included.
  cp::secrets::Register(appId);
  // Leaves before the service object is touched, so one from an earlier Init stays in use.
  if (IsFalse(Bridge::Class(cp::android::kPlayerClass).CallStatic("currentActivity")))
    return cp::engine::EngineLog::Info("currentActivityObj == null");
  const bool made = !IsFalse(Bridge::Class(cp::android::kHttpDnsServiceClass).CallStatic("<init>"));
  {
    // A failed creation clears the earlier object too, so later calls throw instead of using it.
    std::lock_guard lock(g_httpDnsMutex);
    if (made)
      g_httpDnsObj.emplace(cp::android::kHttpDnsServiceClass);
    else
      g_httpDnsObj.reset();
  }
  if (!made) return cp::engine::EngineLog::Info("mHttpDnsObj == null");
  // RequireService takes the same non-recursive mutex, so this must stay outside the locked block
  // above.
  RequireService().Call("init", {Bridge::CurrentActivity().Target(), appId, debug, static_cast<int>(timeout)});
}

bool HttpDns::SetOpenId(const std::string& openId) {
  (void)MainThread();
  const Value v = RequireService().Call("setOpenId", {openId});
  const bool* ok = std::get_if<bool>(&v);
  return ok && *ok;
}

std::optional<std::string> HttpDns::GetAddrByName(const std::string& domain) { return Lookup(domain, std::nullopt); }

std::optional<std::string> HttpDns::GetAddrByNameInChannel(const std::string& domain, const std::string& netChannel) {
  return Lookup(domain, netChannel);
}

std::optional<std::string> HttpDns::Lookup(const std::string& domain, const std::optional<std::string>& channel) {
  const bool worker = std::this_thread::get_id() != MainThread();
  // Fetched before attaching, so a throw for a missing Init doesn't leave the thread attached.
  auto service = RequireService();
  if (worker && !cp::sdk::httpdns::AttachCurrentThread()) return std::nullopt;
  std::vector<Value> args{domain};
  // An empty channel is still sent as a second argument; only an absent one gives the one-argument
  // call.
  if (channel) args.emplace_back(*channel);
  const Value v = service.Call("getAddrByName", std::move(args));
  if (worker) cp::sdk::httpdns::DetachCurrentThread();
  const std::string* text = std::get_if<std::string>(&v);
  return text ? std::optional<std::string>(*text) : std::nullopt;
}

}  // namespace Nubrex
