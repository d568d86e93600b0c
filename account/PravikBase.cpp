#include "account/PravikBase.h"

#include <array>
#include <cctype>

#include "account/PravikCrash.h"
#include "account/PravikMessageCenter.h"
#include "account/PravikNative.h"
#include "account/PravikRedact.h"
#include "core/services/EnvGeneration.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/StackTrace.h"
#include "reporting/Secrets.h"

namespace Nubrex::Pravik {

using cp::engine::EngineLog;

// ---- secrets ------------------------------------------------------------------------------------------------

namespace {

std::string Folded(std::string_view key) {
  std::string out;
  for (char c : key)
    if (c != '_' && c != '-') out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  return out;
}

bool IsSecretWord(std::string_view key) { return IsPravikSecret(key); }

void RedactValue(OrderedJson& v, int depth);

void RedactObject(OrderedJson& obj, int depth) {
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (IsPravikSecret(it.key())) {
      if (!it->is_null() && !(it->is_string() && it->get_ref<const std::string&>().empty())) *it = "***";
    } else {
      RedactValue(*it, depth + 1);
    }
  }
}

void RedactValue(OrderedJson& v, int depth) {
  if (depth > 64) return;
  if (v.is_object())
    RedactObject(v, depth);
  else if (v.is_array())
    for (auto& e : v) RedactValue(e, depth + 1);
  else if (v.is_string()) {
    const std::string& s = v.get_ref<const std::string&>();
    if (s.find_first_of("{[") != std::string::npos) {
      auto inner = OrderedJson::parse(s, nullptr, false);
      if (!inner.is_discarded() && (inner.is_object() || inner.is_array())) {
        RedactValue(inner, depth + 1);
        v = inner.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
        return;
      }
    }
    v = RedactText(s);
  }
}

}  // namespace

bool IsPravikSecret(std::string_view key) {
  static constexpr std::array<std::string_view, 4> kMore = {"confirmcode", "verifycode", "longitude", "latitude"};
  if (Reporting::IsSecretKey(key)) return true;
  const std::string k = Folded(key);
  for (auto m : kMore)
    if (k == m) return true;
  return false;
}

std::string RedactText(std::string_view text) { return Reporting::MaskSecrets(text, &IsSecretWord); }

std::string RedactJson(std::string_view json) {
  bool tooDeep = false;
  auto v = OrderedJson::parse(
      json,
      [&](int depth, OrderedJson::parse_event_t, OrderedJson&) {
        tooDeep |= depth > 64;
        return true;
      },
      false);
  if (tooDeep || v.is_discarded() || !(v.is_object() || v.is_array())) return RedactText(json);
  RedactValue(v, 0);
  return v.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

bool OnMainThread() { return cp::engine::Engine::Get().IsMainThread(); }
void PostToMain(std::function<void()> fn) { cp::engine::Engine::Get().Post(std::move(fn)); }

// ---- log ----------------------------------------------------------------------------------------------------

void PravikLog::Log(std::string_view text) {
  if (level.load() <= Level::Log) EngineLog::Info(std::string(header) + RedactText(text));
}
void PravikLog::LogWarning(std::string_view text) {
  if (level.load() <= Level::Warning) EngineLog::Warning(std::string(header) + RedactText(text));
}
void PravikLog::LogError(std::string_view text) {
  if (level.load() <= Level::Error) EngineLog::Error(std::string(header) + RedactText(text));
}
void PravikLog::FullLog(std::string_view text) {
  try {
    const std::string clear = RedactText(text);
    std::string_view rest(clear);
    while (!rest.empty()) {
      // 512 characters: code points, so a piece never splits one.
      std::size_t n = 0, chars = 0;
      while (n < rest.size() && chars < 512) {
        ++n;
        while (n < rest.size() && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) ++n;
        ++chars;
      }
      EngineLog::Info(std::string(header) + std::string(rest.substr(0, n)));
      rest.remove_prefix(n);
    }
  } catch (const std::exception& e) {
    EngineLog::Warning(e.what());
  }
}

std::string FailureText(std::string_view head, const char* message) {
  return std::string(head) + "\n" + (message ? message : "") + "\n" + cp::engine::CurrentStackTrace(1);
}

void LogResult(std::string_view logText, const Text& json) {
  if (PravikLog::GetLevel() > PravikLog::Level::Log) return;  // spare the parse when nothing is written
  PravikLog::Log(std::string(logText) + (json ? RedactJson(*json) : std::string()));
}

void LogSubscriberFailure(const char* prefix, const char* message) {
  PravikLog::LogError(std::string(prefix) + (message ? message : "") + "\n" + cp::engine::CurrentStackTrace(1));
}

std::string NameOf(PravikMethodNameID id) {
  switch (id) {
#define PRAVIK_ID_CASE(NAME, VALUE) \
  case PravikMethodNameID::NAME:    \
    return #NAME;
    PRAVIK_METHOD_IDS(PRAVIK_ID_CASE)
#undef PRAVIK_ID_CASE
  }
  return std::to_string(static_cast<int32_t>(id));
}

// ---- records ------------------------------------------------------------------------------------------------

const JsonFields& PravikBaseRet::MappedFields() {
  using R = PravikBaseRet;
  static const JsonFields f = {
      Field(&R::MethodNameId, "MethodNameId", "methodNameID"),
      Field(&R::RetCode, "RetCode", "retCode"),
      Field(&R::RetMsg, "RetMsg", "retMsg"),
      Field(&R::ThirdCode, "ThirdCode", "ret"),
      Field(&R::ThirdMsg, "ThirdMsg", "msg"),
      Field(&R::ExtraJson, "ExtraJson", "extraJson"),
  };
  return f;
}

// ---- native module ------------------------------------------------------------------------------------------

void* native::Find(const char* entry) {
  int32_t moduleMissing = 0;
  void* p = PravikModule_Find(Pravik::LibName, entry, &moduleMissing);
  if (moduleMissing) throw NativeEntryMissing(std::string("Unable to load native module '") + Pravik::LibName + "'");
  if (!p)
    throw NativeEntryMissing(std::string("Unable to find an entry point named '") + entry + "' in '" + Pravik::LibName +
                             "'");
  return p;
}

// ---- Pravik -------------------------------------------------------------------------------------------------

PravikRetEvent<PravikBaseRet>& Pravik::InitRetEvent() {
  static auto* e = new PravikRetEvent<PravikBaseRet>;  // never destroyed: native threads may read it at exit
  return *e;
}

void Pravik::Init() {
  if (initialized.exchange(true)) return;
  PravikLog::SetLevel(isDebug.load() ? PravikLog::Level::Log : PravikLog::Level::Error);
  PravikMessageCenter::Instance()->Init();
  PravikCrash::InitCrash();
  PravikLog::Log("Pravik initialed !");
}

void Pravik::OnInitRet(const Text& json) {
  Deliver("OnInitRet json= ", json, InitRetEvent(), "No callback for InitRetEvent !", false, "OnInitRet failed\uFF1A");
}

// ---- script subscriptions -----------------------------------------------------------------------------------

namespace {
class GenerationEnv final : public ScriptEnv {
 public:
  bool Alive() const override { return generation_.Alive(); }

 private:
  VozIrarozari::EnvGeneration generation_ = VozIrarozari::EnvGeneration::Current();
};
}  // namespace

std::shared_ptr<const ScriptEnv> ScriptEnv::Current() { return std::make_shared<GenerationEnv>(); }

}  // namespace Nubrex::Pravik
