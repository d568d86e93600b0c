#pragma once
// The start-up's confirmation dialog and its progress display. Both are engine components whose
// parts (buttons, texts, slider) are child objects set up with the scene.
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/Controls.h"

namespace VozIrarozari {

struct UpdateConfirmUI {
  cp::engine::Ref<cp::engine::Scenode> confirmButton, cancelButton;  // each carries a cp::ui::Button
  cp::engine::Ref<cp::ui::Text> titleText, contentText, tipText;    // each may be absent
};

struct UpdateConfirmData {
  std::optional<std::string> textTitle, textContent, textTip;  // absent: the dialog's text stays as it was
  bool onlyConfirmButton = false;
  std::function<void()> onConfirm, onCancel;
};

// Does not hide itself when a button is pressed: each handler hides it.
class UpdateConfirm : public cp::engine::Component {
 public:
  UpdateConfirmUI ui;

  void Show(UpdateConfirmData data);
  void Hide();

  bool IsShown() const;
  // Counts Show calls, so an automated answer can tell a dialog shown again from one still open.
  int ShowCount() const { return showCount_; }

 private:
  int showCount_ = 0;
};

struct UpdateProgressBarUI {
  cp::engine::Ref<cp::ui::Slider> bar;  // value 0..1
  cp::engine::Ref<cp::ui::Text> upperMiddleText, lowerLeftText, lowerRightText;
};

// Each part is shown by activating its object; the whole display hides itself once every part is hidden.
class UpdateProgressBar : public cp::engine::Component {
 public:
  UpdateProgressBarUI ui;

  void Show(bool showAll);
  void Hide(bool hideAll);
  void ShowProgressBar();
  void ShowUpperMiddleTip();
  void ShowLowerTips();
  void HideProgressBar();
  void HideUpperMiddleTip();
  void HideLowerTips();
  void SetProgress(float value);
  void SetUpperMiddleTip(const std::string& text);
  void SetLowerLeftTip(const std::string& text);
  void SetLowerRightTip(const std::string& text);
  void TryHideAll();
};

}  // namespace VozIrarozari
