#pragma once
// An image element: draws its override sprite when one is set, else its sprite, tinted by its colour, as one of
// four types: simple (the sprite over the rect, optionally keeping its aspect), sliced (nine pieces: the border
// keeps its size), tiled (the centre repeated at the sprite's size) or filled (the simple picture cut to a part:
// a bar from one edge, or a sector swept around a corner, an edge's midpoint or the centre). A change of what it
// shows marks it for a graphic rebuild in the frame's UI phase.
#include <algorithm>
#include <memory>

#include "platform/engine/Math.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace cp::ui {

class Image : public MaskableGraphic, public ICanvasRaycastFilter, public ILayoutElement {
 public:
  static constexpr const char* kTypeName = "Image";
  enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
  enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  // Fill origins, per method.
  enum class OriginHorizontal { Left = 0, Right = 1 };
  enum class OriginVertical { Bottom = 0, Top = 1 };
  enum class Origin90 { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
  enum class Origin180 { Bottom = 0, Left = 1, Top = 2, Right = 3 };
  enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

  const std::shared_ptr<Sprite>& sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> s);
  // The sprite shown: the override when set, else the sprite.
  const std::shared_ptr<Sprite>& overrideSprite() const { return override_ ? override_ : sprite_; }
  void SetOverrideSprite(std::shared_ptr<Sprite> s);

  Type type() const { return type_; }
  void SetType(Type t) { Set(type_, t); }
  bool preserveAspect() const { return preserveAspect_; }
  void SetPreserveAspect(bool on) { Set(preserveAspect_, on); }
  bool fillCenter() const { return fillCenter_; }
  void SetFillCenter(bool on) { Set(fillCenter_, on); }
  float pixelsPerUnitMultiplier() const { return ppuMultiplier_; }
  void SetPixelsPerUnitMultiplier(float m) { Set(ppuMultiplier_, m > 0.01f ? m : 0.01f); }
  bool hasBorder() const;

  // The filled type: how much shows (0 to 1), from which origin (a value of the method's origin enum; others
  // wrap round), and for the radial methods which way the sector sweeps.
  FillMethod fillMethod() const { return fillMethod_; }
  void SetFillMethod(FillMethod m) { Set(fillMethod_, m); }
  int fillOrigin() const { return fillOrigin_; }
  void SetFillOrigin(int origin) { Set(fillOrigin_, origin); }
  float fillAmount() const { return fillAmount_; }
  // Clamped to 0..1 (NaN reads as 0).
  void SetFillAmount(float amount) { Set(fillAmount_, amount >= 0 ? std::min(amount, 1.0f) : 0.0f); }
  bool fillClockwise() const { return fillClockwise_; }
  void SetFillClockwise(bool on) { Set(fillClockwise_, on); }

  // The shown sprite's pixels per unit over the canvas's reference pixels per unit (100 without either).
  float pixelsPerUnit() const;
  float multipliedPixelsPerUnit() const { return pixelsPerUnit() * ppuMultiplier_; }
  std::shared_ptr<cp::engine::Texture2D> mainTexture() const override;
  // Sizes the rect to the shown sprite at its pixels per unit (anchors collapsed to the minimum).
  virtual void SetNativeSize();

  // Every point of the rect takes hits (no alpha threshold is offered).
  bool IsRaycastLocationValid(cp::engine::Vector2, const cp::engine::Camera*) override { return true; }

  // Layout sizes: the shown sprite's size at its pixels per unit.
  void CalculateLayoutInputHorizontal() override {}
  void CalculateLayoutInputVertical() override {}
  float minWidth() const override { return 0; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1; }
  float minHeight() const override { return 0; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1; }
  int layoutPriority() const override { return 0; }

  std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override;

 protected:
  void OnPopulateMesh(VertexHelper& vh) override;

  // Mirror axes for the shared mesh helpers: a mirrored axis repeats its first half.
  struct Mirror {
    bool x = false, y = false;
  };
  // The rect the sprite covers (xmin, ymin, xmax, ymax): its padding cut off, shrunk to the sprite's aspect on one
  // axis (placed by the pivot) when asked. A zero sprite size leaves that axis whole.
  cp::engine::Vector4 DrawingDimensions(const Sprite* s, bool preserveAspect) const;
  // Borders scaled to the adjusted rect, then shrunk together where the rect is smaller than both borders (twice
  // the left or bottom border on a mirrored axis).
  cp::engine::Vector4 AdjustedBorders(cp::engine::Vector4 border, cp::engine::Rect adjustedRect, Mirror m) const;
  static void AddQuad(VertexHelper& vh, cp::engine::Vector2 posMin, cp::engine::Vector2 posMax,
                      cp::engine::Color32 color, cp::engine::Vector2 uvMin, cp::engine::Vector2 uvMax);
  // The tiled mesh of `s`; tiles in odd columns (rows) of a mirrored axis take their texture backwards.
  void TiledMesh(VertexHelper& vh, const Sprite* s, Mirror m) const;
  void CopyImageSettings(Image& to) const;

 private:
  template <class T>
  void Set(T& field, T value) {
    if (field == value) return;
    field = value;
    SetVerticesDirty();
  }
  void SimpleMesh(VertexHelper& vh, const Sprite* s) const;
  void SlicedMesh(VertexHelper& vh, const Sprite* s) const;
  void FilledMesh(VertexHelper& vh, const Sprite* s) const;

  std::shared_ptr<Sprite> sprite_, override_;
  Type type_ = Type::Simple;
  bool preserveAspect_ = false;
  bool fillCenter_ = true;
  float ppuMultiplier_ = 1;
  FillMethod fillMethod_ = FillMethod::Radial360;
  int fillOrigin_ = 0;
  float fillAmount_ = 1;
  bool fillClockwise_ = true;
};

}  // namespace cp::ui
