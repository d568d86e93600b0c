/*
 * Fills and shows a reusable confirmation dialog, and switches the parts of a progress display on
 * and off. A dialog call activates the node, writes the given texts and rebinds the buttons.
 * Progress setters activate their part before writing to it, while the hide methods end in a check
 * that turns off the root once nothing is left visible. Unset references are skipped, so a scene
 * may lack some parts.
 */
#include "startup/StartupUi.h"

namespace VozIrarozari {

using cp::engine::Scenode;

namespace {

void SetActive(Scenode* node, bool on) {
  if (node) node->SetActive(on);
}

template <class C>
void SetActive(const cp::engine::Ref<C>& c, bool on) {
  if (auto* p = c.Get()) p->Node()->SetActive(on);
}

template <class C>
bool IsActive(const cp::engine::Ref<C>& c) {
  auto* p = c.Get();
  return p && p->Node()->ActiveSelf();
}

void SetText(const cp::engine::Ref<cp::ui::Text>& t, const std::optional<std::string>& text) {
  // An absent text keeps what the control showed before, while an empty string clears it.
  if (text && t) t->SetText(*text);
}

void Bind(Scenode* buttonNode, std::function<void()> handler) {
  if (!buttonNode) return;
  if (auto* b = buttonNode->GetComponent<cp::ui::Button>()) {
    // The dialog is reused, so without this a press would also run the handlers of earlier
    // showings.
    b->onClick.RemoveAllListeners();
    b->onClick.AddListener(std::move(handler));
  }
}

}  // namespace

void UpdateConfirm::Show(UpdateConfirmData data) {
  ++showCount_;
  Node()->SetActive(true);
  SetText(ui.titleText, data.textTitle);
  SetText(ui.contentText, data.textContent);
  SetText(ui.tipText, data.textTip);
  Bind(ui.confirmButton.Get(), std::move(data.onConfirm));
  if (data.onlyConfirmButton) {
    SetActive(ui.cancelButton.Get(), false);
  } else {
    SetActive(ui.cancelButton.Get(), true);
    Bind(ui.cancelButton.Get(), std::move(data.onCancel));
  }
}

void UpdateConfirm::Hide() { Node()->SetActive(false); }

bool UpdateConfirm::IsShown() const { return Node()->ActiveInHierarchy(); }

void UpdateProgressBar::Show(bool showAll) {
  // Activates only the root; each part keeps its own state.
  if (!showAll) return Node()->SetActive(true);
  ShowProgressBar();
  ShowUpperMiddleTip();
  ShowLowerTips();
}

void UpdateProgressBar::Hide(bool hideAll) {
  if (!hideAll) return Node()->SetActive(false);
  HideProgressBar();
  HideUpperMiddleTip();
  HideLowerTips();
}

void UpdateProgressBar::ShowProgressBar() {
  Node()->SetActive(true);
  SetActive(ui.bar, true);
}

void UpdateProgressBar::ShowUpperMiddleTip() {
  Node()->SetActive(true);
  SetActive(ui.upperMiddleText, true);
}

void UpdateProgressBar::ShowLowerTips() {
  Node()->SetActive(true);
  SetActive(ui.lowerLeftText, true);
  SetActive(ui.lowerRightText, true);
}

void UpdateProgressBar::HideProgressBar() {
  SetActive(ui.bar, false);
  TryHideAll();
}

void UpdateProgressBar::HideUpperMiddleTip() {
  SetActive(ui.upperMiddleText, false);
  TryHideAll();
}

void UpdateProgressBar::HideLowerTips() {
  SetActive(ui.lowerLeftText, false);
  SetActive(ui.lowerRightText, false);
  TryHideAll();
}

void UpdateProgressBar::SetProgress(float value) {
  ShowProgressBar();
  if (ui.bar) ui.bar->SetValue(value);
}

void UpdateProgressBar::SetUpperMiddleTip(const std::string& text) {
  ShowUpperMiddleTip();
  if (ui.upperMiddleText) ui.upperMiddleText->SetText(text);
}

void UpdateProgressBar::SetLowerLeftTip(const std::string& text) {
  // Also activates the right text, which may still hold its previous content.
  ShowLowerTips();
  if (ui.lowerLeftText) ui.lowerLeftText->SetText(text);
}

void UpdateProgressBar::SetLowerRightTip(const std::string& text) {
  ShowLowerTips();
  if (ui.lowerRightText) ui.lowerRightText->SetText(text);
}

void UpdateProgressBar::TryHideAll() {
  // Tests each part's own active flag; a part that is not set counts as hidden.
  if (!IsActive(ui.bar) && !IsActive(ui.upperMiddleText) && !IsActive(ui.lowerLeftText) &&
      !IsActive(ui.lowerRightText))
    Node()->SetActive(false);
}

}  // namespace VozIrarozari
