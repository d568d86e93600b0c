#pragma once
// Overload matching: whether a script argument fits a host parameter. Each argument position has
// one cache (its kind, and the object read from it), shared by every candidate tried for one
// call, so a value is read and converted at most once.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/binding/Translate.h"

namespace Jaspel {

struct ArgCache {
    JsValueType kind = JsValueType::Invalid;
    bool converted = false;  // `obj` holds the argument read through the object translator
    HostObject obj;
    void Clear() { *this = ArgCache(); }
};

namespace ArgHelper {

bool IsMatch(EnvBinding& env, JsValueType expectJsType, const TypeInfo* expectCsType, bool isByRef, bool isOut,
             JaspelValue* value, ArgCache& cache);

// The variadic tail [start, end): the first argument with the caller's cache, the rest with fresh ones.
bool IsMatchParams(EnvBinding& env, JaspelCallInfo* info, JsValueType expectJsType, const TypeInfo* expectCsType,
                   int32_t start, int32_t end, JaspelValue* value, ArgCache& cache);

// The tail [start, end) as host values; element 0 from `value`.
template <class T>
std::vector<T> GetParams(EnvBinding& env, JaspelCallInfo* info, int32_t start, int32_t end, JaspelValue* value) {
    std::vector<T> out;
    if (end <= start) return out;
    out.reserve(static_cast<size_t>(end - start));
    out.push_back(Translate<T>::template Get<ArgumentReader>(env, value, false));
    for (int32_t i = start + 1; i < end; ++i)
        out.push_back(Translate<T>::template Get<ArgumentReader>(env, GetArgumentValue(info, i), false));
    return out;
}

}  // namespace ArgHelper

namespace Utils {
// The match test of field setters on the reflection path: `value` gives the host object of a
// native-object value, read only when needed.
template <class Value>
bool IsJsValueTypeMatchType(JsValueType jsType, const TypeInfo* csType, JsValueType csTypeMask, Value&& value) {
    const bool native = jsType == JsValueType::NativeObject;
    if (native && csType->kind == TypeKind::JSObject) return true;
    HostObject obj;
    if (native && csType->IsPrimitive()) {
        obj = value();
        if (auto typed = obj.As<TypedValue>()) obj = typed->Target();
        if (obj && obj.Type() == csType) return true;
    }
    if (OutsideMask(jsType, csTypeMask)) return false;
    if (!native) return true;
    if (!obj) obj = value();
    // A host object given for a nullable parameter is checked against the type inside it.
    if (csType->kind == TypeKind::Nullable && csType->element) csType = csType->element;
    return obj && csType->IsAssignableFrom(obj.Type());
}
// The object behind a receiver handle (null for a free or unknown handle); a missing environment
// is a null-reference exception.
HostObject GetSelf(int32_t jsEnvIdx, intptr_t self);
// Replaces the object behind a handle (a changed value copy); the reverse map is kept.
void SetSelf(int32_t jsEnvIdx, intptr_t self, HostObject obj);
// The handle to give the engine for `obj` declared as `type`: a value type always gets a new
// slot; a reference object keeps its handle.
intptr_t GetObjectPtr(int32_t jsEnvIdx, const TypeInfo* type, const HostObject& obj);
}  // namespace Utils

}  // namespace Jaspel
