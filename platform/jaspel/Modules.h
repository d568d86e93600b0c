// ES module loading for the engine instances.
#pragma once

#include <string>

#include "platform/jaspel/Internal.h"

namespace cp::jaspel {

void InstallModuleHooks(JSContext* cx);
// The compiled module of `id` (asks the resolver the first time); null with a pending exception.
JSObject* LoadModule(JSContext* cx, JaspelIsolate* e, const std::string& id);

}  // namespace cp::jaspel
