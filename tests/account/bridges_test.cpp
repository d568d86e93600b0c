// The bridge facades from real scripts: the fixed answers and lines with nothing installed, forwarding to an
// installed implementation whose results reach the script's callbacks, and the app services' installation.
#include "account/AppServices.h"
#include "account/LoginWrapper.h"
#include "core/services/Bridges.h"
#include "core/services_fixture.h"
#include "platform/engine/Device.h"

using cp::engine::LogType;
using namespace VozIrarozari;

namespace {

// Runs one script, kCalls, through the bridge facades in two states, empty and filled, and
// compares what both sides saw. The script pushes its callback results into `seen`, the facades
// write log lines that FacadeLines filters out, and Recorder notes each forwarded request in
// `calls`. The facades hold their implementation in static slots, so a test installs what it needs
// before it runs the script. The last test skips the script and checks that the app services take
// over slots that are already occupied.
class BridgesTest : public servicetest::ServiceTest {
protected:
    // The rfind with position 0 matches only at the start of the text, so a line that merely
    // contains "OBX " further on is skipped. Order and repeats are kept, because the tests compare
    // the whole list.
    std::vector<std::string> FacadeLines() {
        std::vector<std::string> out;
        for (const auto& e : log.Entries())
            if (e.type == LogType::Info && e.text.rfind("OBX ", 0) == 0) out.push_back(e.text);
        return out;
    }
};

// Records what it is handed and answers through the script's callbacks.
struct Recorder : IShare, IADV, IVoice, IUser {
    // One list for all four interfaces, so it also shows the order of calls across different
    // facades.
    std::vector<std::string> calls;
    // GetUserInfo only stores its callback here, and GetCallBack hands it out. Since the script's
    // 'user' still turns up in `seen`, the call itself is made from outside this struct.
    VoidCallback held;
    void Share(std::shared_ptr<ShareParam> p, ShareCallback cb) override {
        // std::to_string writes six decimals, so reqType 2.75 becomes "2.750000". This shows that
        // the fraction survives the way from the script.
        calls.push_back("Share " + p->title + " " + std::to_string(p->reqType) + " " + std::to_string(int(p->sendorshare)));
        auto r = std::make_shared<ShareResult>();
        r->errMsg = "shared";
        // The script also shares with a null callback, so this one is checked before the call. The
        // other answering methods get a function from kCalls each time and call it directly.
        if (cb) cb(r);
    }
    void ScreenShot(std::shared_ptr<ScreenShotParam> p, ScreenShotCallback cb) override {
        calls.push_back("ScreenShot " + std::to_string(p->width) + " " + std::to_string(int(p->rectCaculateMode)));
        auto r = std::make_shared<ScreenShotResult>();
        r->retID = CommonResultID::complete;
        r->tempFilePath = "shot.png";
        cb(r);
    }
    void showADV(std::shared_ptr<ADVParam> p, ADVCallback cb) override {
        calls.push_back("showADV " + p->posId);
        // errMsg stays unset and prints as nothing in the script, which is why the expected text
        // "adv -1 true 42 " ends with a space.
        auto r = std::make_shared<ADVResult>();
        r->retID = ResultID::onError;
        r->retData = std::make_shared<ADVResultData>();
        r->retData->isEnded = true;
        r->retData->errCode = 42;
        cb(r);
    }
    void destroyADV(std::shared_ptr<ADVParam> p) override { calls.push_back("destroyADV " + p->posId); }
    VoidCallback GetCallBack() override { return held; }
    void createChat(std::shared_ptr<VoiceParam> p, VoidCallback cb) override {
        calls.push_back("createChat " + p->roomName);
        cb();
    }
    // joinChat, exitChat and TestVoice record the request but drop the callback. 'joined',
    // 'exited' and 'voice' must therefore be absent from `seen`, which shows that a facade adds no
    // answer of its own once an implementation is installed.
    void joinChat(std::shared_ptr<VoiceParam> p, VoidCallback) override { calls.push_back("joinChat " + p->roomName); }
    void exitChat(VoidCallback) override { calls.push_back("exitChat"); }
    void updateChatMuteConfig(std::shared_ptr<VoiceSimpleParam> p, BoolCallback cb) override {
        // Each flag gives its name or a dash: a muted microphone with an open earphone is written
        // as "mic-".
        calls.push_back(std::string("updateChatMuteConfig ") + (p->muteMicrophone ? "mic" : "-") + (p->muteEarphone ? "ear" : "-"));
        cb(true);
    }
    // Answers both callbacks in turn, the result first and the info second, and the expected
    // script output has them in that order.
    void ReportPlayer(VoiceReportCallback a, VoiceReportInfoCallback b) override {
        calls.push_back("ReportPlayer");
        auto r = std::make_shared<VoiceReportResult>();
        r->retData = std::make_shared<VoiceReportResultData>();
        r->retData->errMsg = "reported";
        a(r);
        auto info = std::make_shared<VoiceReportCallBackParam>();
        info->nCode = 7;
        info->strInfo = "info";
        b(info);
    }
    // Answers without recording, so TestMic is missing from the expected calls and shows only as
    // 'mic false' in `seen`.
    void TestMic(BoolCallback cb) override { cb(false); }
    void TestVoice(BoolCallback) override { calls.push_back("TestVoice"); }
    void GetUserInfo(std::shared_ptr<UserParam> p, VoidCallback cb) override {
        calls.push_back("GetUserInfo " + p->uin);
        held = cb;
    }
};

// V and seen are not declared here and must exist before the script runs. The constant sp is used
// again by a later Run in the installed case, so renaming it breaks that line too.
const char* kCalls = R"(
    const sp = new V.ShareParam(); sp.title = 'hello'; sp.reqType = 2.75; sp.sendorshare = V.SendOrShare.Share;
    const shot = new V.ScreenShotParam(); shot.width = 64; shot.rectCaculateMode = V.RectCaculateMODE.RectMode_App;
    const ad = new V.ADVParam(); ad.posId = 'pos-1';
    const room = new V.VoiceParam(); room.roomName = 'r1';
    const mute = new V.VoiceSimpleParam(); mute.muteMicrophone = true;
    const user = new V.UserParam(); user.uin = 'u9';
    const misc = new V.MiscParam(); misc.op = 3;
    V.ShareManager.Share(sp, (r) => seen.push('share ' + r.retID + ' ' + r.errMsg));
    V.ShareManager.Share(sp, null);
    V.ShareManager.ScreenShot(shot, (r) => seen.push('shot ' + r.retID + ' ' + r.tempFilePath));
    V.ADVManager.showADV(ad, (r) => seen.push('adv ' + r.retID + ' ' + r.retData.isEnded + ' ' + r.retData.errCode + ' ' + r.retData.errMsg));
    V.ADVManager.destroyADV(ad);
    V.VoiceManager.createChat(room, () => seen.push('created'));
    V.VoiceManager.joinChat(room, () => seen.push('joined'));
    V.VoiceManager.exitChat(() => seen.push('exited'));
    V.VoiceManager.updateChatMuteConfig(mute, (ok) => seen.push('mute ' + ok));
    V.VoiceManager.ReportPlayer((r) => seen.push('report ' + r.retID + ' ' + r.retData.errMsg), (p) => seen.push('info ' + p.nCode + ' ' + p.strInfo));
    V.VoiceManager.TestMic((ok) => seen.push('mic ' + ok));
    V.VoiceManager.TestVoice((ok) => seen.push('voice ' + ok));
    V.UserManager.GetUserInfo(user, () => seen.push('user'));
    V.MiscManager.RestartGame(misc, () => seen.push('restart'));
    V.MiscManager.ExitGame(() => seen.push('exit'));
    V.MiscManager.Save2Clipboard('copied text');
)";

TEST_F(BridgesTest, WithNothingInstalledOnlyShareAndShowADVAnswer) {
    Run(kCalls);
    // The second Share has a null callback and ScreenShot gets no answer, so three share requests
    // leave a single 'share' entry. The ad answer carries a filled retData, which lets the script
    // read isEnded and errCode without a check.
    EXPECT_EQ(Text("seen.join('|')"), "share 1 分享桥接层没有初始化|adv 1 false 0 广告桥接层没有初始化");
    // Sixteen lines in call order: three for shares, three for ads, seven for voice, one for the
    // user and two for misc. showADV writes two of them, its own name first and then the missing
    // implementation.
    EXPECT_EQ(FacadeLines(), (std::vector<std::string>{
                                 "OBX ShareManager mShare is Not Valid", "OBX ShareManager mShare is Not Valid",
                                 "OBX ShareManager mShare is Not Valid", "OBX ADVManager showADV",
                                 "OBX ADVManager mADV is Not Valid", "OBX ADVManager mADV is Not Valid, destroyADV",
                                 "OBX VoiceManager mVoice is Not Valid", "OBX VoiceManager mVoice is Not Valid",
                                 "OBX VoiceManager mVoice is Not Valid", "OBX VoiceManager mVoice is Not Valid",
                                 "OBX VoiceManager mVoice is Not Valid", "OBX VoiceManager mVoice is Not Valid",
                                 "OBX VoiceManager mVoice is Not Valid", "OBX UserManager mUser is Not Valid",
                                 "OBX MiscManager mMisc is Not Valid", "OBX MiscManager mMisc is Not Valid"}));
    // The clipboard is set although no misc service is installed, and Save2Clipboard adds no "Not
    // Valid" line to the list above.
    EXPECT_EQ(cp::engine::Clipboard::Text(), "copied text");
    EXPECT_FALSE(cp::engine::Application::QuitRequested());
    // A JavaScript join turns null and undefined into empty text, so the two trailing commas mean
    // that both lookups found nothing.
    EXPECT_EQ(Text("[V.CommonResultID.complete, V.ResultID.onError, V.ShareManager.GetShare(), V.MiscManager.mMisc].join()"), "2,-1,,");
}

TEST_F(BridgesTest, AnInstalledImplementationGetsTheRequestsAndAnswersTheScript) {
    // The same object fills four slots, which is what puts all requests into one ordered list.
    auto rec = std::make_shared<Recorder>();
    ShareManager::SetShare(rec);
    ADVManager::SetADV(rec);
    VoiceManager::SetVoice(rec);
    UserManager::SetUser(rec);
    EnginexMisc::Inst().Init();  // the real misc service; the others record
    Run(kCalls);
    EXPECT_EQ(rec->calls, (std::vector<std::string>{"Share hello 2.750000 1", "Share hello 2.750000 1", "ScreenShot 64.000000 1",
                                                    "showADV pos-1", "destroyADV pos-1", "createChat r1", "joinChat r1",
                                                    "exitChat", "updateChatMuteConfig mic-", "ReportPlayer", "TestVoice",
                                                    "GetUserInfo u9"}));
    EXPECT_EQ(Text("seen.join('|')"), "share 0 shared|shot 2 shot.png|adv -1 true 42 |created|mute true|report 0 reported|"
                                      "info 7 info|mic false|user|restart|exit");
    // showADV writes this line with or without an implementation. The "Not Valid" lines must all
    // be gone.
    EXPECT_EQ(FacadeLines(), std::vector<std::string>{"OBX ADVManager showADV"});
    // Same script as in the empty case, where this was false: the quit request comes from the misc
    // service that is now installed.
    EXPECT_TRUE(cp::engine::Application::QuitRequested());
    EXPECT_EQ(cp::engine::Clipboard::Text(), "copied text");
    // An empty value uninstalls: the fixed answer again.
    Run("seen = []; V.ShareManager.SetShare(null); V.ShareManager.Share(sp, (r) => seen.push('share ' + r.retID + ' ' + r.errMsg));");
    EXPECT_EQ(Text("seen.join('|')"), "share 1 分享桥接层没有初始化");
    // The strict comparison needs both lookups to give the script the same object, not two
    // wrappers around one implementation.
    EXPECT_EQ(Text("V.ADVManager.GetADV() === V.ADVManager.mADV && V.ADVManager.GetADV() !== null"), "true");
}

TEST_F(BridgesTest, ASuccessfulInitialisationInstallsTheFourAppServices) {
    // Recorders go in first so that the checks can tell replacing from leaving alone: a slot must
    // differ from `rec` and must not be empty either. Misc gets no recorder, so there only its
    // presence is checked.
    auto rec = std::make_shared<Recorder>();
    ShareManager::SetShare(rec);
    ADVManager::SetADV(rec);
    VoiceManager::SetVoice(rec);
    AccountService::InstallAppServices();
    EXPECT_NE(ShareManager::GetShare(), rec);
    EXPECT_NE(ADVManager::GetADV(), rec);
    EXPECT_NE(VoiceManager::GetVoice(), rec);
    EXPECT_NE(ShareManager::GetShare(), nullptr);
    EXPECT_NE(ADVManager::GetADV(), nullptr);
    EXPECT_NE(VoiceManager::GetVoice(), nullptr);
    EXPECT_NE(MiscManager::GetMisc(), nullptr);
}

}  // namespace
