#pragma once
// Script names and bases of the engine's types that scripts reach.
#include "core/binding/HostType.h"
#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Scenode.h"

JASPEL_CLASS(cp::engine::Object, "cp.engine.Object");
JASPEL_CLASS(cp::engine::Component, "cp.engine.Component", cp::engine::Object);
JASPEL_CLASS(cp::engine::Scenode, "cp.engine.Scenode", cp::engine::Object);
