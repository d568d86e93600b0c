#pragma once
// The static wrappers of the host's script-reachable types. InstallWrappers() makes every new
// script environment record one lazy loader per wrapped type (each type's members are built the
// first time a script touches it); the program calls it once at start.
#include <vector>

#include "core/binding/Binder.h"

namespace JaspelStaticWrap {

void InstallWrappers();
// The records of every wrapped type, in registration order (for the API snapshot).
std::vector<const Jaspel::bind::ClassRecord*> WrappedRecords();

}  // namespace JaspelStaticWrap
