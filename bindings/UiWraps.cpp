// The UI toolkit's engine types that the list types hand to scripts: rect transforms (with the rect helpers a
// second time, as instance methods whose receiver is the helper's first argument), images and scroll rects.
#include "core/binding/Binder.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollRect.h"
#include "ui/List/RectTransformExtensions.h"
#include "ui/PanzoExtend.h"

using namespace Jaspel;
using namespace Jaspel::bind;
using VozIrarozari::List::RectTransformExtensions;
namespace E = cp::engine;

// The helpers are free-standing functions of RectTransformExtensions that take the transform
// first. Each lambda fixes one signature, which also separates the two forms of RelativeBounds:
// one without arguments, and one with the node to measure against.
JASPEL_WRAP(cp_engine_RectTransform_Wrap, E::RectTransform) {
    using X = RectTransformExtensions;
    using R = E::RectTransform;
    // Two different functions meet under similar names. The GetRect method is the helper, which
    // receives min and max by reference and returns nothing, while the rect property is the
    // engine's own R::GetRect. The receiver r does not appear in the argument lists, so each list
    // is one shorter than its lambda's parameters.
    return Class<R>()
        .noConstructor()
        .method("RelativeBounds", member(+[](R* r) { return X::RelativeBounds(r); }))
        .method("RelativeBounds", member(+[](R* r, E::Scenode* relativeTo) { return X::RelativeBounds(r, relativeTo); }),
                {arg("relativeTo")})
        .method("WorldBounds", member(+[](R* r) { return X::WorldBounds(r); }))
        .method("GetRect", member(+[](R* r, E::Vector2& min, E::Vector2& max) { X::GetRect(r, min, max); }),
                {arg("min"), arg("max")})
        .method("GetLocalCenter", member(+[](R* r) { return X::GetLocalCenter(r); }))
        .method("GetWordCenter", member(+[](R* r) { return X::GetWordCenter(r); }))
        .method("SetWordCenter", member(+[](R* r, E::Vector3 c) { X::SetWordCenter(r, c); }), {arg("center")})
        .method("SetRealSize", member(+[](R* r, E::Vector2 s) { X::SetRealSize(r, s); }), {arg("size")})
        .method("HorizontalLocalCenter",
                member(+[](R* r, R* uiRoot, R* left, float leftPivot, R* right, float rightPivot, bool stretch) {
                    // A call with only the root, r.HorizontalLocalCenter(root), arrives here as
                    // (r, root, nullptr, 0, nullptr, 1, false). The arguments are positional, so a
                    // script that wants to set stretchArea also has to give the four before it.
                    X::HorizontalLocalCenter(r, uiRoot, left, leftPivot, right, rightPivot, stretch);
                }),
                {arg("uiRoot"), opt("left", nullptr), opt("leftPivot", 0), opt("right", nullptr), opt("rightPivot", 1),
                 opt("stretchArea", false)})
        .method("VerticalLocalCenter",
                member(+[](R* r, R* uiRoot, R* bottom, float bottomPivot, R* top, float topPivot, bool stretch) {
                    X::VerticalLocalCenter(r, uiRoot, bottom, bottomPivot, top, topPivot, stretch);
                }),
                {arg("uiRoot"), opt("bottom", nullptr), opt("bottomPivot", 0), opt("top", nullptr), opt("topPivot", 0),
                 opt("stretchArea", false)})
        .method("LimitPosInSafeArea", member(+[](R* r, R* uiRoot, float safeArea) { X::LimitPosInSafeArea(r, uiRoot, safeArea); }),
                {arg("uiRoot"), opt("safeArea", 0)})
        .property("anchorMin", &R::AnchorMin, &R::SetAnchorMin)
        .property("anchorMax", &R::AnchorMax, &R::SetAnchorMax)
        .property("pivot", &R::Pivot, &R::SetPivot)
        .property("sizeDelta", &R::SizeDelta, &R::SetSizeDelta)
        .property("anchoredPosition", &R::AnchoredPosition, &R::SetAnchoredPosition)
        .property("rect", &R::GetRect);
}

JASPEL_WRAP(cp_ui_Image_Wrap, cp::ui::Image) {
    using I = cp::ui::Image;
    // pixelsPerUnit has only a getter and is read-only for scripts. SetImageRealSize lists no
    // arguments, because the image itself is the helper's only one.
    return Class<I>()
        .noConstructor()
        .method("SetImageRealSize", member(+[](I* image) { RectTransformExtensions::SetImageRealSize(image); }))
        .method("HttpGet", member(+[](I* image, const std::optional<std::string>& url, VozIrarozari::PanzoExtend::Callback cb) {
                    // The overload is chosen at compile time from the static type of image, so the
                    // engine image version runs even if the object belongs to a subclass. The
                    // returned task is moved into a shared pointer so that it can outlive this
                    // call, and a missing url is passed on as an empty optional.
                    return std::make_shared<VozIrarozari::Task>(VozIrarozari::PanzoExtend::HttpGet(image, url, std::move(cb)));
                }), {arg("url"), opt("callback", nullptr)})
        .property("pixelsPerUnit", &I::pixelsPerUnit);
}
