/*
 * Shows a long data list with a small set of cells: a cell that falls too far behind the view
 * moves to the other end and is filled for its new place. InitValue collects the children and
 * finds the scroll rect; RequestRefresh sets the item count, adds cells and lays them out; from
 * then on scroll events run WrapContent. A cell's index is derived from its position, so the code
 * that places cells and GetRealIndexByLocPos must use the same start, cell size and spacing.
 * m_firstChildPos carries the leading cell's place from one layout to the next.
 */
#include "ui/List/GridAndLoop.h"

#include <algorithm>
#include <cmath>

#include "core/host/UniApplication.h"
#include "platform/engine/Scenode.h"
#include "ui/List/RectTransformExtensions.h"

namespace VozIrarozari::List {

using cp::engine::Alive;
using RectT = cp::engine::RectTransform;
using cp::engine::Scenode;

namespace {
bool Playing() { return VozIrarozari::UniApplication::IsPlaying(); }
}  // namespace

// Never below 1, because the index arithmetic divides by it.
int32_t GridAndLoop::GetConstraintCount() const {
    return CrossPlacement() ? std::max(ConstraintCount, 1) : 1;
}

// The sentinel lies beyond any real place, so the first call of SetFirstChildPos replaces it: the
// leftmost cell leads horizontally, the highest vertically. GetFirstChildDis reads a sentinel as
// "not known".
void GridAndLoop::ResetFirstChildPos() {
    if (Playing()) m_firstChildPos = m_horizontal ? kListMax : -kListMax;
}

void GridAndLoop::SetFirstChildPos(Vector3 pos) {
    if (!Playing()) return;
    m_firstChildPos = m_horizontal ? std::min(m_firstChildPos, pos.x) : std::max(m_firstChildPos, pos.y);
}

// The inverse of the layout. In a vertical grid of 3 columns with 100 by 100 cells, startX 50,
// startY -50 and arrangeDir 1, a cell at (150, -250) is in row 2, column 1, which is index 2 * 3 +
// 1 = 7. Rounding absorbs small drift in the position.
int32_t GridAndLoop::GetRealIndexByLocPos(Vector3 pos) const {
    float sx = 0, sy = 0;
    // Gaps exist only across the scroll axis, and only when cells are stretched.
    if (childForceExpand) (m_horizontal ? sy : sx) = childSpacing;
    int32_t n = GetConstraintCount();
    int32_t row = RoundHalfEven(-(static_cast<double>(pos.y) - startY) / (static_cast<double>(sy) + cell_y));
    int32_t col = RoundHalfEven((static_cast<double>(pos.x) - startX) / (static_cast<double>(sx) + cell_x));
    // Without cross placement the position off the axis is ignored.
    int64_t cross = CrossPlacement() ? (m_horizontal ? row : col) : 0;
    int64_t along = static_cast<int64_t>(m_horizontal ? col : row) * n * static_cast<int32_t>(arrangeDir);
    return SaturateToInt(static_cast<double>(cross + along));
}

GridAndLoop::Vector2 GridAndLoop::GetItemPosByDataIndex(int32_t dataIndex) {
    int32_t n = GetConstraintCount();
    float line = static_cast<float>(dataIndex / n), slot = static_cast<float>(dataIndex % n);
    if (m_horizontal) {
        float x = startX + cell_x * line * Dir();
        float y = childForceExpand ? startY - (cell_y + childSpacing) * slot
                  : forceControlChildPos ? startY - cell_y * slot : 0;
        return {x, y};
    }
    float y = startY - cell_y * line * Dir();
    float x = childForceExpand ? startX + (cell_x + childSpacing) * slot
              : forceControlChildPos ? startX + cell_x * slot : 0;
    return {x, y};
}

// The range is half open, but an equal, nonzero minIndex and maxIndex lift the lower bound: with
// both at 5, index 3 is accepted and 5 is not.
bool GridAndLoop::InDataRange(int32_t idx) const {
    if (idx >= maxIndex) return false;
    if (idx < minIndex && !(maxIndex != 0 && minIndex == maxIndex)) return false;
    return true;
}

void GridAndLoop::ApplyDataRange(const ItemPtr& record, int32_t k, Vector3 pos) {
    int32_t idx = GetRealIndexByLocPos(pos);
    if (!InDataRange(idx)) {
        record->SetActive(false);
        // Turns culling off in WarpItems while it is set.
        _isOverOut = true;
        return;
    }
    record->SetActive(true);
    UpdateItem(record, k, idx);
}

void GridAndLoop::InitValue() {
    // A start of 0 means unset and becomes half a cell, so cells of 100 start at 50 and -50; y
    // runs downward.
    if (startX == 0) startX = cell_x * 0.5f;
    if (startY == 0) startY = cell_y * -0.5f;
    if (ConstraintCount <= 0) ConstraintCount = 1;
    if (maxIndex < minIndex) minIndex = maxIndex;
    auto* content = Node() ? Node()->GetComponent<RectT>() : nullptr;
    SetContentRect(content);
    // The scroll rect is looked for two levels above the content.
    Scenode* grand = content && content->Node()->Parent() ? content->Node()->Parent()->Parent() : nullptr;
    auto* sr = Alive(grand) ? grand->GetComponent<cp::ui::ScrollRect>() : nullptr;
    Unsubscribe();  // from an earlier scroll rect
    SetScrollRect(sr);
    bool axisFound = false;
    if (sr) {
        // Listeners that others added to this event are dropped too, so they have to subscribe
        // after InitValue.
        sr->onValueChanged.RemoveAllListeners();
        scrollListener_ = sr->onValueChanged.AddListener([this](Vector2) { WrapContent(); });
        // A rect that scrolls both ways is treated as horizontal, and the axis found here
        // overrides the configured arrange type.
        if (sr->horizontal) {
            m_horizontal = true;
            m_arrangeType = ListArrangeType::Horizontal;
            axisFound = true;
        } else if (sr->vertical) {
            m_horizontal = false;
            m_arrangeType = ListArrangeType::Vertical;
            axisFound = true;
        }
    }
    if (!axisFound) m_horizontal = m_arrangeType == ListArrangeType::Horizontal;
    InitChildList();
    SetContentNum();
    ResetPosition();
}

void GridAndLoop::Unsubscribe() {
    // An id of 0 means no subscription, so OnDestroy and the destructor can both come through
    // here.
    if (auto* sr = ScrollRect(); sr && scrollListener_) sr->onValueChanged.RemoveListener(scrollListener_);
    scrollListener_ = 0;
}

void GridAndLoop::OnDestroy() { Unsubscribe(); }

// Also here: the engine skips OnDestroy for a component that never woke.
GridAndLoop::~GridAndLoop() { Unsubscribe(); }

void GridAndLoop::InitChildList() {
    auto& list = Records();
    list.clear();
    ResetFirstChildPos();
    if (itemSourceType != ItemSourceType::Clone || !Node()) return;
    int count = Node()->ChildCount();
    for (int i = 0; i < count; ++i) {
        Scenode* child = Node()->GetChild(i);
        // The kept sample is hidden and gets no record, yet it still counts as a child;
        // CheckItemEnough allows for that.
        if (i == 0 && KeepSampleItem) {
            child->SetActive(false);
            continue;
        }
        auto record = GridLoopItem::Pop();
        if (!record) continue;
        record->SetRectTrans(child->GetComponent<RectT>());
        record->typeIndex = 0;
        record->transIndex = i;
        AddItem(record);
        list.push_back(record);
        SetFirstChildPos(child->LocalPosition());
    }
}

// Counts lines and half the length of the loop: 8 cells at 3 to a line make 3 lines, and with
// cells of 100 m_extents is 150.
void GridAndLoop::SetContentNum() {
    m_contentNum = CeilUp(static_cast<double>(Records().size()) / GetConstraintCount());
    m_extents = CellAlong() * static_cast<float>(m_contentNum) * 0.5f;
}

// Moves no cell. The new size takes effect at the next layout, which starts from the top because
// the leading place is forgotten.
void GridAndLoop::SetCellSize(float x, float y) {
    cell_x = x;
    cell_y = y;
    m_extents = (m_horizontal ? x : y) * static_cast<float>(m_contentNum) * 0.5f;
    ResetFirstChildPos();
}

GridAndLoop::Vector2 GridAndLoop::GetContentProperSize() {
    int32_t lines = GetRowsOrLines();
    Vector2 size = RectTransform() ? RectTransform()->Size() : Vector2{};
    if (m_horizontal) return {cell_x * static_cast<float>(lines) + static_cast<float>(offSize), size.y};
    return {size.x, cell_y * static_cast<float>(lines) + static_cast<float>(offSize)};
}

int32_t GridAndLoop::GetRowsOrLines() { return CeilUp(static_cast<double>(maxIndex) / GetConstraintCount()); }

void GridAndLoop::UpdateRectSize() {
    RectTransformExtensions::SetRealSize(RectTransform(), GetContentProperSize());
    GridAndLoopBase::UpdateRectSize();
}

int32_t GridAndLoop::GetProspectivedCount(bool ignoreDataCnt) {
    Vector2 v = m_scrollRectTransform.Get() ? m_scrollRectTransform.Get()->Size() : Vector2{};
    float viewAlong = m_horizontal ? v.x : v.y;
    Vector2 proper = GetContentProperSize();
    float properAlong = m_horizontal ? proper.x : proper.y;
    if (viewAlong < properAlong || ignoreDataCnt) {
        if (CellAlong() == 0) return 0;
        // Two lines more than the view needs, so cells can wrap outside it: a view of 450 with
        // cells of 100 and 3 to a line asks for (5 + 2) * 3 = 21.
        return SaturateToInt(static_cast<double>(GetConstraintCount()) *
                             (CeilUp(static_cast<double>(viewAlong) / CellAlong()) + 2.0));
    }
    return maxIndex;
}

// Adds cells up to the target and removes none. It stops at the first that cannot be made, and in
// clone mode it needs at least one child to copy.
void GridAndLoop::CheckItemEnough() {
    if (maxIndex <= 0 || !Node()) return;
    int32_t c = Node()->ChildCount();
    int32_t target = GetProspectivedCount(false);
    if (itemSourceType == ItemSourceType::LoadRes) {
        if (itemResName.empty()) return;
        for (int32_t i = c; i < target; ++i)
            if (!InstantiateItemFromLoadRes(itemResName, 0, -1)) break;
    } else {
        if (c == 0) return;
        if (KeepSampleItem) --c;
        auto* sample = Node()->GetChild(0)->GetComponent<RectT>();
        for (int32_t i = c; i < target; ++i)
            if (!InstantiateItem(sample, 0, -1)) break;
    }
    SetContentNum();
}

// How far the leading cell has moved from the start, so that a new layout keeps the scrolled
// place. With the content's top at 0, startY -50 and the leading cell at -450, it is 400. The
// upper limit keeps the whole loop inside the content, and 0 wins when the content is shorter than
// the loop.
float GridAndLoop::GetFirstChildDis() {
    if (!m_isInitData || !Playing() || m_firstChildPos == kListMax || m_firstChildPos == -kListMax) return 0;
    auto* content = RectTransform();
    if (!content) return 0;
    cp::engine::Rect r = content->GetRect();
    float b, length;
    if (m_horizontal) {
        b = m_firstChildPos - startX - r.x;
        length = r.width;
    } else {
        b = r.y + r.height + startY - m_firstChildPos;
        length = r.height;
    }
    return std::max(0.f, std::min(b, length - static_cast<float>(offSize) - 2 * m_extents));
}

// Shares the cross size among the slots. A width of 340 with paddings of 10, spacing 10 and 3
// columns gives cells of (340 - 20 - 20) / 3 = 100 and a startX of 60.
void GridAndLoop::CheckChildExpand() {
    if (!childForceExpand || !RectTransform() || ConstraintCount < 1) return;
    float gaps = childSpacing * static_cast<float>(ConstraintCount - 1);
    Vector2 size = RectTransform()->Size();
    if (m_horizontal) {
        cell_y = (size.y - paddingTop - paddingBottom - gaps) / static_cast<float>(ConstraintCount);
        startY = -cell_y * 0.5f - paddingTop;
    } else {
        cell_x = (size.x - paddingLeft - paddingRight - gaps) / static_cast<float>(ConstraintCount);
        startX = paddingLeft + cell_x * 0.5f;
    }
}

void GridAndLoop::OnResetListItemPosition() {
    UpdateRectSize();
    // Read after the content has its new size, against which it is clamped, and before the reset
    // below erases the leading place.
    float dis = GetFirstChildDis();
    ResetFirstChildPos();
    CheckChildExpand();
    int32_t n = GetConstraintCount();
    // A copy, because filling a cell may change the list.
    auto records = Records();
    for (int32_t k = 0; k < static_cast<int32_t>(records.size()); ++k) {
        const auto& r = records[static_cast<size_t>(k)];
        if (!r) continue;
        float line = static_cast<float>(k / n), slot = static_cast<float>(k % n);
        Vector3 cur = r->GetLocPos();
        float x, y;
        if (m_horizontal) {
            x = dis + startX + cell_x * line * Dir();
            if (childForceExpand) {
                if (auto* rt = r->RectTrans()) RectTransformExtensions::SetRealSize(rt, {rt->Size().x, cell_y});
                y = startY - (cell_y + childSpacing) * slot;
            } else {
                y = forceControlChildPos ? startY - cell_y * slot : cur.y;
            }
        } else {
            y = startY - cell_y * line * Dir() - dis;
            if (childForceExpand) {
                if (auto* rt = r->RectTrans()) RectTransformExtensions::SetRealSize(rt, {cell_x, rt->Size().y});
                x = startX + (cell_x + childSpacing) * slot;
            } else {
                x = forceControlChildPos ? startX + cell_x * slot : cur.x;
            }
        }
        Vector3 pos{x, y, cur.z};
        r->SetLocPos(pos);
        // The index comes from the position, not from k. With dis 400, 3 to a line, cells of 100
        // and the usual half-cell starts, record 4 lands at (150, -550) and shows index 16.
        ApplyDataRange(r, k, pos);
        SetFirstChildPos(pos);
    }
}

void GridAndLoop::WrapContent() {
    // Scroll events move nothing until m_isInitData is set, as RequestRefresh does.
    if (!m_isInitData) return;
    InitWarpParams();
    WarpItems();
    if (onContentMove) {
        auto cb = onContentMove;
        cb();
    }
}

void GridAndLoop::WarpItems() {
    float L = 2 * m_extents;
    float along = CellAlong();
    // Rebuilt from the records below. If the method returns early, the sentinel stays and the next
    // layout starts from the beginning.
    ResetFirstChildPos();
    if (L <= 0 || along == 0) return;  // no cells, or a cell size of 0: nothing can wrap
    float c = m_horizontal ? m_scrCenterToContent.x : m_scrCenterToContent.y;
    float h = m_horizontal ? m_halfScrollRectSize.x : m_halfScrollRectSize.y;
    bool culling = cullContent && !_isOverOut;
    // The records as they were when it began (a fill callback may change the list), on a stack kept between
    // steps so a scroll does not allocate; a callback that wraps again stacks its own above.
    const size_t base = warpRecords_.size();
    const auto& list = Records();
    warpRecords_.insert(warpRecords_.end(), list.begin(), list.end());
    const int32_t count = static_cast<int32_t>(warpRecords_.size() - base);
    for (int32_t k = 0; k < count; ++k) {
        // Held by value: a nested wrap may grow the vector and move its elements.
        const ItemPtr r = warpRecords_[base + static_cast<size_t>(k)];
        if (!r) continue;
        Vector3 p = r->GetLocPos();
        float a = m_horizontal ? p.x : p.y;
        float d = a - c;
        bool wrapped = false;
        // A cell more than half a loop from the view's centre jumps by whole loops in one step,
        // however far the scroll went. With m_extents 150, so L 300, and the centre at -1100, a
        // cell at -50 has d = 1050, moves by 3 loops to -950 and ends 150 from the centre.
        if (d < -m_extents) {
            a += L * static_cast<float>(CeilUp((-d - m_extents) / L));
            wrapped = true;
        } else if (d > m_extents) {
            a -= L * static_cast<float>(CeilUp((d - m_extents) / L));
            wrapped = true;
        }
        Vector3 np = p;
        (m_horizontal ? np.x : np.y) = a;
        bool accepted = false;
        int32_t idx = 0;
        bool idxKnown = false;
        if (wrapped) {
            idx = GetRealIndexByLocPos(np);
            idxKnown = true;
            // A move is accepted only if its new place has data, so at the ends of the list cells
            // stay where they are.
            if ((maxIndex != 0 && minIndex == maxIndex) || (minIndex <= idx && idx < maxIndex)) {
                r->SetLocPos(np);
                r->SetActive(true);
                accepted = true;
            }
        }
        bool refill = accepted;
        if (culling) {
            bool wasActive = r->GetGoActive();
            // The view plus one cell on either side: centre -500, half size 200 and cells of 100
            // give -800 to -200.
            bool inBand = c - h - along < a && a < c + h + along;
            // The cell's own place, where a refused wrap leaves it, decides: past the data it shows nothing, and
            // a cell shown again there is filled for that place (hiding emptied it).
            if (inBand) {
                int32_t here = GetRealIndexByLocPos(accepted || !wrapped ? np : p);
                inBand = (maxIndex != 0 && minIndex == maxIndex) || (minIndex <= here && here < maxIndex);
                if (!accepted) {
                    idx = here;
                    idxKnown = true;
                }
            }
            r->SetActive(inBand);
            // A cell that merely scrolls along keeps its content; only one that moved or has just
            // reappeared is filled again.
            refill = accepted || (inBand && !wasActive);
        }
        if (refill) {
            if (!idxKnown) idx = GetRealIndexByLocPos(np);
            if (minIndex <= idx && idx < maxIndex) UpdateItem(r, k, idx);
        }
        SetFirstChildPos(np);
    }
    // Drops this call's share only; the entries of an outer call lie below base.
    warpRecords_.resize(base);
}

void GridAndLoop::RequestRefresh(int32_t dataCount, Jaspel::Action<> callBack) {
    maxIndex = dataCount;
    if (auto* sr = ScrollRect()) sr->Node()->SetActive(true);
    // Only stored here. Update runs it later, once no reset or data refresh is pending.
    m_refreshComplete = std::move(callBack);
    m_isInitData = true;
    m_requestResetPosition = ResetPosStyle::HideItemScenode;
    CheckItemEnough();
    // Cleared because the layout follows at once, so Update does not repeat it.
    m_requestResetPosition = ResetPosStyle::None;
    OnResetListItemPosition();
    WrapContent();
}

void GridAndLoop::RequestRestPosition(Jaspel::Action<> callBack) {
    m_refreshComplete = std::move(callBack);
    m_requestResetPosition = ResetPosStyle::HideItemScenode;
}

void GridAndLoop::Update() {
    // While paused only showItemAction runs; pending requests keep their flags and wait.
    if (pauseListRefresh) {
        if (showItemAction) {
            auto cb = showItemAction;
            cb();
        }
        return;
    }
    if (!Playing()) {
        EditorRePosition();
        return;
    }
    // Read before the calls below can change either flag.
    bool first = !m_isInitData && m_requestSourceDataRefresh;
    if (m_requestResetPosition != ResetPosStyle::None) {
        // Cleared before the layout, so a request made by a fill callback survives to the next
        // frame.
        m_requestResetPosition = ResetPosStyle::None;
        OnResetListItemPosition();
    }
    CheckSourceDataRefresh();
    if (first) {
        ResetPosition();
        StopScrollMovement();
    }
    if (m_refreshComplete && m_requestResetPosition == ResetPosStyle::None && !m_requestSourceDataRefresh) {
        // Moved out before the call, so the callback can make a new request with a callback of its
        // own.
        auto cb = std::move(m_refreshComplete);
        m_refreshComplete = nullptr;
        cb();
    }
}

void GridAndLoop::EditorRePosition() {
    m_contentStartPos = GetContentStartPos();
    Dispose();
    InitValue();
    OnResetListItemPosition();
}

// Fills the cells again where they stand, without moving them, so the scrolled place is kept.
void GridAndLoop::OnRefreshSourceData() {
    if (auto* sr = ScrollRect()) sr->Node()->SetActive(true);
    UpdateRectSize();
    auto records = Records();
    for (int32_t k = 0; k < static_cast<int32_t>(records.size()); ++k)
        if (records[static_cast<size_t>(k)]) ApplyDataRange(records[static_cast<size_t>(k)], k, records[static_cast<size_t>(k)]->GetLocPos());
}

void GridAndLoop::ResetPosition() {
    // Forgets the leading place first, so that a later layout starts from the first item.
    ResetFirstChildPos();
    GridAndLoopBase::ResetPosition();
}

void GridAndLoop::UpdateGrid() {
    OnResetListItemPosition();
    SetContentNum();
    WrapContent();
}

void GridAndLoop::OnRectTransformDimensionsChange() {
    // Only stretched cells take their size from the content's cross size.
    if (Playing() && isStarted && RectTransform() && childForceExpand) UpdateGrid();
}

// Both ends are inclusive. With dis 400, cells of 100, 3 to a line and a view of 450, the first
// index is 12 and the last 12 + 21 - 1 = 32; the spare lines are included and the end is not cut
// to maxIndex.
IndexTuple GridAndLoop::GetViewRangeIndex() {
    float dis = GetFirstChildDis();
    Vector3 p = m_horizontal ? Vector3{dis + startX, CrossPlacement() ? startY : 0, 0}
                             : Vector3{CrossPlacement() ? startX : 0, startY - dis, 0};
    int32_t first = GetRealIndexByLocPos(p);
    return {first, SaturateToInt(static_cast<double>(first) + GetProspectivedCount(true) - 1)};
}

void GridAndLoop::SlideContent(int32_t sourceIndex, AlignType alignType, bool animation, float animDuration) {
    StopScrollMovement();
    // Pending work is done first, so the target is computed from current sizes and counts.
    if (m_requestResetPosition != ResetPosStyle::None) {
        m_requestResetPosition = ResetPosStyle::None;
        OnResetListItemPosition();
    }
    CheckSourceDataRefresh();
    auto* content = RectTransform();
    if (!content || !Node()) return;
    Vector2 V = m_scrollRectTransform.Get() ? m_scrollRectTransform.Get()->Size() : Vector2{};
    m_scrollRectSize = V;
    Vector3 P0 = Node()->LocalPosition();
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires.
    int32_t i = std::clamp(sourceIndex, 0, std::max(maxIndex, 0));
    float line = static_cast<float>(i / GetConstraintCount());
    float align = static_cast<float>(static_cast<int32_t>(alignType));
    float alpha = 1 - align, beta = align * 0.5f;
    Vector2 size = content->Size();
    float cn = static_cast<float>(m_contentNum);
    float x, y;
    if (m_horizontal) {
        x = alpha * cell_x * 0.5f + (-line * cell_x * Dir() - startX + beta * V.x);
        // For content longer than the view this keeps both ends covered: with a size of 2000 and a
        // view of 400, x stays between -1600 and 0.
        x = std::min(x, 0.f);
        if (V.x - x > size.x) x = V.x - size.x;
        m_firstChildPos = beta * V.x - x - static_cast<float>(CeilUp(alpha * 0.5 + cn * 0.5)) * cell_x;
        // Left and Right alignment (and a clamped end) land between two cell places: every later layout
        // would keep the half-cell offset and show one index twice. Snap to the nearest cell place.
        if (cell_x != 0) m_firstChildPos = startX + std::round((m_firstChildPos - startX) / cell_x) * cell_x;
        y = P0.y;
    } else {
        y = cell_y * line * Dir() - startY - beta * V.y - alpha * cell_y * 0.5f;
        y = std::max(y, 0.f);
        if (V.y + y > size.y) y = size.y - V.y;
        // Spreads the lines around the new view centre. With y 1000, a view of 400, align 1, seven
        // lines and cells of 100 the result is -800, which the next line snaps to -850 for a
        // startY of -50.
        m_firstChildPos = -y - beta * V.y + (static_cast<float>(CeilUp(cn * 0.5)) - alpha * 0.5f) * cell_y;
        if (cell_y != 0) m_firstChildPos = startY - std::round((startY - m_firstChildPos) / cell_y) * cell_y;
        x = P0.x;
    }
    if (animation && animDuration > 0) {
        auto tween = cp::engine::Tweens::LocalMove(Node(), {x, y, 0}, animDuration);
        // Cells wrap at each step of the move, so no new layout is made at the end.
        tween->OnUpdate([this] { WrapContent(); });
        m_tweenerList.push_back(tween);
        return;
    }
    Node()->SetLocalPosition({x, y, 0});
    // Starts from the leading place set above, so the cells go straight to the target.
    OnResetListItemPosition();
    SetContentNum();
    WrapContent();
}

std::shared_ptr<RectTransformList> GridAndLoop::GetListItems() {
    if (!childList) return nullptr;
    auto out = std::make_shared<RectTransformList>();
    out->reserve(childList->size());
    // A null record yields a null entry, so positions match childList.
    for (auto& r : *childList) out->push_back(r ? r->RectTrans() : nullptr);
    return out;
}

void GridAndLoop::showItemAction_AddListener(Jaspel::Action<> callback) {
    // The field can also be assigned directly. If it no longer equals the delegate built here, the
    // old parts are discarded and the assigned action becomes the first part.
    if (!(showItemAction == builtShow_)) {
        showParts_.clear();
        if (showItemAction) showParts_.push_back(showItemAction);
    }
    showParts_.push_back(std::move(callback));
    // The delegate holds its own copy, so a listener added or removed during a call takes effect
    // at the next one.
    auto parts = showParts_;
    builtShow_ = Jaspel::Action<>([parts] {
        for (const auto& p : parts) p();
    });
    showItemAction = builtShow_;
}

void GridAndLoop::showItemAction_RemoveListener(Jaspel::Action<> callback) {
    // An action assigned directly is removed only if it equals the callback as a whole.
    if (!(showItemAction == builtShow_)) {
        if (showItemAction == callback) showItemAction = nullptr;
        return;
    }
    // The latest match goes: removing A from A, B, A leaves A, B. The base of a reverse iterator
    // lies one element further on, hence std::next.
    auto it = std::find(showParts_.rbegin(), showParts_.rend(), callback);
    if (it != showParts_.rend()) showParts_.erase(std::next(it).base());
    if (showParts_.empty()) {
        showItemAction = builtShow_ = nullptr;
        return;
    }
    auto parts = showParts_;
    builtShow_ = Jaspel::Action<>([parts] {
        for (const auto& p : parts) p();
    });
    showItemAction = builtShow_;
}

}  // namespace VozIrarozari::List
