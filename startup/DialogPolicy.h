#pragma once
// Headless answers to the start-up dialogs. Each time a dialog is shown, the policy presses one of its
// buttons on the next frame and logs the answer. A policy is "confirm", "cancel", or a comma-separated
// list of those answering the dialogs in order (the last answer then repeats). When the dialog offers
// no cancel button, "cancel" presses confirm and says so.
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Object.h"
#include "startup/StartupUi.h"

namespace VozIrarozari {

enum class DialogAnswer { Confirm, Cancel };

// None when the text is not a policy.
std::optional<std::vector<DialogAnswer>> ParseDialogPolicy(const std::string& text);

class DialogPolicy : public cp::engine::Component {
 public:
  void Watch(UpdateConfirm* dialog) { watched_.push_back({dialog, 0}); }
  void SetAnswers(std::vector<DialogAnswer> answers) { answers_ = std::move(answers); }
  int Answered() const { return answered_; }

  void Update() override;

 private:
  struct Watched {
    cp::engine::Ref<UpdateConfirm> dialog;
    int answeredShow;
  };
  std::vector<Watched> watched_;
  std::vector<DialogAnswer> answers_{DialogAnswer::Cancel};
  int answered_ = 0;
};

// Prints the progress display to the engine log as it changes (colour tags removed); the download
// lines at most twice a second.
class ProgressPrinter : public cp::engine::Component {
 public:
  cp::engine::Ref<UpdateProgressBar> progress;
  void Update() override;

 private:
  std::string upper_, lower_;
  double lastLowerAt_ = -1;
};

}  // namespace VozIrarozari
