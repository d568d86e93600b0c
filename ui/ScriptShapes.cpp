#include "ui/ScriptShapes.h"

#include "core/host/JsEnvManager.h"
#include "ui/List/ListTypes.h"

namespace VozIrarozari::List {

void InstallListItemShapes() {
    JsEnvManager::ListItemShapes = [](Jaspel::JsEnv& env) {
        env.UsingAction<std::shared_ptr<GridLoopItem>, int32_t, int32_t>();
        env.UsingAction<int32_t, std::shared_ptr<GridLoopItem>>();
    };
}

}  // namespace VozIrarozari::List
