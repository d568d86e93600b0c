#pragma once
// Host maps keyed by text. A map type crosses like a host class (by reference, as itself), and a script
// object or Map whose values are all of the map's value kind becomes a new host map; any other value is
// refused, never coerced. A map type needs an adapter (TextMapOf, given here for std::map) and a
// declaration, JASPEL_TEXT_MAP(T, "System.Collections.Generic.Dictionary`2[System.String,...]").
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "core/binding/HostType.h"

namespace Jaspel {

// How the binder reads and fills one kind of text map.
template <class M>
struct TextMapOf;

template <class V, class C, class A>
struct TextMapOf<std::map<std::string, V, C, A>> {
    using Map = std::map<std::string, V, C, A>;
    using Value = V;
    static void Put(Map& m, std::string key, V value) { m.insert_or_assign(std::move(key), std::move(value)); }
    static const V* Find(const Map& m, const std::string& key) {
        auto it = m.find(key);
        return it == m.end() ? nullptr : &it->second;
    }
    static bool Remove(Map& m, const std::string& key) { return m.erase(key) > 0; }
    static void Clear(Map& m) { m.clear(); }
    static size_t Count(const Map& m) { return m.size(); }
};

namespace detail {
template <class M>
concept TextMap = requires { typename TextMapOf<M>::Value; };
}  // namespace detail

using TextStringMap = std::map<std::string, std::string>;

}  // namespace Jaspel

JASPEL_TEXT_MAP(Jaspel::TextStringMap, "System.Collections.Generic.Dictionary`2[System.String,System.String]");
