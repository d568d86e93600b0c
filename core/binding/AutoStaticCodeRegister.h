#pragma once
// The registry of static wrappers. The environment asks it, once at creation, to add one lazy loader
// per wrapped type; the wrappers themselves live in the bindings subsystem, which installs the
// registry's body here when the program starts (the lower layer declares, the higher one fills).
#include "core/binding/EnvBinding.h"

namespace JaspelStaticWrap {

struct AutoStaticCodeRegister {
    using Registrar = void (*)(Jaspel::EnvBinding& env);
    // Called by the environment's constructor; does nothing until a registrar is installed.
    static void Register(Jaspel::EnvBinding& env);
    static void Install(Registrar registrar);
};

}  // namespace JaspelStaticWrap
