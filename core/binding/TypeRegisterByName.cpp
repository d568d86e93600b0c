#include "core/binding/TypeRegister.h"

namespace Jaspel {

const TypeInfo* TypeRegister::FindTypeByName(const std::string& className) const {
    // Only scripts' type lookups by name come here, and the script side keeps each answer.
    for (const auto& [type, id] : typeIdMap_)
        if (type->name == className) return type;
    for (const auto& [type, loader] : loaders_)
        if (type->name == className) return type;
    return nullptr;
}

}  // namespace Jaspel
