/*
 * Shared plumbing for the scroll lists: it measures the view, queues position changes made before
 * start-up, creates cell records and passes cells to script callbacks. Until Start runs, Position
 * and ResetPosition only append to onStart; Start records the content's position, sets isStarted
 * and runs that queue once, after which both act at once. New cells come from a cloned sample or a
 * loaded template, and both paths end in FinishItem, which enters the record in childList. Script
 * callbacks are copied to a local before the call, so a handler may replace the field while it
 * runs.
 */
#include "ui/List/GridAndLoopBase.h"

#include <string>

#include "core/binding/Errors.h"
#include "core/host/JsEnvManager.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/engine/Scenode.h"
#include "ui/List/RectTransformExtensions.h"

namespace VozIrarozari::List {

using cp::engine::Alive;
using RectT = cp::engine::RectTransform;
using cp::engine::Scenode;

GridAndLoopBase::GridAndLoopBase() {
    resetOnStart_ = Jaspel::Action<>([this] { ResetPosition(); });
}

void GridAndLoopBase::Dispose() {
    // A list a script set to null holds nothing to let go of.
    GridLoopItemList records;
    // Swapping first leaves childList empty while the records are disposed, so nothing reached
    // from a record's Dispose can disturb this loop.
    if (childList) records.swap(*childList);
    for (auto& r : records)
        if (r) r->Dispose();
    onContentMove = nullptr;
    KillAllTweens();
}

void GridAndLoopBase::UpdateRectSize() {
    if (auto* sr = ScrollRect()) sr->movementType = cp::ui::MovementType::Elastic;
}

void GridAndLoopBase::CheckSourceDataRefresh() {
    if (!m_requestSourceDataRefresh) return;
    // Cleared before the refresh runs, so a request made inside OnRefreshSourceData stays set for
    // the next check.
    m_requestSourceDataRefresh = false;
    m_isInitData = true;
    OnRefreshSourceData();
}

void GridAndLoopBase::ResetPosition() {
    if (isStarted) {
        ResetContentPosToStart();
        return;
    }
    // Remove then add keeps a single queued reset, moved to the end: Position, ResetPosition,
    // Position, ResetPosition runs both moves and then one reset.
    RemoveStartAction(resetOnStart_);
    AddStartAction(resetOnStart_);
}

void GridAndLoopBase::InitWarpParams() {
    auto* view = m_scrollRectTransform.Get();
    auto* content = RectTransform();
    if (!view || !content) return;
    m_scrollRectSize = view->Size();
    m_halfScrollRectSize = m_scrollRectSize * 0.5f;
    // The view's centre in the content's local space. It depends on where the content is now, so
    // it goes stale once the content moves and must be measured again.
    Vector3 c = content->Node()->InverseTransformPoint(RectTransformExtensions::GetWordCenter(view));
    m_scrCenterToContent = {c.x, c.y};
}

void GridAndLoopBase::UpdateItem(const ItemPtr& item, int32_t index, int32_t realIndex) {
    // Both indices are written before the callback and even when no callback or valid script
    // environment exists, so the record always matches its cell.
    item->transIndex = index;
    item->dataIndex = realIndex;
    if (onInitializeItem && JsEnvManager::Instance().IsEnvValid()) {
        auto cb = onInitializeItem;
        cb(item, index, realIndex);
    }
}

void GridAndLoopBase::ResetContentPosToStart() {
    if (Node()) Node()->SetLocalPosition(m_contentStartPos);
}

GridAndLoopBase::Vector3 GridAndLoopBase::GetContentStartPos() { return Node() ? Node()->LocalPosition() : Vector3{}; }

void GridAndLoopBase::KillAllTweens() {
    // The list is emptied before any Kill, so a tween added during the loop goes into the fresh
    // list and is not killed here.
    auto tweens = std::move(m_tweenerList);
    m_tweenerList.clear();
    for (auto& t : tweens)
        if (t) t->Kill(false);
}

void GridAndLoopBase::SetArrangeType(ListArrangeType value) {
    m_arrangeType = value;
    m_horizontal = value == ListArrangeType::Horizontal;
    arrangePending_ = true;
    ApplyArrangeType();
}

void GridAndLoopBase::ApplyArrangeType() {
    auto* sr = ScrollRect();
    // The pending flag leaves the scroll rect's own axis settings alone until SetArrangeType has
    // been called, and applies each call once.
    if (!sr || !arrangePending_) return;
    arrangePending_ = false;
    sr->horizontal = m_arrangeType == ListArrangeType::Horizontal;
    sr->vertical = m_arrangeType != ListArrangeType::Horizontal;
}

void GridAndLoopBase::SetScrollRect(cp::ui::ScrollRect* scrollRect) {
    m_scrollRect = scrollRect;
    m_scrollRectTransform = Alive(scrollRect) ? scrollRect->Node()->GetComponent<RectT>() : nullptr;
    ApplyArrangeType();
}

GridLoopItemList& GridAndLoopBase::Records() const {
    if (!childList) throw Jaspel::NullReferenceException("null reference: childList is null");
    return *childList;
}

void GridAndLoopBase::StopList() {
    // Iterates over a copy, so a Cancel that changes childList cannot invalidate the loop.
    auto records = Records();
    for (auto& r : records)
        if (r) r->Cancel();
}

void GridAndLoopBase::Position(Vector3 wordPos) {
    if (isStarted) {
        if (Node()) Node()->SetLocalPosition(wordPos);
        return;
    }
    AddStartAction(Jaspel::Action<>([this, wordPos] {
        if (Node()) Node()->SetLocalPosition(wordPos);
    }));
}

void GridAndLoopBase::StopScrollMovement() {
    KillAllTweens();
    if (auto* sr = ScrollRect()) sr->StopMovement();
}

void GridAndLoopBase::ResetLocal(RectT* trans, bool locPos, bool locScale, bool locEuler) {
    if (!Alive(trans)) return;
    Scenode* n = trans->Node();
    if (locPos) n->SetLocalPosition({});
    if (locScale) n->SetLocalScale({1, 1, 1});
    if (locEuler) n->SetLocalEulerAngles({});
}

void GridAndLoopBase::Start() {
    if (isStarted) return;
    // Must come before the queued actions: a queued Position moves the content, and a queued reset
    // has to return to the place it had before that.
    m_contentStartPos = GetContentStartPos();
    isStarted = true;
    // Taken out before it runs: what it registers (it may call Position or ResetPosition) is not lost.
    auto run = std::move(onStart);
    onStart = nullptr;
    startParts_.clear();
    builtStart_ = nullptr;
    if (run) run();
}

void GridAndLoopBase::AddStartAction(Jaspel::Action<> action) {
    // A delegate a script stored in onStart is kept as the first part.
    if (!(onStart == builtStart_)) {
        startParts_.clear();
        if (onStart) startParts_.push_back(onStart);
    }
    startParts_.push_back(std::move(action));
    // The delegate holds its own copy of the parts, so later changes to startParts_ do not affect
    // one that is already running.
    auto parts = startParts_;
    builtStart_ = Jaspel::Action<>([parts] {
        for (const auto& p : parts) p();
    });
    onStart = builtStart_;
}

void GridAndLoopBase::RemoveStartAction(const Jaspel::Action<>& action) {
    // onStart was replaced from outside, so the parts list no longer describes it. It is cleared
    // only if it is this very action; otherwise it stays, and the next AddStartAction takes it as
    // its first part.
    if (!(onStart == builtStart_)) {
        if (onStart == action) onStart = nullptr;
        startParts_.clear();
        builtStart_ = nullptr;
        return;
    }
    std::erase(startParts_, action);
    if (startParts_.empty()) {
        onStart = builtStart_ = nullptr;
        return;
    }
    auto parts = startParts_;
    builtStart_ = Jaspel::Action<>([parts] {
        for (const auto& p : parts) p();
    });
    onStart = builtStart_;
}

void GridAndLoopBase::AddItem(const ItemPtr& record) {
    if (onAddNewItemAction) {
        auto cb = onAddNewItemAction;
        cb(record->typeIndex, record);
    }
}

void GridAndLoopBase::FinishItem(const ItemPtr& record, RectT* rect, int32_t typeIndex, int32_t insertIndex) {
    record->SetRectTrans(rect);
    record->typeIndex = typeIndex;
    auto& list = Records();
    record->transIndex = static_cast<int32_t>(list.size());
    // The add callback runs before the insertion, so childList does not yet contain the record,
    // though its rect, typeIndex and transIndex are set.
    AddItem(record);
    // Out-of-range indices append. With 3 records, 0 to 3 insert at that place, while -1 and 4 go
    // to the end.
    if (insertIndex < 0 || insertIndex > static_cast<int32_t>(list.size()))
        list.push_back(record);
    else
        list.insert(list.begin() + insertIndex, record);
}

GridAndLoopBase::ItemPtr GridAndLoopBase::InstantiateItem(RectT* sample, int32_t typeIndex, int32_t insertIndex) {
    if (!Alive(sample) || !Node()) return nullptr;
    Scenode* clone = Scenode::Instantiate(sample->Node(), Node(), true);
    clone->SetName(sample->Node()->Name() + std::to_string(Records().size() + 1));
    auto* rect = clone->GetComponent<RectT>();
    ResetLocal(rect);
    // Has to follow ResetLocal, which zeroes the local position; the scale and rotation stay
    // reset.
    clone->SetPosition(sample->Node()->Position());
    if (rect) rect->SetSizeDelta(sample->SizeDelta());
    auto record = GridLoopItem::Pop();
    if (!record) return nullptr;
    FinishItem(record, rect, typeIndex, insertIndex);
    return record;
}

GridAndLoopBase::ItemPtr GridAndLoopBase::InstantiateItemFromLoadRes(const std::string& name, int32_t typeIndex,
                                                                     int32_t insertIndex) {
    // The cast gives null for a resource of another type as well as for a missing one, so both
    // return no record.
    auto asset = std::dynamic_pointer_cast<const cp::assets::NodeTemplate>(cp::assets::BuiltinResources::Instance().Load(name));
    if (!asset || !Node()) return nullptr;
    Scenode* copy = asset->Instantiate(Node());
    if (!Alive(copy)) return nullptr;
    copy->SetName(name + std::to_string(Records().size() + 1));
    auto* rect = copy->GetComponent<RectT>();
    ResetLocal(rect);
    auto record = GridLoopItem::Pop();
    if (!record) return nullptr;
    FinishItem(record, rect, typeIndex, insertIndex);
    return record;
}

}  // namespace VozIrarozari::List
