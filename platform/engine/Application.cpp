/*
 * Keeps the process-wide facts in one store that the static accessors share. Strings and lists are
 * copied in and out under a single mutex, while the platform and reachability are atomics that
 * bypass it. Focus and quitting are passed on to the engine.
 */
#include "platform/engine/Application.h"

#include <atomic>
#include <mutex>

#include "platform/engine/Engine.h"

namespace cp::engine {

namespace {
struct Facts {
  std::mutex mu;
  std::string persistent, host, temporary, streaming, content, version = "1.0.0";
  std::vector<std::string> args;
  std::vector<std::string> opened;
  std::atomic<RuntimePlatform> platform{RuntimePlatform::LinuxPlayer};
  std::atomic<NetworkReachability> reach{NetworkReachability::ReachableViaLocalAreaNetwork};
};
Facts& F() {
  static Facts* f = new Facts;  // read by worker threads until exit
  return *f;
}
// The member pointer picks the field, so one function serves the plain string facts. The copy is
// made while the lock is held, so a later Write cannot change what the caller received.
std::string Read(std::string Facts::*field) {
  std::lock_guard lock(F().mu);
  return F().*field;
}
void Write(std::string Facts::*field, std::string v) {
  std::lock_guard lock(F().mu);
  F().*field = std::move(v);
}
}  // namespace

std::string Application::PersistentDataPath() { return Read(&Facts::persistent); }
void Application::SetPersistentDataPath(std::string p) { Write(&Facts::persistent, std::move(p)); }
// Tests and copies under one lock, so no setter can slip in between; calling Read here would lock
// the non-recursive mutex twice. The fallback is worked out at each call and therefore follows
// later changes: with no host folder and persistent "/d", the result is "/d".
std::string Application::HostDataPath() {
  std::lock_guard lock(F().mu);
  return F().host.empty() ? F().persistent : F().host;
}
void Application::SetHostDataPath(std::string p) { Write(&Facts::host, std::move(p)); }
std::string Application::TemporaryCachePath() { return Read(&Facts::temporary); }
void Application::SetTemporaryCachePath(std::string p) { Write(&Facts::temporary, std::move(p)); }
std::string Application::StreamingAssetsPath() { return Read(&Facts::streaming); }
void Application::SetStreamingAssetsPath(std::string p) { Write(&Facts::streaming, std::move(p)); }
std::string Application::ContentPath() { return Read(&Facts::content); }
void Application::SetContentPath(std::string p) { Write(&Facts::content, std::move(p)); }
std::string Application::Version() { return Read(&Facts::version); }
void Application::SetVersion(std::string v) { Write(&Facts::version, std::move(v)); }

RuntimePlatform Application::Platform() { return F().platform.load(); }
void Application::SetPlatform(RuntimePlatform p) { F().platform.store(p); }
// Follows the value given to SetPlatform rather than the platform built for, so a pretended
// Android counts as mobile.
bool Application::IsMobilePlatform() {
  auto p = Platform();
  return p == RuntimePlatform::Android || p == RuntimePlatform::IPhonePlayer;
}
NetworkReachability Application::InternetReachability() { return F().reach.load(); }
void Application::SetInternetReachability(NetworkReachability r) { F().reach.store(r); }
bool Application::IsFocused() { return Engine::Get().IsFocused(); }

std::vector<std::string> Application::CommandLineArgs() {
  std::lock_guard lock(F().mu);
  return F().args;
}
void Application::SetCommandLineArgs(std::vector<std::string> args) {
  std::lock_guard lock(F().mu);
  F().args = std::move(args);
}

void Application::Quit() { Engine::Get().Quit(); }
bool Application::QuitRequested() { return Engine::Get().QuitRequested(); }

// Repeats are kept: asking twice for the same URL adds two entries.
void Application::OpenURL(std::string url) {
  std::lock_guard lock(F().mu);
  F().opened.push_back(std::move(url));
}
std::vector<std::string> Application::OpenedURLs() {
  std::lock_guard lock(F().mu);
  return F().opened;
}

}  // namespace cp::engine
