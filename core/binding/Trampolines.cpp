/*
 * Hands out distinct plain function pointers, each tied to a runner and context through a numbered
 * slot. The slot number is a template argument, so it is compiled into the function and the engine
 * need not pass it. Function and Constructor take the next slot under one lock and never give it
 * back, and Resolve leads from a function callback to its slot again.
 */
#include "core/binding/Trampolines.h"

#include <array>
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

namespace Jaspel::Trampolines {
namespace {

struct FunctionSlot {
    FunctionRunner runner;
    const void* ctx;
};
struct ConstructorSlot {
    ConstructorRunner runner;
    const void* ctx;
};
// Written once under the lock before the callback is handed out; read without it afterwards.
FunctionSlot g_functions[kFunctionSlots];
ConstructorSlot g_constructors[kConstructorSlots];
std::mutex g_lock;
int g_nextFunction = 0;
int g_nextConstructor = 0;
std::unordered_map<JaspelFunctionCallback, int> g_functionSlots;  // the slot of each callback handed out

// For I = 7 this reads g_functions[7] and passes the engine's arguments on unchanged after the
// context.
template <int I>
void FunctionTrampoline(JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t argc, int64_t data) {
    const FunctionSlot& s = g_functions[I];
    s.runner(s.ctx, iso, info, self, argc, data);
}
template <int I>
intptr_t ConstructorTrampoline(JaspelIsolate* iso, JaspelCallInfo* info, int32_t argc, int64_t data) {
    const ConstructorSlot& s = g_constructors[I];
    return s.runner(s.ctx, iso, info, argc, data);
}

// The pack expands in order, so entry i is the trampoline of slot i; the allocators below rely on
// that match.
template <int... I>
constexpr std::array<JaspelFunctionCallback, sizeof...(I)> FunctionTable(std::integer_sequence<int, I...>) {
    return {&FunctionTrampoline<I>...};
}
template <int... I>
constexpr std::array<JaspelConstructorCallback, sizeof...(I)> ConstructorTable(std::integer_sequence<int, I...>) {
    return {&ConstructorTrampoline<I>...};
}

constexpr auto kFunctions = FunctionTable(std::make_integer_sequence<int, kFunctionSlots>{});
constexpr auto kConstructors = ConstructorTable(std::make_integer_sequence<int, kConstructorSlots>{});

}  // namespace

JaspelFunctionCallback Function(FunctionRunner runner, const void* ctx) {
    std::lock_guard lock(g_lock);
    // Tested before anything is written: slots 0 to 4095 are given out, and the next call throws
    // and changes nothing.
    if (g_nextFunction == kFunctionSlots) throw std::length_error("no free member callback is left");
    // Filled before the callback is returned, because the trampoline reads the slot without the
    // lock.
    g_functions[g_nextFunction] = {runner, ctx};
    JaspelFunctionCallback callback = kFunctions[static_cast<size_t>(g_nextFunction)];
    g_functionSlots.emplace(callback, g_nextFunction++);
    return callback;
}

bool Resolve(JaspelFunctionCallback callback, FunctionRunner* runner, const void** ctx) {
    // The lock is needed for the map, which a concurrent Function call may be rehashing.
    std::lock_guard lock(g_lock);
    auto it = g_functionSlots.find(callback);
    // The outputs are left untouched when the callback is unknown.
    if (it == g_functionSlots.end()) return false;
    *runner = g_functions[it->second].runner;
    *ctx = g_functions[it->second].ctx;
    return true;
}

JaspelConstructorCallback Constructor(ConstructorRunner runner, const void* ctx) {
    std::lock_guard lock(g_lock);
    if (g_nextConstructor == kConstructorSlots) throw std::length_error("no free constructor callback is left");
    g_constructors[g_nextConstructor] = {runner, ctx};
    // Constructor callbacks are not recorded in a map, so there is no way back from them to their
    // slot.
    return kConstructors[static_cast<size_t>(g_nextConstructor++)];
}

}  // namespace Jaspel::Trampolines
