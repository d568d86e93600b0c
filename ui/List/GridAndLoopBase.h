#pragma once
// The common base of the two recycling scroll lists (the wrap-around grid and the multi-layout list). It sits
// on the scroll content: the content's parent is the viewport and the content's grandparent carries the scroll
// rect, whose rect is the view. It holds the scene wiring, the axis, the cell records (childList), the script
// callbacks, the pending-request flags the lists consume each frame, the content tweens, cell creation by cloning
// a template, and the start-up position handling. The virtual operations are the contract each list fills in;
// most base bodies are empty.
//
// Without a scroll rect yet, ArrangeType keeps its value and applies it when the list finds its scroll rect
// (SetScrollRect), and StopScrollMovement stops only the tweens.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/binding/Delegate.h"
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Tween.h"
#include "platform/ui/ScrollRect.h"
#include "ui/List/GridLoopItem.h"

namespace VozIrarozari::List {

enum class ResetPosStyle : int32_t { None = 0, HideItemScenode = 1, NotHideItemScenode = 2 };

class GridAndLoopBase : public cp::engine::Component {
public:
    using Vector2 = cp::engine::Vector2;
    using Vector3 = cp::engine::Vector3;
    using ItemPtr = std::shared_ptr<GridLoopItem>;

    enum class ListArrangeType : int32_t { Horizontal = 0, Vertical = 1 };
    enum class ItemSourceType : int32_t { Clone = 0, LoadRes = 1 };
    enum class AlignType : int32_t { Left = 0, Middle = 1, Right = 2 };

    static constexpr const char* LOOP_RFLESH_COMPLETE = "LOOP_RFLESH_COMPLETE";

    GridAndLoopBase();

    // ---- the list contract (base bodies) ----
    virtual void Dispose();
    virtual void RequestRefresh(int32_t /*dataCount*/, Jaspel::Action<> /*callBack*/) {}
    virtual void RequestRestPosition(Jaspel::Action<> /*callBack*/) {}
    virtual int32_t GetProspectivedCount(bool /*ignoreDataCnt*/ = false) { return 0; }
    virtual IndexTuple GetViewRangeIndex() { return {0, 0}; }
    virtual void OnResetListItemPosition() {}
    virtual void UpdateRectSize();
    virtual void OnContentClamped() {}
    virtual void CheckSourceDataRefresh();
    virtual void ResetPosition();
    virtual void SlideContent(int32_t /*sourceIndex*/, AlignType /*alignType*/ = AlignType::Middle,
                              bool /*animation*/ = false, float /*animDuration*/ = 0) {}
    // No list overrides it: it never has an effect.
    virtual void MoveContent(int32_t /*sourceIndex*/, AlignType /*alignType*/ = AlignType::Middle) {}
    virtual void OnRefreshSourceData() {}
    virtual void InitValue() {}
    virtual void InitWarpParams();
    virtual void WrapContent() {}
    virtual void UpdateItem(const ItemPtr& item, int32_t index, int32_t realIndex);
    virtual void ResetContentPosToStart();
    virtual Vector3 GetContentStartPos();
    virtual void KillAllTweens();

    // ---- non-virtual members ----
    void SetArrangeType(ListArrangeType value);
    Vector3 ContentStartPos() const { return m_contentStartPos; }
    void SetContentStartPos(Vector3 v) { m_contentStartPos = v; }
    cp::ui::ScrollRect* ScrollRect() const { return m_scrollRect.Get(); }
    cp::engine::RectTransform* RectTransform() const { return m_rectTransform.Get(); }

    void InitList() { InitValue(); }
    void StopList();
    void Position(Vector3 wordPos);
    void StopScrollMovement();
    void ResetLocal(cp::engine::RectTransform* trans, bool locPos = true, bool locScale = true, bool locEuler = true);

    void Start() override;

    // Script-visible fields.
    Jaspel::Action<ItemPtr, int32_t, int32_t> onInitializeItem;
    Jaspel::Action<ItemPtr, int32_t, int32_t> onActiveItem;
    ListArrangeType m_arrangeType = ListArrangeType::Horizontal;
    std::string itemResName;
    ItemSourceType itemSourceType = ItemSourceType::Clone;
    Jaspel::Action<int32_t, ItemPtr> onAddNewItemAction;
    // Null when a script set it so: the members that walk it then fail with a null reference.
    std::shared_ptr<GridLoopItemList> childList = std::make_shared<GridLoopItemList>();
    Jaspel::Action<> onContentMove;
    Jaspel::Action<> onStart;
    bool isStarted = false;
    bool KeepSampleItem = false;

    // Measures the lists share (read by the lists and their tests).
    Vector2 ScrollRectSize() const { return m_scrollRectSize; }
    Vector2 HalfScrollRectSize() const { return m_halfScrollRectSize; }
    Vector2 ScrCenterToContent() const { return m_scrCenterToContent; }
    bool IsInitData() const { return m_isInitData; }
    // Requests as the lists consume them.
    void RequestSourceDataRefresh() { m_requestSourceDataRefresh = true; }
    bool SourceDataRefreshRequested() const { return m_requestSourceDataRefresh; }
    ResetPosStyle ResetPositionRequest() const { return m_requestResetPosition; }

protected:
    // The wiring the lists find in InitValue. A pending ArrangeType applies once a scroll rect is set.
    void SetScrollRect(cp::ui::ScrollRect* scrollRect);
    void SetContentRect(cp::engine::RectTransform* content) { m_rectTransform = content; }
    ItemPtr InstantiateItem(cp::engine::RectTransform* sample, int32_t typeIndex = 0, int32_t insertIndex = -1);
    ItemPtr InstantiateItemFromLoadRes(const std::string& itemResName, int32_t typeIndex = 0, int32_t insertIndex = -1);
    void AddItem(const ItemPtr& record);
    // Appends an action to what onStart runs (kept in order), and takes one out again by identity.
    void AddStartAction(Jaspel::Action<> action);
    void RemoveStartAction(const Jaspel::Action<>& action);
    void ApplyArrangeType();
    // childList, or a null-reference failure when a script set it to null.
    GridLoopItemList& Records() const;

    cp::engine::Ref<cp::engine::RectTransform> m_rectTransform;
    bool m_horizontal = true;
    Vector2 m_scrollRectSize;
    Vector3 m_contentStartPos;
    Vector2 m_halfScrollRectSize;
    Vector2 m_scrCenterToContent;
    cp::engine::Ref<cp::ui::ScrollRect> m_scrollRect;
    cp::engine::Ref<cp::engine::RectTransform> m_scrollRectTransform;
    bool m_requestSourceDataRefresh = false;
    ResetPosStyle m_requestResetPosition = ResetPosStyle::None;
    bool m_isInitData = false;
    std::vector<cp::engine::TweenPtr> m_tweenerList;
    int32_t m_contentNum = 0;
    float m_extents = 0;
    Jaspel::Action<> m_refreshComplete;

private:
    void FinishItem(const ItemPtr& record, cp::engine::RectTransform* rect, int32_t typeIndex, int32_t insertIndex);
    std::vector<Jaspel::Action<>> startParts_;  // what onStart calls, while it is the delegate built from them
    Jaspel::Action<> builtStart_;
    Jaspel::Action<> resetOnStart_;  // this list's own ResetPosition, one identity for removal
    bool arrangePending_ = false;
};

}  // namespace VozIrarozari::List

JASPEL_CLASS(VozIrarozari::List::GridAndLoopBase, "VozIrarozari.List.GridAndLoopBase", cp::engine::Component);
JASPEL_ENUM(VozIrarozari::List::GridAndLoopBase::ListArrangeType, "VozIrarozari.List.GridAndLoopBase.ListArrangeType");
JASPEL_ENUM(VozIrarozari::List::GridAndLoopBase::ItemSourceType, "VozIrarozari.List.GridAndLoopBase.ItemSourceType");
JASPEL_ENUM(VozIrarozari::List::GridAndLoopBase::AlignType, "VozIrarozari.List.GridAndLoopBase.AlignType");
JASPEL_ENUM(VozIrarozari::List::ResetPosStyle, "VozIrarozari.List.ResetPosStyle");
