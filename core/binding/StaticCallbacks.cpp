#include "core/binding/StaticCallbacks.h"

#include <exception>
#include <string>

#include "core/binding/EnvBinding.h"

namespace Jaspel::StaticCallbacks {

void GeneralDestructor(intptr_t self, int64_t data) {
    EnvBinding* env = nullptr;
    try {
        env = FindEnvBinding(JaspelDataEnvIndex(data));
        if (env) env->ReleaseHandleOfDeadWrapper(self);
    } catch (const std::exception& e) {
        std::string text = std::string("GeneralDestructor hostside exception:") + e.what() + ",stack:";
        if (env) env->LogException(text);
    } catch (...) {
        if (env) env->LogException("GeneralDestructor hostside exception:unknown error,stack:");
    }
}

void ReturnTrue(JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
    ReturnBoolean(isolate, info, true);
}

}  // namespace Jaspel::StaticCallbacks
