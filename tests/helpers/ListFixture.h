#pragma once
// The canonical scroll-list scene the list tests share (the base here; the wrap-around grid and the multi-layout
// list stand on it too):
//
//   Root      1000 x 1000 UI root at the world origin, pivot in its centre
//   └ View    400 x 600, centred in the root, carries the ScrollRect (its rect is the view)
//     └ Viewport  stretched over the view (anchors 0..1, size delta 0), pivot at its top-left
//       └ Content 400 x 1200, anchored and pivoted at the viewport's top-left: content-local (0, 0) is the
//                 view's top-left corner, cells go downwards (negative y) for a vertical list
//         └ Cell  a 100 x 100 template cell, pivot in its centre, at (50, -50)
//
// World coordinates equal root-local ones (the root is unscaled at the origin), so the view spans x -200..200
// and y -300..300. The scroll rect is vertical unless `horizontal` is asked for.
#include <string>

#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/ScrollRect.h"

namespace cp::testing {

struct ListScene {
  cp::engine::Scenode* root = nullptr;
  cp::engine::RectTransform* rootRect = nullptr;
  cp::engine::RectTransform* view = nullptr;
  cp::ui::ScrollRect* scroll = nullptr;
  cp::engine::RectTransform* viewport = nullptr;
  cp::engine::RectTransform* content = nullptr;
  cp::engine::RectTransform* cell = nullptr;

  static cp::engine::RectTransform* Rect(cp::engine::Scenode* parent, const std::string& name,
                                          cp::engine::Vector2 size, cp::engine::Vector2 anchorMin = {0.5f, 0.5f},
                                          cp::engine::Vector2 anchorMax = {0.5f, 0.5f},
                                          cp::engine::Vector2 pivot = {0.5f, 0.5f}) {
    auto* node = parent ? cp::engine::Scenode::Create(name, parent) : cp::engine::Scenode::Create(name);
    auto* rt = node->AddComponent<cp::engine::RectTransform>();
    rt->SetAnchorMin(anchorMin);
    rt->SetAnchorMax(anchorMax);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition({0, 0});
    return rt;
  }

  static ListScene Make(bool horizontal = false) {
    ListScene s;
    s.rootRect = Rect(nullptr, "Root", {1000, 1000});
    s.root = s.rootRect->Node();
    s.view = Rect(s.root, "View", {400, 600});
    s.scroll = s.view->Node()->AddComponent<cp::ui::ScrollRect>();
    s.viewport = Rect(s.view->Node(), "Viewport", {0, 0}, {0, 0}, {1, 1}, {0, 1});
    s.content = Rect(s.viewport->Node(), "Content", {400, 1200}, {0, 1}, {0, 1}, {0, 1});
    s.cell = Rect(s.content->Node(), "Cell", {100, 100}, {0, 1}, {0, 1});
    s.cell->SetAnchoredPosition({50, -50});
    s.scroll->content = s.content;
    s.scroll->viewport = s.viewport;
    s.scroll->horizontal = horizontal;
    s.scroll->vertical = !horizontal;
    return s;
  }
};

}  // namespace cp::testing
