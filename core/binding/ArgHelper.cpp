/*
 * Decides whether a script argument fits a host parameter and moves objects between handles and
 * the environment's object pool. IsMatch works from cheap to costly: it tests the argument's kind
 * against the parameter's mask, and only a host object goes on to a type check. IsMatchParams
 * applies the same test to each argument of a variadic tail.
 */
#include "core/binding/ArgHelper.h"

namespace Jaspel {
namespace ArgHelper {

bool IsMatch(EnvBinding& env, JsValueType mask, const TypeInfo* expected, bool isByRef, bool isOut,
             JaspelValue* value, ArgCache& cache) {
    JaspelIsolate* iso = env.Isolate();
    if (cache.kind == JsValueType::Invalid) cache.kind = ArgumentReader::Kind(iso, value, false);
    bool readByRef = false;
    if (cache.kind == JsValueType::JsObject) {
        if (!isByRef) return HasAny(mask, JsValueType::JsObject);
        // An out parameter takes nothing in, so any holder fits and its content is not looked at.
        if (isOut) return true;
        // A by-reference holder: match the value inside it.
        cache.kind = ArgumentReader::Kind(iso, value, true);
        readByRef = true;
    }
    auto convert = [&] {
        if (!cache.converted) {
            cache.obj = Translate<HostObject>::Get<ArgumentReader>(env, value, readByRef);
            cache.converted = true;
        }
        return cache.obj;
    };
    if (cache.kind == JsValueType::NativeObject && expected->IsPrimitive()) {
        // A typed number wrapper selects the overload of exactly its type.
        HostObject o = convert();
        if (o && o.Type() == expected) return true;
    }
    if (OutsideMask(cache.kind, mask)) return false;
    // For script values the mask has already decided; only host objects need their type compared.
    if (cache.kind != JsValueType::NativeObject) return true;
    // A host object given for a nullable parameter is checked against the type inside it.
    if (expected->kind == TypeKind::Nullable && expected->element) expected = expected->element;
    if (expected->kind == TypeKind::Array) {
        // An array is compared by the type of the converted object; other types need just the type
        // id, without a conversion.
        HostObject o = convert();
        return o && expected->IsAssignableFrom(o.Type());
    }
    int32_t classId = ArgumentReader::TypeId(iso, value, readByRef);
    if (classId < 0) return false;
    const TypeInfo* t = env.Types().FindType(classId);
    return t && expected->IsAssignableFrom(t);
}

bool IsMatchParams(EnvBinding& env, JaspelCallInfo* info, JsValueType mask, const TypeInfo* expected, int32_t start,
                   int32_t end, JaspelValue* value, ArgCache& cache) {
    if (!IsMatch(env, mask, expected, false, false, value, cache)) return false;
    // The first argument is already tested: with start 2 and end 5 this loop tests positions 3 and
    // 4.
    for (int32_t i = start + 1; i < end; ++i) {
        ArgCache fresh;
        if (!IsMatch(env, mask, expected, false, false, GetArgumentValue(info, i), fresh)) return false;
    }
    return true;
}

}  // namespace ArgHelper

namespace Utils {

HostObject GetSelf(int32_t jsEnvIdx, intptr_t self) { return GetEnvBinding(jsEnvIdx).Pool().Get(self); }

void SetSelf(int32_t jsEnvIdx, intptr_t self, HostObject obj) {
    GetEnvBinding(jsEnvIdx).Pool().ReplaceValueType(self, std::move(obj));
}

intptr_t GetObjectPtr(int32_t jsEnvIdx, const TypeInfo* type, const HostObject& obj) {
    ObjectPool& pool = GetEnvBinding(jsEnvIdx).Pool();
    // A null object gives handle 0 for value types too.
    if (!obj) return 0;
    return static_cast<intptr_t>(type->IsValueType() ? pool.AddBoxedValueType(obj) : pool.FindOrAddObject(obj));
}

}  // namespace Utils
}  // namespace Jaspel
