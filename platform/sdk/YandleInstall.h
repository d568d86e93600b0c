#pragma once
// The resource install's journal, so a process killed half way through the moves leaves a version that the next
// start makes whole. Before the first move the install writes "<temporary folder>/yandle-install.json": the
// version, the resource folder, and each file with its size, digest and whether it replaces one. Each replaced
// file is kept beside its target ("<target>.yandle-old") until every file is in; then the journal is marked
// done, the kept files go, and the journal stays until the host has stored the new version (ForgetInstall).
#include <cstdint>
#include <string>
#include <vector>

namespace cp::sdk::yandle {

struct InstallFile {
  std::string path;  // relative to the resource folder
  uint64_t size = 0;
  std::string sha256;
  bool replaces = false;  // a file was at the target before the install
};

struct InstallJournal {
  std::string version;  // "a.b.c.d"
  std::string root;     // the resource folder
  std::string staging;  // where the verified files wait
  std::vector<InstallFile> files;
  bool done = false;  // every file is in place
};

// Names the install gives its own files beside a target: a copy on its way in, a replaced file kept.
inline constexpr const char* kPartSuffix = ".yandle-part";
inline constexpr const char* kBackupSuffix = ".yandle-old";
// Renames `from` to `to` (its folders made); across file systems a copy beside the target renamed over it, so
// the target is never half written.
bool MoveInto(const std::string& from, const std::string& to);

std::string JournalPath(const std::string& tempDir);
// Written beside, flushed and renamed into place: the journal on disk is always whole. False when it cannot be.
bool WriteJournal(const std::string& tempDir, const InstallJournal& journal);

enum class Recovery {
  None,           // no install was cut short
  RolledForward,  // every file still staged was verified and moved in: the new version is whole
  RolledBack,     // a staged file was missing or did not verify: each replaced file is back, each new one gone
  Finished,       // the files were all in; only the host's record of the version may be missing
  Failed,         // the journal or a move could not be handled; the journal stays for the next start
};
struct RecoveryResult {
  Recovery outcome = Recovery::None;
  std::string version;  // the installed version after RolledForward or Finished
};

// Ends an install a kill cut short, before anything reads the resource folder. After RolledForward or Finished
// the host stores `version` as its resource version and then calls ForgetInstall.
RecoveryResult RecoverInstall(const std::string& tempDir);
void ForgetInstall(const std::string& tempDir);

}  // namespace cp::sdk::yandle
