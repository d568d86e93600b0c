// Sharing from a real script through the account adapter's friend service over the account SDK stand-in: the
// request built per share type, paths confined to the data folder, base results reaching the script; the
// screenshots of the software-drawn screen; and the gallery save writing a real file.
#include <chrono>
#include <ctime>
#include <nlohmann/json.hpp>

#include "account/AccountSettings.h"
#include "account/AppUtils.h"
#include "account/EnginexShare.h"
#include "app_services_fixture.h"
#include "platform/engine/Application.h"
#include "platform/engine/ImageCodec.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/engine/SystemInfo.h"
#include "platform/sdk/ShareControl.h"
#include "platform/secrets/Json.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

namespace share = cp::sdk::share;
namespace pravik = cp::sdk::pravik;
using namespace VozIrarozari;
using nlohmann::json;

namespace {

class ShareTest : public apptest::AppServiceTest {
protected:
    void SetUp() override {
        AppServiceTest::SetUp();
        share::Reset();
        Pump(3);  // earlier tests' answers go before this test's callback comes
        // The callback is static and outlives a test. It is cleared after the pump, so a late
        // answer can't leave an earlier test's callback behind for this one.
        Nubrex4Share::m_callback = {};
        Run("seen = []");
        InstallShareService();
        // Each field gets a plain default, then extra is assigned over it, so a test names only
        // the fields it is about. Every answer is recorded as "share <retID> <errMsg>".
        Run(R"(
            globalThis.share = (type, extra) => { const p = new V.ShareParam(); p.reqType = type; p.title = 't';
                p.desc = 'd'; p.query = 'q=1&x'; p.appID = 'app9'; p.sendorshare = V.SendOrShare.Share;
                Object.assign(p, extra || {});
                V.ShareManager.Share(p, (r) => seen.push('share ' + r.retID + ' ' + r.errMsg)); };
        )");
    }
    void Pump(int frames = 2) {
        AppServiceTest::Pump([] { share::Flush(), pravik::WaitIdle(); }, frames);
    }
    std::string Seen() { return Text("seen.join('|')"); }
    // The first argument of an adapter call is the request as JSON, the second the channel. Both
    // helpers take the latest call with back(), so something must already have been sent through
    // that entry; on an empty list back() is undefined.
    json Sent(const char* entry = "shareAdapter") {
      return cp::secrets::ParseJson(pravik::Calls().Calls(entry).back().args[0]);
    }
    std::string Channel(const char* entry = "shareAdapter") { return pravik::Calls().Calls(entry).back().args[1]; }
    // The method id 211 is given twice: once to choose which answer is scripted, and once inside
    // the JSON, where the receiving side reads it.
    static void AnswerShare(int32_t retCode, const std::string& retMsg) {
      pravik::ScriptAnswer(
          "shareAdapter", 211,
          cp::secrets::DumpJson(json{{"methodNameID", 211}, {"retCode", retCode}, {"retMsg", retMsg}}));
    }
};

// Covers the three account types, each with its own link: 2 gets the full game detail address, 1
// the fixed text "test" and 0 an empty link. The rest of the request must be the same for all
// three.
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
        LogIn(c.account);
        // The type is a script number with a fraction, and the request sent for it must still be
        // the invitation, 10003.
        Run("share(0.9, {thumpath: 'pics/a.png'})");
        json sent = Sent();
        EXPECT_EQ(sent["type"], 10003);
        EXPECT_EQ(sent["link"], c.link);
        // The script gives a path relative to the data folder, and the SDK must get the absolute
        // one.
        EXPECT_EQ(sent["thumbPath"], (data / "pics/a.png").string());
        EXPECT_EQ(Channel(), "channel-9");
        // The JSON is nested as text: extraJson is a string inside the request, and shareData is a
        // string inside extraJson. Each level therefore needs its own parse.
        json extra = cp::secrets::ParseJson(sent["extraJson"].get<std::string>());
        EXPECT_EQ(extra["game_data"], "q%3d1%26x");  // the script utilities' URL encoding
        EXPECT_EQ(extra["media_tag_name"], "MSG_INVITE");
        // Both sides are parsed before comparing, so key order and spacing don't matter. The
        // card's content "d" is the desc set by the script helper.
        EXPECT_EQ(
            cp::secrets::ParseJson(extra["shareData"].get<std::string>()),
            cp::secrets::ParseJson(
                R"({"appid":"app9","game_launch":{"message_ext":""},"share_image_tpl":{"share_img_list":)"
                R"([{"img_url":")" +
                (data / "pics/a.png").string() + R"(","width":1240,"height":550}],"user_card":{"content":"d"}}})"));
    }
}

TEST_F(ShareTest, OtherTypesGetThePageLinkOrNoneAndTheirChannel) {
    // Send in place of Share moves the request to another adapter entry, so Sent() is asked for
    // that one. With the query emptied, game_data is "TEST" and not an encoded query.
    Run("share(10001, {query: '', sendorshare: V.SendOrShare.Send})");
    json sent = Sent("sendMessageAdapter");
    EXPECT_EQ(sent["link"], AppServiceSettings::Get().inviteLinkBase +
                                "/public/pvxInviteLink_ga.html?appid=app9&pf=invite&from=androidzuno&plat=zuno"
                                "&originuin=open-7&ADTAG=gameobj.msg_heart");
    EXPECT_EQ(sent["extraJson"], R"({"game_data":"TEST"})");
    // An extrajson given by the script is passed on as it stands, and no game_data is added to it.
    Run("share(10015, {url: '', extrajson: '{}'})");
    EXPECT_EQ(Sent()["link"], "");
    EXPECT_EQ(Sent()["extraJson"], "{}");
    EXPECT_EQ(Channel(), "Lumio");
}

// The second share starts from C++ and brings no callback, yet its answer must arrive at the one
// the script registered. The callback is therefore kept after its first answer and not used up by
// it.
TEST_F(ShareTest, BaseResultsReachTheLastCallbackAndStayWithIt) {
    AnswerShare(-2, "cancelled");
    Run("share(10001)");
    Pump();
    // A retCode of -2 reaches the script as retID 1, while the message comes through unchanged.
    EXPECT_EQ(Seen(), "share 1 cancelled");
    AnswerShare(0, "ok");
    Nubrex4Share::Inst().NoticeGivenDonner("friend-1");
    Pump();
    EXPECT_EQ(Seen(), "share 1 cancelled|share 0 ok");
    EXPECT_EQ(Sent()["type"], 10001);
    EXPECT_EQ(Sent()["user"], "friend-1");
    EXPECT_EQ(Channel(), "");
}

// Three path members, each with a path that climbs out of the folder and one that is absolute. The
// refusal is read without a pump, so it must reach the callback during the share call itself.
TEST_F(ShareTest, AFileOutsideTheDataFolderIsRefusedAndNothingIsSent) {
    for (const char* member : {"thumpath", "imagepath", "mediapath"}) {
        SCOPED_TRACE(member);
        for (const std::string path : {"../secret.png", "/etc/passwd"}) {
            Run("seen = []; share(1, {" + std::string(member) + ": '" + path + "'})");
            // rfind with position 0 matches only at the start, which makes this a prefix test; the
            // rest of the message is left open.
            EXPECT_EQ(Seen().rfind("share 1 FileSystemManager refused the path", 0), 0u) << Seen();
        }
    }
    // Counted after all six refused shares, so not one of them may have reached the SDK.
    EXPECT_EQ(pravik::Calls().Count("shareAdapter"), 0u);
    // A web address is no file path, so it skips the folder check and is sent unchanged.
    Run("seen = []; share(1, {imagepath: 'https://cdn.example/a.png'})");
    EXPECT_EQ(Sent()["imagePath"], "https://cdn.example/a.png");
}

TEST_F(ShareTest, TheSharePlatformIsThereWhenEitherMessagingAppIsInstalled) {
    EXPECT_FALSE(Nubrex4Share::CheckSharePlatform());
    // Two calls are expected because the first app's "not installed" must lead on to the second.
    // The order is fixed too: Zuno's package, then Lumio's.
    auto asked = pravik::Calls().Calls("isAppInstalledAdapter");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].args[0], AccountSettings::Get().zunoPackage);
    EXPECT_EQ(asked[1].args[0], AccountSettings::Get().lumioPackage);
    pravik::SetReturn("isAppInstalledAdapter", "1");
    EXPECT_TRUE(Nubrex4Share::CheckSharePlatform());
}

// Adds gallery saves to the share fixture. Each answer is kept as "<code> <path>", so one
// comparison covers both, and tips counts the calls of the second callback.
class GalleryTest : public ShareTest {
protected:
    std::vector<std::string> results;
    int tips = 0;
    void Save(const std::string& path) {
        GameUtils::SaveImageToGallery(
            path, [this](int32_t code, std::string saved) { results.push_back(std::to_string(code) + " " + saved); },
            [this] { ++tips; });
        // The answer arrives on a later frame, so the helper pumps before it returns and the
        // caller can check results at once.
        Pump(3);
    }
};

TEST_F(GalleryTest, ASavedImageIsWrittenWholeIntoTheGalleryFolder) {
    // The length is passed explicitly: 8 signature bytes and the 5 of "bytes" make 13.
    Write("shots/s.png", std::string("\x89PNG\r\n\x1a\nbytes", 13));
    Save("shots/s.png");
    auto target = data / "Gallery" / "MyAlbum" / "QuilletScreenShot.png";
    EXPECT_EQ(results, std::vector<std::string>{"0 " + target.string()});
    EXPECT_EQ(Read(target), std::string("\x89PNG\r\n\x1a\nbytes", 13));
    // A .part file left beside the target would mean the save had not been finished.
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".part"));
    // The permission is already granted here, so the user must not be asked again.
    EXPECT_EQ(share::Calls().Count("Gallery_RequestPermission"), 0u);
}

TEST_F(GalleryTest, ScriptsSaveThroughGameUtils) {
    Write("s.png", "x");
    // Only the last path component is kept, so the expected text doesn't depend on where the test
    // folder lies.
    Run("V.GameUtils.SaveImageToGallery('s.png', (c, p) => seen.push(c + ' ' + p.split('/').pop()), () => {})");
    Pump(3);
    EXPECT_EQ(Seen(), "0 QuilletScreenShot.png");
}

// Four saves run in one sequence. A missing file and a path outside the data folder both give 2
// with no path, a denied permission gives 3 with the path as the caller wrote it, and a failed
// write gives 1.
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
    // Only the third save lacks the permission, so the tip and the request each happen once over
    // all four saves.
    EXPECT_EQ(tips, 1);
    EXPECT_EQ(share::Calls().Count("Gallery_RequestPermission"), 1u);
    EXPECT_EQ(Lines("RequestPermission"), (std::vector<std::string>{"RequestPermission: Request permission",
                                                                    "RequestPermission: Requested permission Denied",
                                                                    "RequestPermission: Permission denied"}));
}

TEST_F(GalleryTest, AnAnswerAfterAResetIsDropped) {
    Write("s.png", "x");
    GameUtils::SaveImageToGallery("s.png", [this](int32_t c, std::string) { results.push_back(std::to_string(c)); }, {});
    // The reset comes before any pump, while the answer is still on its way. Pumping afterwards
    // must not call back into the environment that is gone, even though this callback is a C++
    // one.
    mgr().ResetJSEnv(std::nullopt);
    Pump(3);
    EXPECT_TRUE(results.empty());
}

// A 400 x 200 screen, red, with a green 40 x 20 panel from (180, 90) to (220, 110).
class ScreenShotTest : public ShareTest {
protected:
    void SetUp() override {
        ShareTest::SetUp();
        temp = game.path() / "temporary";
        std::filesystem::create_directories(temp);
        // Screenshots are written to the temporary folder, so it is pointed into the test's own
        // directory, where the files can be counted.
        cp::engine::Application::SetTemporaryCachePath(temp.string());
        cp::engine::Screen::SetResolution(400, 200);
        canvas = cp::engine::Scenode::Create("ShotCanvas");
        canvas->AddComponent<cp::engine::RectTransform>();
        canvas->AddComponent<cp::ui::Canvas>();
        // The order matters: the green panel is created second, so it is drawn over the red one.
        // Without a position of its own it sits in the middle: 200 - 20 = 180 and 100 - 10 = 90.
        Panel({400, 200}, {1, 0, 0, 1});
        Panel({40, 20}, {0, 1, 0, 1});
        Run("shots = []; globalThis.shot = (p) => V.ShareManager.ScreenShot(Object.assign(new V.ScreenShotParam(), p),"
            " (r) => shots.push(r.retID + ' ' + r.tempFilePath));");
    }
    void TearDown() override {
        cp::engine::DestroyImmediate(canvas);
        // The resolution is set through a static call and would carry over into later tests, so it
        // is put back.
        cp::engine::Screen::SetResolution(1280, 720);
        ShareTest::TearDown();
    }
    void Panel(cp::engine::Vector2 size, cp::engine::Color color) {
        auto* panel = cp::engine::Scenode::Create("Panel", canvas);
        panel->AddComponent<cp::engine::RectTransform>()->SetSizeDelta(size);
        panel->AddComponent<cp::ui::Image>()->color(color);
    }
    std::vector<std::string> Shots() {
        std::vector<std::string> out;
        int n = std::stoi(Text("shots.length"));
        for (int i = 0; i < n; ++i) out.push_back(Text("shots[" + std::to_string(i) + "]"));
        return out;
    }
    std::shared_ptr<cp::engine::Texture2D> Decode(const std::string& path) {
        std::string bytes = Read(path);
        return cp::engine::DecodeImage(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    }
    // JPEG is lossy, so each colour channel may differ by up to 24. Alpha isn't compared.
    static void ExpectNear(cp::engine::Color32 got, cp::engine::Color32 want) {
        EXPECT_NEAR(got.r, want.r, 24);
        EXPECT_NEAR(got.g, want.g, 24);
        EXPECT_NEAR(got.b, want.b, 24);
    }
    // The time stamp of an answer "0 <temp>/screenshot_<yyyyMMddHHmmss><ext>", or "" when it is not one.
    std::string StampOf(const std::string& answer, const std::string& ext) {
        if (answer.rfind("0 ", 0) != 0) return "";
        std::filesystem::path path(answer.substr(2));
        std::string name = path.filename().string();
        // "screenshot_" has 11 characters and the stamp 14, so the extension starts at 25. The
        // size is checked first, which keeps the later substr calls in range.
        if (path.parent_path() != temp || name.size() != 11 + 14 + ext.size() || name.rfind("screenshot_", 0) != 0 ||
            name.substr(25) != ext)
            return "";
        std::string stamp = name.substr(11, 14);
        return stamp.find_first_not_of("0123456789") == std::string::npos ? stamp : "";
    }
    static std::string Stamp(std::time_t t) {
        std::tm local{};
        localtime_r(&t, &local);
        // Fourteen digits and the terminating zero take 15 of the 16 bytes.
        char buf[16];
        std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &local);
        return buf;
    }
    std::filesystem::path temp;
    cp::engine::Scenode* canvas = nullptr;
};

TEST_F(ScreenShotTest, AppModeWritesAJpegOfThePixelRectangleNamedByLocalTime) {
    // The clock is read on both sides of the frame, because the second may change in between; the
    // stamp may then match either reading.
    std::time_t before = std::time(nullptr);
    Run("shot({x: 180, y: 90, width: 200, height: 100, rectCaculateMode: V.RectCaculateMODE.RectMode_App})");
    cp::engine::Engine::Get().RunFrame();
    std::time_t after = std::time(nullptr);
    auto shots = Shots();
    ASSERT_EQ(shots.size(), 1u);
    const std::string stamp = StampOf(shots[0], ".jpg"), path = shots[0].substr(2);
    ASSERT_FALSE(stamp.empty()) << shots[0];
    EXPECT_TRUE(stamp == Stamp(before) || stamp == Stamp(after)) << stamp;
    // JPEG files begin with these three bytes, so the content is checked and not just the
    // extension.
    EXPECT_EQ(Read(path).substr(0, 3), "\xFF\xD8\xFF");
    auto image = Decode(path);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 200);
    EXPECT_EQ(image->height(), 100);
    // Texel (10, 5) is screen point (190, 95), inside the panel. In a vertically flipped image the
    // panel would fill rows 80 to 99 and this texel would be red. Texel (150, 80) is (330, 170),
    // outside the panel.
    ExpectNear(image->Texel(10, 5), {0, 255, 0, 255});     // the panel, at the rectangle's origin
    ExpectNear(image->Texel(150, 80), {255, 0, 0, 255});
    EXPECT_EQ(Lines("OBX1B007"), (std::vector<std::string>{"OBX1B007 rectCaculateMode = RectMode_App",
                                                           "OBX1B007 param x = 180, y = 90, width = 200, height = 100"}));
    EXPECT_TRUE(cp::engine::Engine::Get().FindNode("EnginexScreenShot"));
}

TEST_F(ScreenShotTest, MiniGameModeScalesTheOriginByTheScreenAndWritesAPng) {
    // The origin is a fraction of the screen: 0.45 * 400 = 180 and 0.45 * 200 = 90. The size is in
    // pixels with the fraction cut off, so 40.9 gives 40 where rounding would give 41. The result
    // is exactly the green panel.
    Run("shot({x: 0.45, y: 0.45, width: 40.9, height: 20.2})");
    cp::engine::Engine::Get().RunFrame();
    auto shots = Shots();
    ASSERT_EQ(shots.size(), 1u);
    ASSERT_FALSE(StampOf(shots[0], ".png").empty()) << shots[0];
    auto image = Decode(shots[0].substr(2));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 40);
    EXPECT_EQ(image->height(), 20);
    // PNG is lossless, so opposite corners are compared exactly; a shift by one pixel would bring
    // in red.
    EXPECT_EQ(image->Texel(0, 0), (cp::engine::Color32{0, 255, 0, 255}));
    EXPECT_EQ(image->Texel(39, 19), (cp::engine::Color32{0, 255, 0, 255}));
    EXPECT_EQ(Lines("OBX1B007"), std::vector<std::string>{"OBX1B007 rectCaculateMode = RectMode_MiniGame"});
}

// The game's flow: a screenshot in the temporary folder, shared, then saved to the gallery.
TEST_F(ScreenShotTest, AScreenshotIsSharedAndSavedToTheGalleryAsThePngOfTheScreen) {
    Run("shot({x: 0, y: 0, width: 400, height: 200})");
    cp::engine::Engine::Get().RunFrame();
    const std::string path = Shots().at(0).substr(2);
    Run("share(10002, {imagepath: '" + path + "'})");
    // The path lies in the temporary folder and not in the data folder, yet it is accepted and
    // sent unchanged.
    EXPECT_EQ(Sent()["imagePath"], path);
    std::vector<std::string> saved;
    GameUtils::SaveImageToGallery(path, [&](int32_t code, std::string at) { saved.push_back(std::to_string(code) + " " + at); }, {});
    Pump(3);
    auto target = data / "Gallery" / "MyAlbum" / "QuilletScreenShot.png";
    EXPECT_EQ(saved, std::vector<std::string>{"0 " + target.string()});
    auto image = Decode(target.string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 400);
    EXPECT_EQ(image->Texel(200, 100), (cp::engine::Color32{0, 255, 0, 255}));
    EXPECT_EQ(image->Texel(5, 5), (cp::engine::Color32{255, 0, 0, 255}));
    // Only what lies inside the temporary folder is taken from it.
    Run("seen = []; share(10002, {imagepath: '" + temp.string() + "/../../outside.png'})");
    EXPECT_EQ(Seen().rfind("share 1 FileSystemManager refused the path", 0), 0u) << Seen();
}

TEST_F(ScreenShotTest, TwoRequestsInOneFrameGiveOneFileToTheSecondCaller) {
    // "first asked" is pushed straight after the first request, so its place in the list shows
    // that no answer came during the call.
    Run("shot({x: 0, y: 0, width: 1, height: 1}); shots.push('first asked');"
        "V.ShareManager.ScreenShot(Object.assign(new V.ScreenShotParam(), {x: 0, y: 0, width: 8, height: 4}),"
        " (r) => shots.push('second ' + r.retID));");
    cp::engine::Engine::Get().RunFrame();
    // The first caller gets no answer at all; the second request takes its place.
    EXPECT_EQ(Shots(), (std::vector<std::string>{"first asked", "second 0"}));
    EXPECT_EQ(Lines("OBX1B007").size(), 2u);  // both routines ran; the second found nothing left to do
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp), {}), 1);
}

TEST_F(ScreenShotTest, RectanglesOffTheScreenOrOfNoSizeFailWithoutAFile) {
    // In pixel mode 300 + 200 = 500 passes the 400 wide screen, and -1 starts before it. Infinity
    // and NaN must fail too. In the default mode 0.5 is cut to a size of 0, and 0.9 * 400 + 80 =
    // 440 is again too wide.
    for (const char* p : {"{x: 300, y: 0, width: 200, height: 100, rectCaculateMode: 1}",
                          "{x: -1, y: 0, width: 20, height: 10, rectCaculateMode: 1}",
                          "{x: 0, y: 0, width: Infinity, height: 10, rectCaculateMode: 1}",
                          "{x: NaN, y: 0, width: 20, height: 10, rectCaculateMode: 1}",
                          "{x: 0, y: 0, width: 0.5, height: 0.5}", "{x: 0.9, y: 0, width: 80, height: 1}"}) {
        SCOPED_TRACE(p);
        Run(std::string("shots = []; shot(") + p + ")");
        cp::engine::Engine::Get().RunFrame();
        EXPECT_EQ(Shots(), std::vector<std::string>{"1 "});
    }
    // Checked once after all the cases, so no failed shot may have left even an empty file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(temp), {}), 0);
}

}  // namespace
