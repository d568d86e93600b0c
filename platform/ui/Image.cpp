/*
 * Builds the mesh of a sprite image and answers its size questions. OnPopulateMesh picks a builder
 * by type, and each builder clears the helper, takes the rect from GetPixelAdjustedRect and writes
 * quads or polygons in the rect's local space with matching texture coordinates. Pixel measures
 * such as borders and tile sizes are divided by the pixels per unit before they meet the rect. The
 * simple and filled types share DrawingDimensions, while the sliced and tiled types share
 * AdjustedBorders.
 */
#include "platform/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/engine/Scenode.h"
#include "platform/ui/Canvas.h"

namespace cp::ui {

using cp::engine::Color32;
using cp::engine::Rect;
using cp::engine::Vector2;
using cp::engine::Vector4;

namespace {
// How many tiles of `tile` cover `extent`, rounded up; 0 for an empty extent or tile.
long TileCount(float extent, float tile) {
  // The negated tests also turn NaN away, which a plain `extent <= 0` would let through.
  if (!(extent > 0) || !(tile > 0)) return 0;
  const double n = std::ceil(static_cast<double>(extent) / static_cast<double>(tile));
  // The cap keeps the cast within range even for a 32-bit long, and catches an infinite quotient.
  return n > 1e9 ? 1000000000L : static_cast<long>(n);
}

// A quarter turn with y pointing up: {1, 0} becomes {0, -1} clockwise and {0, 1}
// counter-clockwise.
Vector2 Turn(Vector2 d, bool clockwise) { return clockwise ? Vector2{d.y, -d.x} : Vector2{-d.y, d.x}; }
}  // namespace

void Image::SetSprite(std::shared_ptr<Sprite> s) {
  if (s == sprite_) return;
  sprite_ = std::move(s);
  SetAllDirty();
}

void Image::SetOverrideSprite(std::shared_ptr<Sprite> s) {
  if (s == override_) return;
  override_ = std::move(s);
  SetAllDirty();
}

bool Image::hasBorder() const {
  const auto& s = overrideSprite();
  return s && (s->border.x != 0 || s->border.y != 0 || s->border.z != 0 || s->border.w != 0);
}

float Image::pixelsPerUnit() const {
  const auto& s = overrideSprite();
  const float spritePpu = s ? s->pixelsPerUnit : 100;
  const Canvas* c = canvas();
  const float ref = c ? c->referencePixelsPerUnit : 100;
  // A sprite of 200 pixels per unit on a canvas with a reference of 100 gives 2, so a sprite 64
  // wide prefers a width of 32. A zero reference leaves the sprite's own value instead of dividing
  // by it.
  return ref != 0 ? spritePpu / ref : spritePpu;
}

std::shared_ptr<cp::engine::Texture2D> Image::mainTexture() const {
  const auto& s = overrideSprite();
  return s && s->texture ? s->texture : cp::engine::Texture2D::whiteTexture();
}

float Image::preferredWidth() const {
  const auto& s = overrideSprite();
  const float ppu = pixelsPerUnit();
  return s && ppu != 0 ? s->width / ppu : 0;
}

float Image::preferredHeight() const {
  const auto& s = overrideSprite();
  const float ppu = pixelsPerUnit();
  return s && ppu != 0 ? s->height / ppu : 0;
}

void Image::SetNativeSize() {
  const auto& s = overrideSprite();
  auto* rt = rectTransform();
  if (!s || !rt) return;
  const float ppu = pixelsPerUnit();
  if (ppu == 0) return;
  // The anchors are brought together first, since the size delta is the whole size only when they
  // do not stretch the rect.
  rt->SetAnchorMax(rt->AnchorMin());
  rt->SetSizeDelta({s->width / ppu, s->height / ppu});
  SetAllDirty();
}

std::shared_ptr<cp::engine::Component> Image::CloneForInstantiate() const {
  auto copy = std::make_shared<Image>();
  CopyImageSettings(*copy);
  return copy;
}

// Sprites are shared with the copy, not duplicated. The fields are written past the setters, so no
// rebuild is requested here.
void Image::CopyImageSettings(Image& to) const {
  CopyGraphicSettings(to);
  to.sprite_ = sprite_;
  to.override_ = override_;
  to.type_ = type_;
  to.preserveAspect_ = preserveAspect_;
  to.fillCenter_ = fillCenter_;
  to.ppuMultiplier_ = ppuMultiplier_;
  to.fillMethod_ = fillMethod_;
  to.fillOrigin_ = fillOrigin_;
  to.fillAmount_ = fillAmount_;
  to.fillClockwise_ = fillClockwise_;
}

void Image::OnPopulateMesh(VertexHelper& vh) {
  const Sprite* s = overrideSprite().get();
  // With nothing to show, the type is ignored and the base class draws its plain quad in the
  // graphic's colour.
  if (!s) {
    Graphic::OnPopulateMesh(vh);
    return;
  }
  switch (type_) {
    case Type::Sliced:
      SlicedMesh(vh, s);
      break;
    case Type::Tiled:
      TiledMesh(vh, s, {});
      break;
    case Type::Filled:
      FilledMesh(vh, s);
      break;
    case Type::Simple:
      SimpleMesh(vh, s);
      break;
  }
}

Vector4 Image::DrawingDimensions(const Sprite* s, bool preserveAspect) const {
  const Vector4 padding = s ? s->padding : Vector4{};
  const Vector2 size = s ? Vector2{std::nearbyint(s->width), std::nearbyint(s->height)} : Vector2{};
  Rect r = GetPixelAdjustedRect();
  // Fractions of the rect the padded sprite covers; an axis of zero size is covered whole.
  Vector4 f{0, 0, 1, 1};
  // A sprite 100 wide with padding 10 on the left and 20 on the right covers the fractions 0.1 to
  // 0.8 of the rect.
  if (size.x != 0) f.x = padding.x / size.x, f.z = (size.x - padding.z) / size.x;
  if (size.y != 0) f.y = padding.y / size.y, f.w = (size.y - padding.w) / size.y;
  if (preserveAspect && size.x != 0 && size.y != 0 && r.width != 0 && r.height != 0) {
    const float spriteRatio = size.x / size.y, rectRatio = r.width / r.height;
    auto* rt = rectTransform();
    const Vector2 pivot = rt ? rt->Pivot() : Vector2{0.5f, 0.5f};
    // The axis that is too long for the sprite is shortened, and the pivot decides where the spare
    // room goes. A 2:1 sprite in a 100 by 100 rect gets height 50, and a pivot of 0.5 moves it up
    // by 25. This comes before the padding fractions are applied, so they act on the shrunk rect.
    if (spriteRatio > rectRatio) {
      const float old = r.height;
      r.height = r.width / spriteRatio;
      r.y += (old - r.height) * pivot.y;
    } else {
      const float old = r.width;
      r.width = r.height * spriteRatio;
      r.x += (old - r.width) * pivot.x;
    }
  }
  return {r.x + r.width * f.x, r.y + r.height * f.y, r.x + r.width * f.z, r.y + r.height * f.w};
}

Vector4 Image::AdjustedBorders(Vector4 border, Rect adjustedRect, Mirror m) const {
  // The callers here pass GetPixelAdjustedRect(), which is this same rect, so the first scaling
  // leaves their borders as they are.
  const Rect original = rectTransform() ? rectTransform()->GetRect() : adjustedRect;
  float* lo[2] = {&border.x, &border.y};
  float* hi[2] = {&border.z, &border.w};
  const float sizeOrig[2] = {original.width, original.height};
  const float sizeAdj[2] = {adjustedRect.width, adjustedRect.height};
  const bool mirrored[2] = {m.x, m.y};
  for (int axis = 0; axis < 2; ++axis) {
    if (sizeOrig[axis] != 0) {
      const float scale = sizeAdj[axis] / sizeOrig[axis];
      *lo[axis] *= scale;
      *hi[axis] *= scale;
    }
    // Borders of 30 and 30 on an axis 40 long add up to 60, so both shrink by 40/60 to 20 and meet
    // without overlapping. The zero test guards the division below.
    const float combined = mirrored[axis] ? 2 * *lo[axis] : *lo[axis] + *hi[axis];
    if (combined != 0 && sizeAdj[axis] < combined) {
      const float scale = sizeAdj[axis] / combined;
      *lo[axis] *= scale;
      *hi[axis] *= scale;
    }
  }
  return border;
}

void Image::AddQuad(VertexHelper& vh, Vector2 posMin, Vector2 posMax, Color32 color, Vector2 uvMin, Vector2 uvMax) {
  // Indices start at the current vertex count, so quads can be appended one after another to the
  // same helper.
  const int i = vh.currentVertCount();
  vh.AddVert({posMin.x, posMin.y, 0}, color, {uvMin.x, uvMin.y});
  vh.AddVert({posMin.x, posMax.y, 0}, color, {uvMin.x, uvMax.y});
  vh.AddVert({posMax.x, posMax.y, 0}, color, {uvMax.x, uvMax.y});
  vh.AddVert({posMax.x, posMin.y, 0}, color, {uvMax.x, uvMin.y});
  vh.AddTriangle(i, i + 1, i + 2);
  vh.AddTriangle(i + 2, i + 3, i);
}

void Image::SimpleMesh(VertexHelper& vh, const Sprite* s) const {
  const Vector4 v = DrawingDimensions(s, preserveAspect_);
  const Vector4 uv = s->OuterUV();
  vh.Clear();
  AddQuad(vh, {v.x, v.y}, {v.z, v.w}, ToColor32(m_Color), {uv.x, uv.y}, {uv.z, uv.w});
}

void Image::SlicedMesh(VertexHelper& vh, const Sprite* s) const {
  // Without a border there is nothing to hold at a fixed size, so the sprite is drawn as the
  // simple type, which also honours preserveAspect.
  if (!hasBorder()) {
    SimpleMesh(vh, s);
    return;
  }
  const Vector4 outer = s->OuterUV(), inner = s->InnerUV();
  const float ppu = multipliedPixelsPerUnit();
  const Rect r = GetPixelAdjustedRect();
  Vector4 pad = s->padding, border = s->border;
  if (ppu != 0) {
    pad = {pad.x / ppu, pad.y / ppu, pad.z / ppu, pad.w / ppu};
    border = {border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu};
  }
  border = AdjustedBorders(border, r, {});
  // Four stops per axis, running from the padded outer edge through the two border lines to the
  // other outer edge. In a rect from 0 to 100 with borders of 10 and no padding, the x stops are
  // 0, 10, 90 and 100. `uv` holds the matching stops in the texture, so the same index must be
  // used in both arrays.
  const Vector2 vert[4] = {{r.x + pad.x, r.y + pad.y},
                           {r.x + border.x, r.y + border.y},
                           {r.x + r.width - border.z, r.y + r.height - border.w},
                           {r.x + r.width - pad.z, r.y + r.height - pad.w}};
  const Vector2 uv[4] = {{outer.x, outer.y}, {inner.x, inner.y}, {inner.z, inner.w}, {outer.z, outer.w}};
  const Color32 c = ToColor32(m_Color);
  vh.Clear();
  for (int x = 0; x < 3; ++x)
    for (int y = 0; y < 3; ++y) {
      // Cell (1, 1) is the centre; leaving it out draws a frame of eight quads.
      if (!fillCenter_ && x == 1 && y == 1) continue;
      AddQuad(vh, {vert[x].x, vert[y].y}, {vert[x + 1].x, vert[y + 1].y}, c, {uv[x].x, uv[y].y},
              {uv[x + 1].x, uv[y + 1].y});
    }
}

// `s` may be null: the tile then counts as 100 by 100 pixels and the mesh is one quad. Positions
// are worked out from the rect's lower corner, and `pos` is added only when a quad is written.
void Image::TiledMesh(VertexHelper& vh, const Sprite* s, Mirror m) const {
  Vector4 outer, inner, border;
  Vector2 spriteSize{100, 100};
  if (s) {
    outer = s->OuterUV();
    inner = s->InnerUV();
    border = s->border;
    spriteSize = s->size();
  }
  const Rect r = GetPixelAdjustedRect();
  const float ppu = multipliedPixelsPerUnit();
  // A tile is the sprite's centre without its borders: 64 pixels wide with borders of 8 and 2
  // pixels per unit gives (64 - 16) / 2 = 24.
  float tileW = ppu != 0 ? (spriteSize.x - border.x - border.z) / ppu : 0;
  float tileH = ppu != 0 ? (spriteSize.y - border.y - border.w) / ppu : 0;
  if (ppu != 0) border = {border.x / ppu, border.y / ppu, border.z / ppu, border.w / ppu};
  border = AdjustedBorders(border, r, m);
  const Vector2 uvMin{inner.x, inner.y}, uvMax{inner.z, inner.w};
  vh.Clear();
  const float xMin = border.x, xMax = r.width - border.z, yMin = border.y, yMax = r.height - border.w;
  // Borders that use up the whole sprite, or a zero scale, leave no tile size; one tile then
  // stretches over the whole inner area.
  if (!(tileW > 0)) tileW = xMax - xMin;
  if (!(tileH > 0)) tileH = yMax - yMin;
  const Color32 c = ToColor32(m_Color);
  const Vector2 pos{r.x, r.y};
  const bool bordered = s && (s->border.x != 0 || s->border.y != 0 || s->border.z != 0 || s->border.w != 0);
  // One quad can repeat the picture only through the texture's own wrap mode, which repeats the
  // whole texture. A border, a packed sprite, a missing texture or another wrap mode therefore
  // needs a quad for each tile.
  const bool quads =
      s && (bordered || s->packed || !s->texture || s->texture->wrapMode != cp::engine::TextureWrapMode::Repeat);
  if (!quads) {
    if (fillCenter_ && tileW > 0 && tileH > 0) {
      // An area 250 wide with tiles of 100 gives a scale of 2.5, so texture coordinates from 0 to
      // 1 run on to 2.5 and the sampler repeats the picture.
      const Vector2 scale{(xMax - xMin) / tileW, (yMax - yMin) / tileH};
      AddQuad(vh, Vector2{xMin, yMin} + pos, Vector2{xMax, yMax} + pos, c, uvMin,
              {uvMin.x + (uvMax.x - uvMin.x) * scale.x, uvMin.y + (uvMax.y - uvMin.y) * scale.y});
    }
    return;
  }
  long nW = TileCount(xMax - xMin, tileW), nH = TileCount(yMax - yMin, tileH);
  const long extra = bordered ? 2 : 0;
  // Each quad takes four vertices, and a border adds two cells per axis. 200 by 200 unbordered
  // tiles would need 160000 vertices, so they are recut: the root of 16250 is about 127.5, which
  // gives 127 by 127 larger tiles over the same area.
  if ((nW + extra) * (nH + extra) * 4 > 65000 && nH + extra > 0) {
    const double maxTiles = 16250;
    const double aspect = static_cast<double>(nW + extra) / static_cast<double>(nH + extra);
    double tw = std::sqrt(maxTiles / aspect), th = tw * aspect;
    if (bordered) tw -= 2, th -= 2;
    nW = tw > 1 ? static_cast<long>(std::floor(tw)) : 1;
    nH = th > 1 ? static_cast<long>(std::floor(th)) : 1;
    tileW = (xMax - xMin) / static_cast<float>(nW);
    tileH = (yMax - yMin) / static_cast<float>(nH);
  }
  // One span of a row or column: its ends, clipped at `max`, and how much of a whole tile it holds.
  struct Span {
    float a, b, fraction;
  };
  auto span = [](float min, float tile, long k, float max) {
    // Ends are computed from `k` rather than added up, so rounding does not build up along a row.
    // With tiles of 100 and a maximum of 250, span 2 runs from 200 to 250 and has fraction 0.5.
    Span sp{min + static_cast<float>(k) * tile, min + static_cast<float>(k + 1) * tile, 1};
    if (sp.b > max) {
      sp.fraction = (max - sp.a) / (sp.b - sp.a);
      sp.b = max;
    }
    return sp;
  };
  if (fillCenter_) {
    for (long j = 0; j < nH; ++j) {
      const Span y = span(yMin, tileH, j, yMax);
      for (long i = 0; i < nW; ++i) {
        const Span x = span(xMin, tileW, i, xMax);
        // A cut tile shows the matching share of the texture, so the picture is cropped at the far
        // edge and not squeezed.
        Vector2 a = uvMin, b{uvMin.x + (uvMax.x - uvMin.x) * x.fraction, uvMin.y + (uvMax.y - uvMin.y) * y.fraction};
        // An odd mirrored column starts at the far texture edge and runs back, so neighbours meet
        // on the same texels. For coordinates 0 to 1, a fraction of 0.25 takes 1 down to 0.75.
        if (m.x && (i % 2) == 1) a.x = uvMax.x, b.x = uvMax.x - (uvMax.x - uvMin.x) * x.fraction;
        if (m.y && (j % 2) == 1) a.y = uvMax.y, b.y = uvMax.y - (uvMax.y - uvMin.y) * y.fraction;
        AddQuad(vh, Vector2{x.a, y.a} + pos, Vector2{x.b, y.b} + pos, c, a, b);
      }
    }
  }
  // The border is drawn even when fillCenter_ is off; that flag drops only the inner tiles.
  if (!bordered) return;
  // The left and right strips repeat once per tile row and are cut by the same fraction as the
  // row, which keeps their pattern in step with the centre.
  for (long j = 0; j < nH; ++j) {
    const Span y = span(yMin, tileH, j, yMax);
    const float v = uvMin.y + (uvMax.y - uvMin.y) * y.fraction;
    AddQuad(vh, Vector2{0, y.a} + pos, Vector2{xMin, y.b} + pos, c, {outer.x, uvMin.y}, {uvMin.x, v});
    AddQuad(vh, Vector2{xMax, y.a} + pos, Vector2{r.width, y.b} + pos, c, {uvMax.x, uvMin.y}, {outer.z, v});
  }
  // The bottom and top strips do the same for each column.
  for (long i = 0; i < nW; ++i) {
    const Span x = span(xMin, tileW, i, xMax);
    const float u = uvMin.x + (uvMax.x - uvMin.x) * x.fraction;
    AddQuad(vh, Vector2{x.a, 0} + pos, Vector2{x.b, yMin} + pos, c, {uvMin.x, outer.y}, {u, uvMin.y});
    AddQuad(vh, Vector2{x.a, yMax} + pos, Vector2{x.b, r.height} + pos, c, {uvMin.x, uvMax.y}, {u, outer.w});
  }
  // The four corners are drawn once each and are not repeated.
  AddQuad(vh, Vector2{0, 0} + pos, Vector2{xMin, yMin} + pos, c, {outer.x, outer.y}, {uvMin.x, uvMin.y});
  AddQuad(vh, Vector2{xMax, 0} + pos, Vector2{r.width, yMin} + pos, c, {uvMax.x, outer.y}, {outer.z, uvMin.y});
  AddQuad(vh, Vector2{0, yMax} + pos, Vector2{xMin, r.height} + pos, c, {outer.x, uvMax.y}, {uvMin.x, outer.w});
  AddQuad(vh, Vector2{xMax, yMax} + pos, Vector2{r.width, r.height} + pos, c, {uvMax.x, uvMax.y}, {outer.z, outer.w});
}

// The fill is worked out in the rect's unit square, then laid over the drawing rect and the sprite's region.
// A radial fill is a run of pieces around its pivot, each a parallelogram pivot + s a + t b (s, t in 0..1) that
// spans a quarter turn in its own square; the amount fills them in turn, and the part of a piece that shows lies
// between its edge `a` and a ray turned that far towards `b`, measured in the piece's square (so a piece's
// diagonal is half of it).
void Image::FilledMesh(VertexHelper& vh, const Sprite* s) const {
  // Clearing comes before the early return, so an amount near zero leaves an empty mesh rather
  // than a full quad.
  vh.Clear();
  if (fillAmount_ < 0.001f) return;
  const Vector4 v = DrawingDimensions(s, preserveAspect_);
  const Vector4 uv = s->OuterUV();
  const Color32 c = ToColor32(m_Color);
  // Lays unit-square points over both the drawing rect and the sprite's region, so a fill crops
  // the picture without distorting it. The triangles fan out from the first point, so the points
  // must go round a convex outline in order.
  auto polygon = [&](const Vector2* p, int n) {
    const int first = vh.currentVertCount();
    for (int k = 0; k < n; ++k)
      vh.AddVert({v.x + (v.z - v.x) * p[k].x, v.y + (v.w - v.y) * p[k].y, 0}, c,
                 {uv.x + (uv.z - uv.x) * p[k].x, uv.y + (uv.w - uv.y) * p[k].y});
    for (int k = 1; k + 1 < n; ++k) vh.AddTriangle(first, first + k, first + k + 1);
  };
  auto box = [&](float x0, float y0, float x1, float y1) {
    const Vector2 p[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
    polygon(p, 4);
  };
  const bool radial = fillMethod_ != FillMethod::Horizontal && fillMethod_ != FillMethod::Vertical;
  // The double remainder brings negative origins into range too: with four origins, -1 becomes 3
  // and 5 becomes 1.
  const int origin = ((fillOrigin_ % (radial ? 4 : 2)) + (radial ? 4 : 2)) % (radial ? 4 : 2);
  const float amount = fillAmount_;
  if (fillMethod_ == FillMethod::Horizontal) {
    if (origin == 1)
      box(1 - amount, 0, 1, 1);
    else
      box(0, 0, amount, 1);
    return;
  }
  if (fillMethod_ == FillMethod::Vertical) {
    if (origin == 1)
      box(0, 1 - amount, 1, 1);
    else
      box(0, 0, 1, amount);
    return;
  }
  // A full radial fill is the whole picture, so one quad replaces the pieces.
  if (amount >= 1) {
    box(0, 0, 1, 1);
    return;
  }
  const bool cw = fillClockwise_;
  // The pivot, the first edge's direction and the pieces' edge lengths along each direction in turn.
  Vector2 pivot, dir;
  // Piece k uses lengths[k] along its first edge and lengths[k + 1] along its second, so
  // neighbouring pieces agree on the edge they share. The halves suit a pivot in the centre.
  float lengths[5] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
  int pieces = 4;
  if (fillMethod_ == FillMethod::Radial90) {
    // The corner, and its edge that sweeping counter-clockwise starts from.
    static constexpr Vector2 kCorner[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    static constexpr Vector2 kEdge[4] = {{1, 0}, {0, -1}, {-1, 0}, {0, 1}};
    pivot = kCorner[origin];
    // A clockwise sweep starts from the corner's other edge: at corner {0, 0} it begins along {0,
    // 1} and turns towards {1, 0}.
    dir = cw ? Turn(kEdge[origin], false) : kEdge[origin];
    pieces = 1;
    lengths[0] = lengths[1] = 1;
  } else if (fillMethod_ == FillMethod::Radial180) {
    // The edge's midpoint and the direction into the rect; the sweep runs along the edge, through it, and back.
    static constexpr Vector2 kMid[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};
    static constexpr Vector2 kInward[4] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
    pivot = kMid[origin];
    // For the bottom origin swept clockwise, the inward {0, 1} turns back to {-1, 0}. The sweep
    // goes left, up, then right, with lengths 0.5, 1 and 0.5.
    dir = Turn(kInward[origin], !cw);
    pieces = 2;
    lengths[1] = 1;
  } else {
    static constexpr Vector2 kStart[4] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
    pivot = {0.5f, 0.5f};
    dir = kStart[origin];
  }
  // The direction turns in the loop header, so the `continue` for a full piece still moves on to
  // the next quarter.
  for (int k = 0; k < pieces; ++k, dir = Turn(dir, cw)) {
    // An amount of 0.6 over four pieces is 2.4 quarters: two full pieces, one at 0.4, and then the
    // loop stops.
    const float f = std::clamp(amount * static_cast<float>(pieces) - static_cast<float>(k), 0.0f, 1.0f);
    if (f < 0.001f) break;
    const Vector2 a = dir * lengths[k], b = Turn(dir, cw) * lengths[k + 1];
    auto at = [&](float s, float t) { return pivot + a * s + b * t; };
    if (f > 0.999f) {
      const Vector2 p[4] = {at(0, 0), at(1, 0), at(1, 1), at(0, 1)};
      polygon(p, 4);
      continue;
    }
    // Each branch divides by the larger of sine and cosine, so the quotient stays within 0 to 1. A
    // fraction of 0.4 is 36 degrees and gives a triangle ending at t = 0.73; 0.75 is 67.5 degrees
    // and gives four points, the last at s = 0.41.
    const float angle = f * static_cast<float>(std::numbers::pi / 2);
    const float ca = std::cos(angle), sa = std::sin(angle);
    if (sa <= ca) {  // the ray leaves through the far side of `a`
      const Vector2 p[3] = {at(0, 0), at(1, 0), at(1, sa / ca)};
      polygon(p, 3);
    } else {  // through the far side of `b`
      const Vector2 p[4] = {at(0, 0), at(1, 0), at(1, 1), at(ca / sa, 1)};
      polygon(p, 4);
    }
  }
}

}  // namespace cp::ui
