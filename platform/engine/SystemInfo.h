#pragma once
// Device, graphics and screen facts of the desktop player. Any thread may read; the player (or a test) sets
// them before the first frame.
#include <string>
#include <vector>

#include "platform/engine/Math.h"

namespace cp::engine {

struct GraphicsFacts {
  std::string deviceName = "CardPlexa Desktop Renderer";
  std::string deviceVendor = "CardPlexa";
  std::string deviceVersion = "OpenGL 4.5 (desktop)";
  int deviceType = 17;  // the engine's graphics API numbering: 8 OpenGL ES 2, 11 OpenGL ES 3, 17 desktop OpenGL
  int memorySize = 1024;  // MB
  bool multiThreaded = false;
  int supportedRenderTargetCount = 8;
};

class SystemInfo {
 public:
  static GraphicsFacts Graphics();
  static void SetGraphics(GraphicsFacts facts);
  // The engine's version text, the system language's name and the current culture's name.
  static std::string EngineVersion();
  static std::string SystemLanguage();
  static std::string CultureName();
  static void SetLanguage(std::string language, std::string culture);
  static bool IsDevelopmentBuild();
  static void SetDevelopmentBuild(bool on);
};

struct Resolution {
  int width = 0, height = 0, refreshRate = 60;
};

// The screen: size in pixels, the safe area (the part not covered by notches and rounded corners, in pixels from
// the bottom-left corner) and the resolutions the display offers. A new size resets the safe area to the whole
// screen.
class Screen {
 public:
  static int Width();
  static int Height();
  static void SetResolution(int width, int height);
  // The same, with full-screen on or off (a desktop window otherwise).
  static void SetResolution(int width, int height, bool fullScreen);
  static bool FullScreen();
  static float Dpi();
  static void SetDpi(float dpi);
  static Rect SafeArea();
  static void SetSafeArea(Rect area);
  static std::vector<Resolution> Resolutions();
  static void SetResolutions(std::vector<Resolution> list);
  // Seconds of idle before the display dims: kNeverSleep keeps it on, kSystemSetting (the default) follows the
  // device's own setting.
  static constexpr int kNeverSleep = -1, kSystemSetting = -2;
  static int SleepTimeout();
  static void SetSleepTimeout(int seconds);
};

}  // namespace cp::engine
