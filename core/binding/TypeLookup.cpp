/*
 * Turns the arguments of a script call into host types and hands back classes, nested type lists
 * or generic method functions. A name goes through TypeRegister::GetType and a type object gives
 * its type directly; classes that follow either one select a declared instantiation. The script
 * entry points run their bodies inside Guard, so a failure in the lookup is thrown as a C++
 * exception and reaches the script as a script exception. Generic methods have a second stage:
 * GetGenericMethod caches a GenericMethodWrap in the environment, and the wrap finds its overloads
 * when it is first called.
 */
#include "core/binding/TypeLookup.h"

#include <algorithm>
#include <stdexcept>

#include "core/binding/StaticCallbacks.h"
#include "core/binding/TypeExtensions.h"

namespace Jaspel {
namespace {

// The length is passed along with the pointer, so the whole text counts, whatever characters it
// holds.
void Raise(JaspelIsolate* iso, const std::string& text) { ThrowException(iso, text.data(), static_cast<int32_t>(text.size())); }

// Runs the body and turns whatever it throws into a script exception whose text starts with the
// prefix. Control then continues after the Guard call, so a caller with more work to do must find
// out for itself whether the body finished.
template <class Body>
void Guard(JaspelIsolate* iso, const char* prefix, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        Raise(iso, HostExceptionText(prefix, e));
    } catch (...) {
        // Something thrown that is not a std::exception has no message to read, so a fixed text
        // stands in for it.
        Raise(iso, std::string(prefix) + "unknown host error,stack:");
    }
}

// Types every lookup knows by name, whatever was declared.
const TypeInfo* BuiltinByName(const std::string& name) {
    // Filled on the first call and then kept, so later lookups only compare names.
    static const TypeInfo* const kBuiltins[] = {
        TypeOf<bool>(),    TypeOf<int8_t>(),   TypeOf<uint8_t>(),  TypeOf<int16_t>(), TypeOf<uint16_t>(),
        TypeOf<int32_t>(), TypeOf<uint32_t>(), TypeOf<int64_t>(),  TypeOf<uint64_t>(), TypeOf<float>(),
        TypeOf<double>(),  TypeOf<char16_t>(), TypeOf<std::string>(), TypeOf<HostObject>(),
    };
    for (const TypeInfo* t : kBuiltins)
        if (t->name == name) return t;
    return nullptr;
}

// Strips blanks and tabs at both ends: " int " has b = 1 and e = 3, which gives "int". Text made
// only of blanks has no first position and gives an empty string.
std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t"), e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Type arguments nest far less deep than this in any real name; a script's name nested without end is no type.
constexpr int kMaxTypeArgumentDepth = 16;

// The deepest level of open square brackets: "A[B[C],D]" gives 2. It only counts and does not
// check that the brackets pair up.
int BracketDepth(const std::string& name) {
    int depth = 0, deepest = 0;
    for (char ch : name) {
        if (ch == '[') deepest = std::max(deepest, ++depth);
        else if (ch == ']') --depth;
    }
    return deepest;
}

// The class id a type argument carries: a script class (a function with a class id).
const TypeInfo* ClassArgument(EnvBinding& env, JaspelIsolate* iso, JaspelValue* v) {
    // The kind is tested first, so a class id is only asked of a function. A function with a
    // negative id is no host class and gives null, while an id that the register does not know
    // makes GetType throw.
    if (ArgumentReader::Kind(iso, v, false) != JsValueType::Function) return nullptr;
    int32_t id = ArgumentReader::TypeId(iso, v, false);
    return id < 0 ? nullptr : env.Types().GetType(id);
}

const TypeInfo* TypeObjectArgument(EnvBinding& env, JaspelValue* v) {
    auto type = Translate<std::shared_ptr<Type>>::Get<ArgumentReader>(env, v, false);
    return type ? type->Info() : nullptr;
}

}  // namespace

// Finds a type by trying the name as it stands first, then by rewriting its bracketed arguments.
// The rewrite calls this method once for each argument and once more for the whole name. Null
// means that no step found anything.
const TypeInfo* TypeRegister::GetType(const std::string& className, bool isQualifiedName) const {
    // 1. Types this environment knows, 2. declared and built-in types, 3. the bracket rewrite.
    for (const auto& [type, id] : typeIdMap_)
        if (type->name == className) return type;
    for (const auto& [type, loader] : loaders_)
        if (type->name == className) return type;
    if (const TypeInfo* t = bind::FindReflectedByName(className)) return t;
    if (const TypeInfo* def = FindGenericDefinition(className)) return def;
    if (const TypeInfo* b = BuiltinByName(className)) return b;
    const size_t open = className.find('[');
    // A qualified name has had its rewrite already, and a name without a bracket, or starting with
    // one, has no generic part to rewrite.
    if (isQualifiedName || open == std::string::npos || open < 1) return nullptr;
    if (BracketDepth(className) > kMaxTypeArgumentDepth) return nullptr;  // each level recurses and copies
    // "Ns.Box`1[int, string]" -> "Ns.Box`1[[int], [string]]", each argument looked up by itself.
    const std::string prefix = className.substr(0, open + 1);
    // Takes what lies between the first bracket and the last character: for "Ns.Box`1[int,
    // string]" open is 8 and the size 21, so 11 characters from position 9 give "int, string".
    const std::string inner = className.substr(open + 1, className.size() - open - 2);
    std::string rewritten = prefix;
    size_t start = 0, n = 0;
    while (true) {
        size_t comma = inner.find(',', start);
        // Trim removes the blank after a comma. The piece is looked up as unqualified, so it may
        // have bracketed arguments of its own.
        const TypeInfo* piece = GetType(Trim(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start)), false);
        if (!piece) return nullptr;
        // Uses the name of the type that was found, not the script's spelling. The first piece
        // adds "[int]" and the next ", [string]".
        rewritten += (n++ ? ", [" : "[") + piece->name + "]";
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // Adds the outer closing bracket. Passing true limits this last lookup to the direct searches,
    // so a miss returns null instead of starting another rewrite.
    return GetType(rewritten + "]", true);
}

bool TypeRegister::IsNamespace(const std::string& name) const {
    // The empty name stands for the root, which holds every namespace.
    if (name.empty()) return true;
    // The dot keeps "Ns" from matching a type such as "NsOther.A", and keeps a type's own name
    // from counting as a namespace.
    const std::string prefix = name + ".";
    auto under = [&](const TypeInfo* t) { return t->name.starts_with(prefix); };
    for (const auto& [type, id] : typeIdMap_)
        if (under(type)) return true;
    for (const auto& [type, loader] : loaders_)
        if (under(type)) return true;
    for (const TypeInfo* t : bind::ReflectedTypes())
        if (under(t)) return true;
    return AnyGenericDefinitionUnder(prefix);
}

namespace TypeLookup {

namespace {
// A generic definition made concrete with the classes of arguments 1.., as many as it has parameters;
// null when they do not fit, a host exception when that combination is not declared.
const TypeInfo* MakeConcrete(EnvBinding& env, JaspelIsolate* iso, JaspelCallInfo* info, int32_t paramLen,
                             const TypeInfo* type) {
    // Argument 0 denotes the definition itself, so a definition with two parameters needs a
    // paramLen of 3.
    if (!type->isGenericDefinition || type->genericArgs.size() != static_cast<size_t>(paramLen - 1)) return nullptr;
    std::vector<const TypeInfo*> args;
    for (int32_t i = 1; i < paramLen; ++i) {
        const TypeInfo* a = ClassArgument(env, iso, GetArgumentValue(info, i));
        if (!a) return nullptr;
        args.push_back(a);
    }
    if (const TypeInfo* made = FindInstantiation(type, args)) return made;
    std::string names;
    for (const TypeInfo* a : args) names += (names.empty() ? "" : ", ") + TypeExtensions::GetFriendlyName(a);
    // Thrown rather than returned as null, so that the script learns which combination is lacking;
    // the message lists the arguments as in "<int, string>".
    throw std::invalid_argument(type->name + " has no instantiation declared for <" + names + ">");
}
}  // namespace

const TypeInfo* GetTypeFromJs(EnvBinding& env, JaspelIsolate* iso, JaspelCallInfo* info, int32_t paramLen) {
    if (paramLen < 1) return nullptr;
    JaspelValue* first = GetArgumentValue(info, 0);
    const TypeInfo* type = nullptr;
    switch (ArgumentReader::Kind(iso, first, false)) {
        case JsValueType::String:
            // False marks the name as unqualified, which lets scripts write the short form with
            // plain bracketed arguments.
            type = env.Types().GetType(ArgumentReader::String(iso, first, false).value_or(""), false);
            break;
        case JsValueType::NativeObject:
            type = TypeObjectArgument(env, first);
            // A type object with classes after it is made concrete as a name is (jaspel.$generic).
            if (type && paramLen > 1 && !type->isGenericDefinition) return type;
            break;
        default: return nullptr;
    }
    // A generic definition given alone is returned as it is. A name of a type that is not generic,
    // followed by classes, goes on to MakeConcrete and gives null, whereas a type object in that
    // position has returned above.
    if (!type || paramLen == 1) return type;
    return MakeConcrete(env, iso, info, paramLen, type);
}

void LoadType(EnvBinding& env, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t, int32_t paramLen) {
    Guard(iso, "loadClass throw hostside exception:", [&] {
        // GetTypeId may register the class here, and a failure in that is reported under the same
        // prefix. When no type is found, no result is set.
        if (const TypeInfo* type = GetTypeFromJs(env, iso, info, paramLen)) ReturnClass(iso, info, env.Types().GetTypeId(type));
    });
}

void CheckNamespace(EnvBinding& env, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t, int32_t paramLen) {
    Guard(iso, "hostside exception:", [&] {
        // A missing or null name becomes the empty string, which IsNamespace accepts, so the
        // answer is then true.
        const std::string name =
            paramLen > 0 ? ArgumentReader::String(iso, GetArgumentValue(info, 0), false).value_or("") : "";
        const bool known = env.Types().IsNamespace(name);
        if (!known && paramLen > 1 && ArgumentReader::Boolean(iso, GetArgumentValue(info, 1), false))
            throw std::invalid_argument("hostside." + name + " is neither a host type nor a namespace");
        ResultHelper::Set(env, info, known);
    });
}

void GetNestedTypes(EnvBinding& env, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t, int32_t paramLen) {
    Guard(iso, "GetNestedType throw hostside exception:", [&] {
        const TypeInfo* type = GetTypeFromJs(env, iso, info, paramLen);
        if (!type) return;
        std::vector<std::shared_ptr<Type>> nested;
        // Nested types are looked up on the generic definition, so an instantiation such as
        // Box<int> lists those of Box. A type without any still sets an empty list, unlike an
        // argument that denotes no type.
        for (const TypeInfo* t : NestedTypesOf(type->genericDefinition ? type->genericDefinition : type))
            nested.push_back(Type::Of(t));
        ResultHelper::Set(env, info, nested);
    });
}

void GetGenericMethod(EnvBinding& env, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t, int32_t paramLen) {
    Guard(iso, "GetGenericMethod throw hostside exception:", [&] {
        // The type, the method name and at least one class are required.
        if (paramLen < 3) throw std::invalid_argument("invalid arguments length");
        JaspelValue* first = GetArgumentValue(info, 0);
        if (ArgumentReader::Kind(iso, first, false) != JsValueType::NativeObject)
            throw std::invalid_argument("the class must be a constructor");
        const TypeInfo* type = TypeObjectArgument(env, first);
        if (!type) throw std::invalid_argument("the class must be a constructor");
        std::string name = ArgumentReader::String(iso, GetArgumentValue(info, 1), false).value_or("");
        std::vector<const TypeInfo*> args;
        // k counts the generic arguments from 0, so the error for call argument 2 names position
        // 0.
        for (int32_t k = 0; k + 2 < paramLen; ++k) {
            const TypeInfo* a = ClassArgument(env, iso, GetArgumentValue(info, k + 2));
            if (!a) throw std::invalid_argument("invalid Type for generic arguments " + std::to_string(k));
            args.push_back(a);
        }
        auto& cache = env.Reflection().genericMethods;
        // The order of the arguments is part of the key: <int, string> and <string, int> are
        // separate entries.
        auto key = std::make_tuple(type, name, args);
        auto it = cache.find(key);
        if (it == cache.end()) {
            // Nothing is looked up yet, so a wrong method name is reported when the returned
            // function is called, not here.
            auto wrap = std::make_shared<GenericMethodWrap>(name, type, args);
            EnvBinding* e = &env;
            // The callback shares ownership of the wrap but holds the environment, to which it is
            // added, as a plain pointer.
            int64_t data = env.AddCallback([e, wrap](JaspelIsolate* i, JaspelCallInfo* ci, intptr_t self, int32_t len) {
                wrap->Invoke(*e, i, ci, self, len);
            });
            it = cache.emplace(std::move(key), data).first;
        }
        // Called on an instance of the declaring type, the function gets it as its receiver.
        ReturnHostsideMethodCallback(iso, info, &StaticCallbacks::JsEnvCallbackWrap, it->second,
                                     env.Types().GetTypeId(type));
    });
}

}  // namespace TypeLookup

std::shared_ptr<const MethodReflectionWrap> GenericMethodWrap::Build() const {
    std::vector<OverloadReflectionWrap> overloads;
    bool ofArity = false;
    for (const bind::FormRecord* f : Reflection::GetMethodAndOverrideMethodByName(definitionType_, memberName_)) {
        // A different number of type arguments rules a form out. ofArity remembers that some form
        // had the right number, which decides between the two errors below.
        if (f->genericArgs.size() != genericArguments_.size()) continue;
        ofArity = true;
        // The type arguments must be the same types in the same order; no conversion or base type
        // is considered.
        if (f->genericArgs == genericArguments_) overloads.emplace_back(f);
    }
    if (!ofArity) throw InvalidOperationException("no suitable method found to make GenericMethodWrap");
    if (overloads.empty()) {
        std::string names;
        for (const TypeInfo* a : genericArguments_) names += (names.empty() ? "" : ", ") + TypeExtensions::GetFriendlyName(a);
        throw std::invalid_argument(memberName_ + " of " + TypeExtensions::GetFriendlyName(definitionType_) +
                                    " has no instantiation declared for <" + names + ">");
    }
    return std::make_shared<MethodReflectionWrap>(memberName_, std::move(overloads));
}

void GenericMethodWrap::Invoke(EnvBinding& env, JaspelIsolate* iso, JaspelCallInfo* info, intptr_t self,
                               int32_t argumentsLen) {
    // Once built, the overloads are kept for all later calls of this wrap.
    if (!reflectionWrap_) {
        // Guard swallows the exception, so this flag tells whether Build succeeded. If it threw,
        // reflectionWrap_ stays null.
        bool built = false;
        Guard(iso, "hostside exception:", [&] {
            reflectionWrap_ = Build();
            built = true;
        });
        if (!built) return;  // tried again on the next call
    }
    // Guard covers only the lookup above, so its prefix is not added to errors of the call itself.
    reflectionWrap_->Invoke(env, iso, info, self, argumentsLen);
}

}  // namespace Jaspel
