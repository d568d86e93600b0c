#pragma once
// An image whose sprite holds part of a symmetric picture (the left half, the bottom half or the bottom-left
// quarter) and whose mesh shows it once and mirrored to fill the rect; simple, sliced and tiled types.
#include <array>

#include "core/binding/EngineTypes.h"
#include "core/binding/HostType.h"
#include "platform/ui/Image.h"

namespace VozIrarozari {

class MirrorImage : public cp::ui::Image {
public:
    static constexpr const char* kTypeName = "VozIrarozari.MirrorImage";
    enum class MirrorType { Horizontal = 0, Vertical = 1, Quarter = 2 };

    MirrorType mirrorType() const { return m_mirrorType; }
    // A different type is stored and the vertices marked dirty.
    void mirrorType(MirrorType value);

    // The whole picture at the sprite's pixels per unit: the mirrored axes doubled.
    void SetNativeSize() override;
    float preferredWidth() const override;
    float preferredHeight() const override;

    void GenerateSimpleSprite(cp::ui::VertexHelper& vh, bool preserveAspect);
    void GenerateSlicedSprite(cp::ui::VertexHelper& vh);
    void GenerateTiledSprite(cp::ui::VertexHelper& vh);
    cp::engine::Vector4 GetDrawingDimensions(bool preserveAspect) const;
    cp::engine::Vector4 GetAdjustedBorders(cp::engine::Vector4 border, cp::engine::Rect adjustedRect) const;
    static void AddQuad(cp::ui::VertexHelper& vh, cp::engine::Vector2 posMin, cp::engine::Vector2 posMax,
                        cp::engine::Color32 color, cp::engine::Vector2 uvMin, cp::engine::Vector2 uvMax) {
        Image::AddQuad(vh, posMin, posMax, color, uvMin, uvMax);
    }

    std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override;

protected:
    void OnPopulateMesh(cp::ui::VertexHelper& vh) override;

private:
    Mirror Axes() const { return {m_mirrorType != MirrorType::Vertical, m_mirrorType != MirrorType::Horizontal}; }
    MirrorType m_mirrorType = MirrorType::Horizontal;
    // Shared by every instance: mesh rebuilds run one at a time on the main thread.
    static std::array<cp::engine::Vector2, 4> s_VertScratch;
    static std::array<cp::engine::Vector2, 4> s_UVScratch;
};

}  // namespace VozIrarozari

JASPEL_NESTED_ENUM(VozIrarozari::MirrorImage::MirrorType, VozIrarozari::MirrorImage, "MirrorType");
JASPEL_CLASS(VozIrarozari::MirrorImage, "VozIrarozari.MirrorImage", cp::engine::Component);
