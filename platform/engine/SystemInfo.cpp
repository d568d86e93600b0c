/*
 * Keeps the process-wide device, graphics and screen facts in one shared object that any thread
 * may query. Single numbers and flags are atomics, while strings, lists and structs are guarded by
 * one mutex and handed out as copies, so a reader never holds a reference into data that a setter
 * is replacing.
 */
#include "platform/engine/SystemInfo.h"

#include <atomic>
#include <mutex>

namespace cp::engine {
namespace {

struct Facts {
  // Guards graphics, language, culture and the resolution list as well as the fields marked below.
  // It is not recursive, so code holding it must not call another accessor that locks.
  std::mutex mu;
  GraphicsFacts graphics;
  std::string language = "English", culture = "en-US";
  std::atomic<bool> development{false};
  std::atomic<int> width{1280}, height{720};
  float dpi = 160;                       // under mu, as the two below
  Rect safe{0, 0, 1280, 720};
  std::atomic<bool> fullScreen{false};
  // The starting value equals Screen::kSystemSetting.
  std::atomic<int> sleepTimeout{-2};
  std::vector<Resolution> resolutions{{1280, 720, 60}};
};

Facts& F() {
  static Facts* f = new Facts;  // never destroyed: native threads may read during exit
  return *f;
}

}  // namespace

GraphicsFacts SystemInfo::Graphics() {
  std::lock_guard lock(F().mu);
  return F().graphics;
}
void SystemInfo::SetGraphics(GraphicsFacts facts) {
  std::lock_guard lock(F().mu);
  F().graphics = std::move(facts);
}
std::string SystemInfo::EngineVersion() { return "1.0.0"; }
std::string SystemInfo::SystemLanguage() {
  std::lock_guard lock(F().mu);
  return F().language;
}
std::string SystemInfo::CultureName() {
  std::lock_guard lock(F().mu);
  return F().culture;
}
// Both texts change under one lock, but they are read by separate calls, so a reader may get the
// old language and the new culture.
void SystemInfo::SetLanguage(std::string language, std::string culture) {
  std::lock_guard lock(F().mu);
  F().language = std::move(language);
  F().culture = std::move(culture);
}
bool SystemInfo::IsDevelopmentBuild() { return F().development.load(); }
void SystemInfo::SetDevelopmentBuild(bool on) { F().development.store(on); }

int Screen::Width() { return F().width.load(); }
int Screen::Height() { return F().height.load(); }
// The given size is stored unchanged, without a lower limit. A safe area set earlier is replaced,
// so set a custom one afterwards.
void Screen::SetResolution(int width, int height) {
  F().width.store(width);
  F().height.store(height);
  std::lock_guard lock(F().mu);
  F().safe = {0, 0, static_cast<float>(width), static_cast<float>(height)};
}
void Screen::SetResolution(int width, int height, bool fullScreen) {
  // Called with no lock held, since the two-argument form takes the mutex itself.
  SetResolution(width, height);
  F().fullScreen.store(fullScreen);
}
bool Screen::FullScreen() { return F().fullScreen.load(); }
float Screen::Dpi() {
  std::lock_guard lock(F().mu);
  return F().dpi;
}
void Screen::SetDpi(float dpi) {
  std::lock_guard lock(F().mu);
  F().dpi = dpi;
}
Rect Screen::SafeArea() {
  std::lock_guard lock(F().mu);
  return F().safe;
}
void Screen::SetSafeArea(Rect area) {
  std::lock_guard lock(F().mu);
  F().safe = area;
}
std::vector<Resolution> Screen::Resolutions() {
  std::lock_guard lock(F().mu);
  return F().resolutions;
}
void Screen::SetResolutions(std::vector<Resolution> list) {
  std::lock_guard lock(F().mu);
  F().resolutions = std::move(list);
}
int Screen::SleepTimeout() { return F().sleepTimeout.load(); }
void Screen::SetSleepTimeout(int seconds) { F().sleepTimeout.store(seconds); }

}  // namespace cp::engine
