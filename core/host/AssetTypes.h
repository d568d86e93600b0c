#pragma once
// Asset-delivery types as scripts and delegate shapes name them.
#include "core/binding/HostType.h"
#include "platform/assets/Catalogue.h"
#include "platform/engine/Object.h"

namespace VozIrarozari {

// The load handle of an engine object, as completion callbacks receive it.
using ObjectLoadHandle = cp::assets::AsyncOperationHandle<cp::engine::Object>;

}  // namespace VozIrarozari

JASPEL_STRUCT(VozIrarozari::ObjectLoadHandle, "cp.assets.AsyncOperationHandle`1[cp.engine.Object]");
