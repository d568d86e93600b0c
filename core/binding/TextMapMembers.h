/*
 * Builds the class declaration that gives scripts dictionary members over a host map. Each member
 * is a captureless lambda, turned into a plain function pointer by the unary plus, and touches the
 * map only through its TextMapOf adapter, so one template serves each adapted map type. Reading a
 * missing key with get_Item throws, while ContainsKey and Remove answer with a bool.
 */
#pragma once
// The script members of a text map type (the host's dictionary members), for its declaration:
//   JASPEL_REFLECT(MyMap) { return Jaspel::bind::TextMapClass<MyMap>(); }
#include <cstdint>
#include <string>
#include <type_traits>

#include "core/binding/Binder.h"
#include "core/binding/Errors.h"
#include "core/binding/TextMaps.h"

namespace Jaspel::bind {

template <class M>
Class<M> TextMapClass() {
    using Of = TextMapOf<M>;
    using V = typename Of::Value;
    using K = TextMapKey<M>;
    using KeyArg = std::conditional_t<std::is_same_v<K, std::string>, const std::string&, K>;
    // KeyArg passes text keys by const reference and enumeration keys by value.
    return Class<M>()
        .template ctor<>()
        .property("Count", member(+[](M* m) { return static_cast<int32_t>(Of::Count(*m)); }))
        .method("ContainsKey", member(+[](M* m, KeyArg key) { return Of::Find(*m, key) != nullptr; }),
                {arg("key")})
        .method("get_Item", member(+[](M* m, KeyArg key) -> V {
                    const V* v = Of::Find(*m, key);
                    if (!v) throw HostError("The given key '" + KeyText(key) + "' was not present in the dictionary.");
                    return *v;
                }), {arg("key")})
        .method("set_Item", member(+[](M* m, KeyArg key, V value) { Of::Put(*m, key, std::move(value)); }),
                {arg("key"), arg("value")})
        .method("Add", member(+[](M* m, KeyArg key, V value) {
                    // The check must come before Put, which for a std::map overwrites: adding "a"
                    // twice throws the second time and keeps the first value.
                    if (Of::Find(*m, key))
                        throw HostError("An item with the same key has already been added. Key: " + KeyText(key));
                    Of::Put(*m, key, std::move(value));
                }), {arg("key"), arg("value")})
        .method("Remove", member(+[](M* m, KeyArg key) { return Of::Remove(*m, key); }), {arg("key")})
        .method("Clear", member(+[](M* m) { Of::Clear(*m); }));
}

}  // namespace Jaspel::bind
