// Rewarded adverts from a real script against the activity stand-in: each notification sequence and the one
// result it gives, refused requests, the pause notice, malformed notifications, and answers after a reset.
#include "account/AccountSettings.h"
#include "account/EnginexADV.h"
#include "app_services_fixture.h"
#include "platform/sdk/AdRewardControl.h"

namespace adv = cp::sdk::adreward;
using namespace VozIrarozari;

namespace {

class AdvertTest : public apptest::AppServiceTest {
protected:
    // The base set-up comes first because Run needs its script environment. The script function
    // show() flattens each result to "position retID isEnded errCode errMsg", so a whole sequence
    // can be compared as one string.
    void SetUp() override {
        AppServiceTest::SetUp();
        Fresh();
        InstallAdvertService();
        Run("globalThis.show = (pos) => { const p = new V.ADVParam(); p.posId = pos; V.ADVManager.showADV(p, (r) =>"
            " seen.push(pos + ' ' + r.retID + ' ' + r.retData.isEnded + ' ' + r.retData.errCode + ' ' + r.retData.errMsg)); };");
    }
    void Fresh() {
        adv::Reset();
        RewardAd::advStates.clear();
        RewardAd::m_callback = {};
        Run("seen = []");
    }
    void Pump(int frames = 3) { AppServiceTest::Pump(adv::Flush, frames); }
    std::string Seen() { return Text("seen.join('|')"); }
};

struct Row {
    const char* name;
    std::vector<adv::Notice> load, show;
    std::string seen;
    RewardAd::advState after;
};

TEST_F(AdvertTest, EachNotificationSequenceGivesItsResult) {
    // The flag is read without regard to case, as "TRUE" completes the advert while "yes" is
    // refused. A retID of 1 does not mean a reward: the advert cut short also gives 1, and isEnded
    // tells them apart. A failed load gives -1.
    const std::vector<Row> rows = {
        {"watched", {{"OnNotifyRewardAdLoadSucc", "{pos}"}}, {{"OnNotifyRewardAdExpose", "{pos}"}, {"OnNotifyIsCompleteRewardAd", "TRUE"}},
         "p1 1 true 0 已看完整广告，请求发奖", RewardAd::advState::none},
        {"cut short", {{"OnNotifyRewardAdLoadSucc", "{pos}"}}, {{"OnNotifyRewardAdExpose", "{pos}"}, {"OnNotifyIsCompleteRewardAd", "false"}},
         "p1 1 false 0 看完完整广告才能获取奖励哦！", RewardAd::advState::none},
        {"load failed", {{"OnNotifyRewardAdLoadFail", "{pos},-3,no fill"}}, {},
         "p1 -1 false 0 抱歉，当前暂无可观看的广告，广告加载失败", RewardAd::advState::none},
        {"no advert", {{"OnNotifyNoRewardAd", "{pos}"}}, {}, "p1 1 false 0 正在准备广告中，请稍后再试！", RewardAd::advState::none},
        {"loaded, not yet shown", {{"OnNotifyRewardAdLoadSucc", "{pos}"}}, {}, "", RewardAd::advState::showing},
        // Malformed notifications are refused by their handler and change nothing.
        {"load failed, code not decimal", {{"OnNotifyRewardAdLoadFail", "{pos},x3,no fill"}}, {}, "", RewardAd::advState::loading},
        {"load failed, two parts", {{"OnNotifyRewardAdLoadFail", "{pos},-3"}}, {}, "", RewardAd::advState::loading},
        {"completion not a bool", {{"OnNotifyRewardAdLoadSucc", "{pos}"}}, {{"OnNotifyIsCompleteRewardAd", "yes"}}, "",
         RewardAd::advState::showing},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Fresh();
        adv::SetLoadAnswer(row.load);
        adv::SetShowAnswer(row.show);
        Run("show('p1')");
        Pump();
        EXPECT_EQ(Seen(), row.seen);
        EXPECT_EQ(RewardAd::StateOf("p1"), row.after);
    }
    auto load = adv::Calls().Calls("LoadAdReward");
    ASSERT_EQ(load.size(), 1u);
    EXPECT_EQ(load[0].args, (std::vector<std::string>{"p1", "zuno", AccountSettings::Get().zunoAppId, "open-7", "4242"}));
    // Fresh() does not empty the script log, so entry 0 comes from the first row.
    EXPECT_EQ(Lines("OBX1B103 LoadAdFromAndroid").at(0),
              std::string{"OBX1B103 LoadAdFromAndroid params posId = p1, accType = zuno, appId = " +
                                       AccountSettings::Get().zunoAppId + ", openId = open-7, userId = 4242"});
}

TEST_F(AdvertTest, ARequestWhileLoadingIsRefusedAndTheFirstGoesOn) {
    // An empty answer leaves the load open, which keeps p1 in the loading state for the second
    // request.
    adv::SetLoadAnswer({});
    Run("show('p1'); show('p1')");
    EXPECT_EQ(Seen(), "p1 1 false 0 广告暂时无法启动，status = loading");
    EXPECT_EQ(Lines("OBX1B103 RewardAd showAd"), std::vector<std::string>{"OBX1B103 RewardAd showAd adv state = loading"});
    cp::engine::Engine::Get().SendMessage("AdBehaviour", "OnNotifyNoRewardAd", "p1");
    Pump();
    EXPECT_EQ(Seen(), "p1 1 false 0 广告暂时无法启动，status = loading|p1 1 false 0 正在准备广告中，请稍后再试！");
    EXPECT_EQ(adv::Calls().Count("LoadAdReward"), 1u);
}

TEST_F(AdvertTest, TheLaterPositionTakesTheCallbackAndThePauseNoticeInterrupts) {
    adv::SetShowAnswer({});
    // A different position is accepted while p1 is loading, but there is one callback for both.
    // From here p2's callback receives the results and p1's hears nothing.
    Run("show('p1'); show('p2')");
    Pump();
    // The interruption is reported with retID 0 and does not close the request: the completion
    // sent next still gives p2 its result.
    cp::engine::Engine::Get().SetApplicationPause(true);
    cp::engine::Engine::Get().SendMessage("AdBehaviour", "OnNotifyIsCompleteRewardAd", "true");
    Pump();
    EXPECT_EQ(Seen(), "p2 0 false 0 广告播放中断|p2 1 true 0 已看完整广告，请求发奖");
    // No request in progress: the pause notice only logs.
    cp::engine::Engine::Get().SetApplicationPause(true);
    // Two lines for two pauses, while the results below stay as they were, shows that the second
    // pause was noticed but had nobody to tell.
    EXPECT_EQ(Lines("OBX1B103 RewardAd sEnterBackground").size(), 2u);
    EXPECT_EQ(Seen(), "p2 0 false 0 广告播放中断|p2 1 true 0 已看完整广告，请求发奖");
    EXPECT_EQ(adv::Calls().Entries(), (std::vector<std::string>{"LoadAdReward", "LoadAdReward", "ShowAdReward", "ShowAdReward"}));
}

TEST_F(AdvertTest, ResultsAfterTheEnvironmentWasResetAreDropped) {
    adv::SetShowAnswer({});
    int calls = 0;
    auto param = std::make_shared<ADVParam>();
    param->posId = "p9";
    ADVManager::showADV(param, [&](std::shared_ptr<ADVResult>) { ++calls; });
    // Brings the advert to the point where it is shown and still unanswered, so the completion
    // below would otherwise have a request to finish.
    Pump();
    mgr().ResetJSEnv(std::nullopt);
    cp::engine::Engine::Get().SendMessage("AdBehaviour", "OnNotifyIsCompleteRewardAd", "true");
    Pump();
    EXPECT_EQ(calls, 0);
    // The callback here is a plain C++ one, and the reset drops it just the same.
    EXPECT_FALSE(RewardAd::m_callback);
}

TEST_F(AdvertTest, InstallIsIdempotentAndFillsTheFacade) {
    // SetUp has already installed the service, so this is the second installation.
    InstallAdvertService();
    EXPECT_EQ(ADVManager::GetADV().get(), static_cast<IADV*>(&EnginexADV::Inst()));
    int behaviours = 0;
    // Notifications are addressed to the object by its name, so a second "AdBehaviour" root in any
    // scene must not appear.
    for (auto* scene : cp::engine::Engine::Get().Scenes())
        for (const auto& root : scene->Roots()) behaviours += root->Name() == "AdBehaviour";
    EXPECT_EQ(behaviours, 1);
}

}  // namespace
