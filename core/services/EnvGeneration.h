#pragma once
// The script environment that a piece of work was started for. A result that arrives later (a worker's file
// work, a network-kind change) is delivered only while that same environment is still the live one: after a
// disposal or a reset it is dropped, never handed to the next environment. Main thread only.
#include <memory>

#include "core/host/JsEnv.h"

namespace VozIrarozari {

class EnvGeneration {
public:
    EnvGeneration() = default;
    // The manager's live environment now (none while it has none).
    static EnvGeneration Current();
    // True while that environment is alive and still the manager's.
    bool Alive() const;

private:
    std::weak_ptr<Jaspel::JsEnv> env_;
};

}  // namespace VozIrarozari
