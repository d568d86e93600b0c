#pragma once
// A disc or ring image of `segements` segments, `fillPercent` of the way round, with a hit test against the
// outlines of its last built mesh while it shows a sprite.
#include <vector>

#include "core/binding/HostType.h"
#include "platform/engine/Math.h"
#include "ui/BaseImage.h"

namespace VozIrarozari {

class CircleImage : public BaseImage {
public:
    static constexpr const char* kTypeName = "VozIrarozari.CircleImage";
    // Read when the mesh is built; writing them requests no rebuild.
    float fillPercent = 1;
    bool fill = true;
    float thickness = 5;
    std::int32_t segements = 20;

    void Awake() override;
    // Keeps the ring's thickness within half the rect's width.
    void Update() override;
    bool IsRaycastLocationValid(cp::engine::Vector2 screenPoint, const cp::engine::Camera* eventCamera) override;

    // Whether a ray from p crosses both outlines an odd number of times in all.
    static bool Contains(cp::engine::Vector2 p, const std::vector<cp::engine::Vector3>& outterVertices,
                         const std::vector<cp::engine::Vector3>& innerVertices);
    // Adds how many edges of the closed outline a ray from p towards +x crosses.
    static void RayCrossing(cp::engine::Vector2 p, const std::vector<cp::engine::Vector3>& vertices,
                            std::int32_t& crossNumber);

    const std::vector<cp::engine::Vector3>& InnerVertices() const { return innerVertices; }
    const std::vector<cp::engine::Vector3>& OutterVertices() const { return outterVertices; }

    std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override;

protected:
    void OnPopulateMesh(cp::ui::VertexHelper& vh) override;

private:
    std::vector<cp::engine::Vector3> innerVertices;
    std::vector<cp::engine::Vector3> outterVertices;
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::CircleImage, "VozIrarozari.CircleImage", VozIrarozari::BaseImage);
