#pragma once
// The reflection path: host types without a static-wrapper record get their script class from their
// JASPEL_REFLECT declaration (Binder.h) the first time a script touches them, and each call of one of
// their members is resolved at run time:
//
//   engine -> StaticCallbacks::JsEnvCallbackWrap -> EnvBinding::InvokeCallback -> MethodReflectionWrap::Invoke
//     -> JSCallInfo (each argument's kind and handle read once) -> the first overload whose Parameters
//     accept the call -> the member -> result through the result type's setter -> by-ref write-back.
//
// Its rules differ from the static wrappers' on purpose (void gives null, by-ref holders, every overload
// tested by kinds in declaration order, a derived type also offering its bases' non-virtual overloads).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/binding/Binder.h"

namespace Jaspel {

// One call's arguments, read once: their kinds (not through holders) and handles, and each one's
// conversion by kind, made on first need and shared by every overload tried. Lives on the stack of
// its call.
class JSCallInfo {
public:
    JSCallInfo(EnvBinding& env, JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self, int32_t length);
    JSCallInfo(const JSCallInfo&) = delete;
    JSCallInfo& operator=(const JSCallInfo&) = delete;

    EnvBinding& Env() const { return env_; }
    JaspelIsolate* Isolate() const { return isolate_; }
    JaspelCallInfo* Info() const { return info_; }
    intptr_t Self() const { return self_; }
    int32_t Length() const { return length_; }
    JsValueType Kind(size_t i) const { return kinds_[i]; }
    JaspelValue* Value(size_t i) const { return values_[i]; }
    // The argument converted by its kind (the object translator), once; a by-ref holder's content is
    // converted each time, since the next overload may take the holder itself.
    HostObject Converted(size_t i, bool byRef);
    bind::ReflectCall Call();

private:
    static constexpr size_t kInline = 8;
    EnvBinding& env_;
    JaspelIsolate* isolate_;
    JaspelCallInfo* info_;
    intptr_t self_;
    int32_t length_;
    JsValueType* kinds_;
    JaspelValue** values_;
    HostObject* converted_;
    bool* isConverted_;
    JsValueType kindsInline_[kInline];
    JaspelValue* valuesInline_[kInline];
    HostObject convertedInline_[kInline];
    bool isConvertedInline_[kInline] = {};
    std::unique_ptr<JsValueType[]> kindsHeap_;
    std::unique_ptr<JaspelValue*[]> valuesHeap_;
    std::unique_ptr<HostObject[]> convertedHeap_;
    std::unique_ptr<bool[]> isConvertedHeap_;
};

// What an overload's parameters accept, fixed when the overload is built.
class Parameters {
public:
    explicit Parameters(const bind::FormRecord& form);
    // Argument count, then each argument's kind (a holder's content for ref) against its parameter.
    bool IsMatch(JSCallInfo& call) const;

private:
    struct Param {
        const TypeInfo* type;  // the element type for by-ref and params
        JsValueType mask;
        bool isByRef, isOut;
    };
    std::vector<Param> params_;
    size_t optionalParamPos_;
    bool hasParamsArray_;
};

// One callable overload: a declared form, or the parameterless construction of a value type.
class OverloadReflectionWrap {
public:
    explicit OverloadReflectionWrap(const bind::FormRecord* form) : form_(form), parameters_(*form) {}
    explicit OverloadReflectionWrap(HostObject (*makeZero)());
    explicit OverloadReflectionWrap(const TypeInfo* enumType);  // an undeclared enumeration's zero
    bool IsMatch(JSCallInfo& call) const { return parameters_.IsMatch(call); }
    void Invoke(JSCallInfo& call) const;
    HostObject Construct(JSCallInfo& call) const;
    const bind::FormRecord* Form() const { return form_; }

private:
    const bind::FormRecord* form_ = nullptr;
    HostObject (*makeZero_)() = nullptr;
    const TypeInfo* enumType_ = nullptr;
    Parameters parameters_;
};

// A member's overloads in order (".ctor" for constructors).
class MethodReflectionWrap {
public:
    MethodReflectionWrap(std::string name, std::vector<OverloadReflectionWrap> overloads)
        : name_(std::move(name)), overloads_(std::move(overloads)) {}
    // The first overload that accepts the call runs; none raises "invalid arguments to " + name; a host
    // exception raises "hostside exception:" + message + ",stack:" + origin. Nothing is logged.
    void Invoke(EnvBinding& env, JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self, int32_t length) const;
    // The same for constructors; null when nothing was made.
    HostObject Construct(EnvBinding& env, JaspelIsolate* isolate, JaspelCallInfo* info, int32_t length) const;
    const std::string& Name() const { return name_; }

private:
    std::string name_;
    std::vector<OverloadReflectionWrap> overloads_;
};

namespace Reflection {

struct MethodGroup {
    std::string name;
    bool isStatic;
    std::vector<const bind::FormRecord*> forms;
};
// The method groups registered for a type: its own (by name and staticness, generic instantiations
// left out), each followed by its base types' non-virtual overloads of the same name, nearest base first.
std::vector<MethodGroup> GetMethodAndOverrideMethod(const TypeInfo* type);
// Every form of one name, static and instance, the bases' instance forms included, then the same walk
// over the bases. A name that is a property or field is std::invalid_argument.
std::vector<const bind::FormRecord*> GetMethodAndOverrideMethodByName(const TypeInfo* type, const std::string& name);

// The constructor of a type registered without a record: appends its wrap to the constructor table
// and returns its data word (the class is then registered with StaticCallbacks::ConstructorWrap).
int64_t PrepareConstructor(EnvBinding& env, const TypeInfo* type);
// Methods, properties and fields of a type registered without a record.
void RegisterMembers(EnvBinding& env, int32_t classId, const TypeInfo* type);
// The members a wrapper record leaves to the reflection path, built on their first use.
void RegisterLazyMembers(EnvBinding& env, int32_t classId, const TypeInfo* type,
                         const std::vector<LazyMemberRegisterInfo>& members, bool copied);

// A JS function bound to one wrap, as the callback table holds it.
int64_t AddWrap(EnvBinding& env, std::shared_ptr<const MethodReflectionWrap> wrap);

}  // namespace Reflection

struct EnvBinding::ReflectionState {
    // Generic-method wraps by (declaring type, name, type arguments): asking again reuses the entry.
    std::map<std::tuple<const TypeInfo*, std::string, std::vector<const TypeInfo*>>, int64_t> genericMethods;
};

}  // namespace Jaspel
