#pragma once
// Module and export names the host calls, and the delegate types it fetches them as.
#include <memory>
#include <optional>
#include <string>

#include "core/binding/Delegate.h"
#include "platform/engine/Scenode.h"

namespace Jaspel {
class JSObject;
}

namespace VozIrarozari {

class JsActorlet;

inline constexpr const char* kAppModule = "VozIrarozari";
inline constexpr const char* kAppExport = "JSApplication";
inline constexpr const char* kBehaviourCreatorExport = "BehaviourDelegateCreator";
inline constexpr const char* kActorletCreatorExport = "CreateJsActorletDelegate";
inline constexpr const char* kLogModule = "DirIvuZIV";
inline constexpr const char* kWriteLogExport = "writeLog";

// (module name, export name, scene object) -> script object of that class for the component; a name that was
// never set reaches the script as null.
using BehaviourCreator = Jaspel::Delegate<std::shared_ptr<Jaspel::JSObject>(
    std::optional<std::string>, std::optional<std::string>, cp::engine::Scenode*)>;
// (module name, export name, component) -> script object; a name that was never set reaches the script as null.
using ActorletCreator = Jaspel::Delegate<std::shared_ptr<Jaspel::JSObject>(std::optional<std::string>,
                                                                          std::optional<std::string>, JsActorlet*)>;
using WriteLogCallback = Jaspel::Action<std::string>;

}  // namespace VozIrarozari
