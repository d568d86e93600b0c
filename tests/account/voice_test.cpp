// Voice chat from a real script against the voice library stand-in: joining and quitting with their later
// notices, microphone and speaker changes, reports, permission checks, notices after a reset, and the engine's
// link to the game-cloud core (whose tests need that library new, so they run in a fresh process).
#include "account/EnginexVoice.h"
#include "app_services_fixture.h"
#include "cloud/core/Nubrex.h"
#include "helpers/FreshProcess.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/sdk/NubrexControl.h"
#include "platform/sdk/VoiceControl.h"

namespace voice = cp::sdk::voice;
using namespace VozIrarozari;

namespace {

class VoiceTest : public apptest::AppServiceTest {
protected:
    void SetUp() override {
        AppServiceTest::SetUp();
        voice::Reset();
        // A fresh behaviour per test; the engine itself lives for the run.
        if (auto* node = cp::engine::Engine::Get().FindNode("NubrexVoiceBehaviour"))
            cp::engine::Engine::Get().DestroyImmediate(node);
        InstallVoiceService();
        // Script helpers shared by the cases. report() passes two callbacks: the first writes the
        // immediate answer, for example "report 1 7 ..." for retID 1 and errCode 7, and the second
        // writes the later verdict, for example "verdict 5 guilty".
        Run(R"(
            globalThis.room = (n) => { const p = new V.VoiceParam(); p.roomName = n; return p; };
            globalThis.mute = (mic, ear) => { const p = new V.VoiceSimpleParam(); p.muteMicrophone = mic; p.muteEarphone = ear; return p; };
            globalThis.report = () => V.VoiceManager.ReportPlayer(
                (r) => seen.push('report ' + r.retID + ' ' + r.retData.errCode + ' ' + r.retData.errMsg),
                (p) => seen.push('verdict ' + p.nCode + ' ' + p.strInfo));
        )");
    }
    // Notices from the library reach the callbacks only through this. Answers that a case reads
    // without pumping were given inside the call itself.
    void Pump(int frames = 2) { AppServiceTest::Pump(voice::Flush, frames); }
    // Joining the entries checks order and number at once: a missing, extra or swapped callback
    // changes the text. Nothing called gives an empty string.
    std::string Seen() { return Text("seen.join('|')"); }
    // Looks the behaviour up at each use, because SetUp destroys the node between cases and a kept
    // pointer would go stale. Use it only after a call that creates the behaviour, since the cases
    // dereference the result unchecked.
    NubrexVoiceBehaviour* B() { return EnginexVoice::Inst().behaviour.Get(); }
};

TEST_F(VoiceTest, ReportBeforeAnyRoomAnswersAtOnce) {
    Run("report()");
    // No Pump comes before this, so the refusal is given within the call. Its code is -100, and
    // the text says that the voice room has not been created yet.
    EXPECT_EQ(Seen(), "report 1 -100 举报失败，语音聊天室还没创建");
    // The refused report leaves no verdict callback behind to be called by some later notice.
    EXPECT_EQ(Text("V.VoiceManager.mVoice.GetCallBack()"), "null");
}

TEST_F(VoiceTest, BeforeAnyRoomExitAndMuteChangesAreRefusedByCode) {
    Run("V.VoiceManager.exitChat(() => seen.push('left')); V.VoiceManager.updateChatMuteConfig(mute(true, true), (ok) => seen.push('mute ' + ok))");
    // Neither script callback runs when the library refuses. The code 4105 is visible only in the
    // log lines checked next.
    EXPECT_EQ(Seen(), "");
    EXPECT_EQ(Lines("OBX1B333 NubrexVoiceBehaviour ExitRoom"), std::vector<std::string>{"OBX1B333 NubrexVoiceBehaviour ExitRoom, ret = 4105"});
    // The Chinese text says "trying to open the microphone". Log texts here are matched as
    // written, so they must change together with the behaviour's.
    EXPECT_EQ(Lines("OBX1B333 NubrexVoiceBehaviour 试图开启麦克风, ret = 4105").size(), 1u);
}

TEST_F(VoiceTest, CreateJoinsTheRoomAndTheNoticesCallBack) {
    Run("V.VoiceManager.createChat(room('team-1'), () => seen.push('joined'))");
    // With the permission queries left out of the list, the join must be the last library call of
    // createChat. The mode and the report buffer time checked below were therefore set before the
    // room was joined.
    EXPECT_EQ(voice::Calls().Entries({"NubrexVoice_IsPermissionGranted"}).back(), "NubrexVoice_JoinTeamRoom");
    auto join = voice::Calls().Calls("NubrexVoice_JoinTeamRoom");
    ASSERT_FALSE(join.empty());
    EXPECT_EQ(join.back().args, (std::vector<std::string>{"team-1", "10000"}));
    EXPECT_EQ(voice::Calls().Calls("NubrexVoice_SetMode").back().args, std::vector<std::string>{"0"});
    EXPECT_EQ(voice::Calls().Calls("NubrexVoice_SetReportBufferTime").back().args, std::vector<std::string>{"30"});
    Pump();
    EXPECT_EQ(Seen(), "joined");
    auto lines = Lines("OBX1B333 NubrexVoiceBehaviour OnJoinRoom");
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 tests for a prefix. The member ID that follows is chosen by the
    // library, so it is left out here and read from the line further down.
    EXPECT_EQ(lines[0].rfind("OBX1B333 NubrexVoiceBehaviour OnJoinRoom(JoinTeam回调函数), code = NQ_ON_JOINROOM_SUCC, roomName = team-1, memberID = ", 0), 0u);

    // Mic and speaker both on, twice: two callbacks, then only the two "already open" lines.
    Run("V.VoiceManager.updateChatMuteConfig(mute(true, true), (ok) => seen.push('mute ' + ok))");
    Run("V.VoiceManager.updateChatMuteConfig(mute(true, true), (ok) => seen.push('again ' + ok))");
    // One call with both switches on gives two callbacks, one for the microphone and one for the
    // speaker. The second call changes nothing and adds none.
    EXPECT_EQ(Seen(), "joined|mute true|mute true");
    // Microphone and speaker each log one line per call, so two calls make four, including the two
    // that only say the device is already open.
    EXPECT_EQ(Lines("OBX1B333 NubrexVoiceBehaviour 试图开启").size(), 4u);
    EXPECT_TRUE(B()->m_bMicOpened && B()->m_bSpeakerOpened);

    // A failed quit still clears both flags and calls back.
    voice::SetQuitCode(99);
    Run("V.VoiceManager.exitChat(() => seen.push('left'))");
    // Checked before Pump: leaving switches reporting off during the call and does not wait for
    // the quit notice.
    EXPECT_EQ(voice::Calls().Calls("NubrexVoice_EnableReportALL").back().args, std::vector<std::string>{"0"});
    Pump();
    EXPECT_EQ(Seen(), "joined|mute true|mute true|left");
    EXPECT_FALSE(B()->m_bMicOpened || B()->m_bSpeakerOpened);
    // The quit notice names the member the join gave.
    std::string member = lines[0].substr(lines[0].rfind(' ') + 1);
    EXPECT_EQ(Lines("OBX1B333 NubrexVoiceBehaviour OnExitRoom").at(0),
              "OBX1B333 NubrexVoiceBehaviour OnExitRoom(JoinTeam回调函数), code = 99, roomName = team-1, memberID = " + member);
}

TEST_F(VoiceTest, MicrophoneWithoutPermissionAnswersFalse) {
    // The join notice is not pumped; the microphone request below gets its answer without it.
    Run("V.VoiceManager.joinChat(room('r'), () => {})");
    // Makes OpenMic fail. The callback must then say false and the flag must stay clear, or the
    // behaviour would later take the microphone for already open.
    voice::SetResult("NubrexVoice_OpenMic", 12291);
    Run("V.VoiceManager.updateChatMuteConfig(mute(true, false), (ok) => seen.push('mute ' + ok))");
    EXPECT_EQ(Seen(), "mute false");
    EXPECT_FALSE(B()->m_bMicOpened);
    // The line says that closing the speaker was tried but it is already closed. It calls nothing
    // back, so the one "mute false" above belongs to the microphone.
    EXPECT_EQ(Lines("OBX1B333 NubrexVoiceBehaviour 试图关闭扬声器, 但是扬声器已经处于关闭状态").size(), 1u);
}

TEST_F(VoiceTest, ReportAnswersByTheEngineCodeAndTheVerdictComesLater) {
    Run("V.VoiceManager.joinChat(room('r'), () => {})");
    struct Case {
        int32_t code;
        std::string seen;
    };
    // retID is 0 for code 0 and 1 for the two failures. Code 12300 has its own text, saying that
    // no voice message from other players was found in about the last 20 seconds; code 7 gets the
    // general failure text.
    const std::vector<Case> cases = {
        {0, "report 0 0 举报成功"},
        {12300, "report 1 12300 未发现近20s有来自其他玩家的语音消息，系统无法进行判定"},
        {7, "report 1 7 举报失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // Empties the list each round, so that each case compares its own answer alone.
        Run("seen = []");
        voice::SetResult("NubrexVoice_ReportPlayer", c.code);
        Run("report()");
        EXPECT_EQ(Seen(), c.seen);
    }
    Pump();  // the verdict of the first report
    // The loop left code 7 in place, and a successful report is needed here for a verdict to
    // follow.
    voice::SetResult("NubrexVoice_ReportPlayer", 0);
    voice::SetReportNotice(5, "guilty");
    Run("seen = []; report()");
    Pump();
    EXPECT_EQ(Seen(), "report 0 0 举报成功|verdict 5 guilty");
    EXPECT_EQ(voice::Calls().Calls("NubrexVoice_ReportPlayer").back().args, (std::vector<std::string>{"0", ""}));
}

TEST_F(VoiceTest, PermissionChecks) {
    // Grants recording only, so the two checks have to differ: TestMic answers true and TestVoice
    // false, both within the call.
    voice::SetPermission("android.permission.RECORD_AUDIO", true);
    Run("V.VoiceManager.TestMic((ok) => seen.push('mic ' + ok)); V.VoiceManager.TestVoice((ok) => seen.push('bt ' + ok))");
    EXPECT_EQ(Seen(), "mic true|bt false");
    EXPECT_EQ(Lines("OBX1B333 NubrexVoiceBehaviour Test"),
              (std::vector<std::string>{"OBX1B333 NubrexVoiceBehaviour TestMic TRUE", "OBX1B333 NubrexVoiceBehaviour TestVoice FALSE"}));
}

TEST_F(VoiceTest, NoticesAfterAResetAreDroppedAndADestroyedBehaviourIgnoresCalls) {
    int joined = 0;
    auto p = std::make_shared<VoiceParam>();
    p->roomName = "r";
    // Called from C++ rather than from a script, so the counter outlives the script environment
    // that is reset next. A notice delivered by mistake would show as 1.
    VoiceManager::joinChat(p, [&] { ++joined; });
    mgr().ResetJSEnv(std::nullopt);
    Pump();
    EXPECT_EQ(joined, 0);
    cp::engine::Engine::Get().DestroyImmediate(cp::engine::Engine::Get().FindNode("NubrexVoiceBehaviour"));
    // Forgets the first join, so that the count below covers only the call made after the node was
    // destroyed.
    voice::Calls().Clear();
    VoiceManager::joinChat(p, [&] { ++joined; });
    EXPECT_EQ(voice::Calls().Count("NubrexVoice_JoinTeamRoom"), 0u);
}

// The game-cloud core brought up (as a resource update does): the engine's first successful Init links to it.
TEST_F(VoiceTest, TheFirstInitLinksTheEngineToAGameCloudCoreThatIsUp) {
    cp::testing::InFreshProcess([&] {
        cp::sdk::nubrex::Reset();
        ASSERT_EQ(Nubrex::INubrex::Instance().Initialize(std::make_shared<Nubrex::InitializeInfo>(100000001, "k")).ErrorCode,
                  Nubrex::ErrorCode::Success);
        // Two joins with a single link: the second must find the engine already initialized and
        // not ask the library for a link again.
        Run("V.VoiceManager.createChat(room('a'), () => {}); V.VoiceManager.joinChat(room('b'), () => {})");
        EXPECT_EQ(voice::Calls().Calls("NubrexVoice_SetAppInfo").at(0).args.at(2), "open-7");
        EXPECT_EQ(voice::Calls().Calls("NubrexVoice_GetCoreLink").size(), 1u);
        EXPECT_EQ(cp::sdk::nubrex::Calls().Calls("nubrex_set_sonvex_netshareeq_instance").size(), 1u);
        EXPECT_EQ(cp::sdk::nubrex::Calls().Calls("nubrex_set_sonvex_netshareeq_instance").at(0).args,
                  std::vector<std::string>{"ptr"});
    });
}

// A link the library cannot make is only logged: the engine is up and joins.
TEST_F(VoiceTest, ALinkTheLibraryRefusesIsLoggedAndTheEngineGoesOn) {
    cp::testing::InFreshProcess([&] {
        // Made inside the fresh process's own function, so it captures what is logged while that
        // function runs.
        cp::engine::LogCapture log;
        cp::sdk::nubrex::Reset();
        voice::SetCoreLinkVersion(0);
        Nubrex::INubrex::Instance().Initialize(std::make_shared<Nubrex::InitializeInfo>(100000001, "k"));
        Run("V.VoiceManager.createChat(room('a'), () => {})");
        // InitId = 0 shows that the engine's own start succeeded although the link failed.
        EXPECT_EQ(Lines("OBX1B333 NubrexVoiceBehaviour createChat, InitId = "),
                  std::vector<std::string>{"OBX1B333 NubrexVoiceBehaviour createChat, InitId = 0"});
        EXPECT_TRUE(log.Contains(cp::engine::LogType::Warning,
                                 "NubrexVoice could not link to the game-cloud core: no link of version 1"));
        EXPECT_EQ(cp::sdk::nubrex::Calls().Count("nubrex_set_sonvex_netshareeq_instance"), 0u);
        EXPECT_EQ(voice::Calls().Count("NubrexVoice_JoinTeamRoom"), 1u);
    });
}

// Without the core nothing is linked.
TEST_F(VoiceTest, WithoutAGameCloudCoreNothingIsLinked) {
    // Nothing brought the core up in this process, because the two cases above do so in processes
    // of their own.
    Run("V.VoiceManager.createChat(room('a'), () => {})");
    EXPECT_EQ(voice::Calls().Count("NubrexVoice_GetCoreLink"), 0u);
    EXPECT_EQ(voice::Calls().Count("NubrexVoice_JoinTeamRoom"), 1u);
}

}  // namespace
