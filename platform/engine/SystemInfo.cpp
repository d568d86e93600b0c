#include "platform/engine/SystemInfo.h"

#include <atomic>
#include <mutex>

namespace cp::engine {
namespace {

struct Facts {
  std::mutex mu;
  GraphicsFacts graphics;
  std::string language = "English", culture = "en-US";
  std::atomic<bool> development{false};
  std::atomic<int> width{1280}, height{720};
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
void SystemInfo::SetLanguage(std::string language, std::string culture) {
  std::lock_guard lock(F().mu);
  F().language = std::move(language);
  F().culture = std::move(culture);
}
bool SystemInfo::IsDevelopmentBuild() { return F().development.load(); }
void SystemInfo::SetDevelopmentBuild(bool on) { F().development.store(on); }

int Screen::Width() { return F().width.load(); }
int Screen::Height() { return F().height.load(); }
void Screen::SetResolution(int width, int height) {
  F().width.store(width);
  F().height.store(height);
}

}  // namespace cp::engine
