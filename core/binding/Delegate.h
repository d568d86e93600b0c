#pragma once
// A host callback with identity: copies of one Delegate compare equal, two delegates made
// separately do not, so an event can remove the handler it was given. A script function converted
// to one delegate type always gives the same Delegate (see GenericDelegateFactory).
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "core/binding/Errors.h"
#include "core/binding/HostObject.h"

namespace Jaspel {

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
public:
    using Function = std::function<R(A...)>;

    Delegate() = default;
    Delegate(std::nullptr_t) {}
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, Delegate> &&
                 !std::is_same_v<std::remove_cvref_t<F>, std::nullptr_t> && std::is_invocable_r_v<R, F&, A...>)
    Delegate(F f) : fn_(std::make_shared<const Function>(std::move(f))) {}
    explicit Delegate(std::shared_ptr<const Function> fn) : fn_(std::move(fn)) {}

    // Calling an empty delegate is a null-reference error, as calling through null is.
    R operator()(A... args) const {
        if (!fn_) throw NullReferenceException("null reference: the delegate is empty");
        return (*fn_)(std::forward<A>(args)...);
    }
    explicit operator bool() const { return fn_ != nullptr; }
    bool operator==(const Delegate& o) const { return fn_ == o.fn_; }
    bool operator==(std::nullptr_t) const { return fn_ == nullptr; }
    const std::shared_ptr<const Function>& Target() const { return fn_; }

    HostObject ToHostObject() const {
        return fn_ ? HostObject(TypeOf<Delegate>(), std::const_pointer_cast<Function>(fn_)) : HostObject();
    }
    // The delegate in a box of exactly this delegate type; anything else gives an empty one.
    static Delegate FromHostObject(const HostObject& o) {
        if (!o || o.Type() != TypeOf<Delegate>()) return {};
        return Delegate(std::static_pointer_cast<const Function>(o.Pointer()));
    }

private:
    std::shared_ptr<const Function> fn_;
};

template <class... A>
using Action = Delegate<void(A...)>;

namespace detail {
template <class... T>
std::string JoinTypeNames() {
    std::string s;
    ((s += (s.empty() ? "" : ","), s += TypeOf<T>()->name), ...);
    return s;
}
}  // namespace detail

template <class R, class... A>
struct BuiltinType<Delegate<R(A...)>> {
    static std::string Name() {
        if constexpr (!std::is_void_v<R>) return "Func<" + detail::JoinTypeNames<A..., R>() + ">";
        else return sizeof...(A) ? "Action<" + detail::JoinTypeNames<A...>() + ">" : std::string("Action");
    }
    static constexpr TypeKind kKind = TypeKind::Delegate;
};

template <class T>
struct IsDelegate : std::false_type {};
template <class Sig>
struct IsDelegate<Delegate<Sig>> : std::true_type {};

}  // namespace Jaspel
