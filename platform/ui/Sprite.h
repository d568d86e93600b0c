#pragma once
// A sprite: a region of a texture that an image element shows, with its border (the part a sliced image keeps
// unscaled) and padding (transparent margins cut from the region), both in pixels as (left, bottom, right, top).
// Shared by reference; elements compare sprites by identity.
#include <memory>

#include "platform/engine/Math.h"
#include "platform/engine/Texture.h"

namespace cp::ui {

struct Sprite {
    std::shared_ptr<cp::engine::Texture2D> texture;
    float x = 0, y = 0, width = 0, height = 0;  // the region, in texture pixels
    float pivotX = 0.5f, pivotY = 0.5f;
    float pixelsPerUnit = 100;
    cp::engine::Vector4 border;   // x left, y bottom, z right, w top
    cp::engine::Vector4 padding;  // likewise
    bool packed = false;          // drawn from an atlas shared with other sprites

    // A sprite over the region of `texture`.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<cp::engine::Texture2D> texture, cp::engine::Rect rect,
                                          cp::engine::Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100,
                                          cp::engine::Vector4 border = {}) {
        auto s = std::make_shared<Sprite>();
        s->texture = std::move(texture);
        s->x = rect.x, s->y = rect.y, s->width = rect.width, s->height = rect.height;
        s->pivotX = pivot.x, s->pivotY = pivot.y;
        s->pixelsPerUnit = pixelsPerUnit;
        s->border = border;
        return s;
    }
    cp::engine::Rect rect() const { return {x, y, width, height}; }
    cp::engine::Vector2 size() const { return {width, height}; }
    // Texture coordinates of the whole region (xmin, ymin, xmax, ymax); all zero without a texture.
    cp::engine::Vector4 OuterUV() const { return UV(padding.x, padding.y, padding.z, padding.w); }
    // Texture coordinates of the region inside the border.
    cp::engine::Vector4 InnerUV() const { return UV(border.x, border.y, border.z, border.w); }

private:
    cp::engine::Vector4 UV(float l, float b, float r, float t) const {
        if (!texture || texture->width() == 0 || texture->height() == 0) return {};
        const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
        return {(x + l) / w, (y + b) / h, (x + width - r) / w, (y + height - t) / h};
    }
};

}  // namespace cp::ui
