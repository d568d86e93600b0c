#pragma once
// The base of everything the UI draws. A graphic has a colour, a material, a texture and a raycast target flag;
// its mesh is built in the frame's UI phase (CanvasUpdate) when its vertices were marked dirty: the graphic fills a
// VertexHelper (OnPopulateMesh), then every mesh modifier on its node edits it in component order, and the result
// is kept for drawing (mesh()). Enabling a graphic, resizing its rect and changing its colour or what it shows mark
// it; a graphic that belongs to no scene object is never rebuilt. The rasteriser draws the kept mesh.
#include <memory>
#include <vector>

#include "platform/engine/Camera.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Texture.h"
#include "platform/ui/Material.h"
#include "platform/ui/VertexHelper.h"

namespace cp::ui {

class Canvas;
class Graphic;

// Edits a graphic's mesh after the graphic filled it.
class IMeshModifier {
 public:
  virtual ~IMeshModifier() = default;
  virtual void ModifyMesh(VertexHelper& vh) = 0;
};

// Narrows which points of a graphic take pointer hits.
class ICanvasRaycastFilter {
 public:
  virtual ~ICanvasRaycastFilter() = default;
  virtual bool IsRaycastLocationValid(cp::engine::Vector2 screenPoint, const cp::engine::Camera* eventCamera) = 0;
};

// The sizes a layout asks of an element.
class ILayoutElement {
 public:
  virtual ~ILayoutElement() = default;
  virtual void CalculateLayoutInputHorizontal() = 0;
  virtual void CalculateLayoutInputVertical() = 0;
  virtual float minWidth() const = 0;
  virtual float preferredWidth() const = 0;
  virtual float flexibleWidth() const = 0;
  virtual float minHeight() const = 0;
  virtual float preferredHeight() const = 0;
  virtual float flexibleHeight() const = 0;
  virtual int layoutPriority() const = 0;
};

class ISerializationCallbackReceiver {
 public:
  virtual ~ISerializationCallbackReceiver() = default;
  virtual void OnBeforeSerialize() = 0;
  virtual void OnAfterDeserialize() = 0;
};

class Graphic : public cp::engine::Component {
 public:
  const cp::engine::Color& color() const { return m_Color; }
  // A different colour marks the vertices dirty.
  void color(cp::engine::Color value);
  bool raycastTarget = true;

  // The material set on the graphic, or its default.
  std::shared_ptr<Material> material() const { return m_Material ? m_Material : defaultMaterial(); }
  // Null restores the default; a change marks the material dirty.
  void material(std::shared_ptr<Material> value);
  virtual std::shared_ptr<Material> defaultMaterial() const { return Material::defaultUI(); }
  // The texture the mesh samples: the shared white texture unless a subclass shows one.
  virtual std::shared_ptr<cp::engine::Texture2D> mainTexture() const { return cp::engine::Texture2D::whiteTexture(); }

  cp::engine::RectTransform* rectTransform() const;
  // The nearest canvas at or above the graphic's node (null without one).
  Canvas* canvas() const;
  // The rect in local space (all zero without a rect transform).
  cp::engine::Rect GetPixelAdjustedRect() const;

  virtual void SetAllDirty();
  virtual void SetLayoutDirty();
  virtual void SetVerticesDirty();
  virtual void SetMaterialDirty();

  // Builds the mesh now: OnPopulateMesh, then the node's mesh modifiers.
  void Rebuild();
  const Mesh& mesh() const { return mesh_; }

  // Whether the screen point may hit this graphic: active and enabled, and every enabled raycast filter on its
  // node (itself included) accepts it. The point is not tested against the rect here.
  virtual bool Raycast(cp::engine::Vector2 screenPoint, const cp::engine::Camera* eventCamera);

  void OnEnable() override { SetAllDirty(); }
  void OnRectTransformDimensionsChange() override { SetVerticesDirty(); }

  // Test controls: requests so far and rebuilds done.
  int LayoutDirtyCount() const { return layoutDirty_; }
  int VerticesDirtyCount() const { return verticesDirty_; }
  int MaterialDirtyCount() const { return materialDirty_; }
  int RebuildCount() const { return rebuilds_; }

 protected:
  // The plain quad over the rect: texture coordinates 0 to 1, the graphic colour.
  virtual void OnPopulateMesh(VertexHelper& vh);
  // Copies what a scene stores of a graphic (colour, material, raycast target, maskable) to a copy.
  void CopyGraphicSettings(Graphic& to) const;

  cp::engine::Color m_Color{1, 1, 1, 1};
  std::shared_ptr<Material> m_Material;

 private:
  Mesh mesh_;
  int layoutDirty_ = 0, verticesDirty_ = 0, materialDirty_ = 0, rebuilds_ = 0;
};

// A graphic that the masks above it clip (Mask.h); with `maskable` false they do not.
class MaskableGraphic : public Graphic {
 public:
  bool maskable = true;
};

// The base of mesh effects: a component beside a graphic that edits its mesh; enabling or disabling it rebuilds
// the graphic.
class BaseMeshEffect : public cp::engine::Component, public IMeshModifier {
 public:
  Graphic* graphic() const;
  bool IsActive() const { return IsActiveAndEnabled(); }
  void OnEnable() override { Dirty(); }
  void OnDisable() override { Dirty(); }

 protected:
  void Dirty() const {
    if (auto* g = graphic()) g->SetVerticesDirty();
  }
};

}  // namespace cp::ui
