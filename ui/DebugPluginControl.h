#pragma once
// The debug-tool component. Its script commands are stubs: no debug console ships with the player.
#include <optional>
#include <string>

#include "core/binding/Delegate.h"
#include "core/binding/EngineTypes.h"
#include "core/binding/HostType.h"

namespace VozIrarozari {

class DebugPluginControl : public cp::engine::Component {
public:
    using Text = std::optional<std::string>;
    static void AddCommand(const Text&, const Text&, const Jaspel::Action<>&) {}
    static void AddCommand1(const Text&, const Text&, const Jaspel::Action<std::optional<std::string>>&) {}
    static void AddCommand2(const Text&, const Text&,
                            const Jaspel::Action<std::optional<std::string>, std::optional<std::string>>&) {}
    static void ExecuteCommand(const Text&) {}
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::DebugPluginControl, "VozIrarozari.DebugPluginControl", cp::engine::Component);
