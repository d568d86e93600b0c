#pragma once
// Shows a texture over its rect through a uv rectangle. The texture is an object, or a name looked up in the
// texture registry when drawn (a video's output is named before it exists).
#include <memory>
#include <string>

#include "platform/engine/Texture.h"
#include "platform/ui/Graphic.h"

namespace cp::ui {

class RawImage : public MaskableGraphic {
 public:
  static constexpr const char* kTypeName = "RawImage";

  // The name of what it shows (empty when it shows a texture object).
  const std::string& Texture() const { return name_; }
  void SetTexture(std::string name) {
    name_ = std::move(name);
    texture_.reset();
    SetMaterialDirty();
  }
  void SetTexture(std::shared_ptr<cp::engine::Texture2D> texture) {
    if (texture == texture_ && name_.empty()) return;
    texture_ = std::move(texture);
    name_.clear();
    SetMaterialDirty();
  }
  // The texture shown: the object, else the named one, else the white texture.
  std::shared_ptr<cp::engine::Texture2D> mainTexture() const override {
    if (texture_) return texture_;
    if (!name_.empty())
      if (auto t = cp::engine::Texture2D::Find(name_)) return t;
    return cp::engine::Texture2D::whiteTexture();
  }
  cp::engine::Rect uvRect() const { return uvRect_; }
  void SetUvRect(cp::engine::Rect r) {
    if (r == uvRect_) return;
    uvRect_ = r;
    SetVerticesDirty();
  }

  std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override {
    auto copy = std::make_shared<RawImage>();
    CopyGraphicSettings(*copy);
    copy->name_ = name_;
    copy->texture_ = texture_;
    copy->uvRect_ = uvRect_;
    return copy;
  }

 protected:
  void OnPopulateMesh(VertexHelper& vh) override {
    const cp::engine::Rect r = GetPixelAdjustedRect();
    const cp::engine::Rect uv = uvRect_;
    const cp::engine::Color32 c = ToColor32(m_Color);
    vh.Clear();
    vh.AddVert({r.x, r.y, 0}, c, {uv.x, uv.y});
    vh.AddVert({r.x, r.y + r.height, 0}, c, {uv.x, uv.y + uv.height});
    vh.AddVert({r.x + r.width, r.y + r.height, 0}, c, {uv.x + uv.width, uv.y + uv.height});
    vh.AddVert({r.x + r.width, r.y, 0}, c, {uv.x + uv.width, uv.y});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
  }

 private:
  std::string name_;
  std::shared_ptr<cp::engine::Texture2D> texture_;
  cp::engine::Rect uvRect_{0, 0, 1, 1};
};

}  // namespace cp::ui
