#pragma once
// Setters that report whether the stored value changed, so a property can rebuild only on a real change.
#include <memory>
#include <utility>

#include "platform/engine/Math.h"

namespace VozIrarozari {

struct SetPropertyUtilityExt {
    // Shared objects: both empty count as equal; otherwise the objects' own equality (identity for sprites).
    template <class T>
    static bool SetClass(std::shared_ptr<T>& current, std::shared_ptr<T> value) {
        if ((!current && !value) || (current && value && current == value)) return false;
        current = std::move(value);
        return true;
    }
    template <class T>
    static bool SetStruct(T& current, T value) {
        if (current == value) return false;
        current = std::move(value);
        return true;
    }
    // The four channels compared exactly.
    static bool SetColor(cp::engine::Color& current, cp::engine::Color value) {
        if (current.r == value.r && current.g == value.g && current.b == value.b && current.a == value.a) return false;
        current = value;
        return true;
    }
};

}  // namespace VozIrarozari
