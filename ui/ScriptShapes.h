#pragma once
namespace VozIrarozari::List {

// Makes every new script environment accept script functions as the list item callbacks:
// (GridLoopItem, int, int), (int, GridLoopItem) and (GridLoopItem), the item view hooks (bool, object,
// object[]) and the pools' create functions (returning an IElement).
void InstallListItemShapes();

}  // namespace VozIrarozari::List
