#pragma once
// A small scroll-view package: a view shows one cell per item near its scroll position, made from a template and
// kept for reuse. Each visible cell gets its item (UpdateContent) and its place in the view as a position from 0
// to 1 (UpdatePosition): 0.5 + (item index - scroll position) * cellInterval, the focused item at 0.5; a cell whose
// place falls outside [0, 1] is hidden.
#include <cmath>
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Scenode.h"

namespace VozIrarozari::ScrollCells {

template <class TItem, class TContext>
class CellBase : public cp::engine::Component {
 public:
  int Index = -1;
  std::shared_ptr<TContext> Context;

  virtual void UpdateContent(TItem item) = 0;
  virtual void UpdatePosition(float position) = 0;
  bool IsVisible() const { return Node() && Node()->ActiveSelf(); }
  void SetVisible(bool on) {
    if (Node()) Node()->SetActive(on);
  }
};

template <class TItem, class TContext>
class CellScrollView : public cp::engine::Component {
 public:
  using Cell = CellBase<TItem, TContext>;

  float cellInterval = 0.2f;
  // The cell template (editor data) and where its copies go (the view's own node when unset).
  cp::engine::Ref<cp::engine::Scenode> CellPrefab;
  cp::engine::Ref<cp::engine::Scenode> cellContainer;

  CellScrollView() : Context(std::make_shared<TContext>()) {}

  // The list given to the last content update, kept as given (empty before one).
  const std::vector<TItem>& ItemsSource() const { return *items_; }
  float CurrentPosition() const { return position_; }
  const std::vector<cp::engine::Ref<Cell>>& Cells() const { return cells_; }
  std::shared_ptr<TContext> Context;

 protected:
  // Runs once, before the first content update.
  virtual void Initialize() {}
  void EnsureInitialized() {
    if (initialized_) return;
    initialized_ = true;
    Initialize();
  }
  void Awake() override { EnsureInitialized(); }

  void UpdateContents(std::shared_ptr<std::vector<TItem>> items) {
    EnsureInitialized();
    items_ = items ? std::move(items) : std::make_shared<std::vector<TItem>>();
    Refresh();
  }
  void Refresh() { Place(position_, true); }
  void UpdatePosition(float position) { Place(position, false); }

 private:
  void Place(float position, bool refresh) {
    position_ = position;
    const float interval = cellInterval > 0 ? cellInterval : 1;
    const int half = static_cast<int>(std::ceil(0.5f / interval));
    const int first = static_cast<int>(std::floor(position)) - half;
    std::size_t used = 0;
    for (int i = first; i <= first + 2 * half + 1; ++i) {
      if (i < 0 || i >= static_cast<int>(items_->size())) continue;
      float place = 0.5f + (static_cast<float>(i) - position) * interval;
      if (place < 0 || place > 1) continue;
      Cell* cell = CellAt(used++);
      if (!cell) return;
      bool fresh = cell->Index != i || !cell->IsVisible();
      cell->Index = i;
      cell->Context = Context;
      cell->SetVisible(true);
      if (fresh || refresh) cell->UpdateContent((*items_)[static_cast<std::size_t>(i)]);
      cell->UpdatePosition(place);
    }
    for (std::size_t k = used; k < cells_.size(); ++k)
      if (auto* c = cells_[k].Get()) c->SetVisible(false);
  }
  Cell* CellAt(std::size_t k) {
    while (cells_.size() <= k) {
      if (!CellPrefab || !Node()) return nullptr;
      auto* made = cp::engine::Scenode::Instantiate(CellPrefab, cellContainer ? cellContainer.Get() : Node());
      Cell* cell = made ? made->template GetComponent<Cell>() : nullptr;
      if (!cell) return nullptr;
      cells_.push_back(cell);
    }
    return cells_[k].Get();
  }

  std::shared_ptr<std::vector<TItem>> items_ = std::make_shared<std::vector<TItem>>();
  std::vector<cp::engine::Ref<Cell>> cells_;
  float position_ = 0;
  bool initialized_ = false;
};

}  // namespace VozIrarozari::ScrollCells
