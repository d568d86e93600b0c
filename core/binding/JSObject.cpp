/*
 * Counts each host wrapper of a script object in its environment: construction raises the count,
 * and destruction lowers it only if the weakly held environment still exists.
 */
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
    return map_.GetOrCreate(ptr, [&] { return std::make_shared<JSObject>(env.shared_from_this(), ptr); });
}

}  // namespace Jaspel
