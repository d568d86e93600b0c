// The custom image graphics: the base image and the disc or ring image.
#include "core/binding/Binder.h"
#include "core/host/ResourceManager.h"
#include "ui/BaseImage.h"
#include "ui/CircleImage.h"

using namespace Jaspel;
using namespace Jaspel::bind;
using VozIrarozari::BaseImage;
using VozIrarozari::CircleImage;
namespace E = cp::engine;
using SpritePtr = std::shared_ptr<cp::ui::Sprite>;

// Exposes two image classes to scripts: a base image with its sprites, texture and layout figures,
// and a disc or ring image with its shape settings. The layout figures are read-only properties,
// while sprites and shape settings can be written. Both classes bind the raycast test through a
// small lambda that forwards to the wrapped class.
JASPEL_WRAP(VozIrarozari_BaseImage_Wrap, BaseImage) {
    using B = BaseImage;
    // The names sprite and overrideSprite each serve as getter and setter in C++, so a bare member
    // pointer would be ambiguous. The casts choose the const overload for reading and the one
    // taking a SpritePtr for writing.
    return Class<B>()
        .ctor<>()
        .method("OnAfterDeserialize", &B::OnAfterDeserialize)
        .method("OnBeforeSerialize", &B::OnBeforeSerialize)
        .method("CalculateLayoutInputHorizontal", &B::CalculateLayoutInputHorizontal)
        .method("CalculateLayoutInputVertical", &B::CalculateLayoutInputVertical)
        .method("IsRaycastLocationValid",
                member(+[](B* self, E::Vector2 screenPoint, E::Camera* eventCamera) {
                    // The lambda fixes the exact parameter list that scripts see, a point and a
                    // camera pointer, and passes the camera on unchanged, null included.
                    return self->IsRaycastLocationValid(screenPoint, eventCamera);
                }),
                {arg("screenPoint"), arg("eventCamera")})
        .property("sprite", static_cast<const SpritePtr& (B::*)() const>(&B::sprite),
                  static_cast<void (B::*)(SpritePtr)>(&B::sprite))
        .property("overrideSprite", static_cast<const SpritePtr& (B::*)() const>(&B::overrideSprite),
                  static_cast<void (B::*)(SpritePtr)>(&B::overrideSprite))
        .property("mainTexture", &B::mainTexture)
        .property("pixelsPerUnit", &B::pixelsPerUnit)
        .property("minWidth", &B::minWidth)
        .property("preferredWidth", &B::preferredWidth)
        .property("flexibleWidth", &B::flexibleWidth)
        .property("minHeight", &B::minHeight)
        .property("preferredHeight", &B::preferredHeight)
        .property("flexibleHeight", &B::flexibleHeight)
        .property("layoutPriority", &B::layoutPriority);
}

JASPEL_WRAP(VozIrarozari_CircleImage_Wrap, CircleImage) {
    using C = CircleImage;
    // The shape settings are public data members shown as properties through lambdas, and each
    // setter is a bare assignment that runs no other code here. The spelling segements is the name
    // scripts use, so correcting it would break them.
    return Class<C>()
        .ctor<>()
        .method("IsRaycastLocationValid",
                member(+[](C* self, E::Vector2 screenPoint, E::Camera* eventCamera) {
                    // Here self is a CircleImage, so the call is looked up on that class and not
                    // on BaseImage.
                    return self->IsRaycastLocationValid(screenPoint, eventCamera);
                }),
                {arg("screenPoint"), arg("eventCamera")})
        .property("fillPercent", member(+[](C* c) { return c->fillPercent; }), member(+[](C* c, float v) { c->fillPercent = v; }))
        .property("fill", member(+[](C* c) { return c->fill; }), member(+[](C* c, bool v) { c->fill = v; }))
        .property("thickness", member(+[](C* c) { return c->thickness; }), member(+[](C* c, float v) { c->thickness = v; }))
        .property("segements", member(+[](C* c) { return c->segements; }),
                  member(+[](C* c, std::int32_t v) { c->segements = v; }));
}
