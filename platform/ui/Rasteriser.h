#pragma once
// The software rasteriser: draws the UI into a frame buffer, so the screen can be read back as pixels.
//
// Render() settles pending UI rebuilds, clears the buffer to the screen's size and draws every canvas of every
// loaded scene (scenes in load order, the persistent scene last; nodes depth first in sibling order): each active
// and enabled graphic's last built mesh (its mesh modifiers already applied) is taken from its local space to the
// screen through its node's transform and its canvas (overlay canvases: world units are screen pixels; camera and
// world canvases through their camera). Triangles are filled at pixel centres, texture coordinates and vertex
// colours interpolated, the graphic's texture sampled (RGBA, or alpha-only read as white with its alpha, wrapped
// or clamped, point or bilinear as the texture says) and multiplied by the vertex colour and the material colour,
// then blended over what lies beneath by its alpha. A grayscale shader draws the luminance. A material with the
// clip keyword (and its clip rectangle vector, x0 y0 x1 y1 in world units) clips to that rectangle. Maskable
// graphics under mask components are clipped by them (Mask.h).
#include "platform/engine/Math.h"
#include "platform/ui/FrameBuffer.h"
#include "platform/ui/Graphic.h"

namespace cp::ui {

class Canvas;

class Rasteriser {
 public:
  // The material keyword and vector of the clip rectangle.
  static constexpr const char* kClipKeyword = "ENGINEX_UI_CLIP_RECT";
  static constexpr const char* kClipVector = "_ClipVec";

  // Draws every loaded scene's UI into `target`, resized to the screen.
  static void Render(FrameBuffer& target);
  // Draws the graphics under one canvas (its nested canvases included) over what `target` holds; only masks at or
  // below the canvas clip them.
  static void DrawCanvas(FrameBuffer& target, const Canvas& canvas);
  // Draws one graphic's mesh as the frame would, masks aside.
  static void DrawGraphic(FrameBuffer& target, const Graphic& graphic);
};

}  // namespace cp::ui
