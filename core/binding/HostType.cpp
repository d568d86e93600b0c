/*
 * Keeps the process-wide registry of type descriptors and answers questions about them: lookup by
 * C++ type, generic definitions and instantiations, nested types, assignability and upcasts. A
 * generic or nested descriptor must be named by NameInstantiation or NameNested before
 * RegisterTypeInfo enters it, because registration indexes it by the fields it carries at that
 * moment. Lookups take the registry's lock shared and additions take it exclusively. Descriptors
 * are compared by address, and the generic definitions made here are never freed.
 */
#include "core/binding/HostType.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <unordered_map>

namespace Jaspel {
namespace {
constexpr JsValueType J_NativeOrNull() { return JsValueType::NativeObject | JsValueType::NullOrUndefined; }
struct Registry {
    std::shared_mutex mutex;
    std::unordered_map<std::type_index, const TypeInfo*> byCppType;
    // Ordered, because AnyGenericDefinitionUnder searches it by prefix.
    std::map<std::string, const TypeInfo*> definitions;
    std::map<std::pair<const TypeInfo*, std::vector<const TypeInfo*>>, const TypeInfo*> instantiations;
    std::map<const TypeInfo*, std::vector<const TypeInfo*>> nested;
};
Registry& registry() {
    static Registry* r = new Registry();  // never destroyed: descriptors outlive static destructors
    return *r;
}
}  // namespace

namespace detail {
const TypeInfo* RegisterTypeInfo(TypeInfo* info) {
    if (info->simpleName.empty()) {
        // Looks for the last dot before any type arguments: "Ns.List`1[System.String]" gives
        // "List`1[System.String]", where an unbounded search would give "String]".
        size_t dot = info->name.rfind('.', std::min(info->name.find('<'), info->name.find('[')));
        info->simpleName = dot == std::string::npos ? info->name : info->name.substr(dot + 1);
    }
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    // An existing entry is left alone, so FindTypeInfo keeps answering with the first descriptor
    // registered for a C++ type.
    r.byCppType.emplace(info->cppType, info);
    if (info->genericDefinition) r.instantiations.emplace(std::make_pair(info->genericDefinition, info->genericArgs), info);
    if (info->declaring) r.nested[info->declaring].push_back(info);
    return info;
}

void NameInstantiation(TypeInfo& info, const char* definition) {
    // Takes the registry lock exclusively inside, so the caller must not hold it. genericArgs must
    // be complete by now, as both the arity and the name come from it.
    info.genericDefinition = GenericDefinition(definition, info.genericArgs.size());
    std::string name = std::string(definition) + "[";
    // For "Ns.Pair`2" with arguments named "int" and "string" the final name is "Ns.Pair`2[[int],
    // [string]]".
    for (size_t i = 0; i < info.genericArgs.size(); ++i) name += (i ? ", [" : "[") + info.genericArgs[i]->name + "]";
    info.name = name + "]";
    info.simpleName = info.genericDefinition->simpleName;
}

void NameNested(TypeInfo& info, const TypeInfo* declaring, const char* simpleName) {
    info.declaring = declaring;
    info.simpleName = simpleName;
    info.name = declaring->name + "+" + simpleName;
}

std::string DemangledName(const std::type_info& t) {
    int status = 0;
    char* raw = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    // When demangling fails, the mangled name is used instead.
    std::string name = status == 0 && raw ? raw : t.name();
    std::free(raw);
    // Scripts see dotted names.
    std::string dotted;
    dotted.reserve(name.size());
    for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
            dotted += '.';
            ++i;
        } else {
            dotted += name[i];
        }
    }
    return dotted;
}

// Nullable and Enum build on their element, whose mask must be computed first: a nullable Int32
// gives Number | NullOrUndefined, an enumeration over Int64 gives BigInt.
JsValueType ComputeMask(const TypeInfo& info) {
    using J = JsValueType;
    switch (info.kind) {
        case TypeKind::Nullable: return info.element->mask | J::NullOrUndefined;
        case TypeKind::Enum: return info.element->mask;
        case TypeKind::Char:
        case TypeKind::SByte:
        case TypeKind::Byte:
        case TypeKind::Int16:
        case TypeKind::UInt16:
        case TypeKind::Int32:
        case TypeKind::UInt32:
        case TypeKind::Double:
        case TypeKind::Float: return J::Number;
        case TypeKind::Int64:
        case TypeKind::UInt64: return J::BigInt;
        case TypeKind::Bool: return J::Boolean;
        case TypeKind::String: return J::String | J::NullOrUndefined;
        case TypeKind::Object: return J::Any;
        case TypeKind::Array: return J::NativeObject | J::NullOrUndefined;
        case TypeKind::DateTime: return J::Date;
        case TypeKind::ArrayBuffer: return J::ArrayBuffer;
        case TypeKind::JSObject: return J::JsObject | J::NullOrUndefined;
        case TypeKind::GenericDelegate:
        case TypeKind::Delegate: return J::Function | J::NativeObject | J::NullOrUndefined;
        case TypeKind::ValueStruct: return J::NativeObject;
        case TypeKind::Void: return J::Invalid;
        case TypeKind::Class:
        case TypeKind::Interface:
        case TypeKind::GenericParameter: break;
    }
    return J::NativeObject | J::NullOrUndefined;
}
}  // namespace detail

const TypeInfo* FindTypeInfo(std::type_index t) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.byCppType.find(t);
    return it == r.byCppType.end() ? nullptr : it->second;
}

const TypeInfo* GenericDefinition(const std::string& name, size_t arity) {
    Registry& r = registry();
    std::unique_lock lock(r.mutex);
    auto& def = r.definitions[name];
    if (def) {
        if (def->genericArgs.size() != arity) throw std::invalid_argument("generic definition " + name + " has another arity");
        return def;
    }
    auto* info = new TypeInfo();  // lives for the process
    info->name = name;
    size_t dot = name.rfind('.');
    info->simpleName = dot == std::string::npos ? name : name.substr(dot + 1);
    info->isGenericDefinition = true;
    info->mask = J_NativeOrNull();
    for (size_t i = 0; i < arity; ++i) {
        auto* p = new TypeInfo();
        p->kind = TypeKind::GenericParameter;
        // A single parameter is named T; two are named T1 and T2.
        p->name = p->simpleName = arity == 1 ? std::string("T") : "T" + std::to_string(i + 1);
        p->mask = info->mask;
        info->genericArgs.push_back(p);
    }
    def = info;
    return info;
}

const TypeInfo* FindGenericDefinition(const std::string& name) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.definitions.find(name);
    return it == r.definitions.end() ? nullptr : it->second;
}

bool AnyGenericDefinitionUnder(const std::string& prefix) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    // Names that share a prefix sort together, starting at the first key not less than it, so
    // looking at this one entry is enough.
    auto it = r.definitions.lower_bound(prefix);
    return it != r.definitions.end() && it->first.starts_with(prefix);
}

const TypeInfo* FindInstantiation(const TypeInfo* definition, const std::vector<const TypeInfo*>& args) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.instantiations.find({definition, args});
    return it == r.instantiations.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> NestedTypesOf(const TypeInfo* declaring) {
    Registry& r = registry();
    std::shared_lock lock(r.mutex);
    auto it = r.nested.find(declaring);
    // Returned as a copy, since the stored vector can grow once the lock is released.
    return it == r.nested.end() ? std::vector<const TypeInfo*>() : it->second;
}

const TypeInfo* TypeInfo::BaseType() const {
    // Only the first base counts, so a class base has to be listed ahead of the interfaces.
    if (bases.empty() || bases.front().type->kind == TypeKind::Interface) return nullptr;
    return bases.front().type;
}

bool TypeInfo::IsValueType() const {
    switch (kind) {
        case TypeKind::String:
        case TypeKind::ArrayBuffer:
        case TypeKind::Class:
        case TypeKind::Interface:
        case TypeKind::Array:
        case TypeKind::Delegate:
        case TypeKind::GenericDelegate:
        case TypeKind::JSObject:
        case TypeKind::Object:
        case TypeKind::GenericParameter:
        case TypeKind::Void: return false;
        // Numbers, Bool, Char, Enum, Nullable, DateTime and ValueStruct end here, and so would a
        // kind added later without a case above.
        default: return true;
    }
}

// Relies on the order of the TypeKind enumerators: whatever is declared from Bool to Float counts.
bool TypeInfo::IsPrimitive() const { return kind >= TypeKind::Bool && kind <= TypeKind::Float; }

bool TypeInfo::IsAssignableFrom(const TypeInfo* from) const {
    if (!from) return false;
    if (from == this || kind == TypeKind::Object) return true;
    for (const BaseLink& b : from->bases)
        if (IsAssignableFrom(b.type)) return true;
    return false;
}

// Follows the same depth-first walk as IsAssignableFrom, but adjusts the pointer at each link,
// because a base subobject may lie at another address than the whole object. Null input or an
// unrelated type gives null.
void* TypeInfo::UpcastFrom(const TypeInfo* actual, void* p) const {
    if (!actual || !p) return nullptr;
    if (actual == this || kind == TypeKind::Object) return p;
    for (const BaseLink& b : actual->bases)
        if (void* r = UpcastFrom(b.type, b.upcast(p))) return r;
    return nullptr;
}

}  // namespace Jaspel
