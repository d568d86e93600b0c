/*
 * Ties clicks, scrolling and data to one selected index. A cell click goes through the context to
 * SelectCell, which marks the index and then scrolls to it, while a selection change reported by
 * the scroller goes straight to UpdateSelection. That method drops an index that is already
 * selected, so the callback runs once even if both routes report the same one. The column passes
 * its calls on while its view is alive and otherwise ignores them.
 */
#include "ui/Interaction/ScrollSelector.h"

#include "core/binding/Binder.h"
#include "core/binding/Errors.h"
#include "core/binding/HostListMembers.h"

namespace VozIrarozari::ScrollSelectorView {

namespace E = cp::engine;

int Cell::ScrollStateHash() {
  static const int hash = E::Animator::StringToHash("scroll");
  return hash;
}

void Cell::Start() {
  if (!button) return;
  button->onClick.AddListener([this] {
    if (Context && Context->OnCellClicked) {
      // Index is read at click time, so a reused cell reports the item it shows now. The delegate
      // is copied in case the handler replaces it.
      auto clicked = Context->OnCellClicked;
      clicked(Index);
    }
  });
}

// A position given while the animator was inactive was only stored, so it is applied again here.
void Cell::OnEnable() { UpdatePosition(currentPosition); }

void Cell::UpdateContent(ItemPtr itemData) {
  if (!Context) throw Jaspel::NullReferenceException();
  bool selected = Context->SelectedIndex == Index;
  if (message) {
    // The item is needed only for the text: a cell without a message accepts a null item.
    if (!itemData) throw Jaspel::NullReferenceException();
    message->SetFontSize(selected ? selectedFontSize : unselectedFontSize);
    message->SetText(itemData->Message().value_or(""));
    message->color(selected ? selectedTextColor : unselectedTextColor);
  }
  if (image) image->color(selected ? selectedColor : unselectedColor);
}

void Cell::UpdatePosition(float position) {
  currentPosition = position;
  if (!animator) throw Jaspel::NullReferenceException();
  if (animator->IsActiveAndEnabled()) animator->Play(ScrollStateHash(), -1, position);
  // The animation is only a table of poses: it never runs on its own.
  animator->speed = 0;
}

// Copies the set-up fields only; the position keeps its default. The references still point at the
// source's components until RemapAfterInstantiate replaces them.
std::shared_ptr<E::Component> Cell::CloneForInstantiate() const {
  auto copy = std::make_shared<Cell>();
  copy->animator = animator;
  copy->message = message;
  copy->image = image;
  copy->button = button;
  copy->selectedColor = selectedColor;
  copy->unselectedColor = unselectedColor;
  copy->selectedTextColor = selectedTextColor;
  copy->unselectedTextColor = unselectedTextColor;
  copy->selectedFontSize = selectedFontSize;
  copy->unselectedFontSize = unselectedFontSize;
  return copy;
}

void Cell::RemapAfterInstantiate(const E::InstantiateMap& map) {
  animator = map.Find(animator);
  message = map.Find(message);
  image = map.Find(image);
  button = map.Find(button);
}

void ScrollView::Initialize() {
  Context->OnCellClicked = [this](int32_t index) { SelectCell(index); };
  if (!scroller) return;
  scroller->onValueChanged = [this](float p) { UpdatePosition(p); };
  scroller->onSelectionChanged = [this](int index) { UpdateSelection(index); };
}

void ScrollView::UpdateData(const std::shared_ptr<ItemList>& items) {
  if (!items) throw Jaspel::NullReferenceException();
  // The contents go in before the scroller learns the new count, so a missing scroller throws
  // after the view has taken the items.
  UpdateContents(items);
  if (!scroller) throw Jaspel::NullReferenceException();
  scroller->SetTotalCount(static_cast<int>(items->size()));
}

// An index outside the items is ignored. The selection is marked before the scroll begins, so the
// cells change style at once.
void ScrollView::SelectCell(int32_t index) {
  if (!InRange(index)) return;
  UpdateSelection(index);
  if (!scroller) throw Jaspel::NullReferenceException();
  scroller->ScrollTo(index, 0.35f, ScrollCells::Ease::OutCubic);
}

// Does not mark the selection itself; that changes only if the scroller reports it.
void ScrollView::JumpTo(int32_t index) {
  if (!InRange(index)) return;
  if (!scroller) throw Jaspel::NullReferenceException();
  scroller->JumpTo(index);
}

void ScrollView::UpdateSelection(int32_t index) {
  if (Context->SelectedIndex == index) return;
  // Set before Refresh, because each cell compares this value with its own index to choose its
  // style.
  Context->SelectedIndex = index;
  Refresh();
  if (m_selectedCallback) {
    auto callback = m_selectedCallback;
    callback(index);
  }
}

void ScrollSelectorColumn::UpdateData(const std::shared_ptr<ItemList>& list) {
  if (list && View()) View()->UpdateData(list);
}
void ScrollSelectorColumn::SelectCell(int32_t index) {
  if (View()) View()->SelectCell(index);
}
void ScrollSelectorColumn::JumpTo(int32_t index) {
  if (View()) View()->JumpTo(index);
}
// Nothing is stored in the column, so a callback given while there is no view is lost.
void ScrollSelectorColumn::SetSelectedCallback(const Jaspel::Action<int32_t>& callback) {
  if (View()) View()->SetSelectedCallback(callback);
}

}  // namespace VozIrarozari::ScrollSelectorView

JASPEL_REFLECT(VozIrarozari::ScrollSelectorView::ItemList) {
  return Jaspel::bind::ListClass<VozIrarozari::ScrollSelectorView::ItemList>();
}
