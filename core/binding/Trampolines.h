#pragma once
// Engine callbacks are plain function pointers whose data word carries only the environment index.
// Each bound member therefore gets a function of its own: one of a fixed set of small trampolines,
// each tied once, for the process, to a runner and the member it serves.
#include <cstdint>

#include "platform/jaspel/jaspel.h"

namespace Jaspel::Trampolines {

using FunctionRunner = JaspelContextCallback;  // (ctx, isolate, info, self, argc, data)
using ConstructorRunner = intptr_t (*)(const void* ctx, JaspelIsolate*, JaspelCallInfo*, int32_t argc, int64_t data);

constexpr int kFunctionSlots = 4096;
constexpr int kConstructorSlots = 512;

// A callback that runs `runner(ctx, ...)`; std::length_error once every slot is taken.
JaspelFunctionCallback Function(FunctionRunner runner, const void* ctx);
JaspelConstructorCallback Constructor(ConstructorRunner runner, const void* ctx);
// The runner and context behind a callback made by Function, so that the engine can call the runner directly;
// false for any other callback.
bool Resolve(JaspelFunctionCallback callback, FunctionRunner* runner, const void** ctx);

}  // namespace Jaspel::Trampolines
