#pragma once
// UI meshes: a vertex is a position in the graphic's local space (relative to its pivot), a 32-bit colour and one
// texture coordinate pair. A graphic fills its mesh through a VertexHelper at its rebuild; mesh modifiers then
// edit the helper (indexed, or as a triangle list), and the result is kept as the graphic's Mesh.
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Texture.h"

namespace cp::ui {

// A float colour as 32 bits: each channel round(clamp(c, 0, 1) x 255), halves to the even neighbour.
inline cp::engine::Color32 ToColor32(cp::engine::Color c) {
  auto ch = [](float v) {
    v = std::isnan(v) ? 0.0f : (v < 0 ? 0.0f : (v > 1 ? 1.0f : v));
    return static_cast<std::uint8_t>(std::nearbyint(v * 255.0f));
  };
  return {ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}
inline cp::engine::Color ToColor(cp::engine::Color32 c) {
  return {static_cast<float>(c.r) / 255.0f, static_cast<float>(c.g) / 255.0f, static_cast<float>(c.b) / 255.0f,
          static_cast<float>(c.a) / 255.0f};
}

struct UIVertex {
  cp::engine::Vector3 position;
  cp::engine::Color32 color{255, 255, 255, 255};
  cp::engine::Vector2 uv0;
  friend bool operator==(const UIVertex&, const UIVertex&) = default;
};

struct Mesh {
  std::vector<UIVertex> vertices;
  std::vector<int> indices;  // three per triangle
  void Clear() {
    vertices.clear();
    indices.clear();
  }
};

class VertexHelper {
 public:
  void Clear() {
    verts_.clear();
    indices_.clear();
  }
  int currentVertCount() const { return static_cast<int>(verts_.size()); }
  int currentIndexCount() const { return static_cast<int>(indices_.size()); }

  void AddVert(cp::engine::Vector3 position, cp::engine::Color32 color, cp::engine::Vector2 uv0) {
    verts_.push_back({position, color, uv0});
  }
  void AddVert(const UIVertex& v) { verts_.push_back(v); }
  void AddTriangle(int a, int b, int c) { indices_.insert(indices_.end(), {a, b, c}); }
  // Four vertices and the triangles (0, 1, 2), (2, 3, 0) over them.
  void AddUIVertexQuad(const UIVertex (&quad)[4]) {
    const int i = currentVertCount();
    for (const UIVertex& v : quad) AddVert(v);
    AddTriangle(i, i + 1, i + 2);
    AddTriangle(i + 2, i + 3, i);
  }
  // Out-of-range indices are ignored (the vertex is left as it was).
  void PopulateUIVertex(UIVertex& v, int i) const {
    if (i >= 0 && i < currentVertCount()) v = verts_[static_cast<std::size_t>(i)];
  }
  void SetUIVertex(const UIVertex& v, int i) {
    if (i >= 0 && i < currentVertCount()) verts_[static_cast<std::size_t>(i)] = v;
  }
  // The mesh as a triangle list: three vertices per triangle, in index order.
  void GetUIVertexStream(std::vector<UIVertex>& stream) const {
    stream.clear();
    for (int i : indices_)
      if (i >= 0 && i < currentVertCount()) stream.push_back(verts_[static_cast<std::size_t>(i)]);
  }
  // Appends a triangle list (three vertices per triangle).
  void AddUIVertexTriangleStream(const std::vector<UIVertex>& stream) {
    for (std::size_t k = 0; k + 2 < stream.size(); k += 3) {
      const int i = currentVertCount();
      AddVert(stream[k]);
      AddVert(stream[k + 1]);
      AddVert(stream[k + 2]);
      AddTriangle(i, i + 1, i + 2);
    }
  }
  void FillMesh(Mesh& mesh) const {
    mesh.vertices = verts_;
    mesh.indices = indices_;
  }
  const std::vector<UIVertex>& vertices() const { return verts_; }
  const std::vector<int>& indices() const { return indices_; }

 private:
  std::vector<UIVertex> verts_;
  std::vector<int> indices_;
};

}  // namespace cp::ui
