#include "core/binding/JSObject.h"

#include "core/binding/EnvBinding.h"

namespace Jaspel {

JSObject::JSObject(const std::shared_ptr<EnvBinding>& env, JaspelObject* ptr) : env_(env), ptr_(ptr) {
    env->IncJSObjRef(ptr);
}

JSObject::~JSObject() {
    if (auto env = env_.lock()) env->DecJSObjRef(ptr_);
}

std::shared_ptr<JSObject> JSObjectFactory::GetOrCreateJSObject(JaspelObject* ptr, EnvBinding& env) {
    std::weak_ptr<JSObject>& slot = map_[ptr];
    if (auto live = slot.lock()) return live;
    auto obj = std::make_shared<JSObject>(env.shared_from_this(), ptr);
    slot = obj;
    return obj;
}

bool JSObjectFactory::IsJsObjectAlive(JaspelObject* ptr) const {
    auto it = map_.find(ptr);
    return it != map_.end() && !it->second.expired();
}

}  // namespace Jaspel
