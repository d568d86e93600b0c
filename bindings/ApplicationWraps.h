#pragma once
// The engine's application facade as scripts name it.
#include "core/binding/HostType.h"
#include "platform/engine/Application.h"

JASPEL_CLASS(cp::engine::Application, "cp.engine.Application");
