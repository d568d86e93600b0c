/*
 * Wraps script functions as host objects and decides which delegate shapes can be made. A wrapper
 * takes a reference on its function when constructed and gives it back when destroyed, if the
 * environment still exists. Registered shapes form two trees, one for void results and one for the
 * rest, with types as the branches; CanCreate walks them and caches its answer per delegate type.
 */
#include "core/binding/GenericDelegate.h"

#include "core/binding/EnvBinding.h"

namespace Jaspel {

GenericDelegate::GenericDelegate(const std::shared_ptr<EnvBinding>& env, JaspelFunction* fn) : env_(env), fn_(fn) {
    env->IncFuncRef(fn);
}

GenericDelegate::~GenericDelegate() {
    if (auto env = env_.lock()) env->DecFuncRef(fn_);
}

std::shared_ptr<GenericDelegate> GenericDelegateFactory::ToGenericDelegate(JaspelFunction* fn) {
    // A script that keeps rebinding a host callback must not pile up the functions it replaced.
    env_.ReleaseFunctionsAndObjects(fn);
    return map_.GetOrCreate(fn, [&] { return std::make_shared<GenericDelegate>(env_.shared_from_this(), fn); });
}

void GenericDelegateFactory::AddShape(Node& root, const std::vector<const TypeInfo*>& path) {
    Node* n = &root;
    for (const TypeInfo* t : path) {
        // Registering (Int32, String) marks only the last node of the path, so it does not
        // register the prefix (Int32).
        auto& child = n->branches[t];
        if (!child) child = std::make_unique<Node>();
        n = child.get();
    }
    n->registered = true;
}

bool GenericDelegateFactory::CanCreate(std::type_index delegateType, const TypeInfo* result,
                                       const std::vector<const TypeInfo*>& params) {
    // A cached "no" would hide a shape registered later, which is why RegisterAction and
    // RegisterFunc clear this cache.
    auto cached = creatorCache_.find(delegateType);
    if (cached != creatorCache_.end()) return cached->second;
    bool isVoid = result->kind == TypeKind::Void;
    bool ok = false;
    if (isVoid && params.empty()) {
        ok = true;
    } else {
        const Node* n = isVoid ? &actionTree_ : &funcTree_;
        std::vector<const TypeInfo*> path = params;
        // The result goes last, the order in which RegisterFunc lists its types.
        if (!isVoid) path.push_back(result);
        for (const TypeInfo* t : path) {
            auto it = n->branches.find(t);
            n = it == n->branches.end() ? nullptr : it->second.get();
            if (!n) break;
        }
        if (n && n->registered) {
            ok = true;
        } else {
            // Unregistered shapes work only over reference types, up to four parameters.
            ok = params.size() <= 4 && (isVoid || !result->IsValueType());
            for (const TypeInfo* p : params) ok = ok && !p->IsValueType();
        }
    }
    creatorCache_.emplace(delegateType, ok);
    return ok;
}

}  // namespace Jaspel
