#pragma once

namespace cp::app {

// The main screen's UI under a screen canvas: a gradient backdrop, a table disc with its rim, and a hand of
// cards, so the screen has a picture to show (and to save with --screenshot).
void BuildMainScreen();

}  // namespace cp::app
