/*
 * Turns a script's request for a rewarded advert into a load call to the app activity, and the
 * activity's notifications back into results for the script's callback. A request runs from
 * showADV to RewardAd::ShowAd, which admits it only while its position is idle, and on to
 * LoadAdReward. Answers arrive through Notify as messages to AdBehaviour, which calls the matching
 * RewardAd handler to move the state and, once the request has ended, answer. The states are kept
 * per position, but one static callback slot serves them all. Init must run first to create the
 * receiver and register the notifier.
 */
#include "account/EnginexADV.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "account/AccountSettings.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scenode.h"
#include "platform/sdk/adreward.h"

namespace VozIrarozari {
namespace {

constexpr const char* kObject = "AdBehaviour";

// The activity answers on its own thread: each notification becomes a message to "AdBehaviour".
void Notify(const char* notification, const char* text) {
    cp::engine::Engine::Get().SendMessage(kObject, notification ? notification : "", text ? text : "");
}

// Does nothing for an empty callback. errCode is 0 in every result made here, failures included,
// so a receiver has to tell the cases apart by retID and isEnded.
void Answer(const EnvCallback<std::shared_ptr<ADVResult>>& to, ResultID id, bool isEnded, const char* errMsg) {
    if (!to) return;
    auto r = std::make_shared<ADVResult>();
    r->retID = id;
    r->retData = std::make_shared<ADVResultData>();
    r->retData->isEnded = isEnded;
    r->retData->errCode = 0;
    r->retData->errMsg = errMsg;
    to(r);
}

// The request's last result: the callback is cleared before it runs, so it may start the next request.
void Finish(ResultID id, bool isEnded, const char* errMsg) {
    // A second closing notification for the same request finds the slot empty and answers nobody.
    auto held = std::exchange(RewardAd::m_callback, {});
    Answer(held, id, isEnded, errMsg);
}

bool IsDecimal(const std::string& s) {
    // One sign may lead and at least one digit must follow: "-5" and "12" pass, while "", "-" and
    // "+-3" do not. The lambda takes unsigned char because isdigit is undefined for negative char
    // values.
    std::size_t i = (!s.empty() && (s[0] == '-' || s[0] == '+')) ? 1 : 0;
    return i < s.size() && std::all_of(s.begin() + i, s.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

// ---- RewardAd ------------------------------------------------------------------------------------------------

RewardAd::advState RewardAd::StateOf(const std::string& posId) {
    auto it = advStates.find(posId);
    return it == advStates.end() ? advState::none : it->second;
}

const char* RewardAd::StateName(advState s) {
    switch (s) {
        case advState::loading: return "loading";
        case advState::showing: return "showing";
        default: return "none";
    }
}

void RewardAd::ShowAd(const std::string& posId, ADVCallback callback) {
    advState state = StateOf(posId);
    // The state and the callback are stored before the load call, so that any answer to it finds
    // both in place.
    if (state == advState::none) {
        advStates[posId] = advState::loading;
        m_callback = std::move(callback);
        LoadAdFrom(posId);
        return;
    }
    // The position is already loading or showing: the new caller is refused through its own
    // callback, and m_callback stays with the request under way.
    ScriptLog(std::string("OBX1B103 RewardAd showAd adv state = ") + StateName(state));
    if (!callback) return;
    auto r = std::make_shared<ADVResult>();
    r->retID = ResultID::onClose;
    r->retData = std::make_shared<ADVResultData>();
    r->retData->errMsg = std::string("广告暂时无法启动，status = ") + StateName(state);
    callback(r);
}

void RewardAd::LoadAdFrom(const std::string& posId) {
    const LoginInfo account = ServiceLoginInfo();
    const auto& settings = AccountSettings::Get();
    std::string accType, appId;
    // The account type picks the platform word and its app id together; for types other than 1 and
    // 2 both stay empty and the request is still sent.
    if (account.AccountType == 1) {
        accType = "kr";
        appId = settings.lumioAppId;
    } else if (account.AccountType == 2) {
        accType = "zuno";
        appId = settings.zunoAppId;
    }
    std::string userId = GameUtils::Inst().GetUIN_JS();
    ScriptLog("OBX1B103 RewardAd LoadAdFrom函数调用, 开始调用LoadAdFromAndroid");
    LoadAdFromAndroid(posId, accType, appId, account.OpenId, userId);
}

void RewardAd::LoadAdFromAndroid(const std::string& posId, const std::string& accType, const std::string& appId,
                                 const std::string& openId, const std::string& userId) {
    ScriptLog("OBX1B103 LoadAdFromAndroid params posId = " + posId + ", accType = " + accType + ", appId = " + appId +
              ", openId = " + openId + ", userId = " + userId);
    LoadAdReward(posId.c_str(), accType.c_str(), appId.c_str(), openId.c_str(), userId.c_str());
}

void RewardAd::LoadAdFromIphone(const std::string& posId, const std::string& accType, const std::string& appId,
                                const std::string& openId, const std::string& userId) {
    ScriptLog("OBX1B103 LoadAdFromIphone params posId = " + posId + ", accType = " + accType + ", appId = " + appId +
              ", openId = " + openId + ", userId = " + userId);
}

void RewardAd::OnLoadSucc(const std::string& posId) {
    ShowAdReward("1");
    advStates[posId] = advState::showing;
}

void RewardAd::OnLoadFail(const std::string& posId) {
    ScriptLog("OBX1B103 RewardAd OnLoadFail posId = " + posId);
    // Reset before the callback runs: a callback that asks for the same position again would
    // otherwise be refused as still loading.
    advStates[posId] = advState::none;
    Finish(ResultID::onError, false, "抱歉，当前暂无可观看的广告，广告加载失败");
}

void RewardAd::OnTipNoAd(const std::string& posId) {
    advStates[posId] = advState::none;
    Finish(ResultID::onClose, false, "正在准备广告中，请稍后再试！");
}

void RewardAd::OnExpose(const std::string& posId) {
    ScriptLog("OBX1B103 RewardAd OnExpose posId = " + posId);
    // The position is idle again from here on, while m_callback stays set for the result that the
    // end of playback brings.
    advStates[posId] = advState::none;
}

void RewardAd::OnLoadSuccAndPlayCompleted(bool isComplete) {
    // Both outcomes are reported as onClose, so isEnded is the field that says whether the reward
    // is due. The notification names no position, and no state changes here.
    if (isComplete)
        Finish(ResultID::onClose, true, "已看完整广告，请求发奖");
    else
        Finish(ResultID::onClose, false, "看完完整广告才能获取奖励哦！");
}

void RewardAd::EnterBackground() {
    ScriptLog("OBX1B103 RewardAd sEnterBackground");
    // An interim result: Answer leaves m_callback in place where Finish would clear it, so the
    // same callback can still get its final result.
    Answer(m_callback, ResultID::onLoad, false, "广告播放中断");
}

// ---- AdManager -----------------------------------------------------------------------------------------------

std::shared_ptr<RewardAd> AdManager::GetReawrdInstance() {
    if (!rewardInstance) rewardInstance = std::make_shared<RewardAd>();
    return rewardInstance;
}
std::shared_ptr<BannerAd> AdManager::GetBannerInstance() {
    if (!bannerInstance) bannerInstance = std::make_shared<BannerAd>();
    return bannerInstance;
}
std::shared_ptr<InterstiAd> AdManager::GetInterstiInstance() {
    if (!InterstiAdInstance) InterstiAdInstance = std::make_shared<InterstiAd>();
    return InterstiAdInstance;
}

// ---- AdBehaviour ---------------------------------------------------------------------------------------------

AdBehaviour::AdBehaviour() {
    OnMessage("OnNotifyRewardAdLoadSucc", [this](const std::string& t) { OnNotifyRewardAdLoadSucc(t); });
    OnMessage("OnNotifyRewardAdLoadFail", [this](const std::string& t) { OnNotifyRewardAdLoadFail(t); });
    OnMessage("OnNotifyNoRewardAd", [this](const std::string& t) { OnNotifyNoRewardAd(t); });
    OnMessage("OnNotifyRewardAdExpose", [this](const std::string& t) { OnNotifyRewardAdExpose(t); });
    OnMessage("OnNotifyIsCompleteRewardAd", [this](const std::string& t) { OnNotifyIsCompleteRewardAd(t); });
}

void AdBehaviour::OnApplicationPause(bool pause) {
    if (pause)
        RewardAd::EnterBackground();
    else
        RewardAd::EnterForeground();
}

void AdBehaviour::OnNotifyRewardAdLoadSucc(const std::string& posId) {
    ScriptLog("OBX1B103 OnNotifyRewardAdLoadSucc 广告加载成功, posId = " + posId);
    RewardAd::OnLoadSucc(posId);
}

void AdBehaviour::OnNotifyRewardAdLoadFail(const std::string& message) {
    std::vector<std::string> parts;
    for (std::size_t start = 0;;) {
        std::size_t comma = message.find(',', start);
        parts.push_back(message.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // The loop keeps empty pieces: "p1,7,no fill" gives "p1", "7" and "no fill", while "p1,,x" is
    // refused for its empty code. A comma inside the error text adds pieces, so three is a
    // minimum, and the log shows that text up to the comma.
    if (parts.size() < 3 || !IsDecimal(parts[1]))
        throw std::invalid_argument("OnNotifyRewardAdLoadFail: not posId,errorCode,errorMsg: " + message);
    ScriptLog("OBX1B103 OnNotifyRewardAdLoadFail 广告加载失败, posId = " + parts[0] + ", errorCode = " + parts[1] +
              ", errorMsg = " + parts[2]);
    RewardAd::OnLoadFail(parts[0]);
}

void AdBehaviour::OnNotifyNoRewardAd(const std::string& posId) {
    ScriptLog("OBX1B103 OnNotifyNoRewardAd 暂无广告, posId = " + posId);
    RewardAd::OnTipNoAd(posId);
}

void AdBehaviour::OnNotifyRewardAdExpose(const std::string& posId) {
    ScriptLog("OBX1B103 OnNotifyRewardAdExpose 广告曝光, posId = " + posId);
    RewardAd::OnExpose(posId);
}

void AdBehaviour::OnNotifyIsCompleteRewardAd(const std::string& isComplete) {
    ScriptLog("OBX1B103 OnNotifyIsCompleteRewardAd 广告播放完成, isComplete = " + isComplete);
    std::string lower = isComplete;
    // Folding the case lets "True" and "TRUE" pass; spaces are not trimmed, so "true " is refused.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    if (lower != "true" && lower != "false")
        throw std::invalid_argument("OnNotifyIsCompleteRewardAd: not a bool: " + isComplete);
    RewardAd::OnLoadSuccAndPlayCompleted(lower == "true");
}

// ---- EnginexADV ----------------------------------------------------------------------------------------------

void EnginexADV::Init() {
    // The receiver is set up before the notifier is registered, so that a notification has an
    // object to reach. The lookup keeps a repeated Init from adding a second one.
    if (!cp::engine::Engine::Get().FindNode(kObject)) {
        auto* node = cp::engine::Scenode::Create(kObject);
        node->AddComponent<AdBehaviour>();
        cp::engine::DontDestroyOnLoad(node);
    }
    AdReward_SetNotifier(&Notify);
    // The empty owner gives a pointer that is not null yet counts no references, so resetting the
    // facade's pointer does not delete the singleton.
    ADVManager::mADV = std::shared_ptr<IADV>(std::shared_ptr<IADV>(), this);  // the singleton lives for the run
}

void EnginexADV::showADV(std::shared_ptr<ADVParam> _param, ADVCallback _callback) {
    std::string posId = _param ? _param->posId : std::string();
    ScriptLog("OBX1B103 EnginexADV showADV _param.posId = " + posId);
    AdManager::GetReawrdInstance();
    RewardAd::ShowAd(posId, std::move(_callback));
}

void InstallAdvertService() { EnginexADV::Inst().Init(); }

}  // namespace VozIrarozari
