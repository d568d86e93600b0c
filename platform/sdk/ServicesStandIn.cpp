// The login queue and server directory of the game-cloud stand-in: answers come from the test controls.

#include <map>
#include <mutex>
#include <vector>

#include "platform/sdk/ServicesControl.h"
#include "platform/sdk/nubrex_services.h"

namespace cp::sdk::nubrex {
namespace {

// Answers the login queue and server directory entries from what a test has set beforehand. Each C
// entry calls Enter with its own function name, which journals the call, takes the answers
// scripted under that name, and hands them to QueueSendResultBuffer for the platform objects of
// the matching type. Services holds the settings under one mutex, which Enter releases before it
// turns to those objects. A scripted answer is used up by one call, whereas a set result stays
// until it is replaced or reset.
struct Answer {
  std::string typeName, function;
  int32_t code = 0;
  Bytes data;
};

struct Services {
  std::mutex mutex;
  std::map<std::string, int32_t> results;
  std::multimap<std::string, Answer> answers;
};
// Allocated once and never deleted, so entries called during exit still find it.
Services& V() {
  static Services* s = new Services();
  return *s;
}

// Journals the call (with `bytes` unless they may hold a credential), sends its scripted answers, returns
// its result.
int32_t Enter(const char* entry, std::vector<std::string> args, Bytes bytes = {}) {
  Calls().Record(SdkCall{entry, std::move(args), std::move(bytes)});
  std::vector<Answer> due;
  int32_t result = 1;
  {
    std::lock_guard lock(V().mutex);
    auto range = V().answers.equal_range(entry);
    // A multimap keeps equal keys in insertion order, so answers go out in the order they were
    // scripted.
    for (auto it = range.first; it != range.second; ++it) due.push_back(std::move(it->second));
    // Takes out all answers of the entry at once: with two scripted, the next call sends both and
    // the one after it sends none.
    V().answers.erase(range.first, range.second);
    if (auto it = V().results.find(entry); it != V().results.end()) result = it->second;
  }
  const auto objects = PlatformObjects();
  // An answer goes to every registered object of its type, so the data is passed on without being
  // moved. With no such object the answer is dropped, not kept for later.
  for (auto& a : due)
    for (const auto& [id, type] : objects)
      if (type == a.typeName) QueueSendResultBuffer(id, a.function, a.code, a.data);
  return result;
}

Bytes Copy(const uint8_t* data, int32_t length) { return data && length > 0 ? Bytes(data, data + length) : Bytes{}; }

}  // namespace

// The entry is the full C function name, such as "nubrex_queue_join", because Enter looks it up by
// __func__.
void SetServiceResult(const std::string& entry, int32_t result) {
  std::lock_guard lock(V().mutex);
  V().results[entry] = result;
}
void AnswerOn(const std::string& entry, const std::string& typeName, const std::string& function, int32_t code,
              Bytes data) {
  std::lock_guard lock(V().mutex);
  V().answers.emplace(entry, Answer{typeName, function, code, std::move(data)});
}
void ResetServices() {
  std::lock_guard lock(V().mutex);
  V().results.clear();
  V().answers.clear();
}

extern "C" {

// The record carries the player's login token: the journal keeps its length only.
int32_t nubrex_queue_initialize(const uint8_t*, int32_t length) { return Enter(__func__, {std::to_string(length)}); }
int32_t nubrex_queue_join(const char* zoneId, const char* queflag) {
  return Enter(__func__, {cp::sdk::ArgText(zoneId), cp::sdk::ArgText(queflag)});
}
int32_t nubrex_queue_exit(void) { return Enter(__func__, {}); }
// Still passes through Enter, so an answer can be scripted on an update; only the result is
// discarded.
void nubrex_queue_update(void) { (void)Enter(__func__, {}); }
int32_t nubrex_queue_is_service_enabled(void) { return Enter(__func__, {}); }

int32_t nubrex_zonmap_initialize(const uint8_t* data, int32_t length) {
  return Enter(__func__, {std::to_string(length)}, Copy(data, length));
}
int32_t nubrex_zonmap_queryall(void) { return Enter(__func__, {}); }
int32_t nubrex_zonmap_querytree(int32_t treeId) { return Enter(__func__, {std::to_string(treeId)}); }
int32_t nubrex_zonmap_queryleaf(int32_t treeId, int32_t leafId) {
  return Enter(__func__, {std::to_string(treeId), std::to_string(leafId)});
}
int32_t nubrex_zonmap_get_account_batch(int32_t treeId, const uint8_t* data, int32_t length) {
  return Enter(__func__, {std::to_string(treeId), std::to_string(length)}, Copy(data, length));
}
void nubrex_zonmap_update(void) { (void)Enter(__func__, {}); }
// No connection state is kept, so this gives 1 even after nubrex_zonmap_close unless a test sets
// another result.
int32_t nubrex_zonmap_isconnected(void) { return Enter(__func__, {}); }
void nubrex_zonmap_close(void) { (void)Enter(__func__, {}); }

}  // extern "C"

}  // namespace cp::sdk::nubrex
