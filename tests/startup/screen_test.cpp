// The start-up's frames as the rasteriser draws them: the splash over the whole screen, then the progress
// display's bar filled to the value the stages set.
#include <gtest/gtest.h>

#include <memory>

#include "platform/engine/Clock.h"
#include "platform/engine/Engine.h"
#include "platform/engine/SystemInfo.h"
#include "platform/ui/FrameBuffer.h"
#include "platform/ui/Rasteriser.h"
#include "startup/StartupScene.h"

namespace {

using cp::engine::Color32;

TEST(StartupScreen, TheSplashAndTheProgressBarAreDrawn) {
  cp::engine::Engine::Get().SetClock(std::make_unique<cp::engine::VirtualClock>(30));
  cp::engine::Screen::SetResolution(1280, 720);
  auto* controller = VozIrarozari::BuildStartupScene();
  cp::ui::FrameBuffer frame;
  cp::ui::Rasteriser::Render(frame);
  ASSERT_EQ(frame.width(), 1280);
  for (auto [x, y] : {std::pair{5, 5}, std::pair{640, 360}, std::pair{1274, 714}}) {
    const Color32 c = frame.At(x, y);
    EXPECT_GT(c.b, 40) << x << "," << y << ": the splash covers the screen";
    EXPECT_LT(c.r + c.g, 80) << x << "," << y;
  }

  controller->splashScreen->StopSplash();
  controller->updateProgressBar->SetProgress(0.25f);
  cp::ui::Rasteriser::Render(frame);
  // The bar runs from x 80 to 1200 at y 110: filled over its first quarter, the track after it.
  const Color32 filled = frame.At(200, 110), track = frame.At(900, 110), above = frame.At(640, 200);
  EXPECT_GT(filled.g, 150);
  EXPECT_GT(filled.g, filled.r + 60);
  EXPECT_LT(track.g, 80);
  EXPECT_GT(track.r + track.g + track.b, 90);
  EXPECT_EQ(above.r + above.g + above.b, 0) << "nothing but the display is drawn once the splash is gone";
  controller->updateProgressBar->SetProgress(0.9f);
  cp::ui::Rasteriser::Render(frame);
  EXPECT_GT(frame.At(900, 110).g, 150);
  cp::engine::Engine::Get().DestroyImmediate(controller->Node());
}

}  // namespace
