#pragma once
// A script object held by the host. Dropping the last host reference only lowers the environment's
// count; the engine lets go of the object when ReleaseFunctionsAndObjects runs.
#include <memory>
#include <unordered_map>

#include "core/binding/HostType.h"
#include "core/binding/LiveWrappers.h"
#include "platform/jaspel/jaspel.h"

namespace Jaspel {

class EnvBinding;

class JSObject {
public:
    JSObject(const std::shared_ptr<EnvBinding>& env, JaspelObject* ptr);
    ~JSObject();
    JSObject(const JSObject&) = delete;
    JSObject& operator=(const JSObject&) = delete;

    JaspelObject* getJsObjPtr() const { return ptr_; }
    std::shared_ptr<EnvBinding> Env() const { return env_.lock(); }

private:
    std::weak_ptr<EnvBinding> env_;
    JaspelObject* ptr_;
};

// At most one live JSObject per script object.
class JSObjectFactory {
public:
    std::shared_ptr<JSObject> GetOrCreateJSObject(JaspelObject* ptr, EnvBinding& env);
    bool IsJsObjectAlive(JaspelObject* ptr) const { return map_.IsAlive(ptr); }
    void RemoveJSObject(JaspelObject* ptr) { map_.Remove(ptr); }

private:
    LiveWrappers<JaspelObject*, JSObject> map_;
};

template <>
struct BuiltinType<JSObject> {
    static constexpr const char* kName = "Jaspel.JSObject";
    static constexpr TypeKind kKind = TypeKind::JSObject;
};

}  // namespace Jaspel
