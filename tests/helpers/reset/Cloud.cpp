// The cloud's part of the reset: the game-cloud layer keeps its object manager in the persistent scene for the
// whole process, so the engine's part clears the other scenes instead of shutting the engine down.
#include "helpers/reset/ResetStep.h"

namespace cp::testing {
namespace {

const KeepPersistentScene keep;

}  // namespace
}  // namespace cp::testing
