#pragma once
// The wrap-around grid: a fixed set of equal cells, as many as fit the view plus a margin. When the content
// scrolls, a cell that leaves the band around the view jumps by whole band lengths to the other side and is
// refilled for the data index at its new place, so the list needs nothing but a data count. Lines run along the
// scroll axis and hold up to ConstraintCount cells across.
//
// ConstraintCount below 1 or a cell size of 0 set after initialisation is treated as 1 (cells) and skipped
// (the wrap does nothing), so no division by zero reaches the index arithmetic.
#include <memory>
#include <vector>

#include "ui/List/GridAndLoopBase.h"
#include "ui/List/ListMath.h"

namespace VozIrarozari::List {

class GridAndLoop : public GridAndLoopBase {
public:
    enum class ArrangeDirDefine : int32_t { rightDir = 1, leftDir = -1, center = 2 };

    // ---- added virtual operations ----
    virtual void EditorRePosition();
    virtual void SetContentNum();
    virtual void CheckItemEnough();
    virtual void InitChildList();
    virtual void WarpItems();

    // ---- overrides ----
    void OnRectTransformDimensionsChange() override;
    void RequestRefresh(int32_t dataCount, Jaspel::Action<> callBack) override;
    void RequestRestPosition(Jaspel::Action<> callBack) override;
    int32_t GetProspectivedCount(bool ignoreDataCnt = false) override;
    IndexTuple GetViewRangeIndex() override;
    void OnResetListItemPosition() override;
    void UpdateRectSize() override;
    void OnContentClamped() override { ResetPosition(); }
    void ResetPosition() override;
    void SlideContent(int32_t sourceIndex, AlignType alignType = AlignType::Middle, bool animation = false,
                      float animDuration = 0) override;
    void OnRefreshSourceData() override;
    void InitValue() override;
    void WrapContent() override;
    void Update() override;
    void OnDestroy() override;
    ~GridAndLoop() override;

    // ---- script-visible members ----
    void showItemAction_AddListener(Jaspel::Action<> callback);
    void showItemAction_RemoveListener(Jaspel::Action<> callback);
    void UpdateGrid();
    void SetCellSize(float x, float y);
    Vector2 GetItemPosByDataIndex(int32_t dataIndex);
    // A new list on every call; null when childList is.
    std::shared_ptr<RectTransformList> GetListItems();
    int32_t GetRowsOrLines();

    int32_t minIndex = 0;
    int32_t maxIndex = 0;
    int32_t offSize = 0;
    bool cullContent = false;
    float startX = 0;
    float startY = 0;
    float cell_x = 100;
    float cell_y = 100;
    bool forceControlChildPos = true;
    int32_t ConstraintCount = 0;
    ArrangeDirDefine arrangeDir = ArrangeDirDefine::rightDir;
    bool pauseListRefresh = false;
    Jaspel::Action<> showItemAction;
    bool childForceExpand = false;
    float paddingLeft = 0;
    float paddingRight = 0;
    float paddingTop = 0;
    float paddingBottom = 0;
    float childSpacing = 0;

    // Read by tests and the benchmark.
    float FirstChildPos() const { return m_firstChildPos; }
    bool IsOverOut() const { return _isOverOut; }
    int32_t ContentNum() const { return m_contentNum; }
    float Extents() const { return m_extents; }
    int32_t GetRealIndexByLocPos(Vector3 pos) const;
    float GetFirstChildDis();

protected:
    int32_t GetConstraintCount() const;
    bool CrossPlacement() const { return childForceExpand || forceControlChildPos; }
    float CellAlong() const { return m_horizontal ? cell_x : cell_y; }
    float Dir() const { return static_cast<float>(static_cast<int32_t>(arrangeDir)); }
    void ResetFirstChildPos();
    void SetFirstChildPos(Vector3 pos);
    Vector2 GetContentProperSize();
    void CheckChildExpand();
    bool InDataRange(int32_t idx) const;
    void ApplyDataRange(const ItemPtr& record, int32_t k, Vector3 pos);

    float m_firstChildPos = -kListMax;
    bool _isOverOut = false;

private:
    // The scroll rect outlives the grid when only the grid is destroyed: it must stop calling in.
    void Unsubscribe();
    uint64_t scrollListener_ = 0;
    std::vector<ItemPtr> warpRecords_;  // see WarpItems
    std::vector<Jaspel::Action<>> showParts_;
    Jaspel::Action<> builtShow_;
};

}  // namespace VozIrarozari::List

JASPEL_CLASS(VozIrarozari::List::GridAndLoop, "VozIrarozari.List.GridAndLoop", VozIrarozari::List::GridAndLoopBase);
JASPEL_ENUM(VozIrarozari::List::GridAndLoop::ArrangeDirDefine, "VozIrarozari.List.GridAndLoop.ArrangeDirDefine");
