#pragma once
// Readable type names for binding error texts, and the text form of script value kinds.
#include <string>
#include <vector>

#include "core/binding/HostType.h"

namespace Jaspel::TypeExtensions {

// "int", "string", "int[]", "int[,]", "T", "Ns.Box<int>", "Ns.Outer.Inner", "Ns.Outer<int>.Inner".
// `genericArguments` stands for a nested type's own when its declaring type is a generic definition.
std::string GetFriendlyName(const TypeInfo* type, const std::vector<const TypeInfo*>* genericArguments = nullptr);
// The simple name, with a generic type's arguments ("Box<int>").
std::string GetNameWithoutNamespace(const TypeInfo* type);

// What the binding layer asks of a type.
inline bool IsValueType(const TypeInfo* t) { return t->IsValueType(); }
inline bool IsEnum(const TypeInfo* t) { return t->kind == TypeKind::Enum; }
inline bool IsPrimitive(const TypeInfo* t) { return t->IsPrimitive(); }
inline bool IsAbstract(const TypeInfo* t) { return t->isAbstract; }
inline bool IsSealed(const TypeInfo* t) { return t->isSealed || t->IsValueType(); }
inline bool IsInterface(const TypeInfo* t) { return t->kind == TypeKind::Interface; }
inline bool IsClass(const TypeInfo* t) { return !t->IsValueType() && t->kind != TypeKind::Interface; }
inline const TypeInfo* BaseType(const TypeInfo* t) { return t->BaseType(); }
inline bool IsGenericType(const TypeInfo* t) { return t->IsGenericType(); }
inline bool IsGenericTypeDefinition(const TypeInfo* t) { return t->isGenericDefinition; }
inline bool IsNestedPublic(const TypeInfo* t) { return t->IsNested(); }
inline bool IsPublic(const TypeInfo* t) { return !t->IsNested(); }
// A value type that is neither an enumeration nor primitive.
inline bool IsStruct(const TypeInfo* t) { return t->IsValueType() && !IsEnum(t) && !t->IsPrimitive(); }

}  // namespace Jaspel::TypeExtensions

namespace Jaspel {
// A kind or a mask of kinds as text: its name when it has one ("Any", "String"), else the names of its
// bits from the lowest, separated by ", " ("NullOrUndefined, String").
std::string JsValueTypeText(JsValueType kinds);
}  // namespace Jaspel
