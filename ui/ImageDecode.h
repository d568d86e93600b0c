#pragma once
// Downloaded images as textures and sprites.
#include <memory>
#include <string>

#include "platform/engine/Texture.h"
#include "platform/ui/Sprite.h"

namespace VozIrarozari {

// The decoded image (PNG, JPEG, BMP); null when the bytes do not decode or a side exceeds maxSide (checked before
// the pixels are decoded).
std::shared_ptr<cp::engine::Texture2D> DecodeImageBytes(const std::string& bytes, int maxSide);
// A sprite over the whole texture, pivot in the middle.
std::shared_ptr<cp::ui::Sprite> MakeSprite(const std::shared_ptr<cp::engine::Texture2D>& texture);

}  // namespace VozIrarozari
