/*
 * Holds the screen facts in one function-local static that the getters copy from and the setters
 * overwrite, without any locking.
 */
#include "platform/engine/Screen.h"

namespace cp::engine {

namespace {
struct State {
  int width = 1280, height = 720;
  float dpi = 160;
  Rect safe{0, 0, 1280, 720};
  std::vector<Resolution> resolutions{{1280, 720, 60}};
};
State& S() {
  static State s;
  return s;
}
}  // namespace

int Screen::Width() { return S().width; }
int Screen::Height() { return S().height; }
float Screen::Dpi() { return S().dpi; }
Rect Screen::SafeArea() { return S().safe; }
std::vector<Resolution> Screen::Resolutions() { return S().resolutions; }

// Sizes below 1 become 1, so 0 x 720 is kept as 1 x 720. Set a custom safe area after the size,
// not before, or it is lost.
void Screen::SetSize(int width, int height) {
  S().width = width > 0 ? width : 1;
  S().height = height > 0 ? height : 1;
  S().safe = {0, 0, static_cast<float>(S().width), static_cast<float>(S().height)};
}
void Screen::SetSafeArea(Rect area) { S().safe = area; }
void Screen::SetDpi(float dpi) { S().dpi = dpi; }
void Screen::SetResolutions(std::vector<Resolution> list) { S().resolutions = std::move(list); }

}  // namespace cp::engine
