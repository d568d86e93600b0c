// Calls across the boundary through the binding layer, each as a ratio to the same call made with the
// raw engine entries in this run.
// Host -> script: delegates with 0, 2 and 4 number arguments, and a value-type argument (a new pool
// slot per crossing) against a reference-type one (the object's existing handle).
// Script -> host, through static wrappers: a single-signature method, a 5-candidate overload whose
// match is last, a property get and set, against the library's native callbacks doing the same reads and
// writes; the `_fair` figures against bare engine natives, getter and setter on the same prototype that find
// the same host object, and a value-type argument against the same struct declared copied.
// The same method through the reflection path, against its static wrapper.

#include "bench/Allocations.h"
#include "bench/Ratios.h"

#include <js/Conversions.h>
#include <js/PropertyAndElement.h>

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
#include "platform/jaspel/Internal.h"

namespace {

struct Pair {
    int32_t a = 1, b = 2;
};
struct CopiedPair {
    int32_t a = 1, b = 2;
};
struct Thing {
    int32_t n = 0;
};

}  // namespace

JASPEL_STRUCT(Pair, "Bench.Pair");
JASPEL_COPIED_STRUCT(CopiedPair, "Bench.CopiedPair");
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
        binding->Delegates().RegisterAction<CopiedPair>();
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
        DefineEngineNatives(id);
    }
    std::shared_ptr<Target> target;
    // Bare engine natives on the class's prototype: they find the receiver's host object as the binding does
    // (wrapper class, handle slots, pool slot, type) and make the same read or write.
    void DefineEngineNatives(int32_t classId) {
        JSContext* cx = cp::jaspel::Cx();
        cp::jaspel::EnterEngine enter(isolate);
        JS::RootedObject proto(cx, *cp::jaspel::ClassById(isolate, classId)->proto);
        if (!JS_DefineFunction(cx, proto, "EngineEcho", &EngineEcho, 1, 0) ||
            !JS_DefineProperty(cx, proto, "EngineCount", &EngineGet, &EngineSet, 0))
            std::abort();
    }
    static Target* Receiver(JSContext* cx, const JS::CallArgs& args) {
        ::JSObject* o = args.thisv().isObject() ? &args.thisv().toObject() : nullptr;
        const HostObject* h = nullptr;
        if (o && JS::GetClass(o) == &cp::jaspel::kWrapperClass) {
            h = Get().binding->Pool().Peek(cp::jaspel::WrapperHandle(o));
        }
        if (h && h->Type() == TypeOf<Target>()) return static_cast<Target*>(h->Get());
        JS_ReportErrorASCII(cx, "not a Bench.Target");
        return nullptr;
    }
    static bool EngineEcho(JSContext* cx, unsigned argc, JS::Value* vp) {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        Target* t = Receiver(cx, args);
        double v = 0;
        if (!t || !JS::ToNumber(cx, args.get(0), &v)) return false;
        args.rval().setNumber(t->Echo(v));
        return true;
    }
    static bool EngineGet(JSContext* cx, unsigned argc, JS::Value* vp) {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        Target* t = Receiver(cx, args);
        if (!t) return false;
        args.rval().setInt32(t->GetCount());
        return true;
    }
    static bool EngineSet(JSContext* cx, unsigned argc, JS::Value* vp) {
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
        Target* t = Receiver(cx, args);
        int32_t v = 0;
        if (!t || !JS::ToInt32(cx, args.get(0), &v)) return false;
        t->SetCount(v);
        args.rval().setUndefined();
        return true;
    }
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

// Host -> script bodies: each step is one call of a delegate of the sink function.
template <class D, class Call>
void AddDelegate(const char* name, Call call) {
    bench::Add(name, [call] {
        return [d = Env::Get().Eval<D>(kSink), call, i = int64_t(0)]() mutable {
            call(d);
            Tick(Env::Get(), ++i);
        };
    });
}

void AddRaw(int n) {
    bench::Add("Raw/" + std::to_string(n), [n] {
        auto gd = Env::Get().Eval<std::shared_ptr<GenericDelegate>>(kSink);
        return [gd, n] {
            JaspelFunction* fn = gd->getJsFuncPtr();
            for (int i = 0; i < n; ++i) PushNumberForJSFunction(fn, i);
            JaspelResult* r = InvokeJSFunction(fn, false);
            benchmark::DoNotOptimize(r);
            ResetResult(r);
        };
    });
}

// Script -> host bodies: each step is a script loop of 1000 uses of a member of the host object, compiled once.
void AddScriptLoop(const char* name, const char* body) {
    bench::Add(name, [body] {
        Env& env = Env::Get();
        std::string code = std::string("(function(o) { let s = 0; for (let i = 0; i < 1000; i++) { ") + body +
                           " } return s; })";
        auto loop = env.Eval<Delegate<double(std::shared_ptr<Target>)>>(code.c_str());
        if (!loop) std::abort();
        return [loop, target = env.target] { benchmark::DoNotOptimize(loop(target)); };
    });
}

void AddReflectionLoop() {
    bench::Add("ReflectionMethod", [] {
        auto loop = Env::Get().Eval<Delegate<double(std::shared_ptr<ReflectedTarget>)>>(
            "(function(o) { let s = 0; for (let i = 0; i < 1000; i++) { s += o.Echo(i); } return s; })");
        if (!loop) std::abort();
        return [loop, target = std::make_shared<ReflectedTarget>()] { benchmark::DoNotOptimize(loop(target)); };
    });
}

void Register() {
    for (int n : {0, 2, 4}) AddRaw(n);
    AddReflectionLoop();
    AddScriptLoop("RawMethod", "s += o.RawEcho(i);");
    AddScriptLoop("EngineMethod", "s += o.EngineEcho(i);");
    AddScriptLoop("StaticMethod", "s += o.Echo(i);");
    AddScriptLoop("StaticOverload5", "s += o.Take(i);");
    AddScriptLoop("RawPropertyGet", "s += o.RawCount;");
    AddScriptLoop("EnginePropertyGet", "s += o.EngineCount;");
    AddScriptLoop("StaticPropertyGet", "s += o.Count;");
    AddScriptLoop("RawPropertySet", "o.RawCount = i;");
    AddScriptLoop("EnginePropertySet", "o.EngineCount = i;");
    AddScriptLoop("StaticPropertySet", "o.Count = i;");
    AddDelegate<Action<>>("Delegate0", [](auto& d) { d(); });
    AddDelegate<Action<double, double>>("Delegate2", [](auto& d) { d(1, 2); });
    AddDelegate<Action<double, double, double, double>>("Delegate4", [](auto& d) { d(1, 2, 3, 4); });
    AddDelegate<Action<Pair>>("ValueTypeArg", [](auto& d) { d(Pair{}); });
    AddDelegate<Action<CopiedPair>>("CopiedValueTypeArg", [](auto& d) { d(CopiedPair{}); });
    AddDelegate<Action<std::shared_ptr<Thing>>>("ReferenceTypeArg",
                                                [thing = std::make_shared<Thing>()](auto& d) { d(thing); });
    bench::Ratio("delegate_call_0", "Delegate0", "Raw/0");
    bench::Ratio("delegate_call_2", "Delegate2", "Raw/2");
    bench::Ratio("delegate_call_4", "Delegate4", "Raw/4");
    bench::Ratio("value_type_arg", "ValueTypeArg", "ReferenceTypeArg");
    bench::Ratio("static_method", "StaticMethod", "RawMethod");
    bench::Ratio("static_overload5", "StaticOverload5", "RawMethod");
    bench::Ratio("static_property_get", "StaticPropertyGet", "RawPropertyGet");
    bench::Ratio("static_property_set", "StaticPropertySet", "RawPropertySet");
    bench::Ratio("value_type_arg_fair", "ValueTypeArg", "CopiedValueTypeArg");
    bench::Ratio("static_method_fair", "StaticMethod", "EngineMethod");
    bench::Ratio("static_overload5_fair", "StaticOverload5", "EngineMethod");
    bench::Ratio("static_property_get_fair", "StaticPropertyGet", "EnginePropertyGet");
    bench::Ratio("static_property_set_fair", "StaticPropertySet", "EnginePropertySet");
    bench::Ratio("reflection_method", "ReflectionMethod", "StaticMethod");
}

}  // namespace

// Allocations per crossing of a value-type argument and per host object made by a script constructor, once the dead
// copies' boxes come back to the pool (the frame tick's collections and destructors, here every 1024 crossings).
void PrintAllocations(bench::Collector&) {
    Env& env = Env::Get();
    auto valueArg = env.Eval<Action<Pair>>(kSink);
    auto construct = env.Eval<Delegate<double(std::shared_ptr<Target>)>>(
        "((o) => { const T = o.constructor; let s = 0; for (let i = 0; i < 1000; i++) s += new T() ? 1 : 0; return s; })");
    auto settle = [&] {
        RequestFullGarbageCollectionForTesting(env.isolate);
        LogicTick(env.isolate);
    };
    double valueArgs = 0;
    for (int round = 0; round < 4; ++round) {
        valueArgs = bench::AllocationsPer(1024, [&] { valueArg(Pair{}); });
        settle();
    }
    std::printf("allocs value_type_arg %.2f\n", valueArgs);
    construct(env.target);
    settle();
    std::printf("allocs static_constructor %.2f\n", bench::AllocationsPer(1, [&] { construct(env.target); }) / 1000);
}

int main(int argc, char** argv) {
    Register();
    bench::BeforeInstructionCount() = [] {
        Env::Get();
        JS_SetOffthreadIonCompilationEnabled(cp::jaspel::Cx(), false);
    };
    return bench::Main(argc, argv, &PrintAllocations);
}
