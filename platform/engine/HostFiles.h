#pragma once
// The host's own files: the names it keeps at the top of its folder, and their one-time move from the
// persistent folder (where scripts and the resource update write) to the host folder. Names only, so any
// writer can refuse them without linking the engine.
#include <string>
#include <string_view>

namespace cp::engine {

// The preference store (with its journal files), the update configuration and the package folder.
inline constexpr std::string_view kHostFileNames[] = {
    "prefs.sqlite3",
    "prefs.sqlite3-wal",
    "prefs.sqlite3-shm",
    "prefs.sqlite3-journal",
    "Plexa_ResourceVerUpdate.pb.json",
    "packages",
};

inline bool IsHostFileName(std::string_view name) {
  for (auto n : kHostFileNames)
    if (name == n) return true;
  return false;
}

// The first part of a "/"-separated relative path, the part a host name would be.
inline std::string_view FirstPathPart(std::string_view relative) {
  while (!relative.empty() && relative.front() == '/') relative.remove_prefix(1);
  const auto slash = relative.find('/');
  return slash == std::string_view::npos ? relative : relative.substr(0, slash);
}

// Moves each host file from `from` to `to` unless `to` already has one by that name (the older one then stays
// where it was, never over the newer; the store counts as its main file). False, with an error line, when a
// move failed.
bool MoveHostFiles(const std::string& from, const std::string& to);

}  // namespace cp::engine
