#pragma once
// The scroll selector: a wheel-like column of items over the cell scroll view. The view marks the selected index
// in its context, reports every change of it to a callback, and scrolls or jumps to an index; each cell shows its
// item in the selected or unselected style and poses its animator by its place in the view.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/binding/Delegate.h"
#include "core/binding/EngineTypes.h"
#include "core/binding/HostLists.h"
#include "platform/engine/Animator.h"
#include "platform/engine/Math.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Image.h"
#include "ui/ScrollCells/CellScrollView.h"
#include "ui/ScrollCells/Scroller.h"

namespace VozIrarozari::ScrollSelectorView {

class ItemData {
 public:
  explicit ItemData(std::optional<std::string> message) : message_(std::move(message)) {}
  const std::optional<std::string>& Message() const { return message_; }

 private:
  std::optional<std::string> message_;
};
using ItemPtr = std::shared_ptr<ItemData>;
// Scripts give a host list of items, or a script array that becomes one.
using ItemList = Jaspel::HostList<ItemPtr>;

class Context {
 public:
  int32_t SelectedIndex = -1;
  Jaspel::Action<int32_t> OnCellClicked;
};

class Cell : public ScrollCells::CellBase<ItemPtr, Context> {
 public:
  static constexpr const char* kTypeName = "VozIrarozari.ScrollSelectorView.Cell";

  cp::engine::Ref<cp::engine::Animator> animator;
  cp::engine::Ref<cp::ui::Text> message;
  cp::engine::Ref<cp::ui::Image> image;
  cp::engine::Ref<cp::ui::Button> button;
  cp::engine::Color selectedColor, unselectedColor, selectedTextColor, unselectedTextColor;
  int32_t selectedFontSize = 0, unselectedFontSize = 0;
  float currentPosition = 0;

  void UpdateContent(ItemPtr itemData) override;
  void UpdatePosition(float position) override;

  void Start() override;
  void OnEnable() override;
  std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override;
  void RemapAfterInstantiate(const cp::engine::InstantiateMap& map) override;

  // The animator state the cells pose by.
  static int ScrollStateHash();
};

class ScrollView : public ScrollCells::CellScrollView<ItemPtr, Context> {
 public:
  static constexpr const char* kTypeName = "VozIrarozari.ScrollSelectorView.ScrollView";

  cp::engine::Ref<ScrollCells::Scroller> scroller;
  Jaspel::Action<int32_t> m_selectedCallback;

  void SetSelectedCallback(const Jaspel::Action<int32_t>& callback) { m_selectedCallback = callback; }
  void UpdateData(const std::shared_ptr<ItemList>& items);
  void SelectCell(int32_t index);
  void JumpTo(int32_t index);

 protected:
  void Initialize() override;

 private:
  void UpdateSelection(int32_t index);
  bool InRange(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(ItemsSource().size()); }
};

class ScrollSelectorColumn : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "VozIrarozari.ScrollSelectorView.ScrollSelectorColumn";

  cp::engine::Ref<ScrollView> scrollView;

  void UpdateData(const std::shared_ptr<ItemList>& itemDataList);
  void SelectCell(int32_t index);
  void JumpTo(int32_t index);
  void SetSelectedCallback(const Jaspel::Action<int32_t>& callback);

 private:
  ScrollView* View() const { return scrollView && !scrollView->IsDestroyed() ? scrollView : nullptr; }
};

}  // namespace VozIrarozari::ScrollSelectorView

JASPEL_CLASS(VozIrarozari::ScrollSelectorView::ItemData, "VozIrarozari.ScrollSelectorView.ItemData");
JASPEL_CLASS(VozIrarozari::ScrollSelectorView::Context, "VozIrarozari.ScrollSelectorView.Context");
JASPEL_CLASS(VozIrarozari::ScrollSelectorView::Cell, "VozIrarozari.ScrollSelectorView.Cell", cp::engine::Component);
JASPEL_CLASS(VozIrarozari::ScrollSelectorView::ScrollView, "VozIrarozari.ScrollSelectorView.ScrollView",
             cp::engine::Component);
JASPEL_CLASS(VozIrarozari::ScrollSelectorView::ScrollSelectorColumn,
             "VozIrarozari.ScrollSelectorView.ScrollSelectorColumn", cp::engine::Component);
JASPEL_HOST_LIST(VozIrarozari::ScrollSelectorView::ItemList,
                 "System.Collections.Generic.List`1[VozIrarozari.ScrollSelectorView.ItemData]");
