/*
 * Takes account results from three ways in, the native callback and two engine messages, and
 * brings them together in Receive, which logs, answers, dispatches or queues a result by its id.
 * Queued results leave in arrival order through Update and reach a module handler by the id table.
 * The queue and the kept wake-up text belong to the process and not to the component, so results
 * received before Instance has created the node wait instead of being lost. The callback must be
 * registered, which Init does, and the component must exist before anything queued is handed on.
 */
#include "account/PravikMessageCenter.h"

#include <charconv>

#include "account/PravikCrash.h"
#include "account/PravikLogin.h"
#include "account/PravikModules.h"
#include "account/PravikNative.h"
#include "account/PravikRedact.h"
#include "account/PravikTools.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/StackTrace.h"
#include "platform/sdk/StandInCalls.h"

namespace Nubrex::Pravik {
namespace {

using Handler = void (*)(const Text&);

// Both ends are inclusive and RouteOf takes the first match, so ranges must not overlap. A single
// id has first equal to last; a gap such as 1314 leaves that id without a handler.
struct Route {
  int32_t first, last;  // a range of ids
  Handler handler;
};

// Ids routed to each module handler; ids in no range are dropped after their log line.
constexpr Route kRoutes[] = {
    {101, 101, &Pravik::OnInitRet},
    {111, 116, &PravikLogin::OnLoginRet},  // 114 never gets here: it is only logged
    {117, 117, &PravikLogin::OnLoginBaseRet},
    {118, 118, &PravikLogin::OnLoginRet},
    {119, 121, &PravikLogin::OnLoginBaseRet},
    {123, 123, &PravikLogin::OnLoginRet},
    {124, 124, &PravikLogin::OnConnectRet},
    {126, 126, &PravikLogin::OnConnectRet},
    {127, 127, &PravikLogin::OnLoginRet},
    {128, 128, &PravikLogin::OnLoginBaseRet},
    {131, 131, &PravikLogin::OnLoginBaseRet},
    {132, 134, &PravikLogin::OnLoginRet},
    {136, 136, &PravikLogin::OnLoginRet},
    {137, 137, &PravikLogin::OnLoginBaseRet},
    {138, 138, &PravikLogin::OnLoginRet},
    {211, 212, &PravikFriend::OnFriendMessage},
    {213, 213, &PravikFriend::OnFriendQueryFriend},
    {214, 214, &PravikFriend::OnFriendMessage},
    {311, 319, &PravikGroup::OnGroupRet},
    {411, 416, &PravikWebView::OnWebViewRet},
    {611, 611, &PravikNotice::OnNoticeRet},
    {711, 715, &PravikGame::OnGameRet},
    {911, 912, &PravikTools::OnToolsRet},
    {913, 913, &PravikTools::OnToolsFreeFlowRet},
    {914, 914, &PravikTools::OnToolsRet},
    {1111, 1111, &PravikExtend::OnExtendRet},
    {1211, 1211, &PravikLBS::OnLBSLocationRet},
    {1212, 1212, &PravikLBS::OnLBSBaseRet},
    {1213, 1213, &PravikLBS::OnLBSRelationRet},
    {1214, 1214, &PravikLBS::OnLBSIPInfoRet},
    {1311, 1313, &PravikAccount::OnAccountRet},
    {1315, 1318, &PravikAccount::OnAccountRet},
    {1411, 1417, &PravikQvView::OnQvViewRet},
    {1511, 1511, &PravikQvVM::OnQvVMRet},
};

// The push ids are settled before the table, which has no entry for them. Id 515 shifts 0x60F
// right by 4 to 0x60, low bit 0, so it goes to OnPushRet; id 520 shifts by 9 to 3, low bit 1, so
// it goes to OnPushBaseRet.
Handler RouteOf(int32_t id) {
  // The push range splits by bit (id - 511) of 0x60F: set bits (511-514, 520, 521) are the base results.
  if (id >= 511 && id <= 521) return (0x60F >> (id - 511)) & 1 ? &PravikPush::OnPushBaseRet : &PravikPush::OnPushRet;
  for (const auto& r : kRoutes)
    if (id >= r.first && id <= r.last) return r.handler;
  return nullptr;
}

// lock guards results and warnAt, wakeLock guards wakeUpLoginRet. No function here holds both at
// once, so there is no lock order to keep; nesting them would call for one.
struct Queue {
  std::mutex lock;
  std::deque<RetArgsWrapper> results;
  std::size_t warnAt = PravikMessageCenter::kHighWater;
  std::mutex wakeLock;
  std::string wakeUpLoginRet;
};
Queue& Q() {
  static auto* q = new Queue;  // never destroyed: native threads may deliver during exit
  return *q;
}

cp::engine::Ref<PravikMessageCenter>& CenterRef() {
  static cp::engine::Ref<PravikMessageCenter> ref;
  return ref;
}

void LogIdLine(const char* prefix, int32_t id, const char* between, const Text& json) {
  LogResult(std::string(prefix) + std::to_string(id) + between, json);
}

std::string StackOf(const char* message) {
  return std::string(message ? message : "") + "   \n" + cp::engine::CurrentStackTrace(1);
}

// Routes one result; a failure is logged (message, "   ", a line break, the stack) and the result lost.
void Dispatch(const RetArgsWrapper& arg) noexcept {
  try {
    PravikMessageCenter::ParaseDelegate(arg);
  } catch (const std::exception& e) {
    // An exception leaving this noexcept function would end the process. Building or logging the
    // stack text can itself throw, so it has its own try that swallows the failure.
    try {
      PravikLog::LogError(StackOf(e.what()));
    } catch (...) {
    }
  } catch (...) {
    try {
      PravikLog::LogError(StackOf("unknown error"));
    } catch (...) {
    }
  }
}

// A decimal int32 as text ("  42", "-7", "+3"); none for anything else.
std::optional<int32_t> ParseId(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  // std::from_chars accepts a leading minus but no plus, so the plus is taken off first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  int32_t v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The number must use up the whole text: "12a" is refused because p stops at the 'a', and a
  // value outside int32 is reported in ec.
  if (s.empty() || ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

// Standard Base64 with padding; none for any other text.
std::optional<std::string> DecodeBase64(std::string_view in) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  // Empty input passes this test, skips the loop and decodes to an empty string, not to none.
  if (in.size() % 4) return std::nullopt;
  std::string out;
  for (std::size_t i = 0; i < in.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = in[i + k];
      // Padding counts only in the last two places of the last group, and nothing but '=' may
      // follow it: "QQ=A" is refused.
      if (c == '=' && i + 4 == in.size() && k >= 2) {
        v[k] = 0;
        ++pad;
      } else if (pad || (v[k] = value(c)) < 0) {
        return std::nullopt;
      }
    }
    // "QQ==" gives the values 16, 16, 0, 0 and n = 0x410000. The top byte 0x41 is 'A', and with
    // two pads the other two bytes are not written.
    const uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) | uint32_t(v[3]);
    out.push_back(static_cast<char>(n >> 16));
    if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
  }
  return out;
}

}  // namespace

PravikMessageCenter::PravikMessageCenter() {
  OnMessage("OnPravikMessage", [this](const std::string& text) { OnPravikMessage(text); });
  OnMessage("OnWakeLogin", [this](const std::string& text) { OnWakeLogin(text); });
}

PravikMessageCenter* PravikMessageCenter::Instance() {
  auto& ref = CenterRef();
  // A new node is built only when the Ref yields no component. DontDestroyOnLoad keeps it through
  // scene changes; otherwise the queue would stop being emptied when its scene is unloaded.
  if (auto* existing = ref.Get()) return existing;
  auto* node = cp::engine::Scenode::Create("PravikMessageCenter");
  cp::engine::DontDestroyOnLoad(node);
  auto* center = node->AddComponent<PravikMessageCenter>();
  ref = cp::engine::Ref<PravikMessageCenter>(center);
  PravikLog::Log("PravikMessageCenter  instance=PravikMessageCenter (Nubrex.Pravik.PravikMessageCenter)");
  return center;
}

void PravikMessageCenter::Init() {
  setEnginexCallback(&OnPravikRet);
  PravikLog::Log("Pravik Init, set enginex callback");
}

void PravikMessageCenter::setEnginexCallback(PravikRetJsonEventHandler handler) {
  PRAVIK_NATIVE(setEnginexCallback, handler);
}

char* PravikMessageCenter::OnPravikRet(int32_t methodId, const char* ret) noexcept {
  try {
    // The native text is copied here, so a queued result never refers to the caller's buffer. A
    // null pointer stays distinct from an empty string.
    return cp::sdk::MallocText(Receive(methodId, ret ? Text(ret) : std::nullopt));
  } catch (...) {
    return cp::sdk::MallocText("");  // nothing may escape into the native caller
  }
}

std::string PravikMessageCenter::Receive(int32_t methodId, const Text& ret) {
  RetArgsWrapper arg(methodId, ret);
  LogIdLine("OnPravikRet, the methodId is ( ", methodId, " )  ret=\n ", ret);
  switch (methodId) {
    case 114:
      PravikLog::LogError("PRAVIK_LOGIN_GETLOGINRESULT");
      return "";
    // The wake-up result is both kept for GetWakeUpLoginRet and queued like others, because break
    // leads to the common path. Null is kept as empty text, which reads back as no result, and a
    // later 119 replaces an earlier one.
    case 119: {
      std::lock_guard lock(Q().wakeLock);
      Q().wakeUpLoginRet = ret ? *ret : std::string();
      break;
    }
    // These two overtake whatever is already waiting in the queue.
    case 413:
    case 912:
      Dispatch(arg);  // nothing may escape into the native caller
      return "";
    case 1011:
    case 1012:
      return SynchronousDelegate(arg);
    default:
      break;
  }
  auto& q = Q();
  std::size_t size;
  bool warn = false;
  {
    std::lock_guard lock(q.lock);
    q.results.push_back(std::move(arg));
    size = q.results.size();
    // With kHighWater at 1000 the warnings come at 1000, 2000, 4000 and so on. The choice is made
    // under the lock and the message written after it, so logging does not hold up other
    // deliveries.
    if (size >= q.warnAt) {
      warn = true;
      q.warnAt *= 2;
    }
  }
  if (warn)
    // Whatever the bridge's level: a backlog this long delays every result behind it.
    cp::engine::EngineLog::Warning(std::string(PravikLog::header) + "PravikMessageCenter: " + std::to_string(size) +
                                   " results wait in the queue; one is handed on per frame");
  return "";
}

void PravikMessageCenter::Update() {
  auto& q = Q();
  std::optional<RetArgsWrapper> arg;
  {
    // Taken out under the lock, dispatched after it: a result delivered meanwhile, even on this thread from an
    // entry a handler calls, is queued for the next frame instead of waiting for this one.
    std::lock_guard lock(q.lock);
    if (q.results.empty()) return;
    arg.emplace(std::move(q.results.front()));
    q.results.pop_front();
    // Only an empty queue brings back the first mark; after a warning at 1000, a backlog that
    // shrinks without draining is next reported at 2000.
    if (q.results.empty()) q.warnAt = kHighWater;
  }
  Dispatch(*arg);
}

void PravikMessageCenter::Close() {
  {
    std::lock_guard lock(Q().lock);
    Q().results.clear();
    Q().warnAt = kHighWater;
  }
  std::lock_guard lock(Q().wakeLock);
  Q().wakeUpLoginRet.clear();
}

std::size_t PravikMessageCenter::QueuedCount() {
  std::lock_guard lock(Q().lock);
  return Q().results.size();
}

void PravikMessageCenter::ParaseDelegate(const RetArgsWrapper& arg) {
  LogIdLine("the methodId is ( ", arg.MethodId, " ) and json=\n ", arg.RetJson);
  if (Handler h = RouteOf(arg.MethodId)) h(arg.RetJson);
}

std::string PravikMessageCenter::SynchronousDelegate(const RetArgsWrapper& arg) {
  LogIdLine("the methodId is ( ", arg.MethodId, " ) and json=\n ", arg.RetJson);
  // Exceptions from the crash handlers are not caught here; on the native path OnPravikRet turns
  // them into an empty answer.
  if (arg.MethodId == 1011) return PravikCrash::OnCrashCallbackData(arg.RetJson);
  if (arg.MethodId == 1012) return PravikCrash::OnCrashCallbackMessage(arg.RetJson);
  return "";
}

void PravikMessageCenter::OnPravikMessage(const std::string& result) {
  auto decoded = DecodeBase64(result);
  if (!decoded) {
    PravikLog::LogError("OnPravikMessage, the message is not Base64");
    return;
  }
  LogResult("OnPravikMessage, result= ", *decoded);
  // Only the first separator splits, so JSON that itself contains "@&@" arrives whole, unlike in
  // OnWakeLogin.
  const auto sep = decoded->find("@&@");
  if (sep == std::string::npos) {
    PravikLog::LogError("Error Result, resultJson=" + *decoded);
    return;
  }
  auto id = ParseId(std::string_view(*decoded).substr(0, sep));
  if (!id) {
    PravikLog::LogError("Error Result, resultJson=" + *decoded);
    return;
  }
  (void)Receive(*id, decoded->substr(sep + 3));
}

void PravikMessageCenter::OnWakeLogin(const std::string& result) {
  LogResult("OnWakeLogin, result= ", result);
  // Split at every separator; the first part is the id, the second the JSON, further parts are ignored.
  const auto first = result.find("@&@");
  if (first == std::string::npos) {
    PravikLog::LogError("Error Result, resultJson=" + result);
    return;
  }
  // For "119@&@{}@&@x", first is 3 and second is 8, so the JSON is the 8 - 3 - 3 = 2 characters
  // from index 6, "{}". Without a second separator it runs to the end.
  const auto second = result.find("@&@", first + 3);
  auto id = ParseId(std::string_view(result).substr(0, first));
  if (!id) {
    PravikLog::LogError("Error Result, resultJson=" + result);
    return;
  }
  (void)Receive(*id, result.substr(first + 3, second == std::string::npos ? std::string::npos : second - first - 3));
}

std::shared_ptr<PravikLoginRet> PravikMessageCenter::GetWakeUpLoginRet() {
  std::string stored;
  {
    // The text is copied under the lock; logging and parsing then work on the copy without
    // blocking a delivery.
    std::lock_guard lock(Q().wakeLock);
    stored = Q().wakeUpLoginRet;
  }
  LogResult("GetWakeUpLoginRet, wakeUpLoginRet= ", stored);
  if (stored.empty()) return nullptr;
  return std::make_shared<PravikLoginRet>(Text(stored));
}

void PravikMessageCenter::ClearWakeUpLoginRet() {
  std::lock_guard lock(Q().wakeLock);
  Q().wakeUpLoginRet.clear();
}

}  // namespace Nubrex::Pravik
