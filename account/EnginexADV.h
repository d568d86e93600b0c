#pragma once
// Rewarded adverts behind the advert facade: one state per advert position, the app activity loading and
// showing the advert, and its notifications, by-name messages to the persistent "AdBehaviour" object, turned
// into one result for the script's callback. Banner and interstitial adverts are empty.
#include <map>
#include <memory>
#include <string>

#include "account/AppServiceCommon.h"
#include "core/host/Singleton.h"
#include "core/services/Bridges.h"
#include "platform/engine/Component.h"

namespace VozIrarozari {

class RewardAd {
public:
    enum class advState : int32_t { none = 0, loading = 1, showing = 2 };
    static inline std::map<std::string, advState> advStates;
    static inline EnvCallback<std::shared_ptr<ADVResult>> m_callback;

    static void ShowAd(const std::string& posId, ADVCallback callback);
    static void LoadAdFrom(const std::string& posId);
    static void LoadAdFromAndroid(const std::string& posId, const std::string& accType, const std::string& appId,
                                  const std::string& openId, const std::string& userId);
    static void LoadAdFromIphone(const std::string& posId, const std::string& accType, const std::string& appId,
                                 const std::string& openId, const std::string& userId);
    static void ShowAdFromIphone() {}

    static void OnLoadSucc(const std::string& posId);
    static void OnLoadFail(const std::string& posId);
    static void OnTipNoAd(const std::string& posId);
    static void OnExpose(const std::string& posId);
    static void OnLoadSuccAndPlayCompleted(bool isComplete);
    static void EnterBackground();
    static void EnterForeground() {}

    static advState StateOf(const std::string& posId);
    static const char* StateName(advState s);
};

class BannerAd {};
class InterstiAd {};

class AdManager {
public:
    static inline std::shared_ptr<RewardAd> rewardInstance;
    static inline std::shared_ptr<BannerAd> bannerInstance;
    static inline std::shared_ptr<InterstiAd> InterstiAdInstance;
    static std::shared_ptr<RewardAd> GetReawrdInstance();
    static std::shared_ptr<BannerAd> GetBannerInstance();
    static std::shared_ptr<InterstiAd> GetInterstiInstance();
    static void NotifyReconnetSucceed(const std::vector<std::string>&) {}
};

// The receiver of the activity's notifications (one text argument each) and of the app's pause notice.
class AdBehaviour : public cp::engine::Component {
public:
    AdBehaviour();
    void OnApplicationPause(bool pause) override;
    void OnNotifyRewardAdLoadSucc(const std::string& posId);
    // posId, error code and error text joined by ","; anything else is refused (the handler throws).
    void OnNotifyRewardAdLoadFail(const std::string& message);
    void OnNotifyNoRewardAd(const std::string& posId);
    void OnNotifyRewardAdExpose(const std::string& posId);
    // "true" or "false" in any letter case; anything else is refused (the handler throws).
    void OnNotifyIsCompleteRewardAd(const std::string& isComplete);
};

class EnginexADV : public SingletonBase<EnginexADV>, public IADV {
public:
    // Creates the persistent "AdBehaviour" object when there is none and installs this service in the facade.
    void Init() override;
    void showADV(std::shared_ptr<ADVParam> _param, ADVCallback _callback) override;
    void destroyADV(std::shared_ptr<ADVParam>) override {}
};

// The install the account service calls once the account SDK is up.
void InstallAdvertService();

}  // namespace VozIrarozari
