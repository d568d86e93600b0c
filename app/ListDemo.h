#pragma once

namespace cp::app {

// The main scene's list views, as the scene holds them: a vertical view with a wrap-around grid (its first cell
// the template) and one with a multi-layout list (a header and a card template, hidden), and a script component
// of the game's own that fills both and scrolls them.
void BuildListDemo();

}  // namespace cp::app
