// Sharing from a real script against the share stand-in: the request built per share type, paths confined to
// the data folder, base results reaching the script; and the gallery save writing a real file.
#include <nlohmann/json.hpp>

#include "account/EnginexShare.h"
#include "app_services_fixture.h"
#include "platform/sdk/ShareControl.h"

namespace share = cp::sdk::share;
using namespace VozIrarozari;
using nlohmann::json;

namespace {

class ShareTest : public apptest::AppServiceTest {
protected:
    void SetUp() override {
        AppServiceTest::SetUp();
        share::Reset();
        Pump(3);  // earlier tests' answers go before this test's callback comes
        Nubrex4Share::m_callback = {};
        Run("seen = []");
        InstallShareService();
        Run(R"(
            globalThis.share = (type, extra) => { const p = new V.ShareParam(); p.reqType = type; p.title = 't';
                p.desc = 'd'; p.query = 'q=1&x'; p.appID = 'app9'; p.sendorshare = V.SendOrShare.Share;
                Object.assign(p, extra || {});
                V.ShareManager.Share(p, (r) => seen.push('share ' + r.retID + ' ' + r.errMsg)); };
        )");
    }
    void Pump(int frames = 2) { AppServiceTest::Pump(share::Flush, frames); }
    std::string Seen() { return Text("seen.join('|')"); }
    json Sent(const char* entry = "NubrexShare_Share") { return json::parse(share::Calls().Calls(entry).back().args[0]); }
    std::string Channel(const char* entry = "NubrexShare_Share") { return share::Calls().Calls(entry).back().args[1]; }
};

TEST_F(ShareTest, AnInvitationGetsItsLinkByAccountTypeAndTheInvitationJson) {
    const auto& s = AppServiceSettings::Get();
    struct Case {
        int32_t account;
        std::string link;
    };
    for (const Case& c : {Case{2, s.gameDetailBase + "/pushgame/v1/detail?appid=app9&ADTAG=gameobj.msg_invite.gamecenter"
                                                      "&_wv=2164260864&_wwv=448&autodownload=1&autolaunch=1"},
                          Case{1, "test"}, Case{0, ""}}) {
        SCOPED_TRACE(c.account);
        AppServiceAccount::Current().AccountType = c.account;
        Run("share(0.9, {thumpath: 'pics/a.png'})");
        json sent = Sent();
        EXPECT_EQ(sent["type"], 10003);
        EXPECT_EQ(sent["link"], c.link);
        EXPECT_EQ(sent["thumbPath"], (data / "pics/a.png").string());
        EXPECT_EQ(Channel(), "channel-9");
        json extra = json::parse(sent["extraJson"].get<std::string>());
        EXPECT_EQ(extra["game_data"], "q%3D1%26x");
        EXPECT_EQ(extra["media_tag_name"], "MSG_INVITE");
        EXPECT_EQ(json::parse(extra["shareData"].get<std::string>()),
                  json::parse(R"({"appid":"app9","game_launch":{"message_ext":""},"share_image_tpl":{"share_img_list":)"
                              R"([{"img_url":")" + (data / "pics/a.png").string() +
                              R"(","width":1240,"height":550}],"user_card":{"content":"d"}}})"));
    }
}

TEST_F(ShareTest, OtherTypesGetThePageLinkOrNoneAndTheirChannel) {
    Run("share(10001, {query: '', sendorshare: V.SendOrShare.Send})");
    json sent = Sent("NubrexShare_SendMessage");
    EXPECT_EQ(sent["link"], AppServiceSettings::Get().inviteLinkBase +
                                "/public/pvxInviteLink_ga.html?appid=app9&pf=invite&from=androidzuno&plat=zuno"
                                "&originuin=open-7&ADTAG=gameobj.msg_heart");
    EXPECT_EQ(sent["extraJson"], R"({"game_data":"TEST"})");
    Run("share(10015, {url: '', extrajson: '{}'})");
    EXPECT_EQ(Sent()["link"], "");
    EXPECT_EQ(Sent()["extraJson"], "{}");
    EXPECT_EQ(Channel(), "Lumio");
}

TEST_F(ShareTest, BaseResultsReachTheLastCallbackAndStayWithIt) {
    share::SetShareAnswer(-2, "cancelled");
    Run("share(10001)");
    Pump();
    EXPECT_EQ(Seen(), "share 1 cancelled");
    share::SetShareAnswer(0, "ok");
    Nubrex4Share::Inst().NoticeGivenDonner("friend-1");
    Pump();
    EXPECT_EQ(Seen(), "share 1 cancelled|share 0 ok");
    EXPECT_EQ(json::parse(share::Calls().Calls("NubrexShare_Share").back().args[0])["type"], 10001);
}

TEST_F(ShareTest, AFileOutsideTheDataFolderIsRefusedAndNothingIsSent) {
    for (const char* member : {"thumpath", "imagepath", "mediapath"}) {
        SCOPED_TRACE(member);
        for (const std::string path : {"../secret.png", "/etc/passwd"}) {
            Run("seen = []; share(1, {" + std::string(member) + ": '" + path + "'})");
            EXPECT_EQ(Seen().rfind("share 1 FileSystemManager refused the path", 0), 0u) << Seen();
        }
    }
    EXPECT_EQ(share::Calls().Count("NubrexShare_Share"), 0u);
    Run("seen = []; share(1, {imagepath: 'https://cdn.example/a.png'})");
    EXPECT_EQ(Sent()["imagePath"], "https://cdn.example/a.png");
}

class GalleryTest : public ShareTest {
protected:
    std::vector<std::string> results;
    int tips = 0;
    void Save(const std::string& path) {
        GallerySave::SaveImageToGallery(
            path, [this](int32_t code, std::string saved) { results.push_back(std::to_string(code) + " " + saved); },
            [this] { ++tips; });
        Pump(3);
    }
};

TEST_F(GalleryTest, ASavedImageIsWrittenWholeIntoTheGalleryFolder) {
    Write("shots/s.png", std::string("\x89PNG\r\n\x1a\nbytes", 13));
    Save("shots/s.png");
    auto target = data / "Gallery" / "MyAlbum" / "QuilletScreenShot.png";
    EXPECT_EQ(results, std::vector<std::string>{"0 " + target.string()});
    EXPECT_EQ(Read(target), std::string("\x89PNG\r\n\x1a\nbytes", 13));
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
    EXPECT_EQ(share::Calls().Count("Gallery_RequestPermission"), 0u);
}

TEST_F(GalleryTest, MissingRefusedDeniedAndFailedSaves) {
    Write("s.png", "x");
    Save("missing.png");
    Save("../s.png");
    share::SetPermission(1);
    share::SetRequestAnswer(2);
    Save("s.png");
    share::SetPermission(0);
    share::SetSaveFails(true);
    Save("s.png");
    EXPECT_EQ(results, (std::vector<std::string>{"2 ", "2 ", "3 s.png", "1 "}));
    EXPECT_EQ(tips, 1);
    EXPECT_EQ(share::Calls().Count("Gallery_RequestPermission"), 1u);
    EXPECT_EQ(Lines("RequestPermission"), (std::vector<std::string>{"RequestPermission: Request permission",
                                                                    "RequestPermission: Requested permission Denied",
                                                                    "RequestPermission: Permission denied"}));
}

TEST_F(GalleryTest, AnAnswerAfterAResetIsDropped) {
    Write("s.png", "x");
    GallerySave::SaveImageToGallery("s.png", [this](int32_t c, std::string) { results.push_back(std::to_string(c)); }, {});
    mgr().ResetJSEnv(std::nullopt);
    Pump(3);
    EXPECT_TRUE(results.empty());
}

}  // namespace
