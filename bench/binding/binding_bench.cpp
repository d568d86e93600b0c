// Host -> script calls through the binding layer, each as a ratio to the same call made with the raw
// engine entries in this run: delegates with 0, 2 and 4 number arguments, and a value-type argument
// (a new pool slot per crossing) against a reference-type one (the object's existing handle).

#include "bench/Ratios.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/EnvBinding.h"
#include "core/binding/StaticCallbacks.h"
#include "core/binding/Translate.h"

namespace {

struct Pair {
    int32_t a = 1, b = 2;
};
struct Thing {
    int32_t n = 0;
};

}  // namespace

JASPEL_STRUCT(Pair, "Bench.Pair");
JASPEL_CLASS(Thing, "Bench.Thing");

namespace {

using namespace Jaspel;

// One engine instance and its binding state for the whole run.
struct Env {
    JaspelIsolate* isolate = CreateJSEngine();
    std::shared_ptr<EnvBinding> binding;
    Env() {
        if (!isolate) std::abort();
        binding = EnvBinding::Create(0, isolate);
        SetEnvBindingLookup([](int32_t idx) { return idx == 0 ? Get().binding.get() : nullptr; });
        SetGeneralDestructor(isolate, &StaticCallbacks::GeneralDestructor);
        binding->Delegates().RegisterAction<double, double>();
        binding->Delegates().RegisterAction<double, double, double, double>();
        binding->Delegates().RegisterAction<Pair>();
    }
    static Env& Get() {
        static Env env;
        return env;
    }
    template <class T>
    T Eval(const char* code) {
        JaspelResult* r = ::Eval(isolate, code, static_cast<int32_t>(std::strlen(code)), "bench.js");
        if (!r) std::abort();
        T v = Translate<T>::template Get<ResultReader>(*binding, r, false);
        ResetResult(r);
        return v;
    }
};

constexpr const char* kSink = "globalThis.sink = 0; (function() { sink += arguments.length; })";

// Deliver the destructors of dead wrappers now and then, as the frame tick does.
void Tick(Env& env, int64_t i) {
    if ((i & 1023) == 0) LogicTick(env.isolate);
}

void Raw(benchmark::State& state) {
    Env& env = Env::Get();
    auto gd = env.Eval<std::shared_ptr<GenericDelegate>>(kSink);
    JaspelFunction* fn = gd->getJsFuncPtr();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) PushNumberForJSFunction(fn, i);
        JaspelResult* r = InvokeJSFunction(fn, false);
        benchmark::DoNotOptimize(r);
        ResetResult(r);
    }
}

void Delegate0(benchmark::State& state) {
    auto d = Env::Get().Eval<Action<>>(kSink);
    for (auto _ : state) d();
}
void Delegate2(benchmark::State& state) {
    auto d = Env::Get().Eval<Action<double, double>>(kSink);
    for (auto _ : state) d(1, 2);
}
void Delegate4(benchmark::State& state) {
    auto d = Env::Get().Eval<Action<double, double, double, double>>(kSink);
    for (auto _ : state) d(1, 2, 3, 4);
}

void ValueTypeArg(benchmark::State& state) {
    Env& env = Env::Get();
    auto d = env.Eval<Action<Pair>>(kSink);
    int64_t i = 0;
    for (auto _ : state) {
        d(Pair{});
        Tick(env, ++i);
    }
}
void ReferenceTypeArg(benchmark::State& state) {
    Env& env = Env::Get();
    auto d = env.Eval<Action<std::shared_ptr<Thing>>>(kSink);
    auto thing = std::make_shared<Thing>();
    int64_t i = 0;
    for (auto _ : state) {
        d(thing);
        Tick(env, ++i);
    }
}

}  // namespace

BENCHMARK(Raw)->Arg(0)->Arg(2)->Arg(4);
BENCHMARK(Delegate0);
BENCHMARK(Delegate2);
BENCHMARK(Delegate4);
BENCHMARK(ValueTypeArg);
BENCHMARK(ReferenceTypeArg);

int main(int argc, char** argv) {
    bench::Collector c;
    bench::RunAll(argc, argv, c);
    c.Ratio("delegate_call_0", "Delegate0", "Raw/0");
    c.Ratio("delegate_call_2", "Delegate2", "Raw/2");
    c.Ratio("delegate_call_4", "Delegate4", "Raw/4");
    c.Ratio("value_type_arg", "ValueTypeArg", "ReferenceTypeArg");
    return 0;
}
