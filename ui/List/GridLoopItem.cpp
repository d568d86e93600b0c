/*
 * Drives one list cell through showing, hiding, moving and animating. AddAnimStatusFlag records
 * what is to play, Execute starts it, and each completion clears its own flag and then reports
 * through ReportIfIdle. A hide asked for during an out-animation is parked in m_onItemOutComplete
 * and runs when that animation ends or is cancelled. m_endLocPos holds the target position, so
 * callers can move a cell while its linkage tween is still running.
 */
#include "ui/List/GridLoopItem.h"

#include "core/binding/Errors.h"

namespace VozIrarozari::List {

using cp::engine::Alive;

std::shared_ptr<GridLoopItem> GridLoopItem::Pop() { return ObjectFactory::Pop<GridLoopItem>(); }

void GridLoopItem::SetRectTrans(cp::engine::RectTransform* value) {
    m_rectTrans = value;
    if (!Alive(value)) return;
    m_endLocPos = value->Node()->LocalPosition();
    m_go = value->Node();
    m_active = value->Node()->ActiveSelf();
}

// The cast is made once here; ItemAnim() hands the raw pointer out only while m_node still
// resolves. A view without the interface, or a null one, leaves it null.
void GridLoopItem::SetNode(ListObjectBehaviour* value) {
    m_node = value;
    m_itemAnim = dynamic_cast<IListItemAnim*>(value);
}

void GridLoopItem::SetSourceData(const Jaspel::HostObject& value) {
    m_sourceData = value;
    if (ListObjectBehaviour* node = Node()) node->SetTemplate(value);
}

void GridLoopItem::SetLocPos(Vector3 locPos) {
    m_endLocPos = locPos;
    if (IsInAnimLinkage()) {
        // A running tween is steered to the new target; with the flag set but no tween yet, the
        // target is just kept for Execute.
        if (m_linkageTweener) StartLinkageAnim();
        return;
    }
    if (auto* rt = RectTrans()) rt->Node()->SetLocalPosition(locPos);
}

void GridLoopItem::SetLocPosXOrY(bool isXOrY, float posXOrY) {
    // Starts from the target, not the rect's current place, so the other axis keeps its
    // destination in mid-tween.
    Vector3 target = m_endLocPos;
    (isXOrY ? target.x : target.y) = posXOrY;
    SetLocPos(target);
}

GridLoopItem::Vector3 GridLoopItem::GetLocPos() const {
    if (IsInAnimLinkage()) return m_endLocPos;
    auto* rt = RectTrans();
    if (!rt) throw Jaspel::NullReferenceException();
    return rt->Node()->LocalPosition();
}

GridLoopItem::Vector3 GridLoopItem::GetTransLocPos() const {
    auto* rt = RectTrans();
    return rt ? rt->Node()->LocalPosition() : Vector3{};
}

void GridLoopItem::SetActive(bool active) {
    m_active = active;
    if (active) {
        SetActiveImmediately(true);
        return;
    }
    dataIndex = -1;
    if (!HasFlag(animStatus, AnimStatus::ItemOut)) {
        SetActiveImmediately(false);
        return;
    }
    // The hide waits for the out-animation; registered once however often this is called.
    m_onItemOutComplete = [this] { CloseNodeOnOutComplete(); };
}

void GridLoopItem::CloseNodeOnOutComplete() {
    // Showing the cell again before the out-animation ends makes m_active true, and the parked
    // hide then does nothing.
    if (!m_active) SetActiveImmediately(false);
}

void GridLoopItem::SetActiveImmediately(bool active) {
    m_active = active;
    if (ListObjectBehaviour* node = Node()) {
        node->SetActive(active);
        return;
    }
    if (cp::engine::Scenode* go = Go()) go->SetActive(active);
}

bool GridLoopItem::GetGoActive() const {
    cp::engine::Scenode* go = Go();
    return go && go->ActiveSelf();
}

// A leaving cell answers with its old index even if it is also linked: ItemOut plus Linkage with
// old index 3 and new index 5 gives 3. Without flags the bound index is used.
int32_t GridLoopItem::GetDirtyIndex() const {
    if (HasFlag(animStatus, AnimStatus::ItemIn)) return dirtyData.newIndex;
    if (HasFlag(animStatus, AnimStatus::ItemOut)) return dirtyData.oldIndex;
    if (HasFlag(animStatus, AnimStatus::Linkage)) return dirtyData.newIndex;
    return dataIndex;
}

// In and out exclude each other: the later request cancels the earlier one, while Linkage can be
// combined with either.
void GridLoopItem::AddAnimStatusFlag(AnimStatus status) {
    switch (status) {
        case AnimStatus::ItemIn:
            if (HasFlag(animStatus, AnimStatus::ItemOut)) {
                CancelItemOut();
                animStatus = Without(animStatus, AnimStatus::ItemOut);
            }
            animStatus = animStatus | AnimStatus::ItemIn;
            break;
        case AnimStatus::Linkage: animStatus = animStatus | AnimStatus::Linkage; break;
        case AnimStatus::ItemOut:
            if (HasFlag(animStatus, AnimStatus::ItemIn)) {
                CancelItemIn();
                animStatus = Without(animStatus, AnimStatus::ItemIn);
            }
            animStatus = animStatus | AnimStatus::ItemOut;
            break;
        default: break;
    }
}

void GridLoopItem::Execute() {
    if (HasFlag(animStatus, AnimStatus::ItemIn)) AnimIn();
    else if (HasFlag(animStatus, AnimStatus::ItemOut)) AnimOut();
    if (IsInAnimLinkage()) StartLinkageAnim();
}

void GridLoopItem::Cancel() {
    if (HasFlag(animStatus, AnimStatus::ItemOut)) {
        CancelItemOut();
        RunPendingHide();
    }
    if (HasFlag(animStatus, AnimStatus::ItemIn)) CancelItemIn();
    // With Linkage alone flagged, the kill's completion clears it and can report the record idle;
    // with ItemIn or ItemOut still set it cannot, as the flags are reset last.
    if (IsInAnimLinkage()) StopLinkageAnim();
    animStatus = AnimStatus::Default;
}

void GridLoopItem::ReportIfIdle() {
    if (!Idle() || !m_onItemAnimComplete) return;
    // Copied because the callback may replace or clear the field while it runs.
    auto cb = m_onItemAnimComplete;
    cb(Self());
}

void GridLoopItem::AnimIn() {
    IListItemAnim* anim = ItemAnim();
    if (!anim) return;
    // The view may hold on to this completion, so it must not keep the record alive; once the
    // record is gone it does nothing.
    std::weak_ptr<Element> weak = weak_from_this();
    anim->OnItemIn([weak] {
        if (auto self = weak.lock()) std::static_pointer_cast<GridLoopItem>(self)->OnItemInComplete();
    });
}

void GridLoopItem::AnimOut() {
    IListItemAnim* anim = ItemAnim();
    if (!anim) return;
    std::weak_ptr<Element> weak = weak_from_this();
    anim->OnItemOut([weak] {
        if (auto self = weak.lock()) std::static_pointer_cast<GridLoopItem>(self)->OnItemOutComplete();
    });
}

void GridLoopItem::OnItemInComplete() {
    animStatus = Without(animStatus, AnimStatus::ItemIn);
    ReportIfIdle();
}

void GridLoopItem::OnItemOutComplete() {
    animStatus = Without(animStatus, AnimStatus::ItemOut);
    // Moved out before it runs: a callback registered from inside it is kept for the next out-animation.
    RunPendingHide();
    // After the hide, so that whatever the reset changes is not seen on a cell that was about to
    // vanish.
    if (IListItemAnim* anim = ItemAnim()) anim->ResetItemAnim();
    ReportIfIdle();
}

void GridLoopItem::CancelAnimIn() {
    if (!HasFlag(animStatus, AnimStatus::ItemIn)) return;
    CancelItemIn();
    animStatus = Without(animStatus, AnimStatus::ItemIn);
}

void GridLoopItem::CancelItemIn() {
    if (IListItemAnim* anim = ItemAnim()) anim->CancelItemIn();
}

void GridLoopItem::CancelAnimOut() {
    if (!HasFlag(animStatus, AnimStatus::ItemOut)) return;
    CancelItemOut();
    animStatus = Without(animStatus, AnimStatus::ItemOut);
    RunPendingHide();
}

void GridLoopItem::RunPendingHide() {
    // A cell whose hide waited for the cancelled out-animation is hidden now: its record already says inactive.
    auto pending = std::move(m_onItemOutComplete);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly before the
    // hide runs.
    m_onItemOutComplete = nullptr;
    if (pending) pending();
}

void GridLoopItem::CancelItemOut() {
    if (IListItemAnim* anim = ItemAnim()) anim->CancelItemOut();
}

void GridLoopItem::CancelAnimLinkage() {
    if (!IsInAnimLinkage()) return;
    StopLinkageAnim();
    animStatus = Without(animStatus, AnimStatus::Linkage);
}

void GridLoopItem::StartLinkageAnim() {
    // One tween per cell: a second one would fight the first over the node's position.
    if (m_linkageTweener && m_linkageTweener->IsActive()) {
        m_linkageTweener->ChangeEndValue(m_endLocPos, m_cfg.itemLinkageAnimDuration);
        return;
    }
    auto* rt = RectTrans();
    if (!rt) return;
    m_linkageTweener = cp::engine::Tweens::LocalMove(rt->Node(), m_endLocPos, m_cfg.itemLinkageAnimDuration);
    std::weak_ptr<Element> weak = weak_from_this();
    m_linkageTweener->OnComplete([weak] {
        if (auto self = weak.lock()) std::static_pointer_cast<GridLoopItem>(self)->OnItemLinkageComplete();
    });
    if (m_cfg.itemLinkageAnimDelayed > 0) m_linkageTweener->SetDelay(m_cfg.itemLinkageAnimDelayed);
}

void GridLoopItem::OnItemLinkageComplete() {
    // Dropped before the report, so a callback that flags a new linkage starts a fresh tween.
    m_linkageTweener = nullptr;
    animStatus = Without(animStatus, AnimStatus::Linkage);
    ReportIfIdle();
}

void GridLoopItem::StopLinkageAnim() {
    if (!m_linkageTweener) return;
    // The completion nulls the member during Kill; this copy keeps the tween alive until the call
    // returns.
    auto tween = m_linkageTweener;
    tween->Kill(true);  // the cell jumps to the end; the completion drops the handle
    m_linkageTweener = nullptr;
}

void GridLoopItem::OnDispose() {
    // First, while the view, rect and callbacks that cancelling uses are still set.
    Cancel();
    m_endLocPos = {};
    m_rectTrans = nullptr;
    m_node = nullptr;
    m_itemAnim = nullptr;
    m_onItemAnimComplete = nullptr;
    m_onItemOutComplete = nullptr;
    transIndex = -1;
    dataIndex = -1;
    typeIndex = 0;
    dataIndexTuple = {-1, -1};
}

}  // namespace VozIrarozari::List
