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

}  // namespace Jaspel::TypeExtensions

namespace Jaspel {
// A kind or a mask of kinds as text: its name when it has one ("Any", "String"), else the names of its
// bits from the lowest, separated by ", " ("NullOrUndefined, String").
std::string JsValueTypeText(JsValueType kinds);
}  // namespace Jaspel
