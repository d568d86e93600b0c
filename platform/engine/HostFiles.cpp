#include "platform/engine/HostFiles.h"

#include <filesystem>
#include <system_error>

#include "platform/engine/Log.h"

namespace cp::engine {

namespace fs = std::filesystem;

bool MoveHostFiles(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (from.empty() || to.empty() || fs::equivalent(from, to, ec)) return true;
  fs::create_directories(to, ec);
  if (ec) {
    EngineLog::Error("Cannot create the host folder " + to + ": " + ec.message());
    return false;
  }
  bool ok = true;
  auto move = [&](const std::string& name) {
    const fs::path src = fs::path(from) / name, dst = fs::path(to) / name;
    const auto st = fs::symlink_status(src, ec);
    if (!fs::exists(st) || fs::is_symlink(st)) return;
    fs::rename(src, dst, ec);
    if (ec) {
      EngineLog::Error("Cannot move " + src.string() + " to the host folder: " + ec.message());
      ok = false;
    } else {
      EngineLog::Info("Moved " + src.string() + " to the host folder");
    }
  };
  // The store moves as one: its journal files only with its main file, and before it, so a move cut short is
  // finished by the next one.
  const std::string store(kHostFileNames[0]);
  if (!fs::exists(fs::path(to) / store, ec)) {
    for (int i = 1; i < 4; ++i) move(std::string(kHostFileNames[i]));
    move(store);
  }
  for (std::size_t i = 4; i < std::size(kHostFileNames); ++i)
    if (!fs::exists(fs::symlink_status(fs::path(to) / std::string(kHostFileNames[i]), ec)))
      move(std::string(kHostFileNames[i]));
  return ok;
}

}  // namespace cp::engine
