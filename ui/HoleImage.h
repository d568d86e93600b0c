#pragma once
// An overlay image with a rectangular hole: the mesh leaves out the part under `hole` (the texture still spans the
// whole rect once) and clicks inside the hole pass to what lies beneath. Follows the hole as either rect moves.
#include <vector>

#include "core/binding/EngineTypes.h"
#include "core/binding/HostType.h"
#include "platform/engine/Object.h"
#include "platform/engine/RectTransform.h"
#include "platform/ui/Image.h"

class HoleImage : public cp::ui::Image {
public:
    static constexpr const char* kTypeName = "HoleImage";
    cp::engine::Ref<cp::engine::RectTransform> hole;

    bool IsRaycastLocationValid(cp::engine::Vector2 screenPoint, const cp::engine::Camera* eventCamera) override;
    void OnEnable() override;
    void Update() override;

    bool IsRectValid() const;
    static cp::engine::Rect GetLocalRect(const cp::engine::RectTransform* rt);
    static cp::engine::Rect GetWorldRect(const cp::engine::RectTransform* rt);
    cp::engine::Rect ConvertToLocalRect(cp::engine::Rect world) const;
    static cp::engine::Rect GetIntersection(cp::engine::Rect a, cp::engine::Rect b);
    static std::vector<cp::engine::Rect> SplitRects(cp::engine::Rect whole, cp::engine::Rect hole);
    void GenerateMesh(cp::ui::VertexHelper& vh, const std::vector<cp::engine::Rect>& rects, cp::engine::Rect fullRect) const;
    void AddVertex(cp::ui::VertexHelper& vh, cp::engine::Vector2 position, cp::engine::Vector2 uv) const;
    // True when the own rect or the hole's moved or changed since the last check.
    bool CheckRectTransformChanged();

    std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override;
    void RemapAfterInstantiate(const cp::engine::InstantiateMap& map) override;

protected:
    void OnPopulateMesh(cp::ui::VertexHelper& vh) override;

private:
    // The part of the own local rect under the hole (may be empty).
    cp::engine::Rect Cut() const;
    struct Placement {
        cp::engine::Vector3 corners[4];
        bool present = false;
        friend bool operator==(const Placement& a, const Placement& b) {
            if (a.present != b.present) return false;
            for (int i = 0; i < 4; ++i)
                if (!(a.corners[i] == b.corners[i])) return false;
            return true;
        }
    };
    static Placement PlacementOf(const cp::engine::RectTransform* rt);
    Placement lastOwn_, lastHole_;
};

JASPEL_CLASS(HoleImage, "HoleImage", cp::engine::Component);
