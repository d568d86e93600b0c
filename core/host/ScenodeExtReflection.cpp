// Scene-object helpers, reached by scripts through the reflection path. The forms that take a rect
// transform or a camera wait for those engine types to be declared for scripts.
#include "core/binding/Binder.h"
#include "core/host/ScenodeExt.h"

using namespace Jaspel::bind;
using Quenfor::Framework::Base::ScenodeExt;
using cp::engine::Scenode;

JASPEL_REFLECT(ScenodeExt) {
    return Class<ScenodeExt>()
        .noConstructor()
        .method("AddToParent", &ScenodeExt::AddToParent, {arg("go"), arg("parent")})
        .method("EnsureChild", overload<Scenode*, const std::string&>(&ScenodeExt::EnsureChild), {arg("go"), arg("strChild")})
        .method("DelAllChild", &ScenodeExt::DelAllChild, {arg("trans")})
        .method("ResetLocal", &ScenodeExt::ResetLocal, {arg("trans"), arg("locPos"), arg("locScale"), arg("locEuler")})
        .method("SetLayer", &ScenodeExt::SetLayer, {arg("go"), arg("layer"), arg("changeChild")})
        .method("SetChildLayer", &ScenodeExt::SetChildLayer, {arg("go"), arg("layer")})
        .method("FindChildTrans", &ScenodeExt::FindChildTrans, {arg("go"), arg("path")})
        .method("FindChild", &ScenodeExt::FindChild, {arg("go"), arg("path")})
        .method("FindFirstChildWithName", &ScenodeExt::FindFirstChildWithName, {arg("go"), arg("childName")})
        .method("FindFirstChildWithPartName", &ScenodeExt::FindFirstChildWithPartName, {arg("go"), arg("childName")})
        .method("FindFirstChildTransWithPartName", &ScenodeExt::FindFirstChildTransWithPartName,
                {arg("go"), arg("childName")});
}
