#pragma once
// Host maps keyed by text or by an enumeration. A map type crosses like a host class (by reference, as
// itself), and a script object or Map whose keys and values are all of the map's kinds becomes a new host map;
// any other key or value is refused, never coerced (a std::optional value type takes null). An enumeration
// key is a Map's integral number or an object's integer property name ("5" of {5: ...}). A map type needs an
// adapter (TextMapOf, given here for std::map) and a declaration,
// JASPEL_TEXT_MAP(T, "System.Collections.Generic.Dictionary`2[System.String,...]").
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/binding/HostType.h"

namespace Jaspel {

// How the binder reads and fills one kind of text map.
template <class M>
struct TextMapOf;

template <class K, class V, class C, class A>
    requires(std::is_same_v<K, std::string> || std::is_enum_v<K>)
struct TextMapOf<std::map<K, V, C, A>> {
    using Map = std::map<K, V, C, A>;
    using Key = K;
    using Value = V;
    static void Put(Map& m, K key, V value) { m.insert_or_assign(std::move(key), std::move(value)); }
    static const V* Find(const Map& m, const K& key) {
        auto it = m.find(key);
        return it == m.end() ? nullptr : &it->second;
    }
    static bool Remove(Map& m, const K& key) { return m.erase(key) > 0; }
    static void Clear(Map& m) { m.clear(); }
    static size_t Count(const Map& m) { return m.size(); }
};

namespace detail {
template <class M>
concept TextMap = requires { typename TextMapOf<M>::Value; };
template <class Of>
struct AdapterKey {
    using type = std::string;
};
template <class Of>
    requires requires { typename Of::Key; }
struct AdapterKey<Of> {
    using type = typename Of::Key;
};
}  // namespace detail

// The key type of a text map (text unless its adapter names another).
template <class M>
using TextMapKey = typename detail::AdapterKey<TextMapOf<M>>::type;

// A key as text, for messages.
template <class K>
std::string KeyText(const K& key) {
    if constexpr (std::is_enum_v<K>) return std::to_string(static_cast<std::underlying_type_t<K>>(key));
    else return key;
}

using TextStringMap = std::map<std::string, std::string>;
// Texts that may be null (the telemetry clients' event and parameter maps).
using NullableTextMap = std::map<std::string, std::optional<std::string>>;

}  // namespace Jaspel

JASPEL_TEXT_MAP(Jaspel::TextStringMap, "System.Collections.Generic.Dictionary`2[System.String,System.String]");
// Scripts see it as a map of texts whose values may be null; the name keeps it apart from the map above.
JASPEL_TEXT_MAP(Jaspel::NullableTextMap, "System.Collections.Generic.Dictionary`2[System.String,System.String?]");
