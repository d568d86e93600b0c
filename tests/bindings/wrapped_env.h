#pragma once
// The binding tests' environment with every static wrapper installed.
#include <string>

#include "bindings/Wrappers.h"
#include "core/binding/AutoStaticCodeRegister.h"
#include "core/binding_fixture.h"

namespace Jaspel::testing {

// An environment whose type register holds every wrapper's loader, and `type(name)` giving the
// script class of a wrapped type.
class WrappedEnvTest : public BindingEnvTest {
public:
    void SetUp() override {
        BindingEnvTest::SetUp();
        if (!isolate) return;
        JaspelStaticWrap::InstallWrappers();
        JaspelStaticWrap::AutoStaticCodeRegister::Register(*env);
        Global("type", [this](JaspelCallInfo* info, int32_t) {
            std::string name = Translate<std::string>::Get<ArgumentReader>(*env, GetArgumentValue(info, 0), false);
            for (const bind::ClassRecord* r : JaspelStaticWrap::WrappedRecords())
                if (r->type->name == name) return ReturnClass(isolate, info, env->Types().GetTypeId(r->type));
            ReturnNull(isolate, info);
        });
    }
    // Each script in a block of its own, so its constants do not clash with the next one's.
    std::string Block(const std::string& code) { return Eval<std::string>("{" + code + "}"); }
    // `echo<name>(v)`: the value read by the host and handed back.
    template <class T>
    void Echo(const std::string& name, T* seen) {
        Global("echo" + name, [this, seen](JaspelCallInfo* info, int32_t) {
            *seen = Translate<T>::template Get<ArgumentReader>(*env, GetArgumentValue(info, 0), false);
            ResultHelper::Set(*env, info, *seen);
        });
    }
};

}  // namespace Jaspel::testing
