#pragma once
// Mesh effects that game screens put beside any UI graphic: a two-colour gradient and a flip. Both run after
// the graphic built its mesh, at its rebuild, and only while enabled.
#include <vector>

#include "core/binding/EngineTypes.h"
#include "core/binding/HostType.h"
#include "platform/engine/Math.h"
#include "platform/ui/Graphic.h"

namespace VozIrarozari {

// Blends Color1 into Color2 across the graphic's rect along the direction Angle (degrees): at -90 from the left
// edge to the right one, at 0 from the top to the bottom; each vertex's own colour is multiplied in.
class GradientEffect : public cp::ui::BaseMeshEffect {
public:
    static constexpr const char* kTypeName = "VozIrarozari.GradientEffect";
    cp::engine::Color Color1{1, 1, 1, 1};
    cp::engine::Color Color2{1, 1, 1, 1};
    float Angle = -90;

    // Maps a local point to the gradient's parameter on its first row and the cross parameter on its second.
    struct Matrix2x3 {
        float m00, m01, m02, m10, m11, m12;
        Matrix2x3(float m00, float m01, float m02, float m10, float m11, float m12)
            : m00(m00), m01(m01), m02(m02), m10(m10), m11(m11), m12(m12) {}
        cp::engine::Vector2 operator*(cp::engine::Vector2 v) const {
            return {m02 + v.x * m00 - v.y * m01, m12 + v.x * m10 + v.y * m11};
        }
    };

    void ModifyMesh(cp::ui::VertexHelper& vh) override;
    // A rect of zero width or height counts as 1 on that axis (no division by zero).
    static Matrix2x3 LocalPositionMatrix(cp::engine::Rect rect, cp::engine::Vector2 dir);
    // (cosine, sine) of an angle in degrees.
    static cp::engine::Vector2 RotationDir(float angle);

    std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override;
};

// Mirrors the graphic's mesh about its rect's centre: horizontally, vertically or both.
class FlipImage : public cp::ui::BaseMeshEffect {
public:
    static constexpr const char* kTypeName = "VozIrarozari.FlipImage";
    enum class EFlipType { Horizontal = 0, Vertical = 1, HorizontalAndVertical = 2 };

    EFlipType FlipType() const { return m_FlipType; }
    // Stores the type and rebuilds the graphic.
    void FlipType(EFlipType type);

    // A disabled flip leaves the mesh as it is.
    void ModifyMesh(cp::ui::VertexHelper& vh) override;
    void ApplyFlip(std::vector<cp::ui::UIVertex>& vertices, cp::engine::Vector2 pivot) const;

    std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override;

private:
    EFlipType m_FlipType = EFlipType::Horizontal;
    std::vector<cp::ui::UIVertex> vertexCache;
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::GradientEffect, "VozIrarozari.GradientEffect", cp::engine::Component);
JASPEL_NESTED_ENUM(VozIrarozari::FlipImage::EFlipType, VozIrarozari::FlipImage, "EFlipType");
JASPEL_CLASS(VozIrarozari::FlipImage, "VozIrarozari.FlipImage", cp::engine::Component);
