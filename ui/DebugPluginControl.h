#pragma once
// The debug-tool component. Its script commands are stubs: no debug console ships with the player. Load places
// the debug tools' templates (scene-object assets under a key) beneath a node, scaled down.
#include <optional>
#include <string>

#include "core/binding/Delegate.h"
#include "core/binding/EngineTypes.h"
#include "core/binding/HostType.h"
#include "platform/engine/Math.h"
#include "platform/engine/Scenode.h"

namespace VozIrarozari {

class DebugPluginControl : public cp::engine::Component {
public:
    using Text = std::optional<std::string>;
    static void AddCommand(const Text&, const Text&, const Jaspel::Action<>&) {}
    static void AddCommand1(const Text&, const Text&, const Jaspel::Action<std::optional<std::string>>&) {}
    static void AddCommand2(const Text&, const Text&,
                            const Jaspel::Action<std::optional<std::string>, std::optional<std::string>>&) {}
    static void ExecuteCommand(const Text&) {}

    static cp::engine::Vector3 scale;
    // Makes a copy of each scene-object asset under the key (the asset of that key, or those labelled with it)
    // beneath `parent`, keeping its world position, its local scale multiplied by `scale`, active. Delivery is
    // synchronous here, so the result is the last copy made (null when none); an asset that is not a scene object
    // is logged as an error.
    cp::engine::Scenode* Load(const std::string& assetKey, cp::engine::Scenode* parent);
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::DebugPluginControl, "VozIrarozari.DebugPluginControl", cp::engine::Component);
