#pragma once
// Type lookup for scripts: the bodies of the globals "__kwjsLoadType", "__kwjsGetNestedTypes" and
// "__kwjsGetGenericMethod" that every environment installs. Types are found by name (TypeRegister::GetType);
// generic types and methods are the instantiations declared in C++: asking for another combination is a
// host exception, as a constraint violation would be.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/binding/ReflectionPath.h"

namespace Jaspel::TypeLookup {

// The host type that the call's arguments denote: a name (with class arguments for a generic
// definition of that arity), or a host type object; null when they denote none.
const TypeInfo* GetTypeFromJs(EnvBinding& env, JaspelIsolate* isolate, JaspelCallInfo* info, int32_t paramLen);

// LoadType(name | type object, classes...): the type's class (registered on first use), or undefined.
// A host exception raises "loadClass throw hostside exception:...".
void LoadType(EnvBinding& env, JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self, int32_t paramLen);
// CheckNamespace(name, raise): whether some type's name is under "name."; when none is and raise is true,
// a host exception naming it ("hostside exception:hostside.Ns.Typo is neither a host type nor a namespace").
void CheckNamespace(EnvBinding& env, JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self, int32_t paramLen);
// GetNestedTypes(name | type object, classes...): a host array of the type objects of its nested types,
// or undefined. A host exception raises "GetNestedType throw hostside exception:...".
void GetNestedTypes(EnvBinding& env, JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self, int32_t paramLen);
// GetGenericMethod(type object, name, classes...): a function calling that instantiation. One wrap per
// (type, name, type arguments) and environment: asking again gives a function bound to the same entry.
// Failures raise "GetGenericMethod throw hostside exception:...".
void GetGenericMethod(EnvBinding& env, JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self, int32_t paramLen);

}  // namespace Jaspel::TypeLookup

namespace Jaspel {

// A generic method of one type, name and type arguments: its overloads (the declared instantiations
// with exactly those arguments) are looked up on the first call that finds some, then dispatched by the
// reflection path's rules.
class GenericMethodWrap {
public:
    GenericMethodWrap(std::string memberName, const TypeInfo* definitionType, std::vector<const TypeInfo*> genericArguments)
        : memberName_(std::move(memberName)),
          definitionType_(definitionType),
          genericArguments_(std::move(genericArguments)) {}
    void Invoke(EnvBinding& env, JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self, int32_t argumentsLen);

private:
    std::shared_ptr<const MethodReflectionWrap> Build() const;
    std::string memberName_;
    const TypeInfo* definitionType_;
    std::vector<const TypeInfo*> genericArguments_;
    std::shared_ptr<const MethodReflectionWrap> reflectionWrap_;
};

}  // namespace Jaspel
