#pragma once
// The start-up scene's content: the controller on the root object "StartupScene", the two dialogs, the
// progress display and the splash with its video player, wired together as the controller expects.
#include <string>

#include "platform/engine/Scenode.h"
#include "startup/StartupSceneBehaviour.h"

namespace VozIrarozari {

struct StartupSceneLayout {
  double splashClipSeconds = 2.0;  // length of the splash clip
  float splashMaxDuration = 10;    // the longest the splash shows, in real seconds
};

// Builds the scene's objects (call from the scene's builder) and returns the controller.
StartupSceneBehaviour* BuildStartupScene(const StartupSceneLayout& layout = {});

}  // namespace VozIrarozari
