#pragma once
// Geometry and hierarchy helpers over UI rects (RectTransform) and transforms (scene nodes): bounds of a
// subtree, the visual centre of a rect whatever its pivot, a rect's real size whatever its anchors, centring
// between two rects, keeping a rect inside a horizontal safe band, node paths and sibling-index paths, and
// descendants. A missing object is a null or destroyed one. Main thread only; no state.
//
// Default pivots as scripts rely on them: HorizontalLocalCenter's right pivot is 1, VerticalLocalCenter's top
// pivot is 0.
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/binding/EngineTypes.h"
#include "core/binding/HostLists.h"
#include "core/binding/HostType.h"
#include "platform/engine/Math.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/Image.h"
#include "ui/List/ListTypes.h"

namespace VozIrarozari::List {

class RectTransformExtensions {
public:
    using RectTransform = cp::engine::RectTransform;
    using Scenode = cp::engine::Scenode;
    using Vector2 = cp::engine::Vector2;
    using Vector3 = cp::engine::Vector3;
    using Bounds = cp::engine::Bounds;

    // The component T on the descendant at the slash-separated path below `trans`; null when either is missing.
    template <class T>
    static T* Find(Scenode* trans, std::string_view path) {
        if (!cp::engine::Alive(trans)) return nullptr;
        Scenode* found = trans->Find(path);
        return cp::engine::Alive(found) ? found->GetComponent<T>() : nullptr;
    }

    static Bounds RelativeBounds(RectTransform* content);
    static Bounds RelativeBounds(RectTransform* content, Scenode* relativeTo);
    static Bounds WorldBounds(RectTransform* content);
    static void GetRect(RectTransform* content, Vector2& min, Vector2& max);
    static Vector2 GetLocalCenter(RectTransform* rectTrans);
    static Vector3 GetWordCenter(RectTransform* rectTrans);
    static void SetWordCenter(RectTransform* rectTrans, Vector3 center);
    static void SetRealSize(RectTransform* rectTrans, Vector2 size);
    static void SetImageRealSize(cp::ui::Image* image);
    static void HorizontalLocalCenter(RectTransform* target, RectTransform* uiRoot, RectTransform* left = nullptr,
                                      float leftPivot = 0, RectTransform* right = nullptr, float rightPivot = 1,
                                      bool stretchArea = false);
    static void VerticalLocalCenter(RectTransform* target, RectTransform* uiRoot, RectTransform* bottom = nullptr,
                                    float bottomPivot = 0, RectTransform* top = nullptr, float topPivot = 0,
                                    bool stretchArea = false);
    static void LimitPosInSafeArea(RectTransform* rectTrans, RectTransform* uiRoot, float safeArea = 0);
    static std::string GetNodePath(Scenode* node, Scenode* root = nullptr, bool includeRoot = true);
    // Null for a missing node.
    static std::shared_ptr<Jaspel::IntList> GetNodeTransIndexes(Scenode* node, Scenode* root = nullptr);
    static int32_t GetDeepChildCount(Scenode* node);
    static void GetDeepChildList(Scenode* node, const std::shared_ptr<ScenodeList>& refChildList,
                                 bool includeInactive = false);
};

}  // namespace VozIrarozari::List

JASPEL_CLASS(VozIrarozari::List::RectTransformExtensions, "VozIrarozari.List.RectTransformExtensions");
