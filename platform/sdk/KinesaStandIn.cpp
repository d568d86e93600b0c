// The device adaptation stand-in: the C entries over one state.

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/sdk/KinesaControl.h"
#include "platform/sdk/StandInCalls.h"
#include "platform/sdk/kinesa.h"

namespace cp::sdk::kinesa {
namespace {

// Serves the C entries from one process-wide state that the control functions fill in. An entry
// first writes its name and arguments to the journal, and only then takes the mutex if it has to
// read or store a value. Answers therefore depend on what was set before the call, not on a
// device. Reset brings back the defaults between runs, including the starting table of query
// answers.
struct State {
  std::mutex mu;
  Journal journal;
  bool canWork = true;
  int32_t haptic = 1, amplitude = 1;
  std::map<std::string, std::optional<std::string>> answers;
  std::map<std::string, std::string> textValues;
  std::optional<std::string> initError;
  State() { Defaults(); }
  void Defaults() {
    answers = {{"OAID", "00000000-0000-0000-0000-desktop00001"}, {"GetTid", "1"}, {"CheckDevice", "{\"result\":1}"},
               {"GetOptCfg", "{}"}, {"RouterSupport", "0"}, {"ClientIP", "127.0.0.1"}};
  }
};

// The state is created on first use and never deleted, so calls made late in process exit still
// find it alive.
State& S() {
  static State* s = new State;
  return *s;
}

// Does not take mu itself. The entries call it before they lock, so a call is journaled ahead of
// its effect.
void Record(std::string entry, std::vector<std::string> args = {}, std::vector<uint8_t> bytes = {}) noexcept {
  RecordCall(S().journal, std::move(entry), std::move(args), std::move(bytes));
}

std::string F(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

Journal& Calls() { return S().journal; }
void Reset() {
  std::lock_guard lock(S().mu);
  S().journal.Clear();
  S().canWork = true;
  S().haptic = S().amplitude = 1;
  S().textValues.clear();
  S().initError.reset();
  // Defaults takes no lock, which matters here because mu is already held and is not recursive. It
  // replaces the whole map, so answers added by SetAnswer disappear too.
  S().Defaults();
}
void SetCanWork(bool on) {
  std::lock_guard lock(S().mu);
  S().canWork = on;
}
void SetAnswer(const std::string& key, std::optional<std::string> answer) {
  std::lock_guard lock(S().mu);
  // An absent answer is still stored under its key. That keeps "answer with null" apart from "key
  // unknown", which GetDataFromKinesa answers with an empty text.
  S().answers[key] = std::move(answer);
}
void SetHapticSupport(int32_t code) {
  std::lock_guard lock(S().mu);
  S().haptic = code;
}
void SetHapticAmplitudeSupport(int32_t code) {
  std::lock_guard lock(S().mu);
  S().amplitude = code;
}
void SetInitError(std::optional<std::string> what) {
  std::lock_guard lock(S().mu);
  S().initError = std::move(what);
}
std::optional<std::string> TextValue(const std::string& key) {
  std::lock_guard lock(S().mu);
  auto it = S().textValues.find(key);
  if (it == S().textValues.end()) return std::nullopt;
  return it->second;
}

extern "C" {

int32_t Kinesa_CanWork(void) {
  Record("Kinesa_CanWork");
  std::lock_guard lock(S().mu);
  return S().canWork ? 1 : 0;
}
int32_t Kinesa_GetVersionCode(void) {
  Record("Kinesa_GetVersionCode");
  return 100;
}
char* Kinesa_GetVersionName(void) {
  Record("Kinesa_GetVersionName");
  return MallocText("1.0.0");
}
void Kinesa_EnableLog(int32_t enable) { Record("Kinesa_EnableLog", {enable ? "1" : "0"}); }
void Kinesa_EnableDebugMode(void) { Record("Kinesa_EnableDebugMode"); }
void Kinesa_InitEnginex(void) {
  Record("Kinesa_InitEnginex");
  std::optional<std::string> error;
  {
    std::lock_guard lock(S().mu);
    // The text is copied, not taken, so each later call throws again until SetInitError or Reset
    // clears it.
    error = S().initError;
  }
  if (error) throw std::runtime_error(*error);
}
void Kinesa_RegisterCallback(void) { Record("Kinesa_RegisterCallback"); }
void Kinesa_UpdateGameInfoII(int32_t key, int32_t value) {
  Record("Kinesa_UpdateGameInfoII", {std::to_string(key), std::to_string(value)});
}
void Kinesa_UpdateGameInfoIF(int32_t key, float value) {
  Record("Kinesa_UpdateGameInfoIF", {std::to_string(key), F(value)});
}
void Kinesa_UpdateGameInfoIFL(int32_t key, const float* values, int32_t count) {
  std::vector<std::string> args{std::to_string(key), std::to_string(count)};
  // A null list adds no values, though its count is still journaled. Key 3 with {0.5, 2} and count
  // 2 gives "3", "2", "0.5", "2".
  for (int32_t i = 0; values && i < count; ++i) args.push_back(F(values[i]));
  Record("Kinesa_UpdateGameInfoIFL", std::move(args));
}
void Kinesa_UpdateGameInfoIS(int32_t key, const char* value) {
  Record("Kinesa_UpdateGameInfoIS", {std::to_string(key), ArgText(value)});
}
void Kinesa_UpdateGameInfoSS(const char* key, const char* value) {
  Record("Kinesa_UpdateGameInfoSS", {ArgText(key), ArgText(value)});
  std::lock_guard lock(S().mu);
  S().textValues[ArgText(key)] = ArgText(value);
}
char* Kinesa_GetDataFromKinesa(const char* key, const char* value) {
  Record("Kinesa_GetDataFromKinesa", {ArgText(key), ArgText(value)});
  std::lock_guard lock(S().mu);
  auto it = S().answers.find(ArgText(key));
  if (it == S().answers.end()) return MallocText("");
  // A stored text comes back as a new copy and a stored absent answer as null.
  return it->second ? MallocText(*it->second) : nullptr;
}
int32_t Kinesa_HapticSupport(void) {
  Record("Kinesa_HapticSupport");
  std::lock_guard lock(S().mu);
  return S().haptic;
}
int32_t Kinesa_HapticAmplitudeSupport(void) {
  Record("Kinesa_HapticAmplitudeSupport");
  std::lock_guard lock(S().mu);
  return S().amplitude;
}
void Kinesa_HapticPlay(const char* heJson, int32_t loop, int32_t interval, int32_t amplitude) {
  Record("Kinesa_HapticPlay", {ArgText(heJson), std::to_string(loop), std::to_string(interval), std::to_string(amplitude)});
}
void Kinesa_HapticPlayWithFile(const char* heFilePath, int32_t loop, int32_t interval, int32_t amplitude) {
  Record("Kinesa_HapticPlayWithFile",
         {ArgText(heFilePath), std::to_string(loop), std::to_string(interval), std::to_string(amplitude)});
}
void Kinesa_HapticStop(void) { Record("Kinesa_HapticStop"); }

}  // extern "C"

}  // namespace cp::sdk::kinesa
