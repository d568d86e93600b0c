// The engine's application facade: what a script game needs to end the session.
#include "bindings/ApplicationWraps.h"

#include "core/binding/Binder.h"

using namespace Jaspel::bind;
namespace E = cp::engine;

JASPEL_WRAP(cp_engine_Application_Wrap, E::Application) {
    return Class<E::Application>().noConstructor().method("Quit", &E::Application::Quit);
}
