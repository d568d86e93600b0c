#pragma once
// Layout of the stand-in toolkit: layout elements that state sizes, a grid layout group that places its children
// in cells, and a content-size fitter that sizes its rect to its content's preferred size. Layout runs when
// LayoutRebuilder::ForceRebuildLayoutImmediate asks for it: the subtree's children first, then the node (fitters
// size the rect, then groups place the children).
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"

namespace cp::ui {

// Sizes a node states for layout; a negative value states nothing.
class LayoutElement : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "LayoutElement";
  float minWidth = -1, minHeight = -1, preferredWidth = -1, preferredHeight = -1, flexibleWidth = -1,
        flexibleHeight = -1;
};

class GridLayoutGroup : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "GridLayoutGroup";
  enum class Constraint { Flexible = 0, FixedColumnCount = 1, FixedRowCount = 2 };
  Constraint constraint = Constraint::Flexible;
  int constraintCount = 2;
  cp::engine::Vector2 cellSize{100, 100};
  cp::engine::Vector2 spacing;

  // Columns and rows for `count` children in a rect `width` wide.
  void GridSize(int count, float width, int& columns, int& rows) const;
  cp::engine::Vector2 PreferredSize() const;
  // Places the active children row by row from the top-left corner, each one cell in size.
  void SetLayout();
};

class ContentSizeFitter : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "ContentSizeFitter";
  enum class FitMode { Unconstrained = 0, MinSize = 1, PreferredSize = 2 };
  FitMode horizontalFit = FitMode::Unconstrained;
  FitMode verticalFit = FitMode::Unconstrained;
  void SetLayout();
};

// What a node asks for in layout: the largest preferred size its layout components state.
cp::engine::Vector2 PreferredSize(cp::engine::Scenode* node);

struct LayoutRebuilder {
  static void ForceRebuildLayoutImmediate(cp::engine::RectTransform* rect);
  // Test control: the names of the nodes rebuilt by request, in order.
  static std::vector<std::string>& Journal();
};

}  // namespace cp::ui
