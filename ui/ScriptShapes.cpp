/*
 * Stores a hook with the environment manager that registers list delegate signatures on whichever
 * script environment it receives; installing it registers nothing by itself.
 */
#include "ui/ScriptShapes.h"

#include "core/host/JsEnvManager.h"
#include "ui/List/GridLoopItem.h"
#include "ui/List/ObjectPool.h"

namespace VozIrarozari::List {

void InstallListItemShapes() {
    // Captures nothing, so the hook stays valid after this function returns.
    JsEnvManager::ListItemShapes = [](Jaspel::JsEnv& env) {
        env.UsingAction<std::shared_ptr<GridLoopItem>, int32_t, int32_t>();
        env.UsingAction<int32_t, std::shared_ptr<GridLoopItem>>();
        env.UsingAction<std::shared_ptr<GridLoopItem>>();
        env.UsingAction<bool>();
        env.UsingAction<Jaspel::HostObject>();
        env.UsingAction<std::vector<Jaspel::HostObject>>();
        // The sole type argument is the return type: a create function takes no parameters.
        env.UsingFunc<std::shared_ptr<IElement>>();
    };
}

}  // namespace VozIrarozari::List
