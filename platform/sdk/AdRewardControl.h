#pragma once
// Test controls of the rewarded-advert stand-in: the journal, and the notifications that each load and each
// show answer with. Answers are sent from the stand-in's own thread, in order, after the entry returned.
#include <string>
#include <utility>
#include <vector>

#include "platform/sdk/Journal.h"

namespace cp::sdk::adreward {

using Notice = std::pair<std::string, std::string>;  // notification name, its text ("{pos}" becomes the position)

Journal& Calls();
// Back to the defaults: a load answers "OnNotifyRewardAdLoadSucc"; a show answers the exposure and a full view.
void Reset();
void SetLoadAnswer(std::vector<Notice> notices);
void SetShowAnswer(std::vector<Notice> notices);
// Waits until every answer sent so far has reached the notifier.
void Flush();

}  // namespace cp::sdk::adreward
