/*
 * Turns reflected class records into script-callable entries and resolves each call to one
 * declared form at run time. Registration puts closures into the environment's callback table and
 * hands the engine the returned data words, through which a later call reaches a
 * MethodReflectionWrap or a field accessor. A method call reads its arguments into a JSCallInfo,
 * tries the overloads in order and runs the first match through its form's reflect function.
 * Conversions made while testing stay in that JSCallInfo and are passed on to the form. Lazy
 * members take the same path but look up their forms on first use.
 */
#include "core/binding/ReflectionPath.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "core/binding/Errors.h"
#include "core/binding/HostType.h"
#include "core/binding/StackTrace.h"
#include "core/binding/StaticCallbacks.h"
#include "core/binding/TypeExtensions.h"

namespace Jaspel {
namespace {

void Raise(JaspelIsolate* iso, const std::string& text) { ThrowException(iso, text.data(), static_cast<int32_t>(text.size())); }

// Runs the body so that no C++ exception leaves it: each becomes a script exception instead. The
// caller gets no sign of a failure, so one that must know has to set its own flag inside the body,
// as LazyMethodWrap::Invoke does.
template <class Body>
void RaiseHostExceptions(JaspelIsolate* iso, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        // typeid on the reference names the thrown object's dynamic type, not std::exception.
        Raise(iso, detail::RaisedText("hostside exception:", e, detail::DemangledName(typeid(e)) + ExceptionStack(e)));
    } catch (...) {
        Raise(iso, "hostside exception:unknown host error,stack:");
    }
}

}  // namespace

// ---- one call ----

JSCallInfo::JSCallInfo(EnvBinding& env, JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self, int32_t length)
    : env_(env), isolate_(isolate), info_(info), self_(self), length_(std::max(length, 0)) {
    // The initialiser list has raised a negative length to 0, so this cast cannot wrap round to a
    // huge count.
    const size_t n = static_cast<size_t>(length_);
    kinds_ = kindsInline_;
    values_ = valuesInline_;
    converted_ = convertedInline_;
    isConverted_ = isConvertedInline_;
    // Up to 8 arguments use the arrays inside the object; with 9, all four arrays move to the heap
    // together, so the pointers never mix the two stores.
    if (n > kInline) {
        kindsHeap_ = std::make_unique<JsValueType[]>(n);
        valuesHeap_ = std::make_unique<JaspelValue*[]>(n);
        convertedHeap_ = std::make_unique<HostObject[]>(n);
        // make_unique value-initialises the array, so every flag starts false, as the inline one
        // does.
        isConvertedHeap_ = std::make_unique<bool[]>(n);
        kinds_ = kindsHeap_.get();
        values_ = valuesHeap_.get();
        converted_ = convertedHeap_.get();
        isConverted_ = isConvertedHeap_.get();
    }
    for (size_t i = 0; i < n; ++i) {
        values_[i] = GetArgumentValue(info, static_cast<int32_t>(i));
        // The false asks for the argument's own kind. A by-ref holder therefore shows up as a
        // plain object here, which IsMatch relies on.
        kinds_[i] = ArgumentReader::Kind(isolate, values_[i], false);
    }
}

HostObject JSCallInfo::Converted(size_t i, bool byRef) {
    if (byRef) return Translate<HostObject>::Get<ArgumentReader>(env_, values_[i], true);
    if (!isConverted_[i]) {
        converted_[i] = Translate<HostObject>::Get<ArgumentReader>(env_, values_[i], false);
        // Set only after the conversion has returned: if it throws, the slot still counts as not
        // converted.
        isConverted_[i] = true;
    }
    return converted_[i];
}

// The result points into this object's arrays rather than owning copies, so it must not outlive
// the JSCallInfo. The form sees the conversions that overload matching has already made.
bind::ReflectCall JSCallInfo::Call() {
    bind::ReflectCall c{env_, isolate_, info_, self_, length_, values_, converted_, isConverted_, {}};
    return c;
}

// ---- overload tests ----

Parameters::Parameters(const bind::FormRecord& form) {
    // The parameter count stands for "no optional parameter", since no real position can equal it.
    optionalParamPos_ = form.params.size();
    hasParamsArray_ = form.HasParams();
    for (size_t i = 0; i < form.params.size(); ++i) {
        const bind::ParamRecord& p = form.params[i];
        params_.push_back({p.type, p.type->mask, p.isByRef, p.isOut});
        // Only the first optional position is kept. For (a, b = 1, c = 2) it is 1, so calls with 1
        // to 3 arguments pass the count test.
        if (p.optional && optionalParamPos_ == form.params.size()) optionalParamPos_ = i;
    }
}

bool Parameters::IsMatch(JSCallInfo& call) const {
    // 1. The count: with a params tail and no optional parameter, at least all but the tail; else
    //    between the first optional parameter and all of them.
    // 2. Each argument that meets a parameter (extra params arguments are not tested):
    //    a. by-ref needs a holder (a plain script object); out then matches; ref tests the holder's content;
    //    b. the kind (and a host object's type) must fit the parameter's type.
    const size_t length = static_cast<size_t>(call.Length());
    const size_t paramLength = params_.size();
    if (hasParamsArray_ && optionalParamPos_ == paramLength) {
        // For (x, params rest) there are 2 parameters: no arguments gives 1 < 2 and fails, one
        // argument gives 2 < 2 and passes with an empty tail.
        if (length + 1 < paramLength) return false;
    } else if (length < optionalParamPos_ || length > paramLength) {
        return false;
    }
    // Both bounds matter: omitted optional parameters have no argument to read, and extra params
    // arguments have no entry in params_.
    for (size_t i = 0; i < length && i < paramLength; ++i) {
        const Param& p = params_[i];
        JsValueType kind = call.Kind(i);
        if (p.isByRef) {
            if (kind != JsValueType::JsObject) return false;
            if (p.isOut) continue;
            // From here on the test is about what the holder contains, so the kind read at
            // construction no longer applies.
            kind = ArgumentReader::Kind(call.Isolate(), call.Value(i), true);
        }
        // The conversion is passed as a callback, so it is made only if the matcher asks for the
        // object itself. A by-value result is then reused by later overloads and by the call.
        if (!Utils::IsJsValueTypeMatchType(kind, p.type, p.mask, [&] { return call.Converted(i, p.isByRef); }))
            return false;
    }
    return true;
}

// The empty form gives zero parameters, so only a call with no arguments matches. form_ stays
// null, which means such an overload may be constructed but never invoked.
OverloadReflectionWrap::OverloadReflectionWrap(HostObject (*makeZero)())
    : makeZero_(makeZero), parameters_(bind::FormRecord{}) {}
OverloadReflectionWrap::OverloadReflectionWrap(const TypeInfo* enumType)
    : enumType_(enumType), parameters_(bind::FormRecord{}) {}

void OverloadReflectionWrap::Invoke(JSCallInfo& call) const {
    bind::ReflectCall c = call.Call();
    form_->reflect(*form_, c);
}

HostObject OverloadReflectionWrap::Construct(JSCallInfo& call) const {
    // The two cases without a form must be handled first, because the code below dereferences
    // form_.
    if (makeZero_) return makeZero_();
    if (enumType_) return detail::BoxBytes(enumType_, nullptr);  // an enumeration's bytes: its zero
    bind::ReflectCall c = call.Call();
    form_->reflect(*form_, c);
    // For a constructor form, reflect leaves the new object in the call record instead of setting
    // a script result.
    return c.constructed;
}

void MethodReflectionWrap::Invoke(EnvBinding& env, JaspelIsolate* isolate, JaspelCallInfo* info, intptr_t self,
                                  int32_t length) const {
    RaiseHostExceptions(isolate, [&] {
        // Built inside the guarded body, so an exception while reading the arguments is also
        // turned into a script exception.
        JSCallInfo call(env, isolate, info, self, length);
        for (const OverloadReflectionWrap& o : overloads_) {
            // Order decides, not closeness of fit: if two overloads accept the arguments, the
            // earlier one runs. The return leaves only the lambda, skipping the error below.
            if (o.IsMatch(call)) return o.Invoke(call);
        }
        Raise(isolate, "invalid arguments to " + name_);
    });
}

HostObject MethodReflectionWrap::Construct(EnvBinding& env, JaspelIsolate* isolate, JaspelCallInfo* info,
                                           int32_t length) const {
    // Stays empty when no overload matches or one throws; by then a script exception has been
    // raised.
    HostObject made;
    RaiseHostExceptions(isolate, [&] {
        // There is no instance yet, so self is 0.
        JSCallInfo call(env, isolate, info, 0, length);
        for (const OverloadReflectionWrap& o : overloads_) {
            if (o.IsMatch(call)) {
                made = o.Construct(call);
                return;
            }
        }
        Raise(isolate, "invalid arguments to " + name_);
    });
    return made;
}

namespace Reflection {
namespace {

using bind::ClassRecord;
using bind::FormRecord;
using bind::MemberKind;
using bind::MemberRecord;

// Types are compared by pointer. Out and optional flags do not count, so a ref and an out
// parameter of the same type make equal signatures.
bool SameSignature(const FormRecord& a, const FormRecord& b) {
    if (a.params.size() != b.params.size()) return false;
    for (size_t i = 0; i < a.params.size(); ++i) {
        const auto &p = a.params[i], &q = b.params[i];
        if (p.type != q.type || p.isByRef != q.isByRef || p.isParams != q.isParams) return false;
    }
    return true;
}

// The declared base types, nearest first.
std::vector<const ClassRecord*> BaseRecords(const TypeInfo* type) {
    std::vector<const ClassRecord*> out;
    // A base without a record is skipped, but the walk goes on to the bases above it.
    for (const TypeInfo* b = type->BaseType(); b; b = b->BaseType())
        if (const ClassRecord* r = bind::FindReflected(b)) out.push_back(r);
    return out;
}

// Signatures of obsolete-as-error forms the type inherits, which block base forms of the same one.
bool Blocked(const std::vector<const ClassRecord*>& bases, const std::string& name, const FormRecord& form) {
    for (const ClassRecord* b : bases)
        for (const MemberRecord& m : b->members)
            if (m.kind == MemberKind::Method && m.name == name)
                for (const FormRecord& f : m.forms)
                    if ((f.flags & bind::ObsoleteError) && SameSignature(f, form)) return true;
    return false;
}

// Decides whether a base type's form may join a derived type's overloads: it must be non-virtual,
// non-generic, not obsolete-as-error, and not share its signature with an obsolete-as-error form
// of that name in any of the bases.
bool Mergeable(const std::vector<const ClassRecord*>& bases, const std::string& name, const FormRecord& f) {
    return !(f.flags & (bind::Virtual | bind::ObsoleteError)) && f.genericArgs.empty() && !Blocked(bases, name, f);
}

// The order of the forms becomes the order in which overloads are tried. The wrap keeps the bare
// record pointers, so the records must outlive it.
std::shared_ptr<MethodReflectionWrap> WrapOf(const std::string& name, const std::vector<const FormRecord*>& forms) {
    std::vector<OverloadReflectionWrap> overloads;
    for (const FormRecord* f : forms) overloads.emplace_back(f);
    return std::make_shared<MethodReflectionWrap>(name, std::move(overloads));
}

// Field accessors: the getter reads; the setter tests the value's kind first.
void FieldGet(EnvBinding& env, const FormRecord& form, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self) {
    JSCallInfo call(env, iso, info, self, 0);
    bind::ReflectCall c = call.Call();
    form.reflect(form, c);
}

void FieldSet(EnvBinding& env, const FormRecord& form, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self) {
    // The length is fixed at 1 whatever the engine passed, so argument 0 is always read and the
    // kind test below always has a value.
    JSCallInfo call(env, iso, info, self, 1);
    const TypeInfo* type = form.params[0].type;
    JsValueType kind = call.Kind(0);
    if (!Utils::IsJsValueTypeMatchType(kind, type, type->mask, [&] { return call.Converted(0, false); })) {
        Raise(iso, "expect " + JsValueTypeText(type->mask) + " but got " + JsValueTypeText(kind));
        // Without this return the mismatched value would still be written to the field.
        return;
    }
    bind::ReflectCall c = call.Call();
    form.reflect(form, c);
}

// The closure holds plain pointers to the environment and the form, so both must outlive the
// callback entry. Unlike method wraps, field access is not guarded by RaiseHostExceptions, so a
// host exception leaves the closure.
int64_t AddField(EnvBinding& env, const FormRecord* form, bool setter) {
    EnvBinding* e = &env;
    return env.AddCallback([e, form, setter](JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t) {
        setter ? FieldSet(*e, *form, iso, info, self) : FieldGet(*e, *form, iso, info, self);
    });
}

// The flag keeps the two searches apart: true finds fields and constants, false finds properties
// only. Methods are never returned.
const MemberRecord* FindMember(const ClassRecord& rec, const std::string& name, bool field) {
    for (const MemberRecord& m : rec.members) {
        bool isField = m.kind == MemberKind::Field || m.kind == MemberKind::Constant;
        if (m.name == name && (field ? isField : m.kind == MemberKind::Property)) return &m;
    }
    return nullptr;
}

// Lazy lookups need a record and throw without one, whereas RegisterMembers and
// GetMethodAndOverrideMethod quietly do nothing for such a type.
const ClassRecord& DeclaredRecord(const TypeInfo* type) {
    const ClassRecord* rec = bind::FindReflected(type);
    if (!rec) throw InvalidOperationException(type->name + " is not declared for the reflection path");
    return *rec;
}

// A delegate type's `new`: one script function (or host delegate of the type) gives the delegate.
HostObject ConstructDelegate(EnvBinding& env, const TypeInfo* type, JaspelIsolate* iso, JaspelCallInfo* info,
                             int32_t length) {
    HostObject made;
    RaiseHostExceptions(iso, [&] {
        DelegateReader read = FindDelegateReader(type);
        // Any count other than one leaves v null and the kind Invalid, so the reader is not
        // called.
        JaspelValue* v = length == 1 ? GetArgumentValue(info, 0) : nullptr;
        JsValueType kind = v ? ArgumentReader::Kind(iso, v, false) : JsValueType::Invalid;
        if (read && (kind == JsValueType::Function || kind == JsValueType::NativeObject)) made = read(env, v, false);
        // One message covers every failure: wrong count, wrong kind, no reader for the type, or a
        // reader that gave nothing.
        if (!made) Raise(iso, "invalid arguments to constructor of " + TypeExtensions::GetFriendlyName(type));
    });
    return made;
}

}  // namespace

std::vector<MethodGroup> GetMethodAndOverrideMethod(const TypeInfo* type) {
    std::vector<MethodGroup> groups;
    const ClassRecord* rec = bind::FindReflected(type);
    if (!rec) return groups;
    // Finds or creates a group. The returned reference is good only until the next group is added,
    // so callers use it at once.
    auto group = [&](const std::string& name, bool isStatic) -> MethodGroup& {
        for (MethodGroup& g : groups)
            if (g.name == name && g.isStatic == isStatic) return g;
        groups.push_back({name, isStatic, {}});
        return groups.back();
    };
    for (const MemberRecord& m : rec->members) {
        if (m.kind != MemberKind::Method) continue;
        for (const FormRecord& f : m.forms)
            if (f.genericArgs.empty()) group(m.name, m.isStatic).forms.push_back(&f);
    }
    // The names are fixed before the bases are walked, so a name that only a base declares gets no
    // group here. Staticness is not part of the test: if the type has only a static Foo, a base's
    // instance Foo still opens a second, instance group.
    std::vector<std::string> own;
    for (const MethodGroup& g : groups) own.push_back(g.name);
    const std::vector<const ClassRecord*> bases = BaseRecords(type);
    for (size_t b = 0; b < bases.size(); ++b) {
        for (const MemberRecord& m : bases[b]->members) {
            if (m.kind != MemberKind::Method || std::find(own.begin(), own.end(), m.name) == own.end()) continue;
            for (const FormRecord& f : m.forms)
                if (Mergeable(bases, m.name, f)) group(m.name, m.isStatic).forms.push_back(&f);
        }
    }
    std::erase_if(groups, [](const MethodGroup& g) { return g.forms.empty(); });
    return groups;
}

// Collects forms in three passes whose order sets overload priority. A base instance form can be
// listed twice, and its first position decides. A name found nowhere gives an empty list, not an
// exception.
std::vector<const FormRecord*> GetMethodAndOverrideMethodByName(const TypeInfo* type, const std::string& name) {
    std::vector<const FormRecord*> forms;
    const ClassRecord& rec = DeclaredRecord(type);
    auto take = [&](const ClassRecord& r, bool instanceOnly, const std::vector<const ClassRecord*>* walk) {
        for (const MemberRecord& m : r.members) {
            if (m.name != name) continue;
            // Checked in every type visited, so a base's property or field of this name also
            // throws.
            if (m.kind != MemberKind::Method)
                throw std::invalid_argument(name + " of " + r.type->name + " is not a method");
            if (instanceOnly && m.isStatic) continue;
            for (const FormRecord& f : m.forms)
                if (!walk || Mergeable(*walk, name, f)) forms.push_back(&f);
        }
    };
    // With no walk given, the type's own forms are all taken, virtual, generic and obsolete ones
    // included.
    take(rec, false, nullptr);
    const std::vector<const ClassRecord*> bases = BaseRecords(type);
    // The bases' instance forms are taken unfiltered too; only the next pass, which adds static
    // forms, applies Mergeable.
    for (const ClassRecord* b : bases) take(*b, true, nullptr);
    for (const ClassRecord* b : bases) take(*b, false, &bases);
    return forms;
}

int64_t AddWrap(EnvBinding& env, std::shared_ptr<const MethodReflectionWrap> wrap) {
    EnvBinding* e = &env;
    // The closure owns a share of the wrap, which keeps it alive as long as the callback entry
    // exists.
    return env.AddCallback([e, wrap](JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t length) {
        wrap->Invoke(*e, iso, info, self, length);
    });
}

int64_t PrepareConstructor(EnvBinding& env, const TypeInfo* type) {
    EnvBinding* e = &env;
    if (type->kind == TypeKind::Delegate || type->kind == TypeKind::GenericDelegate) {
        return env.AddConstructor([e, type](JaspelIsolate* iso, JaspelCallInfo* info, int32_t length) {
            return ConstructDelegate(*e, type, iso, info, length);
        });
    }
    std::vector<OverloadReflectionWrap> overloads;
    const ClassRecord* rec = bind::FindReflected(type);
    bool parameterless = false;
    if (rec && rec->ctorKind == bind::ConstructorKind::Forms) {
        for (const FormRecord& f : rec->ctors) {
            overloads.emplace_back(&f);
            // Looks for a constructor with an empty parameter list. One whose parameters are all
            // optional does not count, but it is tried before the zero value and so still takes a
            // call without arguments.
            parameterless = parameterless || f.params.empty();
        }
    }
    // A value type can always be made with no arguments: its all-zero value, tried last.
    if (type->IsValueType() && !parameterless) {
        if (rec && rec->makeZero) overloads.emplace_back(rec->makeZero);
        else if (type->kind == TypeKind::Enum) overloads.emplace_back(type);
    }
    // The list may be empty, for example for a class without declared constructors. The type still
    // gets a constructor entry, and using it raises "invalid arguments to .ctor".
    auto wrap = std::make_shared<const MethodReflectionWrap>(".ctor", std::move(overloads));
    return env.AddConstructor([e, wrap](JaspelIsolate* iso, JaspelCallInfo* info, int32_t length) {
        return wrap->Construct(*e, iso, info, length);
    });
}

void RegisterMembers(EnvBinding& env, int32_t classId, const TypeInfo* type) {
    const ClassRecord* rec = bind::FindReflected(type);
    if (!rec) return;
    JaspelIsolate* iso = env.Isolate();
    // Every member shares this one native callback; the data word registered beside it selects the
    // closure to run.
    JaspelFunctionCallback wrap = &StaticCallbacks::JsEnvCallbackWrap;
    for (const MethodGroup& g : GetMethodAndOverrideMethod(type))
        RegisterFunction(iso, classId, g.name.c_str(), g.isStatic, wrap, AddWrap(env, WrapOf(g.name, g.forms)));
    for (const MemberRecord& m : rec->members) {
        if (m.kind == MemberKind::Property) {
            // An accessor is a wrap with a single overload, so a value of the wrong kind is
            // reported as "invalid arguments to set_Name". A missing accessor registers a null
            // callback and data word 0.
            int64_t get = m.getter ? AddWrap(env, WrapOf("get_" + m.name, {m.getter.get()})) : 0;
            int64_t set = m.setter ? AddWrap(env, WrapOf("set_" + m.name, {m.setter.get()})) : 0;
            RegisterProperty(iso, classId, m.name.c_str(), m.isStatic, m.getter ? wrap : nullptr, get,
                             m.setter ? wrap : nullptr, set, true);
        } else if (m.kind == MemberKind::Field || m.kind == MemberKind::Constant) {
            // A static read-only field or a constant can be deleted by scripts; every other field not.
            const bool staticReadOnly = m.isStatic && (m.kind == MemberKind::Constant || !m.setter);
            int64_t get = AddField(env, m.getter.get(), false);
            int64_t set = m.setter ? AddField(env, m.setter.get(), true) : 0;
            RegisterProperty(iso, classId, m.name.c_str(), m.isStatic, wrap, get, m.setter ? wrap : nullptr, set,
                             !staticReadOnly);
        }
    }
}

// ---- members left to first use ----

namespace {

// A method (or property accessor) whose overloads are looked up on its first call; a failed lookup
// is tried again on the next.
class LazyMethodWrap {
public:
    LazyMethodWrap(std::string memberName, const TypeInfo* definitionType, bool accessor)
        : memberName_(std::move(memberName)), definitionType_(definitionType), accessor_(accessor) {}
    void Invoke(EnvBinding& env, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self, int32_t length) {
        if (!reflectionWrap_) {
            // The guard swallows the exception after raising it to the script, so this flag is the
            // only sign that there is no wrap to run.
            bool failed = true;
            RaiseHostExceptions(iso, [&] {
                reflectionWrap_ = Build();
                failed = false;
            });
            if (failed) return;
        }
        reflectionWrap_->Invoke(env, iso, info, self, length);
    }

private:
    std::shared_ptr<const MethodReflectionWrap> Build() const {
        if (!accessor_) return WrapOf(memberName_, GetMethodAndOverrideMethodByName(definitionType_, memberName_));
        // "get_Name" / "set_Name": the property's accessor.
        const std::string property = memberName_.substr(4);
        const MemberRecord* m = FindMember(DeclaredRecord(definitionType_), property, false);
        // Any name that does not start with "get_" is treated as a setter.
        const FormRecord* f = m ? (memberName_.rfind("get_", 0) == 0 ? m->getter.get() : m->setter.get()) : nullptr;
        if (!f) throw std::invalid_argument("no accessor " + memberName_ + " on " + definitionType_->name);
        return WrapOf(memberName_, {f});
    }

    std::string memberName_;
    const TypeInfo* definitionType_;
    bool accessor_;
    std::shared_ptr<const MethodReflectionWrap> reflectionWrap_;
};

// A field found on first access; failures reach JsEnvCallbackWrap, which logs and raises them.
class LazyFieldWrap {
public:
    LazyFieldWrap(std::string memberName, const TypeInfo* definitionType)
        : memberName_(std::move(memberName)), definitionType_(definitionType) {}
    void InvokeGetter(EnvBinding& env, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self) {
        Find();
        FieldGet(env, *getter_, iso, info, self);
    }
    void InvokeSetter(EnvBinding& env, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self) {
        Find();
        if (setter_) FieldSet(env, *setter_, iso, info, self);  // a read-only field ignores writes
    }

private:
    void Find() {
        // The getter doubles as the "already found" mark, so after a successful lookup the record
        // is not searched again.
        if (getter_) return;
        const MemberRecord* m = FindMember(DeclaredRecord(definitionType_), memberName_, true);
        if (!m) throw std::invalid_argument("no field " + memberName_ + " on " + definitionType_->name);
        getter_ = m->getter.get();
        setter_ = m->setter.get();
    }

    std::string memberName_;
    const TypeInfo* definitionType_;
    const FormRecord* getter_ = nullptr;
    const FormRecord* setter_ = nullptr;
};

}  // namespace

void RegisterLazyMembers(EnvBinding& env, int32_t classId, const TypeInfo* type,
                         const std::vector<LazyMemberRegisterInfo>& members, bool copied) {
    JaspelIsolate* iso = env.Isolate();
    JaspelFunctionCallback wrap = &StaticCallbacks::JsEnvCallbackWrap;
    EnvBinding* e = &env;
    auto lazyMethod = [&](const std::string& name, bool accessor) {
        auto w = std::make_shared<LazyMethodWrap>(name, type, accessor);
        // Captures by value on purpose: this closure outlives the registering call, while the
        // outer lambda's references do not.
        return env.AddCallback([e, w](JaspelIsolate* i, JaspelCallInfo* info, intptr_t self, int32_t length) {
            w->Invoke(*e, i, info, self, length);
        });
    };
    for (const LazyMemberRegisterInfo& m : members) {
        switch (m.Type) {
            case LazyMemberType::Method: {
                int64_t data = lazyMethod(m.Name, false);
                RegisterFunction(iso, classId, m.Name.c_str(), m.IsStatic, wrap, data);
                // Both names share one data word, hence one wrap and one lookup.
                if (copied && m.Name == "ToString") RegisterFunction(iso, classId, "toString", false, wrap, data);
                break;
            }
            case LazyMemberType::Field: {
                // Getter and setter closures share this object, so whichever runs first does the
                // lookup for both.
                auto w = std::make_shared<LazyFieldWrap>(m.Name, type);
                int64_t get = env.AddCallback([e, w](JaspelIsolate* i, JaspelCallInfo* info, intptr_t self, int32_t) {
                    w->InvokeGetter(*e, i, info, self);
                });
                int64_t set = m.HasSetter ? env.AddCallback([e, w](JaspelIsolate* i, JaspelCallInfo* info, intptr_t self,
                                                                   int32_t) { w->InvokeSetter(*e, i, info, self); })
                                          : 0;
                RegisterProperty(iso, classId, m.Name.c_str(), m.IsStatic, wrap, get, m.HasSetter ? wrap : nullptr, set,
                                 true);
                break;
            }
            case LazyMemberType::Property: {
                // The names are not checked against the record here; a wrong one shows up as a
                // script exception on first access.
                int64_t get = m.HasGetter ? lazyMethod("get_" + m.Name, true) : 0;
                int64_t set = m.HasSetter ? lazyMethod("set_" + m.Name, true) : 0;
                RegisterProperty(iso, classId, m.Name.c_str(), m.IsStatic, m.HasGetter ? wrap : nullptr, get,
                                 m.HasSetter ? wrap : nullptr, set, true);
                break;
            }
            case LazyMemberType::Constructor: break;  // constructors come from the record
        }
    }
}

}  // namespace Reflection
}  // namespace Jaspel
