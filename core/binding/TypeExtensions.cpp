#include "core/binding/TypeExtensions.h"

#include <utility>

namespace Jaspel {
namespace {

std::string CutAtArity(const std::string& name) { return name.substr(0, name.find('`')); }

std::string JoinFriendly(const std::vector<const TypeInfo*>& types) {
    std::string out;
    for (size_t i = 0; i < types.size(); ++i) out += (i ? ", " : "") + TypeExtensions::GetFriendlyName(types[i]);
    return out;
}

// The definition's name for an instantiation, else the type's own full name.
const std::string& FullNameOf(const TypeInfo* t) { return t->genericDefinition ? t->genericDefinition->name : t->name; }

bool IsKeywordType(TypeKind k) {
    switch (k) {
        case TypeKind::Int32:
        case TypeKind::UInt32:
        case TypeKind::Int16:
        case TypeKind::Byte:
        case TypeKind::SByte:
        case TypeKind::UInt16:
        case TypeKind::Bool:
        case TypeKind::Int64:
        case TypeKind::UInt64:
        case TypeKind::Float:
        case TypeKind::Double:
        case TypeKind::String:
        case TypeKind::Void: return true;
        default: return false;
    }
}

}  // namespace

namespace TypeExtensions {

std::string GetFriendlyName(const TypeInfo* type, const std::vector<const TypeInfo*>* genericArguments) {
    // The first rule that applies:
    //   1. built-in keyword types          "int"
    //   2. arrays                          element + "[]", or "[" + rank-1 commas + "]"
    //   3. generic parameters              "T"
    //   4. not nested                      full name; generic: cut at "`" + "<" + arguments + ">"
    //   5. nested in a nested type         declaring type's name + "." + simple name
    //   6. nested in a non-generic type    declaring type's name + "." + name without namespace
    //   7. nested in a generic definition  its full name cut at "`" + "<" + arguments + ">." + simple name
    if (!type) return "null";
    if (IsKeywordType(type->kind)) return type->name;
    if (type->kind == TypeKind::Array) {
        std::string element = type->element ? GetFriendlyName(type->element) : std::string("object");
        return element + (type->rank <= 1 ? "[]" : "[" + std::string(static_cast<size_t>(type->rank - 1), ',') + "]");
    }
    if (type->kind == TypeKind::GenericParameter) return type->name;
    const TypeInfo* declaring = type->declaring;
    if (!declaring) {
        if (!type->IsGenericType()) return type->name;
        return CutAtArity(FullNameOf(type)) + "<" + JoinFriendly(type->genericArgs) + ">";
    }
    if (declaring->declaring) {
        const std::vector<const TypeInfo*>* args = declaring->isGenericDefinition ? &type->genericArgs : nullptr;
        return GetFriendlyName(declaring, args) + "." + type->simpleName;
    }
    if (!declaring->isGenericDefinition) return GetFriendlyName(declaring) + "." + GetNameWithoutNamespace(type);
    const std::vector<const TypeInfo*>& args =
        genericArguments && !genericArguments->empty() ? *genericArguments : type->genericArgs;
    return CutAtArity(declaring->name) + "<" + JoinFriendly(args) + ">." + type->simpleName;
}

std::string GetNameWithoutNamespace(const TypeInfo* type) {
    if (type->IsGenericType()) return CutAtArity(type->simpleName) + "<" + JoinFriendly(type->genericArgs) + ">";
    return type->simpleName;
}

}  // namespace TypeExtensions

std::string JsValueTypeText(JsValueType kinds) {
    static const std::pair<JsValueType, const char*> kNames[] = {
        {JsValueType::NullOrUndefined, "NullOrUndefined"}, {JsValueType::BigInt, "BigInt"},
        {JsValueType::Number, "Number"},                   {JsValueType::String, "String"},
        {JsValueType::Boolean, "Boolean"},                 {JsValueType::NativeObject, "NativeObject"},
        {JsValueType::JsObject, "JsObject"},               {JsValueType::Array, "Array"},
        {JsValueType::Function, "Function"},               {JsValueType::Date, "Date"},
        {JsValueType::ArrayBuffer, "ArrayBuffer"},         {JsValueType::Unknow, "Unknow"},
    };
    if (kinds == JsValueType::Invalid) return "Invalid";
    if (kinds == JsValueType::Any) return "Any";
    std::string out;
    for (const auto& [bit, name] : kNames)
        if (HasAny(kinds, bit)) out += (out.empty() ? "" : ", ") + std::string(name);
    return out;
}

}  // namespace Jaspel
