#pragma once
// The device screen: size in pixels, the safe area (the part not covered by notches and rounded corners, in
// pixels from the bottom-left corner) and the resolutions the display offers. Test controls set them; a new size
// resets the safe area to the whole screen.
#include <vector>

#include "platform/engine/Math.h"

namespace cp::engine {

struct Resolution {
  int width = 0, height = 0, refreshRate = 60;
};

class Screen {
 public:
  static int Width();
  static int Height();
  static float Dpi();
  static Rect SafeArea();
  static std::vector<Resolution> Resolutions();

  // Test controls.
  static void SetSize(int width, int height);
  static void SetSafeArea(Rect area);
  static void SetDpi(float dpi);
  static void SetResolutions(std::vector<Resolution> list);
};

}  // namespace cp::engine
