/*
 * Builds the class description that lets scripts read and change a host list in place. Each member
 * is a captureless lambda, turned into a plain function pointer by the unary plus, and receives a
 * pointer to the list itself rather than a copy. Reads and writes by index are checked against the
 * current size.
 */
#pragma once
// The script members of a host list type, for its declaration:
//   JASPEL_REFLECT(MyList) { return Jaspel::bind::ListClass<MyList>(); }
#include <algorithm>
#include <cstdint>
#include <stdexcept>

#include "core/binding/Binder.h"
#include "core/binding/Errors.h"
#include "core/binding/HostLists.h"

namespace Jaspel::bind {

template <class L>
Class<L> ListClass() {
    using T = typename L::value_type;
    return Class<L>()
        .template ctor<>()
        .property("Count", member(+[](L* l) { return static_cast<int32_t>(l->size()); }))
        .method("get_Item", member(+[](L* l, int32_t index) -> T {
                    // The vector's operator[] does no check of its own: with three items, 0 to 2
                    // pass, while -1 and 3 throw.
                    if (index < 0 || static_cast<size_t>(index) >= l->size())
                        throw std::out_of_range("Index was out of range. Must be non-negative and less than the size of the collection.");
                    return (*l)[static_cast<size_t>(index)];
                }), {arg("index")})
        .method("set_Item", member(+[](L* l, int32_t index, T value) {
                    if (index < 0 || static_cast<size_t>(index) >= l->size())
                        throw std::out_of_range("Index was out of range. Must be non-negative and less than the size of the collection.");
                    (*l)[static_cast<size_t>(index)] = std::move(value);
                }), {arg("index"), arg("value")})
        .method("Add", member(+[](L* l, T item) { l->push_back(std::move(item)); }), {arg("item")})
        .method("Remove", member(+[](L* l, T item) {
                    // Removes the first equal item only: taking 5 from 5, 7, 5 leaves 7, 5. T
                    // needs operator== for this.
                    auto it = std::find(l->begin(), l->end(), item);
                    if (it == l->end()) return false;
                    l->erase(it);
                    return true;
                }), {arg("item")})
        .method("Clear", member(+[](L* l) { l->clear(); }));
}

}  // namespace Jaspel::bind
