#pragma once
// An image element: shows its override sprite when one is set, else its sprite, tinted by its colour. A change
// of what it shows marks it for a graphic rebuild in the frame's UI phase.
#include <memory>

#include "platform/engine/CanvasUpdate.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Sprite.h"

namespace cp::ui {

class Image : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "Image";

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> s) {
    if (s == sprite_) return;
    sprite_ = std::move(s);
    SetDirty();
  }
  // The sprite shown: the override when set, else the sprite.
  const std::shared_ptr<Sprite>& overrideSprite() const { return override_ ? override_ : sprite_; }
  void SetOverrideSprite(std::shared_ptr<Sprite> s) {
    if (s == override_) return;
    override_ = std::move(s);
    SetDirty();
  }
  cp::engine::Color color;
  // The shown sprite's pixels per unit over the canvas's reference pixels per unit (100 without either).
  float pixelsPerUnit() const {
    const auto& s = overrideSprite();
    float spritePpu = s ? s->pixelsPerUnit : 100;
    const Canvas* canvas = Node() ? Canvas::Of(Node()) : nullptr;
    float ref = canvas ? canvas->referencePixelsPerUnit : 100;
    return ref != 0 ? spritePpu / ref : spritePpu;
  }
  int RebuildCount() const { return rebuilds_; }

  std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override {
    auto copy = std::make_shared<Image>();
    copy->sprite_ = sprite_;
    copy->override_ = override_;
    copy->color = color;
    return copy;
  }

 private:
  void SetDirty() {
    cp::engine::CanvasUpdate::MarkGraphicRebuild(this, [this] { ++rebuilds_; });
  }
  std::shared_ptr<Sprite> sprite_, override_;
  int rebuilds_ = 0;
};

}  // namespace cp::ui
