// The photo-gallery stand-in: images really stored beneath the gallery's folder (a temporary name, then a rename,
// so a reader never sees half a picture). Shares go through the account SDK's friend module.

#include <filesystem>
#include <fstream>
#include <mutex>
#include <system_error>

#include "platform/sdk/AnswerThread.h"
#include "platform/sdk/ShareControl.h"
#include "platform/sdk/StandInCalls.h"
#include "platform/sdk/nubrex_share.h"

namespace cp::sdk::share {
namespace {

namespace fs = std::filesystem;

// Plays the photo gallery with real files and settable permissions. The C entries journal the call
// and post their answers to one AnswerThread, so notifiers run later and in another thread than
// the caller's. Saving an image copies its bytes, and Store then writes them on the answer thread
// beneath the folder given to Gallery_SetRoot. Store and the entries share State under mu, so
// nothing may wait for the answers while holding it.
struct State {
  std::mutex mu;
  Journal journal;
  int32_t permission = Gallery_Granted, requestAnswer = Gallery_Granted;
  bool saveFails = false;
  std::string root;
  AnswerThread answers;
  // Leaves root alone, so the gallery's folder survives a Reset.
  void Defaults() {
    permission = requestAnswer = Gallery_Granted;
    saveFails = false;
  }
};

State& S() {
  static State* s = new State;
  return *s;
}

// A plain name only: the album and the file name may not leave the gallery's folder.
bool PlainName(const std::string& name) {
  // Refuses "a/b", "a\b" and "..", while "photo.png" passes.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

// Returns the path of the stored file, or empty text on failure, which the caller turns into the
// notifier's 0.
std::string Store(const uint8_t* bytes, int32_t length, const std::string& album, const std::string& fileName) {
  std::string root;
  {
    std::lock_guard lock(S().mu);
    if (S().saveFails || S().root.empty()) return "";
    // Copies the folder so that the slow file work below runs without the lock.
    root = S().root;
  }
  if (!PlainName(album) || !PlainName(fileName) || length < 0 || (length > 0 && !bytes)) return "";
  std::error_code ec;
  fs::path dir = fs::path(root) / album;
  // The error is not examined here: if the folder is missing, opening the temporary file fails and
  // the flush check below catches it.
  fs::create_directories(dir, ec);
  // Both names lie in one folder, "photo.png" and "photo.png.part", so the rename stays within a
  // directory.
  fs::path target = dir / fileName, temp = dir / (fileName + ".part");
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes), length);
    if (!out.flush()) {
      fs::remove(temp, ec);
      return "";
    }
  }
  // Runs after the inner block has closed the stream. An existing picture of the same name is
  // replaced.
  fs::rename(temp, target, ec);
  if (ec) {
    fs::remove(temp, ec);
    return "";
  }
  return target.string();
}

}  // namespace

Journal& Calls() { return S().journal; }
void Reset() {
  // Must come before the lock, since a save still under way needs mu in Store and waiting for it
  // with the lock held would deadlock.
  Flush();
  std::lock_guard lock(S().mu);
  S().journal.Clear();
  S().Defaults();
}
void SetPermission(int32_t state) {
  std::lock_guard lock(S().mu);
  S().permission = state;
}
void SetRequestAnswer(int32_t state) {
  std::lock_guard lock(S().mu);
  S().requestAnswer = state;
}
void SetSaveFails(bool fails) {
  std::lock_guard lock(S().mu);
  S().saveFails = fails;
}
void Flush() { S().answers.Flush(); }

extern "C" {

void Gallery_SetRoot(const char* folder) {
  cp::sdk::RecordCall(S().journal, "Gallery_SetRoot", {ArgText(folder)});
  std::lock_guard lock(S().mu);
  S().root = folder ? folder : "";
}
int32_t Gallery_CheckPermission(void) {
  cp::sdk::RecordCall(S().journal, "Gallery_CheckPermission");
  std::lock_guard lock(S().mu);
  return S().permission;
}
void Gallery_RequestPermission(Gallery_PermissionNotifier notifier, void* context) {
  cp::sdk::RecordCall(S().journal, "Gallery_RequestPermission");
  std::lock_guard lock(S().mu);
  int32_t answer = S().requestAnswer;
  // The permission changes at once, so Gallery_CheckPermission already reports it before the
  // notifier has run.
  S().permission = answer;
  S().answers.Post([=] {
    if (notifier) notifier(context, answer);
  });
}
void Gallery_SaveImage(const uint8_t* bytes, int32_t length, const char* album, const char* fileName,
                       Gallery_SaveNotifier notifier, void* context) {
  std::vector<uint8_t> copy;
  // The caller may release its buffer once this entry returns, so the later write needs its own
  // copy.
  if (bytes && length > 0) copy.assign(bytes, bytes + length);
  cp::sdk::RecordCall(S().journal, "Gallery_SaveImage", {ArgText(album), ArgText(fileName)}, copy);
  std::string a = ArgText(album), f = ArgText(fileName);
  S().answers.Post([=, copy = std::move(copy)] {
    std::string saved = Store(copy.data(), static_cast<int32_t>(copy.size()), a, f);
    // The path points into a local string and is valid only during the notifier call.
    if (notifier) notifier(context, saved.empty() ? 0 : 1, saved.c_str());
  });
}

}  // extern "C"

}  // namespace cp::sdk::share
