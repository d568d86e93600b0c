/*
 * Sizes UI rects to their content and places children in grid cells. A rebuild walks the active
 * subtree depth first, so descendants are laid out before their ancestors. On one node the fitter
 * runs before the grid, because the grid reads the rect's size to choose its columns and cell
 * positions.
 */
#include "platform/ui/Layout.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Text.h"

namespace cp::ui {

using cp::engine::RectTransform;
using cp::engine::Scenode;
using cp::engine::Vector2;

namespace {
std::vector<RectTransform*> ActiveChildRects(Scenode* node) {
  std::vector<RectTransform*> out;
  for (const auto& c : node->Children())
    if (c->ActiveInHierarchy())
      if (auto* r = c->GetComponent<RectTransform>()) out.push_back(r);
  return out;
}

void Rebuild(Scenode* node) {
  for (const auto& c : node->Children())
    if (c->ActiveInHierarchy()) Rebuild(c.get());
  if (auto* fitter = node->GetComponent<ContentSizeFitter>(); fitter && fitter->Enabled()) fitter->SetLayout();
  if (auto* grid = node->GetComponent<GridLayoutGroup>(); grid && grid->Enabled()) grid->SetLayout();
}
}  // namespace

// Divisions round up: 7 children in 3 fixed columns give (7 + 2) / 3 = 3 rows. The divisor is at
// least 1 in each mode, here and in SetLayout.
void GridLayoutGroup::GridSize(int count, float width, int& columns, int& rows) const {
  const int n = std::max(constraintCount, 1);
  if (constraint == Constraint::FixedColumnCount) {
    columns = n;
    rows = (count + n - 1) / n;
  } else if (constraint == Constraint::FixedRowCount) {
    rows = n;
    columns = (count + n - 1) / n;
  } else {
    const float step = cellSize.x + spacing.x;
    // The last column has no gap after it, hence the added spacing: width 320, cells of 100 and
    // gaps of 10 give 330 / 110 = 3 columns.
    columns = step > 0 ? std::max(1, static_cast<int>(std::floor((width + spacing.x) / step))) : 1;
    rows = (count + columns - 1) / columns;
  }
}

Vector2 GridLayoutGroup::PreferredSize() const {
  auto* rect = Node()->GetComponent<RectTransform>();
  int columns = 0, rows = 0;
  GridSize(static_cast<int>(ActiveChildRects(Node()).size()), rect ? rect->Size().x : 0, columns, rows);
  auto extent = [](int n, float cell, float gap) { return n > 0 ? static_cast<float>(n) * cell + static_cast<float>(n - 1) * gap : 0.0f; };
  return {extent(columns, cellSize.x, spacing.x), extent(rows, cellSize.y, spacing.y)};
}

void GridLayoutGroup::SetLayout() {
  auto* rect = Node()->GetComponent<RectTransform>();
  if (!rect) return;
  const auto children = ActiveChildRects(Node());
  int columns = 0, rows = 0;
  GridSize(static_cast<int>(children.size()), rect->Size().x, columns, rows);
  const cp::engine::Rect r = rect->GetRect();
  for (std::size_t i = 0; i < children.size(); ++i) {
    // A fixed row count fills column by column: with 2 rows, child 3 lands in column 1, row 1. The
    // other modes fill row by row.
    const int col = constraint == Constraint::FixedRowCount ? static_cast<int>(i) / rows : static_cast<int>(i) % columns;
    const int row = constraint == Constraint::FixedRowCount ? static_cast<int>(i) % rows : static_cast<int>(i) / columns;
    RectTransform* c = children[i];
    // Children take the rect's centre as anchor so their position is a plain offset from it.
    c->SetAnchorMin({0.5f, 0.5f});
    c->SetAnchorMax({0.5f, 0.5f});
    c->SetSizeDelta(cellSize);
    const Vector2 pivot = c->Pivot();
    const float left = r.x + static_cast<float>(col) * (cellSize.x + spacing.x);
    const float top = r.y + r.height - static_cast<float>(row) * (cellSize.y + spacing.y);
    const Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
    // This is where the child's pivot falls in its cell, measured from the rect's centre. With r =
    // (-150, -100, 300, 200), cells of 100 x 50, gaps of 10 and a central pivot, column 1, row 1
    // has left -40 and top 40, giving (10, 15).
    c->SetAnchoredPosition(Vector2{left + pivot.x * cellSize.x, top - (1 - pivot.y) * cellSize.y} - centre);
  }
}

void ContentSizeFitter::SetLayout() {
  auto* rect = Node()->GetComponent<RectTransform>();
  if (!rect) return;
  Vector2 size = rect->SizeDelta();
  const Vector2 preferred = cp::ui::PreferredSize(Node());
  if (horizontalFit == FitMode::PreferredSize) size.x = preferred.x;
  if (verticalFit == FitMode::PreferredSize) size.y = preferred.y;
  if (horizontalFit == FitMode::MinSize) size.x = 0;
  if (verticalFit == FitMode::MinSize) size.y = 0;
  rect->SetSizeDelta(size);
}

// The larger value wins on each axis, so a layout element can raise what the text or grid asks for
// but not lower it: text 80 wide with a preferredWidth of 50 stays 80.
Vector2 PreferredSize(Scenode* node) {
  Vector2 p;
  if (auto* text = node->GetComponent<Text>()) p = {text->preferredWidth(), text->preferredHeight()};
  if (auto* grid = node->GetComponent<GridLayoutGroup>()) {
    const Vector2 g = grid->PreferredSize();
    p = {std::max(p.x, g.x), std::max(p.y, g.y)};
  }
  if (auto* e = node->GetComponent<LayoutElement>()) {
    if (e->preferredWidth >= 0) p.x = std::max(p.x, e->preferredWidth);
    if (e->preferredHeight >= 0) p.y = std::max(p.y, e->preferredHeight);
  }
  return p;
}

void LayoutRebuilder::ForceRebuildLayoutImmediate(RectTransform* rect) {
  if (!rect || !rect->Node()) return;
  Journal().push_back(rect->Node()->Name());
  Rebuild(rect->Node());
}

std::vector<std::string>& LayoutRebuilder::Journal() {
  static std::vector<std::string> journal;
  return journal;
}

}  // namespace cp::ui
