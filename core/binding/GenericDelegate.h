#pragma once
// Script functions as host delegates. A GenericDelegate is the host side of one script function; the
// Delegates made from it (one per delegate type, kept by weak reference so a dropped one is freed)
// each hold it. The factory keeps at most one live GenericDelegate per function, so converting a
// function twice to one delegate type gives the same Delegate.
#include <map>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "core/binding/Delegate.h"
#include "core/binding/HostType.h"
#include "core/binding/LiveWrappers.h"
#include "platform/jaspel/jaspel.h"

namespace Jaspel {

class EnvBinding;

class GenericDelegate : public std::enable_shared_from_this<GenericDelegate> {
public:
    GenericDelegate(const std::shared_ptr<EnvBinding>& env, JaspelFunction* fn);
    ~GenericDelegate();
    GenericDelegate(const GenericDelegate&) = delete;
    GenericDelegate& operator=(const GenericDelegate&) = delete;

    JaspelFunction* getJsFuncPtr() const { return fn_; }
    std::shared_ptr<EnvBinding> Env() const { return env_.lock(); }
    // Forgets the function: later calls fail.
    void Close() { fn_ = nullptr; }

    // Calls the function with the arguments pushed in order; a script exception goes to the
    // environment's exception log and is thrown as a JsException with the engine's text.
    template <class R, class... A>
    R Invoke(const A&... args);
    template <class... A>
    void Action(const A&... args) { Invoke<void>(args...); }
    template <class R, class... A>
    R Func(const A&... args) { return Invoke<R>(args...); }

    // The delegate of type Delegate<Sig> bound to this function: the live one, else a new one.
    template <class Sig>
    Delegate<Sig> Bind();

private:
    // The delegates bound so far, by type. Weak: each holds this object.
    std::unordered_map<std::type_index, std::weak_ptr<const void>> bindTo_;
    std::weak_ptr<EnvBinding> env_;
    JaspelFunction* fn_;
};

template <>
struct BuiltinType<GenericDelegate> {
    static constexpr const char* kName = "Jaspel.GenericDelegate";
    static constexpr TypeKind kKind = TypeKind::GenericDelegate;
};

class GenericDelegateFactory {
public:
    explicit GenericDelegateFactory(EnvBinding& env) : env_(env) {}

    std::shared_ptr<GenericDelegate> ToGenericDelegate(JaspelFunction* fn);
    bool IsJsFunctionAlive(JaspelFunction* fn) const { return map_.IsAlive(fn); }
    void RemoveGenericDelegate(JaspelFunction* fn) { map_.Remove(fn); }

    // A delegate of type Delegate<Sig> that calls the function; empty when no shape fits: a shape
    // with a value-type parameter or result, or more than four parameters, must be registered first.
    template <class Sig>
    Delegate<Sig> Create(JaspelFunction* fn);

    // Shapes (JsEnv.UsingAction / UsingFunc).
    template <class... T>
    void RegisterAction() {
        static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 6, "actions take 1 to 6 parameters");
        AddShape(actionTree_, {TypeOf<T>()...});
        creatorCache_.clear();
    }
    template <class... T>  // the parameters, then the result
    void RegisterFunc() {
        static_assert(sizeof...(T) >= 1 && sizeof...(T) <= 5, "functions take 0 to 4 parameters");
        AddShape(funcTree_, {TypeOf<T>()...});
        creatorCache_.clear();
    }

private:
    struct Node {
        bool registered = false;
        std::map<const TypeInfo*, std::unique_ptr<Node>> branches;
    };
    static void AddShape(Node& root, const std::vector<const TypeInfo*>& path);
    // Whether a delegate of this shape can be made (the creator lookup, cached per delegate type).
    bool CanCreate(std::type_index delegateType, const TypeInfo* result, const std::vector<const TypeInfo*>& params);

    template <class Sig>
    struct Shape;
    template <class R, class... A>
    struct Shape<R(A...)> {
        static const TypeInfo* Result() { return TypeOf<R>(); }
        static std::vector<const TypeInfo*> Params() { return {TypeOf<A>()...}; }
    };

    EnvBinding& env_;
    Node actionTree_;
    Node funcTree_;
    std::unordered_map<std::type_index, bool> creatorCache_;
    LiveWrappers<JaspelFunction*, GenericDelegate> map_;
};

template <class Sig>
Delegate<Sig> GenericDelegateFactory::Create(JaspelFunction* fn) {
    if (!fn) return {};
    if (!CanCreate(typeid(Delegate<Sig>), Shape<Sig>::Result(), Shape<Sig>::Params())) return {};
    return ToGenericDelegate(fn)->template Bind<Sig>();
}

namespace detail {
template <class Sig>
struct DelegateBinder;
template <class R, class... A>
struct DelegateBinder<R(A...)> {
    static std::shared_ptr<const std::function<R(A...)>> Make(std::shared_ptr<GenericDelegate> gd) {
        return std::make_shared<const std::function<R(A...)>>(
            [gd = std::move(gd)](A... args) -> R { return gd->template Invoke<R>(args...); });
    }
};
}  // namespace detail

template <class Sig>
Delegate<Sig> GenericDelegate::Bind() {
    using Fn = typename Delegate<Sig>::Function;
    std::weak_ptr<const void>& slot = bindTo_[typeid(Delegate<Sig>)];
    if (auto live = slot.lock()) return Delegate<Sig>(std::static_pointer_cast<const Fn>(live));
    auto fn = detail::DelegateBinder<Sig>::Make(shared_from_this());
    slot = fn;
    return Delegate<Sig>(std::move(fn));
}

}  // namespace Jaspel
