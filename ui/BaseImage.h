#pragma once
// The custom image graphic: a sprite and an override sprite, layout sizes from the shown sprite, a raycast
// filter that accepts every point, and a plain quad as its mesh.
#include <memory>

#include "core/binding/EngineTypes.h"
#include "core/binding/HostType.h"
#include "platform/engine/Math.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Sprite.h"

namespace VozIrarozari {

class BaseImage : public cp::ui::MaskableGraphic,
                  public cp::ui::ILayoutElement,
                  public cp::ui::ICanvasRaycastFilter,
                  public cp::ui::ISerializationCallbackReceiver {
public:
    const std::shared_ptr<cp::ui::Sprite>& sprite() const { return m_Sprite; }
    // A different sprite (by identity; empty allowed) is stored and the graphic is marked for a full rebuild;
    // the same sprite again does nothing.
    void sprite(std::shared_ptr<cp::ui::Sprite> value);
    // The override, or the sprite while no override is set.
    const std::shared_ptr<cp::ui::Sprite>& overrideSprite() const { return m_OverrideSprite ? m_OverrideSprite : m_Sprite; }
    void overrideSprite(std::shared_ptr<cp::ui::Sprite> value);

    std::shared_ptr<cp::engine::Texture2D> mainTexture() const override;
    float pixelsPerUnit() const;

    void OnAfterDeserialize() override {}
    void OnBeforeSerialize() override {}
    void CalculateLayoutInputHorizontal() override {}
    void CalculateLayoutInputVertical() override {}
    float minWidth() const override { return 0; }
    float preferredWidth() const override;
    float flexibleWidth() const override { return -1; }
    float minHeight() const override { return 0; }
    float preferredHeight() const override;
    float flexibleHeight() const override { return -1; }
    int layoutPriority() const override { return 0; }

    bool IsRaycastLocationValid(cp::engine::Vector2 screenPoint, const cp::engine::Camera* eventCamera) override;

protected:
    std::shared_ptr<cp::ui::Sprite> m_Sprite;
    std::shared_ptr<cp::ui::Sprite> m_OverrideSprite;
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::BaseImage, "VozIrarozari.BaseImage", cp::engine::Component);
