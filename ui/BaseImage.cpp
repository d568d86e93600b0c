#include "ui/BaseImage.h"

namespace VozIrarozari {

void BaseImage::sprite(std::shared_ptr<cp::ui::Sprite> value) {
    if (m_Sprite == value) return;
    m_Sprite = std::move(value);
    SetAllDirty();
}

void BaseImage::color(cp::engine::Color value) {
    if (m_Color == value) return;
    m_Color = value;
    ++verticesDirty_;
}

void BaseImage::SetAllDirty() {
    ++layoutDirty_;
    ++verticesDirty_;
}

}  // namespace VozIrarozari
