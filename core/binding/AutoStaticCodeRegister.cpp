/*
 * Holds one process-wide registrar pointer; it is atomic, so Install and Register may run on
 * different threads without a data race.
 */
#include "core/binding/AutoStaticCodeRegister.h"

#include <atomic>

namespace JaspelStaticWrap {
namespace {
std::atomic<AutoStaticCodeRegister::Registrar> g_registrar{nullptr};
}

void AutoStaticCodeRegister::Register(Jaspel::EnvBinding& env) {
    if (Registrar r = g_registrar.load()) r(env);
}

void AutoStaticCodeRegister::Install(Registrar registrar) { g_registrar.store(registrar); }

}  // namespace JaspelStaticWrap
