// The data-reporting stand-in: the C entries over one state; what the host reports is kept for tests to read.

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>

#include <nlohmann/json.hpp>

#include "platform/sdk/RavelogControl.h"
#include "platform/sdk/StandInCalls.h"
#include "platform/sdk/ravelog.h"
#include "platform/secrets/Json.h"

namespace cp::sdk::ravelog {
namespace {

// Keeps what the host hands to the data-reporting library instead of sending it, so that a test
// can read it back. A C entry journals its call through Record and then works on the one State
// under its mutex: event entries append to the upload list through Hand, while the blb entries go
// through StartBlb, which can also queue a result text that rvg_get_upload_file_result later pops.
// The test controls read and set that same State. The mutex is not recursive, so the helpers that
// lock must be called with no lock held.
std::string RandomHex(int n) {
  std::mt19937_64 rng{std::random_device{}()};
  std::string out;
  for (int i = 0; i < n; ++i) out.push_back("0123456789abcdef"[rng() % 16]);
  return out;
}

// Reset leaves uid and deviceInfo alone, so the identity and the device facts a test has set carry
// over from one test to the next.
struct State {
  std::mutex mu;
  Journal journal;
  std::vector<Upload> uploads;
  std::deque<std::string> results;
  std::size_t polls = 0;
  int32_t startResult = 0, reportResult = 0;
  bool automatic = true, initResult = true;
  std::map<std::string, std::string> deviceInfo;
  std::string uid = RandomHex(32);
  // CP_STANDIN_DEVICE_ID fixes the device id, so a test of the whole player knows what to look for.
  State() {
    const char* fixed = std::getenv("CP_STANDIN_DEVICE_ID");
    // A variable that is set but empty counts as unset and gives a random id of 32 hex digits.
    deviceInfo["DeviceID"] = fixed && *fixed ? std::string(fixed) : RandomHex(32);
  }
};

State& S() {
  static State* s = new State;  // never destroyed: the poll thread may call during exit
  return *s;
}

// Does not take mu itself. The bytes come by value, so an entry can pass a copy here and still
// move its own vector into the Upload afterwards.
void Record(std::string entry, std::vector<std::string> args = {}, std::vector<uint8_t> bytes = {}) noexcept {
  RecordCall(S().journal, std::move(entry), std::move(args), std::move(bytes));
}

// Turns null into empty text, because building a std::string from a null pointer is undefined.
std::string T(const char* text) { return text ? std::string(text) : std::string(); }
// Null data or a length below 1 gives an empty vector, so a negative length never reaches the
// pointer arithmetic. The journal still shows the length as it was passed.
std::vector<uint8_t> Copy(const uint8_t* data, int64_t length) {
  if (!data || length < 1) return {};
  return std::vector<uint8_t>(data, data + length);
}
void Hand(Upload upload) {
  std::lock_guard lock(S().mu);
  S().uploads.push_back(std::move(upload));
}

// Either starts the upload completely or not at all: with a start result of 5 it returns 5 and
// neither list changes. Otherwise the result text and the upload are added under one lock, so no
// other thread sees one without the other.
int32_t StartBlb(Upload upload) {
  std::lock_guard lock(S().mu);
  auto& s = S();
  if (s.startResult != 0) return s.startResult;
  if (s.automatic)
    s.results.push_back(cp::secrets::DumpJson(nlohmann::json{{"rvg_result", 0},
                                                             {"rvg_srcID", upload.srcId},
                                                             {"rvg_eventName", upload.eventName},
                                                             {"rvg_fileName", upload.fileName}}));
  // Must come after the JSON is built, since the move empties the event and file names it reads.
  s.uploads.push_back(std::move(upload));
  return 0;
}

}  // namespace

Journal& Calls() { return S().journal; }
// Uploads not yet taken and results not yet polled are dropped.
void Reset() {
  std::lock_guard lock(S().mu);
  auto& s = S();
  s.journal.Clear();
  s.uploads.clear();
  s.results.clear();
  s.polls = 0;
  s.startResult = s.reportResult = 0;
  s.automatic = s.initResult = true;
}
std::vector<Upload> TakeUploads() {
  std::lock_guard lock(S().mu);
  // Swaps in an empty list under the lock, so a record handed over meanwhile lands in this batch
  // or the next, never in both.
  return std::exchange(S().uploads, {});
}
void SetUploadStartResult(int32_t code) {
  std::lock_guard lock(S().mu);
  S().startResult = code;
}
void SetAutomaticResults(bool on) {
  std::lock_guard lock(S().mu);
  // Affects later starts only; results already queued stay in line for the poll.
  S().automatic = on;
}
void QueueUploadResult(std::string text) {
  std::lock_guard lock(S().mu);
  S().results.push_back(std::move(text));
}
std::size_t PendingUploadResults() {
  std::lock_guard lock(S().mu);
  return S().results.size();
}
std::size_t ResultPolls() {
  std::lock_guard lock(S().mu);
  return S().polls;
}
// Facts are stored as text whatever their type, and the typed getters convert them on reading. A
// second value for a key replaces the first.
void SetDeviceInfo(const std::string& key, const std::string& value) {
  std::lock_guard lock(S().mu);
  S().deviceInfo[key] = value;
}
void SetInitializeResult(bool ok) {
  std::lock_guard lock(S().mu);
  S().initResult = ok;
}
void SetReportResult(int32_t code) {
  std::lock_guard lock(S().mu);
  S().reportResult = code;
}

namespace {
// Folds every nonzero flag to "1", so an enable value of 5 is journaled like 1.
std::string B(int32_t v) { return v ? "1" : "0"; }
std::string N(int64_t v) { return std::to_string(v); }
// Takes the lock itself, so the entries call it after Hand has released its own.
int32_t ReportResult() {
  std::lock_guard lock(S().mu);
  return S().reportResult;
}
}  // namespace

extern "C" {

void rvg_release_instance(void) { Record("rvg_release_instance"); }
const char* rvg_get_uid(void) {
  Record("rvg_get_uid");
  // The pointer stays usable after the return because uid is set once and the State is never
  // destroyed. It belongs to the State, so the caller must not free it, unlike the texts made by
  // MallocText.
  return S().uid.c_str();
}
int32_t rvg_initialize(const char* appID, const char* appChannel, int32_t test) {
  Record("rvg_initialize", {ArgText(appID), ArgText(appChannel), B(test)});
  std::lock_guard lock(S().mu);
  return S().initResult ? 1 : 0;
}
int32_t rvg_initialize_v2(const char* appID, const char* appChannel, int32_t test, const char* appKey) {
  // Only a marker for the key goes into the journal, never its text.
  Record("rvg_initialize_v2", {ArgText(appID), ArgText(appChannel), B(test), appKey ? "<key>" : "<null>"});
  std::lock_guard lock(S().mu);
  return S().initResult ? 1 : 0;
}
void rvg_enable_report(int32_t enable) { Record("rvg_enable_report", {B(enable)}); }
void rvg_enable_device_info(int32_t enable) { Record("rvg_enable_device_info", {B(enable)}); }
void rvg_enable_http_proxy(int32_t enable) { Record("rvg_enable_http_proxy", {B(enable)}); }
void rvg_set_log(int32_t level) { Record("rvg_set_log", {N(level)}); }
void rvg_report_event(int32_t srcId, const char* eventName, const uint8_t* data, int32_t length, int32_t binary) {
  auto bytes = Copy(data, length);
  // Passes bytes as a copy; moving it here would leave nothing for the Upload below.
  Record("rvg_report_event", {N(srcId), ArgText(eventName), N(length), B(binary)}, bytes);
  Hand({"rvg_report_event", srcId, T(eventName), "", std::move(bytes)});
}
void rvg_report_apple_asa_event(void) { Record("rvg_report_apple_asa_event"); }
// The record is handed over before the result is read, so a test that sets a failing code still
// finds the upload.
int32_t rvg_real_time_report_kv_event(int32_t srcId, const char* eventName, const uint8_t* data, int32_t length,
                                      int32_t goOffline) {
  auto bytes = Copy(data, length);
  Record("rvg_real_time_report_kv_event", {N(srcId), ArgText(eventName), N(length), B(goOffline)}, bytes);
  Hand({"rvg_real_time_report_kv_event", srcId, T(eventName), "", std::move(bytes)});
  return ReportResult();
}
int32_t rvg_real_time_report_bin_event(int32_t srcId, const char* eventName, const uint8_t* data, int32_t length,
                                       int32_t goOffline) {
  auto bytes = Copy(data, length);
  Record("rvg_real_time_report_bin_event", {N(srcId), ArgText(eventName), N(length), B(goOffline)}, bytes);
  Hand({"rvg_real_time_report_bin_event", srcId, T(eventName), "", std::move(bytes)});
  return ReportResult();
}
// Returns nothing and bypasses StartBlb, so neither the start result nor the result queue is
// involved.
void rvg_upload_file(int32_t srcID, const char* eventName, const uint8_t* data, int32_t length,
                     const char* dstFileName, int32_t forceSaveBLB) {
  auto bytes = Copy(data, length);
  Record("rvg_upload_file", {N(srcID), ArgText(eventName), N(length), ArgText(dstFileName), B(forceSaveBLB)}, bytes);
  Hand({"rvg_upload_file", srcID, T(eventName), T(dstFileName), std::move(bytes)});
}
int32_t rvg_upload_file_by_blb(int32_t srcID, const char* eventName, const char* fileName, const char* filePath) {
  Record("rvg_upload_file_by_blb", {N(srcID), ArgText(eventName), ArgText(fileName), ArgText(filePath)});
  std::ifstream in(T(filePath), std::ios::binary);
  // Comes before the start result is looked at: a missing file gives 2 even if a test has set 7.
  if (!in) return 2;  // no such file
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return StartBlb({"rvg_upload_file_by_blb", srcID, T(eventName), T(fileName), std::move(bytes)});
}
// Null data with a length of 10 still starts an upload: the journal shows 10 and the Upload holds
// no bytes.
int32_t rvg_upload_binary_by_blb(int32_t srcID, const char* eventName, const char* fileName, const uint8_t* data,
                                 int64_t length) {
  auto bytes = Copy(data, length);
  Record("rvg_upload_binary_by_blb", {N(srcID), ArgText(eventName), ArgText(fileName), N(length)}, bytes);
  return StartBlb({"rvg_upload_binary_by_blb", srcID, T(eventName), T(fileName), std::move(bytes)});
}
char* rvg_get_session_id(void) {
  Record("rvg_get_session_id");
  // Built from the first 8 digits of uid, so repeated calls give the same id. The caller owns the
  // copy.
  return MallocText("session-" + S().uid.substr(0, 8));
}
char* rvg_get_sdk_version(void) {
  Record("rvg_get_sdk_version");
  return MallocText("1.0.0-desktop");
}
void rvg_set_router_address(int32_t isTest, const char* url) {
  Record("rvg_set_router_address", {B(isTest), ArgText(url)});
}
void rvg_report_login(int32_t platform, const char* openid) {
  Record("rvg_report_login", {N(platform), ArgText(openid)});
}
// Reuses the Upload fields: srcId carries the platform and eventName the openid.
void rvg_report_loginV2(int32_t platform, const char* openid, const uint8_t* data, int32_t length) {
  auto bytes = Copy(data, length);
  Record("rvg_report_loginV2", {N(platform), ArgText(openid), N(length)}, bytes);
  Hand({"rvg_report_loginV2", platform, T(openid), "", std::move(bytes)});
}
char* rvg_get_string_device_info(const char* key) {
  Record("rvg_get_string_device_info", {ArgText(key)});
  std::lock_guard lock(S().mu);
  auto it = S().deviceInfo.find(T(key));
  // An unknown key gives an empty text rather than null. The copy is made while the lock is still
  // held, as the iterator points into the shared map.
  return MallocText(it == S().deviceInfo.end() ? std::string() : it->second);
}
int64_t rvg_get_long_device_info(const char* key) {
  Record("rvg_get_long_device_info", {ArgText(key)});
  std::lock_guard lock(S().mu);
  auto it = S().deviceInfo.find(T(key));
  // A missing key and a text without leading digits both give 0, while "12ab" gives 12.
  return it == S().deviceInfo.end() ? 0 : std::strtoll(it->second.c_str(), nullptr, 10);
}
int32_t rvg_get_bool_device_info(const char* key) {
  Record("rvg_get_bool_device_info", {ArgText(key)});
  std::lock_guard lock(S().mu);
  auto it = S().deviceInfo.find(T(key));
  // Only the exact text "1" counts as true, which is what B writes for a nonzero flag; "true" or
  // "2" reads as 0.
  return it != S().deviceInfo.end() && it->second == "1";
}
int32_t rvg_set_string_device_info(const char* key, const char* value) {
  Record("rvg_set_string_device_info", {ArgText(key), ArgText(value)});
  // SetDeviceInfo locks mu itself, so no lock may be held here.
  SetDeviceInfo(T(key), T(value));
  return 0;
}
int32_t rvg_set_long_device_info(const char* key, int64_t value) {
  Record("rvg_set_long_device_info", {ArgText(key), N(value)});
  SetDeviceInfo(T(key), N(value));
  return 0;
}
int32_t rvg_set_bool_device_info(const char* key, int32_t value) {
  Record("rvg_set_bool_device_info", {ArgText(key), B(value)});
  SetDeviceInfo(T(key), B(value));
  return 0;
}
int32_t rvg_set_user_agent_info(const char* value) {
  Record("rvg_set_user_agent_info", {ArgText(value)});
  return 0;
}
int32_t rvg_enable_device_info_collect(const char* key, int32_t enable) {
  Record("rvg_enable_device_info_collect", {ArgText(key), B(enable)});
  return 0;
}
int32_t rvg_report_event_v2(int32_t srcID, const char* eventName, const uint8_t* data, int32_t length, int32_t hostID,
                            uint32_t devOpt) {
  auto bytes = Copy(data, length);
  // N takes 64 bits, so a devOpt of 4294967295 is journaled with that value and not as -1.
  Record("rvg_report_event_v2", {N(srcID), ArgText(eventName), N(length), N(hostID), N(devOpt)}, bytes);
  Hand({"rvg_report_event_v2", srcID, T(eventName), "", std::move(bytes)});
  return ReportResult();
}
void rvg_flush_cache_data(void) { Record("rvg_flush_cache_data"); }
void rvg_agile_report(int32_t agile) { Record("rvg_agile_report", {B(agile)}); }
int32_t rvg_is_event_empty(void) {
  Record("rvg_is_event_empty");
  std::lock_guard lock(S().mu);
  // Looks at the uploads not yet taken by a test, not at pending results, so it turns to 1 again
  // after TakeUploads.
  return S().uploads.empty();
}
// Returns a block made of a 4-byte length followed directly by a pointer to the text, 12 bytes
// with 64-bit pointers. A text of 20 characters gives the length 20 and 20 bytes without a
// terminator, so the reader must go by the length. Null means no result is waiting or memory ran
// out.
void* rvg_get_upload_file_result(void) {
  std::string text;
  {
    std::lock_guard lock(S().mu);
    // Counted before the empty check, so polls that find nothing are included.
    ++S().polls;
    if (S().results.empty()) return nullptr;
    text = std::move(S().results.front());
    S().results.pop_front();
  }
  auto* block = static_cast<unsigned char*>(std::malloc(4 + sizeof(void*)));
  // Asks for at least one byte, because malloc(0) may return null and would look like a failed
  // allocation.
  char* bytes = static_cast<char*>(std::malloc(text.empty() ? 1 : text.size()));
  if (!block || !bytes) {
    std::free(block);
    std::free(bytes);
    return nullptr;
  }
  std::memcpy(bytes, text.data(), text.size());
  const int32_t length = static_cast<int32_t>(text.size());
  std::memcpy(block, &length, 4);
  // The pointer sits at offset 4, which may be misaligned for it, so it is copied bytewise and not
  // assigned through a cast.
  std::memcpy(block + 4, &bytes, sizeof(void*));
  return block;
}
void rvg_free_upload_file_result(void* block) {
  if (!block) return;
  char* bytes;
  // The text pointer has to be read out before the block that holds it is freed.
  std::memcpy(&bytes, static_cast<unsigned char*>(block) + 4, sizeof(void*));
  std::free(bytes);
  std::free(block);
}

}  // extern "C"

}  // namespace cp::sdk::ravelog
