#pragma once
// A sprite: a region of a texture that an image element shows. Shared by reference; elements
// compare sprites by identity.
#include <memory>
#include <string>

namespace cp::ui {

struct Sprite {
    std::string texture;  // the texture's name
    std::shared_ptr<const void> textureObject;  // keeps a texture made at run time alive (a downloaded image)
    float x = 0, y = 0, width = 0, height = 0;
    float pivotX = 0.5f, pivotY = 0.5f;
    float pixelsPerUnit = 100;
};

}  // namespace cp::ui
