#pragma once
// Growable host lists. A HostList is a std::vector that crosses to scripts by reference as a host class with
// the list's members (ListClass in HostListMembers.h), so what a script adds is what the host reads. Each list
// type is declared like a class:
//   JASPEL_CLASS(MyList, "System.Collections.Generic.List`1[Ns.Item]");
#include <initializer_list>
#include <utility>
#include <vector>

namespace Jaspel {

template <class T>
class HostList : public std::vector<T> {
public:
    using std::vector<T>::vector;
    using std::vector<T>::operator=;
    HostList() = default;
    HostList(std::vector<T> items) : std::vector<T>(std::move(items)) {}
};

}  // namespace Jaspel
