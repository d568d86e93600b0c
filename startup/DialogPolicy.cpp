/*
 * Drives start-up without a person at the screen, from two per-frame Update methods. One looks
 * through the watched dialogs, picks the next answer from a parsed list and clicks the matching
 * button. The other compares the progress texts with those it last logged and prints the changes.
 * Both read the live UI through references that may be empty, and both strip colour tags before
 * logging.
 */
#include "startup/DialogPolicy.h"


#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/Controls.h"

namespace VozIrarozari {

namespace {

std::string TextOf(const cp::engine::Ref<cp::ui::Text>& t) { return t ? t->GetText() : std::string(); }

bool Shown(const cp::engine::Ref<cp::engine::Scenode>& n) { return n && n->ActiveInHierarchy(); }

// Drops the rich-text colour tags ("<color=#...>", "</color>") for a plain terminal.
std::string StripTags(const std::string& s) {
  std::string out;
  std::size_t i = 0;
  while (i < s.size()) {
    // Other tags, such as "<b>", are kept as text.
    if (s.compare(i, 6, "<color") == 0 || s.compare(i, 8, "</color>") == 0) {
      const std::size_t end = s.find('>', i);
      // An opening tag without its '>' cuts off the rest of the text.
      if (end == std::string::npos) break;
      i = end + 1;
      continue;
    }
    out += s[i++];
  }
  return out;
}

}  // namespace

// Accepts exact lower-case words without blanks. "confirm,cancel" gives two answers, while "",
// "confirm," and "confirm, cancel" give none. A returned list therefore has at least one entry.
std::optional<std::vector<DialogAnswer>> ParseDialogPolicy(const std::string& text) {
  std::vector<DialogAnswer> answers;
  std::size_t start = 0;
  // The test is <= so that the empty word after a trailing comma is still looked at and refused.
  // For "confirm,cancel" start goes 0, 8, 15, and 15 is past the length of 14.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string word = text.substr(start, comma - start);
    if (word == "confirm")
      answers.push_back(DialogAnswer::Confirm);
    else if (word == "cancel")
      answers.push_back(DialogAnswer::Cancel);
    else
      return std::nullopt;
    start = comma + 1;
  }
  return answers;
}

void DialogPolicy::Update() {
  for (auto& w : watched_) {
    UpdateConfirm* dialog = w.dialog.Get();
    // ShowCount tells one showing from the next, so a dialog that stays open over several frames
    // is answered once.
    if (!dialog || !dialog->IsShown() || dialog->ShowCount() == w.answeredShow) continue;
    w.answeredShow = dialog->ShowCount();
    // With the answers confirm and cancel, the third dialog takes index min(2, 1) = 1 and is
    // cancelled too. An empty list counts as cancel.
    DialogAnswer answer = answers_.empty() ? DialogAnswer::Cancel
                                           : answers_[std::min<std::size_t>(answered_, answers_.size() - 1)];
    // Counts across all watched dialogs, so the answers go by the order in which dialogs are
    // handled and not by dialog.
    ++answered_;
    std::string how = answer == DialogAnswer::Confirm ? "confirm" : "cancel";
    const bool canCancel = Shown(dialog->ui.cancelButton);
    if (answer == DialogAnswer::Cancel && !canCancel) {
      answer = DialogAnswer::Confirm;
      how = "confirm (no cancel button offered)";
    }
    cp::engine::EngineLog::Info("[dialog] " + dialog->Node()->Name() + " \"" + TextOf(dialog->ui.titleText) + "\": " +
                                StripTags(TextOf(dialog->ui.contentText)) + " -> " + how);
    auto& button = answer == DialogAnswer::Confirm ? dialog->ui.confirmButton : dialog->ui.cancelButton;
    if (button)
      if (auto* b = button->GetComponent<cp::ui::Button>()) b->Click();
  }
}

void ProgressPrinter::Update() {
  UpdateProgressBar* p = progress.Get();
  if (!p) return;
  // A hidden text counts as empty, so leftovers in an inactive label are not printed.
  auto shownText = [](const cp::engine::Ref<cp::ui::Text>& t) {
    return t && t->Node()->ActiveInHierarchy() ? StripTags(t->GetText()) : std::string();
  };
  const std::string upper = shownText(p->ui.upperMiddleText);
  // An empty text is remembered but not logged, so the same line is printed again when it comes
  // back.
  if (upper != upper_) {
    upper_ = upper;
    if (!upper.empty()) cp::engine::EngineLog::Info("[progress] " + upper);
  }
  std::string lower = shownText(p->ui.lowerLeftText);
  const std::string right = shownText(p->ui.lowerRightText);
  if (!right.empty()) lower += "  " + right;
  const double now = cp::engine::Engine::Get().GetClock().RealtimeSinceStartup();
  // lower_ changes only when a line is logged, so a held-back change is not lost: after a line at
  // 10.0 s, one that appears at 10.2 s is printed from 10.5 s on if it still differs. The negative
  // start value lets the first line through at once.
  if (lower != lower_ && !lower.empty() && (lastLowerAt_ < 0 || now - lastLowerAt_ >= 0.5)) {
    lower_ = lower;
    lastLowerAt_ = now;
    cp::engine::EngineLog::Info("[progress]   " + lower);
  }
}

}  // namespace VozIrarozari
