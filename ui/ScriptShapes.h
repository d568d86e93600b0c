#pragma once
namespace VozIrarozari::List {

// Makes every new script environment accept script functions as the list item callbacks:
// (GridLoopItem, int, int) and (int, GridLoopItem).
void InstallListItemShapes();

}  // namespace VozIrarozari::List
