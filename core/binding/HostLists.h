#pragma once
// Growable host lists. A HostList is a std::vector that crosses to scripts by reference as a host class with
// the list's members (ListClass in HostListMembers.h), so what a script adds is what the host reads; a script
// array given for one becomes a new host list. Each list type is declared:
//   JASPEL_HOST_LIST(MyList, "System.Collections.Generic.List`1[Ns.Item]");
#include <cstdint>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/binding/HostType.h"

namespace Jaspel {

template <class T>
class HostList : public std::vector<T> {
public:
    using std::vector<T>::vector;
    using std::vector<T>::operator=;
    HostList() = default;
    HostList(std::vector<T> items) : std::vector<T>(std::move(items)) {}
};

namespace detail {
template <class T>
struct IsHostList : std::false_type {};
template <class T>
struct IsHostList<HostList<T>> : std::true_type {};
}  // namespace detail

}  // namespace Jaspel

namespace Jaspel {
using TextList = HostList<std::string>;
using FloatList = HostList<float>;
using IntList = HostList<int32_t>;
}  // namespace Jaspel

JASPEL_HOST_LIST(Jaspel::TextList, "System.Collections.Generic.List`1[System.String]");
JASPEL_HOST_LIST(Jaspel::FloatList, "System.Collections.Generic.List`1[System.Single]");
JASPEL_HOST_LIST(Jaspel::IntList, "System.Collections.Generic.List`1[System.Int32]");
