// Calls across the boundary through the binding layer, each as a ratio to the same call made with the
// raw engine entries in this run.
// Host -> script: delegates with 0, 2 and 4 number arguments, and a value-type argument (a new pool
// slot per crossing) against a reference-type one (the object's existing handle).
// Script -> host, through static wrappers: a single-signature method, a 5-candidate overload whose
// match is last, a property get and set, against raw native callbacks doing the same reads and writes.
// The same method through the reflection path, against its static wrapper.

#include "bench/Ratios.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/Binder.h"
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
// The target of the script -> host calls.
struct Target {
    double Echo(double v) { return v; }
    std::string Take(const std::optional<std::string>&) { return "s"; }
    std::string Take(bool) { return "b"; }
    std::string Take(std::shared_ptr<Thing>) { return "t"; }
    std::string Take(Pair) { return "p"; }
    double Take(double v) { return v; }
    int32_t GetCount() const { return count; }
    void SetCount(int32_t c) { count = c; }
    int32_t count = 0;
};
}  // namespace
JASPEL_CLASS(Target, "Bench.Target");

namespace {
// The same method, declared for the reflection path only.
struct ReflectedTarget {
    double Echo(double v) { return v; }
};
}  // namespace
JASPEL_CLASS(ReflectedTarget, "Bench.ReflectedTarget");
JASPEL_REFLECT(ReflectedTarget) { return Jaspel::bind::Class<ReflectedTarget>().method("Echo", &ReflectedTarget::Echo); }

JASPEL_WRAP(Bench_Target_Wrap, Target) {
    using namespace Jaspel::bind;
    return Class<Target>()
        .ctor<>()
        .method("Echo", &Target::Echo)
        .method("Take", static_cast<std::string (Target::*)(const std::optional<std::string>&)>(&Target::Take))
        .method("Take", static_cast<std::string (Target::*)(bool)>(&Target::Take))
        .method("Take", static_cast<std::string (Target::*)(std::shared_ptr<Thing>)>(&Target::Take))
        .method("Take", static_cast<std::string (Target::*)(Pair)>(&Target::Take))
        .method("Take", static_cast<double (Target::*)(double)>(&Target::Take))
        .property("Count", &Target::GetCount, &Target::SetCount);
}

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
        binding->Delegates().RegisterFunc<std::shared_ptr<Target>, double>();
        binding->Delegates().RegisterFunc<std::shared_ptr<ReflectedTarget>, double>();
        binding->Types().AddLazyStaticWrapLoader(TypeOf<Target>(), &JaspelStaticWrap::Bench_Target_Wrap::GetRegisterInfo);
        // The raw baselines: native callbacks on the same class that read and write the same values.
        int32_t id = binding->Types().GetTypeId(TypeOf<Target>());
        const int64_t data = JaspelMakeData(0, 0);
        RegisterFunction(isolate, id, "RawEcho", false, &RawEcho, data);
        RegisterProperty(isolate, id, "RawCount", false, &RawGet, data, &RawSet, data, true);
        target = std::make_shared<Target>();
        int64_t handle = binding->Pool().FindOrAddObject(HostObject::Ref(target));
        (void)handle;
    }
    std::shared_ptr<Target> target;
    static inline double rawCount = 0;
    static void RawEcho(JaspelIsolate* iso, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        ReturnNumber(iso, info, GetNumberFromValue(iso, GetArgumentValue(info, 0), false));
    }
    static void RawGet(JaspelIsolate* iso, JaspelCallInfo* info, intptr_t, int32_t, int64_t) { ReturnNumber(iso, info, rawCount); }
    static void RawSet(JaspelIsolate* iso, JaspelCallInfo* info, intptr_t, int32_t, int64_t) {
        rawCount = GetNumberFromValue(iso, GetArgumentValue(info, 0), false);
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

// One benchmark iteration is a script loop of kCalls calls of `member` on a host object.
constexpr int kCalls = 1000;
void ScriptLoop(benchmark::State& state, const char* body) {
    Env& env = Env::Get();
    std::string code = std::string("(function(o) { let s = 0; for (let i = 0; i < 1000; i++) { ") + body +
                       " } return s; })";
    auto loop = env.Eval<Delegate<double(std::shared_ptr<Target>)>>(code.c_str());
    if (!loop) std::abort();
    for (auto _ : state) benchmark::DoNotOptimize(loop(env.target));
    state.SetItemsProcessed(state.iterations() * kCalls);
}
void RawMethod(benchmark::State& s) { ScriptLoop(s, "s += o.RawEcho(i);"); }
void ReflectionMethod(benchmark::State& state) {
    Env& env = Env::Get();
    auto loop = env.Eval<Delegate<double(std::shared_ptr<ReflectedTarget>)>>(
        "(function(o) { let s = 0; for (let i = 0; i < 1000; i++) { s += o.Echo(i); } return s; })");
    if (!loop) std::abort();
    auto target = std::make_shared<ReflectedTarget>();
    for (auto _ : state) benchmark::DoNotOptimize(loop(target));
    state.SetItemsProcessed(state.iterations() * kCalls);
}
void StaticMethod(benchmark::State& s) { ScriptLoop(s, "s += o.Echo(i);"); }
void StaticOverload5(benchmark::State& s) { ScriptLoop(s, "s += o.Take(i);"); }
void RawPropertyGet(benchmark::State& s) { ScriptLoop(s, "s += o.RawCount;"); }
void StaticPropertyGet(benchmark::State& s) { ScriptLoop(s, "s += o.Count;"); }
void RawPropertySet(benchmark::State& s) { ScriptLoop(s, "o.RawCount = i;"); }
void StaticPropertySet(benchmark::State& s) { ScriptLoop(s, "o.Count = i;"); }

// Brings the engine and the caches up before the measured runs.
BENCHMARK(Raw)->Name("WarmUp")->Arg(0)->MinTime(0.1);
BENCHMARK(Raw)->Arg(0)->Arg(2)->Arg(4);
BENCHMARK(RawMethod);
BENCHMARK(StaticMethod);
BENCHMARK(StaticOverload5);
BENCHMARK(RawPropertyGet);
BENCHMARK(StaticPropertyGet);
BENCHMARK(RawPropertySet);
BENCHMARK(StaticPropertySet);
BENCHMARK(Delegate0);
BENCHMARK(Delegate2);
BENCHMARK(Delegate4);
BENCHMARK(ValueTypeArg);
BENCHMARK(ReferenceTypeArg);
BENCHMARK(ReflectionMethod);

int main(int argc, char** argv) {
    bench::Collector c;
    bench::RunAll(argc, argv, c);
    c.Ratio("delegate_call_0", "Delegate0", "Raw/0");
    c.Ratio("delegate_call_2", "Delegate2", "Raw/2");
    c.Ratio("delegate_call_4", "Delegate4", "Raw/4");
    c.Ratio("value_type_arg", "ValueTypeArg", "ReferenceTypeArg");
    c.Ratio("static_method", "StaticMethod", "RawMethod");
    c.Ratio("static_overload5", "StaticOverload5", "RawMethod");
    c.Ratio("static_property_get", "StaticPropertyGet", "RawPropertyGet");
    c.Ratio("static_property_set", "StaticPropertySet", "RawPropertySet");
    c.Ratio("reflection_method", "ReflectionMethod", "StaticMethod");
    return 0;
}
