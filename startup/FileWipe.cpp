/*
 * Deletes files for the start-up clean-ups and reports through a pair of log functions, either of
 * which may be empty. The two folder functions that take a root first check, on resolved paths,
 * that the folder lies within it, then list the entries and remove the matching ones. Filesystem
 * calls use error codes and not exceptions, so one entry that cannot be removed is logged and the
 * rest still get their turn. A true result thus means the request was accepted, not that all files
 * are gone.
 */
#include "startup/FileWipe.h"

#include <system_error>

#include "platform/engine/Log.h"
#include "platform/web/WebRequest.h"
#include <vector>

namespace fs = std::filesystem;

namespace VozIrarozari {

namespace {

void Error(const WipeLog& log, const fs::path& p, const std::string& message) {
  if (log.error) log.error("Error deleting file " + p.string() + ": " + message);
}

void Info(const WipeLog& log, const std::string& line) {
  if (log.info) log.info(line);
}

// A file that has already vanished is no error for fs::remove and is not logged.
void RemoveEntry(const fs::path& p, const WipeLog& log) {
  std::error_code ec;
  fs::remove(p, ec);
  if (ec) Error(log, p, ec.message());
}

// True means the caller must stop; the reason has already been logged.
bool Refuse(const fs::path& root, const fs::path& folder, const WipeLog& log) {
  if (IsInsideFolder(root, folder)) return false;
  if (log.error) log.error("Refusing to delete below " + folder.string() + ": outside " + root.string());
  return true;
}

// Lists a folder's entries without following links; a listing error is logged and ends the listing.
std::vector<fs::directory_entry> List(const fs::path& folder, const WipeLog& log) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  // The whole list is gathered before anything is deleted, so removals cannot disturb the
  // iteration. On an error the entries found so far are still returned.
  for (; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  if (ec) Error(log, folder, ec.message());
  return entries;
}

// is_directory follows links, so the second test is what keeps a link to a folder from being
// entered.
bool IsFolderNoFollow(const fs::directory_entry& e) {
  std::error_code ec;
  return e.is_directory(ec) && !e.is_symlink(ec);
}

bool IsLinkToFolder(const fs::directory_entry& e) {
  std::error_code ec;
  return e.is_symlink(ec) && fs::is_directory(e.path(), ec);
}

// Goes down through real folders only, which also rules out endless loops through links.
void WipeTree(const fs::path& folder, const WipeLog& log) {
  const auto entries = List(folder, log);
  for (const auto& e : entries)
    if (!IsFolderNoFollow(e) && !IsLinkToFolder(e)) RemoveEntry(e.path(), log);
  for (const auto& e : entries)
    if (IsFolderNoFollow(e)) WipeTree(e.path(), log);
}

}  // namespace

WipeLog EngineWipeLog() {
  return {[](const std::string& s) { cp::engine::EngineLog::Info(s); },
          [](const std::string& s) { cp::engine::EngineLog::Error(s); }};
}

// Compares resolved paths part by part and not as text: "/data/app2" is not inside "/data/app",
// because "app2" and "app" differ as whole names. A path that cannot be resolved counts as
// outside.
bool IsInsideFolder(const fs::path& root, const fs::path& path) {
  std::error_code ec;
  const fs::path r = fs::weakly_canonical(root, ec);
  if (ec) return false;
  const fs::path p = fs::weakly_canonical(path, ec);
  if (ec) return false;
  auto ri = r.begin(), pi = p.begin();
  for (; ri != r.end(); ++ri, ++pi) {
    if (ri->empty() && std::next(ri) == r.end()) break;  // trailing separator of the root
    // A path that ends before the root does lies above it, as "/data" does for the root
    // "/data/app".
    if (pi == p.end() || *ri != *pi) return false;
  }
  return true;
}

// Greedy match that remembers the last '*' and lets it swallow one more character after a
// mismatch. For "aab" against "*ab" the star first takes nothing, then fails at the second 'a',
// retries from there and matches.
bool MatchesPattern(std::string_view name, std::string_view pattern) {
  std::size_t n = 0, p = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool DeleteFilesInDirectory(const fs::path& root, const fs::path& folder, const WipeLog& log) {
  std::error_code ec;
  // symlink_status looks at the link itself, so a dangling link still counts as present and goes
  // through the root check.
  if (!fs::exists(fs::symlink_status(folder, ec))) return true;
  if (Refuse(root, folder, log)) return false;
  if (!fs::is_directory(folder, ec)) return true;
  WipeTree(folder, log);
  return true;
}

// Looks at one level only. A missing folder gives true before the root check, so nothing is logged
// for it.
bool DeletePatternFilesInDirectory(const fs::path& root, const fs::path& folder, std::string_view pattern,
                                   const WipeLog& log) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return true;
  if (Refuse(root, folder, log)) return false;
  for (const auto& e : List(folder, log)) {
    if (IsFolderNoFollow(e) || IsLinkToFolder(e)) continue;
    if (!MatchesPattern(e.path().filename().string(), pattern)) continue;
    Info(log, "Deleting file " + e.path().string());
    RemoveEntry(e.path(), log);
  }
  return true;
}

// Has no root to check against, so the caller is responsible for naming the right folder. Names
// are judged by cp::web::IsStalePartialDownload.
void DeleteStalePartialDownloads(const fs::path& folder, const WipeLog& log) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  for (const auto& e : List(folder, log))
    if (!IsFolderNoFollow(e) && cp::web::IsStalePartialDownload(e.path().filename().string())) {
      Info(log, "Deleting file " + e.path().string());
      RemoveEntry(e.path(), log);
    }
}

void DeleteFile(const fs::path& file, const WipeLog& log) {
  std::error_code ec;
  // Reads the status without following a link, so a link to a folder is removed as a link, while a
  // real folder is left alone.
  const auto st = fs::symlink_status(file, ec);
  if (!fs::exists(st) || fs::is_directory(st)) return;
  Info(log, "Deleting file " + file.string());
  RemoveEntry(file, log);
}

}  // namespace VozIrarozari
