#include "platform/ui/Rasteriser.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/engine/CanvasUpdate.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/SystemInfo.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Mask.h"

namespace cp::ui {

using cp::engine::Color32;
using cp::engine::Texture2D;
using cp::engine::Vector2;

namespace {

struct Rgba {
  float r, g, b, a;
};

struct Screen {
  double x, y;
};

// Pixel bounds [x0, x1) x [y0, y1) that drawing may touch.
struct Clip {
  int x0, y0, x1, y1;
};

int Wrap(int i, int n, bool repeat) {
  if (repeat) {
    i %= n;
    return i < 0 ? i + n : i;
  }
  return std::clamp(i, 0, n - 1);
}

Rgba Fetch(const Texture2D& t, int x, int y, bool repeat) {
  const Color32 c = t.Texel(Wrap(x, t.width(), repeat), Wrap(y, t.height(), repeat));
  return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

Rgba Sample(const Texture2D* t, float u, float v) {
  if (!t || t->width() == 0 || t->height() == 0) return {1, 1, 1, 1};
  const bool repeat = t->wrapMode == cp::engine::TextureWrapMode::Repeat;
  const float fx = u * static_cast<float>(t->width()), fy = v * static_cast<float>(t->height());
  if (t->filterMode == cp::engine::FilterMode::Point)
    return Fetch(*t, static_cast<int>(std::floor(fx)), static_cast<int>(std::floor(fy)), repeat);
  const float sx = fx - 0.5f, sy = fy - 0.5f;
  const float x0f = std::floor(sx), y0f = std::floor(sy);
  const float ax = sx - x0f, ay = sy - y0f;
  const int x0 = static_cast<int>(x0f), y0 = static_cast<int>(y0f);
  const Rgba a = Fetch(*t, x0, y0, repeat), b = Fetch(*t, x0 + 1, y0, repeat);
  const Rgba c = Fetch(*t, x0, y0 + 1, repeat), d = Fetch(*t, x0 + 1, y0 + 1, repeat);
  auto mix = [&](float p, float q, float r, float s) {
    return (p * (1 - ax) + q * ax) * (1 - ay) + (r * (1 - ax) + s * ax) * ay;
  };
  return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

std::uint8_t Byte(float v) { return static_cast<std::uint8_t>(std::nearbyint(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

void Blend(Color32& dst, Rgba src) {
  const float a = std::clamp(src.a, 0.0f, 1.0f);
  if (a <= 0) return;
  const float k = 1 - a;
  dst.r = Byte(src.r * a + dst.r / 255.0f * k);
  dst.g = Byte(src.g * a + dst.g / 255.0f * k);
  dst.b = Byte(src.b * a + dst.b / 255.0f * k);
  dst.a = Byte(a + dst.a / 255.0f * k);
}

double Edge(Screen a, Screen b, Screen p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

// Pixels on an edge belong to one of the two triangles sharing it: the one that walks the edge up (or leftwards
// along a horizontal edge).
bool Owns(Screen a, Screen b) { return b.y > a.y || (b.y == a.y && b.x < a.x); }

// The stencil that masks draw: a pixel's value is how many of the masks around the graphic being drawn hold it
// (never more: a mask lowers what it raised once its subtree is drawn), so a pixel is drawn where it reaches `ref`.
struct Stencil {
  const std::uint8_t* values = nullptr;  // null: not masked
  std::uint8_t* write = nullptr;         // set while drawing a mask's graphic: where its alpha passes, ref + 1
  int width = 0;
  std::uint8_t ref = 0;
  Clip* written = nullptr;  // grown to bound what `write` set
};

struct Draw {
  FrameBuffer& target;
  const Texture2D* texture;
  Rgba tint;
  bool grayscale;
  Clip clip;
  Stencil stencil;
  bool colour = true;  // false: only the stencil is written
};

// A mask's graphic marks the stencil where its alpha passes this.
constexpr float kMaskAlpha = 0.001f;

void Triangle(const Draw& d, Screen p[3], const UIVertex* v[3]) {
  double area = Edge(p[0], p[1], p[2]);
  if (area == 0 || !std::isfinite(area)) return;
  if (area < 0) {
    std::swap(p[1], p[2]);
    std::swap(v[1], v[2]);
    area = -area;
  }
  const double minX = std::min({p[0].x, p[1].x, p[2].x}), maxX = std::max({p[0].x, p[1].x, p[2].x});
  const double minY = std::min({p[0].y, p[1].y, p[2].y}), maxY = std::max({p[0].y, p[1].y, p[2].y});
  const int x0 = std::max(d.clip.x0, static_cast<int>(std::floor(std::max(minX - 0.5, -1.0))));
  const int x1 = std::min(d.clip.x1, static_cast<int>(std::ceil(std::min(maxX + 0.5, 1e7))));
  const int y0 = std::max(d.clip.y0, static_cast<int>(std::floor(std::max(minY - 0.5, -1.0))));
  const int y1 = std::min(d.clip.y1, static_cast<int>(std::ceil(std::min(maxY + 0.5, 1e7))));
  const bool own[3] = {Owns(p[1], p[2]), Owns(p[2], p[0]), Owns(p[0], p[1])};
  const Stencil& st = d.stencil;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::size_t at =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(st.width) + static_cast<std::size_t>(x);
      if (st.values && st.values[at] < st.ref) continue;
      const Screen c{x + 0.5, y + 0.5};
      const double w[3] = {Edge(p[1], p[2], c), Edge(p[2], p[0], c), Edge(p[0], p[1], c)};
      bool inside = true;
      for (int k = 0; k < 3 && inside; ++k) inside = w[k] > 0 || (w[k] == 0 && own[k]);
      if (!inside) continue;
      const float l0 = static_cast<float>(w[0] / area), l1 = static_cast<float>(w[1] / area),
                  l2 = static_cast<float>(w[2] / area);
      const float u = l0 * v[0]->uv0.x + l1 * v[1]->uv0.x + l2 * v[2]->uv0.x;
      const float t = l0 * v[0]->uv0.y + l1 * v[1]->uv0.y + l2 * v[2]->uv0.y;
      auto ch = [&](std::uint8_t Color32::*m) {
        return (l0 * static_cast<float>(v[0]->color.*m) + l1 * static_cast<float>(v[1]->color.*m) +
                l2 * static_cast<float>(v[2]->color.*m)) /
               255.0f;
      };
      const Rgba s = Sample(d.texture, u, t);
      Rgba out{s.r * ch(&Color32::r) * d.tint.r, s.g * ch(&Color32::g) * d.tint.g, s.b * ch(&Color32::b) * d.tint.b,
               s.a * ch(&Color32::a) * d.tint.a};
      if (st.write && out.a > kMaskAlpha) {
        st.write[at] = static_cast<std::uint8_t>(st.ref + 1);
        Clip& b = *st.written;
        b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x + 1), std::max(b.y1, y + 1)};
      }
      if (!d.colour) continue;
      if (d.grayscale) out.r = out.g = out.b = 0.299f * out.r + 0.587f * out.g + 0.114f * out.b;
      Blend(d.target.At(x, y), out);
    }
}

const cp::engine::Camera* CameraOf(const Graphic& g) {
  const Canvas* c = g.canvas();
  return c ? c->EventCamera() : nullptr;
}

Screen ToScreen(const cp::engine::Camera* cam, cp::engine::Vector3 world) {
  const Vector2 s = RectTransformUtility::WorldToScreenPoint(cam, world);
  return {s.x, s.y};
}

// Pixel bounds of the screen rectangle that bounds `a` and `b`: the pixels whose centres lie inside.
Clip PixelsOf(Screen a, Screen b) {
  auto edge = [](double v) { return static_cast<int>(std::clamp(std::ceil(v - 0.5), -1e7, 1e7)); };
  return {edge(std::min(a.x, b.x)), edge(std::min(a.y, b.y)), edge(std::max(a.x, b.x)), edge(std::max(a.y, b.y))};
}

Clip Whole(const FrameBuffer& target) { return {0, 0, target.width(), target.height()}; }

Clip Intersect(Clip a, Clip b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

void DrawMesh(FrameBuffer& target, const Graphic& graphic, Clip clip, Stencil stencil, bool colour) {
  const cp::engine::Scenode* node = graphic.Node();
  const Mesh& mesh = graphic.mesh();
  if (!node || mesh.indices.empty() || target.width() == 0 || target.height() == 0) return;
  const auto texture = graphic.mainTexture();
  const auto material = graphic.material();
  const cp::engine::Camera* cam = CameraOf(graphic);
  clip = Intersect(clip, Whole(target));
  Rgba tint{1, 1, 1, 1};
  bool grayscale = false;
  if (material) {
    tint = {material->color.r, material->color.g, material->color.b, material->color.a};
    grayscale = material->shader && material->shader->effect == Shader::Effect::Grayscale;
    if (material->IsKeywordEnabled(Rasteriser::kClipKeyword)) {
      const cp::engine::Vector4 r = material->GetVector(Rasteriser::kClipVector);
      clip = Intersect(clip, PixelsOf(ToScreen(cam, {r.x, r.y, 0}), ToScreen(cam, {r.z, r.w, 0})));
    }
  }
  if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
  stencil.width = target.width();
  const Draw d{target, texture.get(), tint, grayscale, clip, stencil, colour};
  const cp::engine::Matrix4x4 toWorld = node->LocalToWorld();
  std::vector<Screen> points;
  points.reserve(mesh.vertices.size());
  for (const UIVertex& v : mesh.vertices) points.push_back(ToScreen(cam, toWorld.MultiplyPoint(v.position)));
  const auto n = static_cast<int>(mesh.vertices.size());
  for (std::size_t k = 0; k + 2 < mesh.indices.size(); k += 3) {
    const int i0 = mesh.indices[k], i1 = mesh.indices[k + 1], i2 = mesh.indices[k + 2];
    if (i0 < 0 || i1 < 0 || i2 < 0 || i0 >= n || i1 >= n || i2 >= n) continue;
    Screen p[3] = {points[static_cast<std::size_t>(i0)], points[static_cast<std::size_t>(i1)],
                   points[static_cast<std::size_t>(i2)]};
    const UIVertex* v[3] = {&mesh.vertices[static_cast<std::size_t>(i0)], &mesh.vertices[static_cast<std::size_t>(i1)],
                            &mesh.vertices[static_cast<std::size_t>(i2)]};
    Triangle(d, p, v);
  }
}

// One walk over a tree: the stencil is kept between frames (a walk leaves it all zero), so masks cost no
// allocation once the screen's size is reached.
struct Pass {
  FrameBuffer& target;
  std::vector<std::uint8_t>* stencil = nullptr;  // taken on the first mask met

  std::uint8_t* StencilData() {
    if (!stencil) {
      static thread_local std::vector<std::uint8_t> kept;
      kept.assign(static_cast<std::size_t>(target.width()) * static_cast<std::size_t>(target.height()), 0);
      stencil = &kept;
    }
    return stencil->data();
  }
};

constexpr int kMaxMaskDepth = 255;

bool Maskable(const Graphic& g) {
  const auto* m = dynamic_cast<const MaskableGraphic*>(&g);
  return m && m->maskable;
}

// Draws the active, enabled graphics of `node` and its subtree; `underCanvas` once a canvas was passed. Masked
// graphics draw inside `clip` and where the stencil reaches `depth`; the node's masks narrow both for its subtree.
void Walk(Pass& pass, const cp::engine::Scenode* node, bool underCanvas, Clip clip, int depth) {
  if (!node || node->IsDestroyed() || !node->ActiveSelf()) return;
  if (auto* c = node->GetComponent<Canvas>()) underCanvas = c->Enabled();
  const Mask* mask = node->GetComponent<Mask>();
  if (mask && (!mask->MaskEnabled() || depth >= kMaxMaskDepth)) mask = nullptr;
  const Graphic* maskGraphic = mask ? mask->graphic() : nullptr;
  std::uint8_t* stencil = mask || depth > 0 ? pass.StencilData() : nullptr;
  const auto ref = static_cast<std::uint8_t>(depth);
  Clip written{pass.target.width(), pass.target.height(), 0, 0};  // what the mask's graphic marked
  if (underCanvas)
    for (const auto& comp : node->Components()) {
      auto* g = dynamic_cast<const Graphic*>(comp.get());
      if (!g || comp->IsDestroyed() || !comp->Enabled()) continue;
      const bool masked = Maskable(*g);
      Stencil st;
      if (masked && depth > 0) st.values = stencil, st.ref = ref;
      if (g == maskGraphic) {
        // Within the masks around it whatever its own flag says, as the stencil it raises must nest in theirs.
        st.values = st.write = stencil, st.ref = ref, st.written = &written;
      }
      DrawMesh(pass.target, *g, masked ? clip : Whole(pass.target), st, g != maskGraphic || mask->showMaskGraphic);
    }
  Clip inner = clip;
  if (auto* rm = node->GetComponent<RectMask>(); rm && rm->IsActiveAndEnabled())
    if (auto* rt = rm->rectTransform()) {
      cp::engine::Vector3 corners[4];
      rt->GetWorldCorners(corners);
      const Canvas* canvas = Canvas::Of(node);
      const cp::engine::Camera* cam = canvas ? canvas->EventCamera() : nullptr;
      Screen lo = ToScreen(cam, corners[0]), hi = lo;
      for (const auto& corner : corners) {
        const Screen p = ToScreen(cam, corner);
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
      }
      const Clip r = PixelsOf(lo, hi);
      inner = Intersect(inner, r);
    }
  const int innerDepth = mask ? depth + 1 : depth;
  if (mask) inner = Intersect(inner, written);
  for (const auto& child : node->Children()) Walk(pass, child.get(), underCanvas, inner, innerDepth);
  if (mask)  // lowers what the mask's graphic raised, so its siblings see the stencil as it was
    for (int y = written.y0; y < written.y1; ++y)
      for (int x = written.x0; x < written.x1; ++x) {
        std::uint8_t& v = stencil[static_cast<std::size_t>(y) * static_cast<std::size_t>(pass.target.width()) +
                                  static_cast<std::size_t>(x)];
        if (v == ref + 1) v = ref;
      }
}

}  // namespace

void Rasteriser::Render(FrameBuffer& target) {
  cp::engine::CanvasUpdate::Perform();
  target.Resize(cp::engine::Screen::Width(), cp::engine::Screen::Height());
  Pass pass{target};
  for (const cp::engine::Scene* scene : cp::engine::Engine::Get().Scenes()) {
    if (!scene) continue;
    for (const auto& root : scene->Roots()) Walk(pass, root.get(), false, Whole(target), 0);
  }
}

void Rasteriser::DrawCanvas(FrameBuffer& target, const Canvas& canvas) {
  Pass pass{target};
  if (canvas.Node() && canvas.Node()->ActiveInHierarchy()) Walk(pass, canvas.Node(), false, Whole(target), 0);
}

void Rasteriser::DrawGraphic(FrameBuffer& target, const Graphic& graphic) {
  DrawMesh(target, graphic, Whole(target), {}, true);
}

}  // namespace cp::ui
