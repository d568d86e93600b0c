#pragma once
// Engine callbacks are plain function pointers whose data word carries only the environment index.
// Each bound member therefore gets a function of its own: one of a fixed set of small trampolines,
// each tied once, for the process, to a runner and the member it serves.
#include <cstdint>

#include "platform/jaspel/jaspel.h"

namespace Jaspel::Trampolines {

using FunctionRunner = void (*)(const void* ctx, JaspelIsolate*, JaspelCallInfo*, intptr_t self, int32_t argc,
                                int64_t data);
using ConstructorRunner = intptr_t (*)(const void* ctx, JaspelIsolate*, JaspelCallInfo*, int32_t argc, int64_t data);

constexpr int kFunctionSlots = 4096;
constexpr int kConstructorSlots = 512;

// A callback that runs `runner(ctx, ...)`; std::length_error once every slot is taken.
JaspelFunctionCallback Function(FunctionRunner runner, const void* ctx);
JaspelConstructorCallback Constructor(ConstructorRunner runner, const void* ctx);

}  // namespace Jaspel::Trampolines
