/*
 * Keeps the granted permission names in one process-wide set behind a mutex. A name counts as
 * granted exactly while it is in the set, which starts empty.
 */
#include "platform/engine/Permission.h"

#include <mutex>
#include <set>

namespace cp::engine {
namespace {

struct Granted {
  std::mutex mu;
  std::set<std::string> names;
};
Granted& G() {
  static Granted* g = new Granted;  // never destroyed: any thread may ask during exit
  return *g;
}

}  // namespace

bool Permission::HasUserAuthorizedPermission(const std::string& permission) {
  std::lock_guard lock(G().mu);
  return G().names.count(permission) != 0;
}

void Permission::SetGranted(const std::string& permission, bool granted) {
  std::lock_guard lock(G().mu);
  // Repeating a call is harmless: a second grant keeps one entry, and revoking an absent name does
  // nothing.
  if (granted)
    G().names.insert(permission);
  else
    G().names.erase(permission);
}

void Permission::Reset() {
  std::lock_guard lock(G().mu);
  G().names.clear();
}

}  // namespace cp::engine
