#pragma once
// The custom image element. Only what the script host uses is here so far: its sprite.
#include <memory>

#include "core/binding/HostType.h"
#include "core/binding/EngineTypes.h"
#include "platform/engine/Math.h"
#include "platform/ui/Sprite.h"

namespace VozIrarozari {

class BaseImage : public cp::engine::Component {
public:
    const std::shared_ptr<cp::ui::Sprite>& sprite() const { return m_Sprite; }
    // A different sprite (by identity; empty allowed) is stored and the element's layout and
    // vertices are marked for rebuild; the same sprite again does nothing.
    void sprite(std::shared_ptr<cp::ui::Sprite> value);
    const cp::engine::Color& color() const { return m_Color; }
    void color(cp::engine::Color value);

    // Layout and vertex rebuilds requested so far.
    int LayoutDirtyCount() const { return layoutDirty_; }
    int VerticesDirtyCount() const { return verticesDirty_; }

protected:
    virtual void SetAllDirty();

    std::shared_ptr<cp::ui::Sprite> m_Sprite;
    std::shared_ptr<cp::ui::Sprite> m_OverrideSprite;
    cp::engine::Color m_Color{1, 1, 1, 1};

private:
    int layoutDirty_ = 0;
    int verticesDirty_ = 0;
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::BaseImage, "VozIrarozari.BaseImage", cp::engine::Component);
