#pragma once
// A real engine instance with the binding state of one environment, for the binding tests. The
// fixture plays the environment registry's part: it answers the index lookup for its one slot.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/EnvBinding.h"
#include "core/binding/StaticCallbacks.h"
#include "core/binding/Translate.h"
#include "platform/jaspel/jaspel.h"

namespace Jaspel::testing {

class BindingEnvTest : public ::testing::Test {
public:
    static constexpr int32_t kIdx = 0;

    void SetUp() override {
        isolate = CreateJSEngine();
        ASSERT_NE(isolate, nullptr) << "the script engine library made no engine";
        env = EnvBinding::Create(kIdx, isolate);
        current() = env.get();
        // The registry's own lookup comes back at the end, for the environments of later tests.
        previousLookup = SetEnvBindingLookup([](int32_t idx) { return idx == kIdx ? current() : nullptr; });
        SetGeneralDestructor(isolate, &StaticCallbacks::GeneralDestructor);
        env->SetExceptionLog([this](const std::string& text) { logged.push_back(text); });
    }
    void TearDown() override {
        if (!isolate) return;
        env->MarkDisposed();
        DestroyJSEngine(isolate);
        current() = nullptr;
        env.reset();
        SetEnvBindingLookup(previousLookup);
    }

    // Evaluates a script and hands its completion value to `read` (the result is released after).
    template <class T>
    T Eval(const std::string& code) {
        JaspelResult* r = ::Eval(isolate, code.data(), static_cast<int32_t>(code.size()), "test.js");
        if (!r) {
            int32_t len = 0;
            const char* text = GetLastExceptionInfo(isolate, &len);
            ADD_FAILURE() << "script failed: " << std::string(text ? text : "", static_cast<size_t>(len));
            return T();
        }
        struct Reset {
            JaspelResult* r;
            ~Reset() { ResetResult(r); }
        } reset{r};
        return Translate<T>::template Get<ResultReader>(*env, r, false);
    }
    void Run(const std::string& code) { Eval<HostObject>(code); }

    // A global host function that scripts can call; the body runs with this fixture's environment.
    using Body = std::function<void(JaspelCallInfo* info, int32_t argc)>;
    void Global(const std::string& name, Body body) {
        bodies.push_back(std::make_unique<Body>(std::move(body)));
        SetGlobalFunction(isolate, name.c_str(), &Trampoline,
                          static_cast<int64_t>(reinterpret_cast<intptr_t>(bodies.back().get())));
    }

    JaspelIsolate* isolate = nullptr;
    EnvBindingLookup previousLookup = nullptr;
    std::shared_ptr<EnvBinding> env;
    std::vector<std::string> logged;

private:
    static EnvBinding*& current() {
        static EnvBinding* e = nullptr;
        return e;
    }
    static void Trampoline(JaspelIsolate* iso, JaspelCallInfo* info, intptr_t, int32_t argc, int64_t data) {
        try {
            (*reinterpret_cast<Body*>(static_cast<intptr_t>(data)))(info, argc);
        } catch (const std::exception& e) {
            std::string text = std::string("hostside exception:") + e.what() + ",stack:";
            ThrowException(iso, text.data(), static_cast<int32_t>(text.size()));
        }
    }
    std::vector<std::unique_ptr<Body>> bodies;
};

}  // namespace Jaspel::testing
