// The rewarded-advert stand-in: the activity's entries over one state and one answering thread.

#include <mutex>

#include "platform/sdk/AdRewardControl.h"
#include "platform/sdk/AnswerThread.h"
#include "platform/sdk/StandInCalls.h"
#include "platform/sdk/adreward.h"

namespace cp::sdk::adreward {
namespace {

// An entry takes mu, turns the configured notices into tasks for the answering thread and returns.
// Each task later takes mu again, just long enough to copy the notifier.
struct State {
  std::mutex mu;
  Journal journal;
  AdReward_Notifier notifier = nullptr;
  std::vector<Notice> load, show;
  std::string lastPos;
  AnswerThread answers;
  State() { Defaults(); }
  void Defaults() {
    load = {{"OnNotifyRewardAdLoadSucc", "{pos}"}};
    show = {{"OnNotifyRewardAdExpose", "{pos}"}, {"OnNotifyIsCompleteRewardAd", "true"}};
  }
  // Under mu.
  void Send(const std::vector<Notice>& notices, const std::string& pos) {
    // Works on a copy, so the configured list keeps its "{pos}" for the next call. With pos "p1"
    // the text "{pos}" becomes "p1"; a text without the mark goes out unchanged.
    for (Notice n : notices) {
      if (auto at = n.second.find("{pos}"); at != std::string::npos) n.second.replace(at, 5, pos);
      answers.Post([this, n = std::move(n)] {
        AdReward_Notifier to;
        {
          // Read at delivery, not at posting. The lock is dropped before the call so that a
          // notifier may itself call LoadAdReward or ShowAdReward.
          std::lock_guard lock(mu);
          to = notifier;
        }
        if (to) to(n.first.c_str(), n.second.c_str());
      });
    }
  }
};

State& S() {
  // Not deleted, because the detached answering thread goes on using it.
  static State* s = new State;
  return *s;
}

}  // namespace

Journal& Calls() { return S().journal; }
void Reset() {
  // Must precede the lock: pending answers need mu, so waiting while holding it would deadlock.
  Flush();
  std::lock_guard lock(S().mu);
  S().journal.Clear();
  S().Defaults();
  S().lastPos.clear();
}
void SetLoadAnswer(std::vector<Notice> notices) {
  std::lock_guard lock(S().mu);
  S().load = std::move(notices);
}
void SetShowAnswer(std::vector<Notice> notices) {
  std::lock_guard lock(S().mu);
  S().show = std::move(notices);
}
void Flush() { S().answers.Flush(); }

extern "C" {

void AdReward_SetNotifier(AdReward_Notifier notifier) {
  std::lock_guard lock(S().mu);
  S().notifier = notifier;
}
void LoadAdReward(const char* posId, const char* accType, const char* appId, const char* openId, const char* userId) {
  cp::sdk::RecordCall(S().journal, "LoadAdReward",
                      {ArgText(posId), ArgText(accType), ArgText(appId), ArgText(openId), ArgText(userId)});
  std::lock_guard lock(S().mu);
  // Kept because a show passes only a flag, yet its answers name a position.
  S().lastPos = ArgText(posId);
  S().Send(S().load, S().lastPos);
}
void ShowAdReward(const char* flag) {
  cp::sdk::RecordCall(S().journal, "ShowAdReward", {ArgText(flag)});
  std::lock_guard lock(S().mu);
  S().Send(S().show, S().lastPos);
}

}  // extern "C"

}  // namespace cp::sdk::adreward
