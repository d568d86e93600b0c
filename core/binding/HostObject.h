#pragma once
// A host value of any type, as the object pool and the boxed translators hold it: the descriptor of
// the value's exact (most derived known) type and a shared pointer to the value.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "core/binding/EngineTypes.h"
#include "core/binding/Errors.h"
#include "core/binding/HostType.h"

namespace Jaspel {

class HostObject {
public:
    HostObject() = default;
    HostObject(std::nullptr_t) {}
    HostObject(const TypeInfo* type, std::shared_ptr<void> ptr) : type_(ptr ? type : nullptr), ptr_(std::move(ptr)) {}

    // A fresh copy of a value (value types, strings, numbers): no identity.
    template <class T>
    static HostObject Box(T value) {
        using U = std::remove_cvref_t<T>;
        if constexpr (std::is_same_v<U, std::optional<std::string>>) {
            // A string box always holds a std::string; no string is null.
            return value ? Box<std::string>(std::move(*value)) : HostObject();
        } else {
            return HostObject(TypeOf<U>(), std::make_shared<U>(std::move(value)));
        }
    }
    // A reference object, kept alive by the pool while it holds it; typed as its most derived
    // known type.
    template <class T>
    static HostObject Ref(std::shared_ptr<T> p) {
        if (!p) return {};
        const TypeInfo* t = RuntimeTypeOf(*p);
        if constexpr (std::is_polymorphic_v<T>) {
            if (t != TypeOf<T>()) {
                // The complete object is of type t: its address is the start of a t.
                void* whole = dynamic_cast<void*>(const_cast<std::remove_cv_t<T>*>(p.get()));
                return HostObject(t, std::shared_ptr<void>(std::move(p), whole));
            }
        }
        return HostObject(t, std::shared_ptr<void>(std::move(p), const_cast<std::remove_cv_t<T>*>(p.get())));
    }
    // A reference object owned elsewhere (the engine's scene): the caller keeps it alive.
    template <class T>
    static HostObject Borrow(T* p) {
        return Ref(std::shared_ptr<T>(std::shared_ptr<T>(), p));
    }

    const TypeInfo* Type() const { return type_; }
    void* Get() const { return ptr_.get(); }
    const std::shared_ptr<void>& Pointer() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }
    bool operator==(const HostObject& o) const { return ptr_ == o.ptr_; }

    // The object as a T (its own type or a base), or null when it is not one.
    template <class T>
    std::shared_ptr<T> As() const {
        if (!ptr_) return nullptr;
        void* p = TypeOf<T>()->UpcastFrom(type_, ptr_.get());
        if (!p) return nullptr;
        return std::shared_ptr<T>(ptr_, static_cast<T*>(p));
    }
    // The object as a T, or an invalid-cast exception when it is not one (null passes as null).
    template <class T>
    std::shared_ptr<T> Cast() const {
        if (!ptr_) return nullptr;
        auto r = As<T>();
        if (!r) ThrowInvalidCast(type_, TypeOf<T>());
        return r;
    }
    // A copy of a boxed value of exactly T; null or another type is an invalid-cast exception.
    template <class T>
    T Unbox() const {
        if constexpr (std::is_same_v<T, std::optional<std::string>>) {
            if (!ptr_) return std::nullopt;
            return Unbox<std::string>();
        } else {
            if (!ptr_ || type_ != TypeOf<T>()) ThrowInvalidCast(type_, TypeOf<T>());
            return *static_cast<T*>(ptr_.get());
        }
    }
    template <class T>
    bool Is() const {
        return ptr_ && TypeOf<T>()->IsAssignableFrom(type_);
    }

    [[noreturn]] static void ThrowInvalidCast(const TypeInfo* from, const TypeInfo* to);

private:
    const TypeInfo* type_ = nullptr;
    std::shared_ptr<void> ptr_;
};

// The C++ spelling of the host's "object": any value, of any type.
template <>
struct BuiltinType<HostObject> {
    static constexpr const char* kName = "object";
    static constexpr TypeKind kKind = TypeKind::Object;
};

}  // namespace Jaspel
