#pragma once
// The two mask components. Both clip what the graphics below their node draw (not the graphics on the node
// itself); a graphic whose `maskable` is false is exempt. Masks inside masks intersect.
//  - RectMask: clips to its rect, as the screen rectangle that bounds the rect's four corners.
//  - Mask: clips to the shape the graphic on its node draws (every pixel where that graphic's alpha passes 0.001);
//    with `showMaskGraphic` false the graphic shapes the mask but is not seen. Without a graphic on its node the
//    mask does nothing; while that graphic is not drawn, nothing below the mask is.
#include <memory>

#include "platform/engine/Component.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/Graphic.h"

namespace cp::ui {

class RectMask : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "RectMask";

  cp::engine::RectTransform* rectTransform() const {
    return Node() ? Node()->GetComponent<cp::engine::RectTransform>() : nullptr;
  }
  std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override { return std::make_shared<RectMask>(); }
};

class Mask : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "Mask";
  bool showMaskGraphic = true;

  // The graphic on the mask's node (null without one).
  Graphic* graphic() const { return Node() ? Node()->GetComponent<Graphic>() : nullptr; }
  // Whether it masks: active, enabled and with a graphic.
  bool MaskEnabled() const { return IsActiveAndEnabled() && graphic() != nullptr; }
  std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override {
    auto copy = std::make_shared<Mask>();
    copy->showMaskGraphic = showMaskGraphic;
    return copy;
  }
};

}  // namespace cp::ui
