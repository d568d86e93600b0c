/*
 * Routes engine callbacks to the environment whose index is packed in `data`, and catches whatever
 * the host throws so that nothing unwinds into the engine. The constructor and function entries
 * log the text and raise it in the calling script once the catch block has ended. The destructor
 * entry is given no isolate to raise in, so it can only log. Each entry declares `env` outside its
 * try, which lets the code after a throw see whether an environment was found to log to.
 */
#include "core/binding/StaticCallbacks.h"

#include <exception>
#include <string>

#include "core/binding/EnvBinding.h"
#include "core/binding/Errors.h"

namespace Jaspel::StaticCallbacks {

void GeneralDestructor(intptr_t self, int64_t data) {
    EnvBinding* env = nullptr;
    try {
        env = FindEnvBinding(JaspelDataEnvIndex(data));
        // With no environment at that index there is no pool to release from, so the report is
        // dropped.
        if (env) env->ReleaseHandleOfDeadWrapper(self);
    } catch (const std::exception& e) {
        std::string text = std::string("GeneralDestructor hostside exception:") + e.what() + ",stack:";
        if (env) env->LogException(text);
    } catch (...) {
        if (env) env->LogException("GeneralDestructor hostside exception:unknown error,stack:");
    }
}

intptr_t ConstructorWrap(JaspelIsolate* isolate, JaspelCallInfo* info, int32_t paramLen, int64_t data) {
    EnvBinding* env = nullptr;
    std::string text;
    try {
        env = &GetEnvBinding(JaspelDataEnvIndex(data));
        return env->InvokeConstructor(isolate, JaspelDataCallbackIndex(data), info, paramLen);
    } catch (const std::exception& e) {
        text = std::string("ConstructorWrap hostside exception:") + e.what() + ",stack:";
    } catch (...) {
        text = "ConstructorWrap hostside exception:unknown host error,stack:";
    }
    // `env` is still null when the lookup itself threw; the script then gets the error without a
    // log line.
    if (env) env->LogException(text);
    ThrowException(isolate, text.data(), static_cast<int32_t>(text.size()));
    return 0;
}

void JsEnvCallbackWrap(JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self, int32_t paramLen, int64_t data) {
    EnvBinding* env = nullptr;
    std::string text;
    try {
        env = FindEnvBinding(JaspelDataEnvIndex(data));
        // Clearing `env` on an engine mismatch makes the throw below reach the calling script
        // without being logged to an environment it does not belong to.
        if (env && env->Isolate() != isolate) env = nullptr;
        if (!env) throw InvalidOperationException("no environment " + std::to_string(JaspelDataEnvIndex(data)));
        env->InvokeCallback(isolate, JaspelDataCallbackIndex(data), info, self, paramLen);
        return;
    } catch (const std::exception& e) {
        text = HostExceptionText("JsEnvCallbackWrap hostside exception:", e);
    } catch (...) {
        text = "JsEnvCallbackWrap hostside exception:unknown error,stack:";
    }
    if (env) env->LogException(text);
    ThrowException(isolate, text.data(), static_cast<int32_t>(text.size()));
}

void ReturnTrue(JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
    ReturnBoolean(isolate, info, true);
}

}  // namespace Jaspel::StaticCallbacks
