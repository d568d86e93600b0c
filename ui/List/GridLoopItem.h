#pragma once
// The pooled record of one list cell: ties the cell's node and rect to its data indexes, its script view and a
// small animation state machine (in, out, and linkage: the tweened move of the cell to a new position).
// In and out animations run only when the view offers IListItemAnim; linkage uses the engine's tweens.
// Completion callbacks report the record once it is idle again (status exactly Default).
#include <functional>
#include <memory>
#include <utility>

#include "core/binding/Delegate.h"
#include "core/binding/HostLists.h"
#include "core/binding/HostObject.h"
#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/Tween.h"
#include "ui/List/ListObjectBehaviour.h"
#include "ui/List/ListTypes.h"
#include "ui/List/ObjectPool.h"

namespace VozIrarozari::List {

class GridLoopItem : public Element {
public:
    using Vector3 = cp::engine::Vector3;
    using Callback = Jaspel::Action<std::shared_ptr<GridLoopItem>>;

    GridLoopItem() = default;
    // A record from the factory's pool for this type.
    static std::shared_ptr<GridLoopItem> Pop();

    cp::engine::RectTransform* RectTrans() const { return m_rectTrans.Get(); }
    void SetRectTrans(cp::engine::RectTransform* value);
    ListObjectBehaviour* Node() const { return m_node.Get(); }
    void SetNode(ListObjectBehaviour* value);
    IListItemAnim* ItemAnim() const { return m_node.Get() ? m_itemAnim : nullptr; }
    const Jaspel::HostObject& SourceData() const { return m_sourceData; }
    void SetSourceData(const Jaspel::HostObject& value);
    cp::engine::Scenode* Go() const { return m_go.Get(); }

    void SetLocPos(Vector3 locPos);
    void SetLocPosXOrY(bool isXOrY, float posXOrY);
    // The target while a linkage is flagged, else the rect's local position (a null reference without one).
    Vector3 GetLocPos() const;
    Vector3 GetTransLocPos() const;
    void SetActive(bool active);
    void SetActiveImmediately(bool active);
    bool GetActive() const { return m_active; }
    bool GetGoActive() const;
    int32_t GetDirtyIndex() const;
    void AddAnimStatusFlag(AnimStatus status);
    bool IsInAnimLinkage() const { return HasFlag(animStatus, AnimStatus::Linkage); }
    void SetAnimCfg(ListAnimCfg cfg) { m_cfg = cfg; }
    void OnAnimComplete(Callback onItemAnimComplete) { m_onItemAnimComplete = std::move(onItemAnimComplete); }
    void Execute();
    void Cancel();
    virtual void AnimIn();
    void CancelAnimIn();
    void CancelItemIn();
    void AnimLinkage() { StartLinkageAnim(); }
    void CancelAnimLinkage();
    void CancelItemLinkage() { StopLinkageAnim(); }
    virtual void AnimOut();
    void CancelAnimOut();
    void CancelItemOut();

    const ListAnimCfg& AnimCfg() const { return m_cfg; }
    bool HasLinkageTween() const { return m_linkageTweener != nullptr; }

    int32_t typeIndex = 0;
    int32_t transIndex = -1;
    int32_t dataIndex = -1;
    IndexTuple dataIndexTuple{-1, -1};
    AnimStatus animStatus = static_cast<AnimStatus>(0);
    DirtyData dirtyData;

protected:
    void OnInit() override { animStatus = AnimStatus::Default; }
    void OnDispose() override;

private:
    bool Idle() const { return animStatus == AnimStatus::Default; }
    void ReportIfIdle();
    void OnItemInComplete();
    void OnItemOutComplete();
    void OnItemLinkageComplete();
    void CloseNodeOnOutComplete();
    void RunPendingHide();
    void StartLinkageAnim();
    void StopLinkageAnim();
    std::shared_ptr<GridLoopItem> Self() { return std::static_pointer_cast<GridLoopItem>(shared_from_this()); }

    ListAnimCfg m_cfg = ListAnimCfg::Default();
    Callback m_onItemAnimComplete;
    cp::engine::Ref<cp::engine::RectTransform> m_rectTrans;
    cp::engine::Ref<ListObjectBehaviour> m_node;
    IListItemAnim* m_itemAnim = nullptr;
    Jaspel::HostObject m_sourceData;
    cp::engine::Ref<cp::engine::Scenode> m_go;
    Vector3 m_endLocPos;
    bool m_active = false;
    cp::engine::TweenPtr m_linkageTweener;
    std::function<void()> m_onItemOutComplete;
};

// Item records as scripts see them: the host's own list, grown in place.
using GridLoopItemList = Jaspel::HostList<std::shared_ptr<GridLoopItem>>;

}  // namespace VozIrarozari::List

JASPEL_CLASS(VozIrarozari::List::GridLoopItem, "VozIrarozari.List.GridLoopItem", VozIrarozari::List::Element);
JASPEL_HOST_LIST(VozIrarozari::List::GridLoopItemList,
                 "System.Collections.Generic.List`1[VozIrarozari.List.GridLoopItem]");
