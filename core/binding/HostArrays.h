#pragma once
// Host arrays (std::vector<T>, pooled behind a handle) share one script class, "__jaspel.Array",
// with "Length", "get_Item" and "set_Item". Each element type brings its element access here the
// first time its arrays cross to scripts.
#include <cstddef>
#include <cstdint>

#include "core/binding/HostObject.h"
#include "platform/jaspel/jaspel.h"

namespace Jaspel {

class EnvBinding;

struct ArrayOps {
    size_t (*length)(const HostObject& array);
    void (*get)(EnvBinding& env, JaspelCallInfo* info, const HostObject& array, size_t index);
    void (*set)(EnvBinding& env, JaspelValue* value, const HostObject& array, size_t index);
};

void RegisterArrayOps(const TypeInfo* arrayType, const ArrayOps* ops);
const ArrayOps* FindArrayOps(const TypeInfo* arrayType);

// The shared array class of an environment, registered on first use.
int32_t RegisterArrayClass(EnvBinding& env);

// The host type object scripts see for a type (the getter of "__p_innerType"): one per type.
class Type {
public:
    explicit Type(const TypeInfo* info) : info_(info) {}
    const TypeInfo* Info() const { return info_; }
    const std::string& FullName() const { return info_->name; }
    static std::shared_ptr<Type> Of(const TypeInfo* info);

private:
    const TypeInfo* info_;
};

// Registers "__p_innerType" (and, for enumerations, "__p_isEnum") on a new class.
void RegisterTypeMarkers(EnvBinding& env, int32_t classId, const TypeInfo* type);

}  // namespace Jaspel

JASPEL_CLASS(Jaspel::Type, "Jaspel.Type");
