/*
 * Moves staged files into an install folder and keeps a JSON journal on disk, so that an install
 * cut short can be finished or undone later. WriteJournal replaces the journal through a synced
 * temporary file. RecoverInstall reads it back, compares it with what is on disk, and then cleans
 * up, moves the remaining files in, or restores the old ones. The order of steps matters
 * throughout: the journal must be marked done before the kept copies go.
 */
#include "platform/sdk/YandleInstall.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "platform/sdk/FileFetch.h"
#include "platform/secrets/Json.h"

namespace cp::sdk::yandle {

namespace fs = std::filesystem;
using nlohmann::json;

// Tries a plain rename first. If that fails, as it does across file systems, the file is copied
// next to the target and renamed there, so a half-written copy never stands under the target's
// name.
bool MoveInto(const std::string& fromText, const std::string& toText) {
  const fs::path from = fromText, to = toText;
  std::error_code ec;
  fs::create_directories(to.parent_path(), ec);
  fs::rename(from, to, ec);
  if (!ec) return true;
  const fs::path tmp = to.string() + kPartSuffix;
  ec.clear();
  fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(tmp, to, ec);
  if (!ec) {
    fs::remove(from, ec);
    return true;
  }
  std::error_code ignored;  // the cleanup's own result must not hide the failure
  fs::remove(tmp, ignored);
  return false;
}

std::string JournalPath(const std::string& tempDir) { return (fs::path(tempDir) / "yandle-install.json").string(); }

namespace {

// Flushes a file or, with O_DIRECTORY, a folder's entries to the disk.
bool SyncPath(const fs::path& p, int flags) {
  const int fd = ::open(p.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Tells two empty results apart: no journal leaves `unreadable` false, one that is present but
// malformed sets it.
std::optional<InstallJournal> ReadJournal(const std::string& tempDir, bool& unreadable) {
  unreadable = false;
  std::error_code ec;
  const fs::path path = JournalPath(tempDir);
  if (!fs::exists(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  const json j = cp::secrets::ParseJsonOrDiscarded(in);
  // Set ahead, so each early return below reports a bad journal; cleared only once all entries are
  // accepted.
  unreadable = true;
  if (!j.is_object() || !j.contains("files") || !j["files"].is_array()) return std::nullopt;
  InstallJournal r;
  auto text = [](const json& o, const char* key) {
    return o.contains(key) && o[key].is_string() ? o[key].get<std::string>() : std::string();
  };
  r.version = text(j, "version");
  r.root = text(j, "root");
  r.staging = text(j, "staging");
  r.done = j.contains("done") && j["done"].is_boolean() && j["done"].get<bool>();
  if (r.root.empty() || r.staging.empty()) return std::nullopt;
  for (const auto& f : j["files"]) {
    if (!f.is_object() || !f.contains("size") || !f["size"].is_number_unsigned() || !f.contains("replaces") ||
        !f["replaces"].is_boolean())
      return std::nullopt;
    InstallFile file{text(f, "path"), f["size"].get<uint64_t>(), text(f, "sha256"), f["replaces"].get<bool>()};
    // The path is joined to both root and staging, so one rejected entry voids the whole journal.
    if (!IsSafeRelativePath(file.path)) return std::nullopt;
    r.files.push_back(std::move(file));
  }
  unreadable = false;
  return r;
}

// Does not follow links, so a link whose target is missing still counts as present.
bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(p, ec));
}

// The staged file is whole: its listed size and digest.
bool Verified(const fs::path& path, const InstallFile& f) {
  std::error_code ec;
  // The cheap size check comes first, so a file cut short is rejected without hashing it.
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != f.size || ec) return false;
  FileHasher hasher(path.string());
  std::size_t budget = SIZE_MAX;
  hasher.Step(budget);
  return !hasher.Failed() && hasher.Hex() == f.sha256;
}

// Call only once the journal is marked done: after this the old files cannot be restored.
void RemoveBackups(const InstallJournal& j) {
  for (const auto& f : j.files) {
    std::error_code ignored;
    fs::remove(fs::path(j.root) / (f.path + kBackupSuffix), ignored);
    fs::remove(fs::path(j.root) / (f.path + kPartSuffix), ignored);
  }
}

}  // namespace

bool WriteJournal(const std::string& tempDir, const InstallJournal& journal) {
  json j = {{"version", journal.version},
            {"root", journal.root},
            {"staging", journal.staging},
            {"done", journal.done},
            {"files", json::array()}};
  for (const auto& f : journal.files)
    j["files"].push_back({{"path", f.path}, {"size", f.size}, {"sha256", f.sha256}, {"replaces", f.replaces}});
  const std::string text = cp::secrets::DumpJson(j, -1, ' ', false, json::error_handler_t::replace);
  const fs::path path = JournalPath(tempDir), tmp = path.string() + ".tmp";
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing before the test makes errors from the final flush show in the stream state.
    out.close();
    if (!out) {
      fs::remove(tmp, ec);
      return false;
    }
  }
  // The content must reach the disk before the rename, or a power cut could leave the journal's
  // name on an empty file.
  if (!SyncPath(tmp, O_WRONLY)) {
    fs::remove(tmp, ec);
    return false;
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(tmp, ignored);
    return false;
  }
  // Makes the rename itself last; its result does not change the answer.
  SyncPath(path.parent_path(), O_RDONLY | O_DIRECTORY);
  return true;
}

void ForgetInstall(const std::string& tempDir) {
  std::error_code ec;
  fs::remove(JournalPath(tempDir), ec);
}

RecoveryResult RecoverInstall(const std::string& tempDir) {
  bool unreadable = false;
  auto j = ReadJournal(tempDir, unreadable);
  if (!j) {
    // Written whole or not at all: one that does not read was not written by the install.
    if (unreadable) ForgetInstall(tempDir);
    return {};
  }
  std::error_code ec;
  // Only cleanup was left. The journal stays until ForgetInstall, so another call gives the same
  // answer.
  if (j->done) {
    RemoveBackups(*j);
    fs::remove_all(j->staging, ec);
    return {Recovery::Finished, j->version};
  }
  const fs::path root = j->root, staging = j->staging;
  // A staged file still there was not moved in yet; one gone is in place.
  bool forward = true;
  for (const auto& f : j->files) {
    const fs::path staged = staging / f.path, target = root / f.path;
    // A staged file must match its size and digest; a missing one must have its target in place.
    // One mismatch sends the whole install back.
    if (Exists(staged) ? !Verified(staged, f) : !Exists(target)) {
      forward = false;
      break;
    }
  }
  if (forward) {
    for (const auto& f : j->files) {
      const fs::path staged = staging / f.path, target = root / f.path;
      const fs::path backup = target.string() + kBackupSuffix;
      if (!Exists(staged)) continue;
      // After a stop between the two renames the backup exists and the target does not, so only
      // the move-in remains. An existing backup is never overwritten, as it holds the old file.
      if (f.replaces && Exists(target) && !Exists(backup)) fs::rename(target, backup, ec);
      if (ec || !MoveInto(staged.string(), target.string())) return {Recovery::Failed, ""};
    }
    // Marked done before the backups go; otherwise a stop in between could lead to a rollback with
    // nothing to restore from.
    j->done = true;
    if (!WriteJournal(tempDir, *j)) return {Recovery::Failed, ""};
    RemoveBackups(*j);
    fs::remove_all(staging, ec);
    return {Recovery::RolledForward, j->version};
  }
  // Back: each replaced file from its kept copy (a target not yet moved aside is still the old one), each new
  // file that was moved in removed.
  for (auto it = j->files.rbegin(); it != j->files.rend(); ++it) {
    const fs::path staged = staging / it->path, target = root / it->path;
    const fs::path backup = target.string() + kBackupSuffix;
    if (it->replaces) {
      if (Exists(backup)) fs::rename(backup, target, ec);
    } else if (!Exists(staged)) {
      fs::remove(target, ec);
    }
    if (ec) return {Recovery::Failed, ""};
    std::error_code ignored;
    fs::remove(target.string() + kPartSuffix, ignored);
  }
  // The journal goes before the staging folder. In the other order, a stop in between would make
  // the missing staged files look already moved in, and the old targets would pass for new ones.
  ForgetInstall(tempDir);
  fs::remove_all(staging, ec);
  return {Recovery::RolledBack, ""};
}

}  // namespace cp::sdk::yandle
