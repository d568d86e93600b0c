/*
 * Supplies an image graphic with its texture and preferred layout size. Setting either sprite to a
 * different one marks the graphic dirty; the texture and sizes are worked out on request from the
 * sprite in force, with the sizes divided by the pixel density.
 */
#include "ui/BaseImage.h"

#include "platform/ui/Canvas.h"
#include "ui/SetPropertyUtilityExt.h"

namespace VozIrarozari {

void BaseImage::sprite(std::shared_ptr<cp::ui::Sprite> value) {
    if (SetPropertyUtilityExt::SetClass(m_Sprite, std::move(value))) SetAllDirty();
}

void BaseImage::overrideSprite(std::shared_ptr<cp::ui::Sprite> value) {
    if (SetPropertyUtilityExt::SetClass(m_OverrideSprite, std::move(value))) SetAllDirty();
}

std::shared_ptr<cp::engine::Texture2D> BaseImage::mainTexture() const {
    const auto& s = overrideSprite();
    if (!s) return cp::engine::Texture2D::whiteTexture();
    return s->texture;
}

float BaseImage::pixelsPerUnit() const {
    const float spritePpu = m_Sprite ? m_Sprite->pixelsPerUnit : 100;
    const cp::ui::Canvas* c = canvas();
    const float ref = c ? c->referencePixelsPerUnit : 100;
    // A sprite density of 200 on a canvas reference of 100 gives 2, so a sprite 300 wide prefers
    // 150; a zero reference is skipped to avoid the division.
    return ref != 0 ? spritePpu / ref : spritePpu;
}

float BaseImage::preferredWidth() const {
    const auto& s = overrideSprite();
    const float ppu = pixelsPerUnit();
    return s && ppu != 0 ? s->width / ppu : 0;
}

float BaseImage::preferredHeight() const {
    const auto& s = overrideSprite();
    const float ppu = pixelsPerUnit();
    return s && ppu != 0 ? s->height / ppu : 0;
}

bool BaseImage::IsRaycastLocationValid(cp::engine::Vector2, const cp::engine::Camera*) { return true; }

}  // namespace VozIrarozari
