/*
 * Runs the voice chat room for scripts in three layers. EnginexVoice forwards facade calls to
 * NubrexVoiceBehaviour, which keeps the room name, the microphone and speaker flags and the
 * script's callbacks, and which drives NubrexVoiceEngine, a wrapper over the native library.
 * Results come back by polling: Update calls Poll, and Poll passes join, quit and report notices
 * to the handlers that the behaviour subscribed. The engine needs SetAppInfo, then Init, before
 * its room and audio calls; the first createChat or joinChat does both. Permission tests work
 * without a room.
 */
#include "account/EnginexVoice.h"

#include <algorithm>
#include <cstring>

#include "cloud/core/Nubrex.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scenode.h"
#include "platform/sdk/nubrex.h"
#include "platform/sdk/nubrex_voice.h"

namespace nubrex_voice {

// Names just the two success codes that the log is searched for by name; any other code is written
// as its number.
std::string CompleteCodeName(int32_t code) {
    switch (code) {
        case NQ_ON_JOINROOM_SUCC: return "NQ_ON_JOINROOM_SUCC";
        case NQ_ON_QUITROOM_SUCC: return "NQ_ON_QUITROOM_SUCC";
        default: return std::to_string(code);
    }
}

namespace {

// The engine over the native library: every operation but SetAppInfo and Init needs a successful Init.
class NubrexVoiceEngine final : public INubrexVoice {
public:
    int32_t SetAppInfo(const std::string& appID, const std::string& appKey, const std::string& openID) override {
        int32_t r = NubrexVoice_SetAppInfo(appID.c_str(), appKey.c_str(), openID.c_str());
        // Follows the latest call, so a failed second SetAppInfo shuts Init again, though an
        // engine that is already initialised keeps working.
        appInfoSet_ = r == NUBREX_VOICE_SUCC;
        return r;
    }
    int32_t Init() override {
        if (!appInfoSet_) {
            cp::engine::EngineLog::Info("please set appinfo first");
            return NUBREX_VOICE_NEED_SETAPPINFO;
        }
        // A repeated Init succeeds without reaching the library again.
        if (initialised_) return NUBREX_VOICE_SUCC;
        int32_t r = NubrexVoice_Init();
        if (r != NUBREX_VOICE_SUCC) {
            cp::engine::EngineLog::Info("Init NubrexVoice failed!");
            return r;
        }
        // Set on success alone, so after a failure the other operations stay shut and Init may be
        // called again. The core link comes afterwards and cannot change the result.
        initialised_ = true;
        LinkToCore();
        return NUBREX_VOICE_SUCC;
    }
    int32_t SetMode(NubrexVoiceMode mode) override { return Ready(NubrexVoice_SetMode, static_cast<int32_t>(mode)); }
    int32_t SetReportBufferTime(int32_t seconds) override { return Ready(NubrexVoice_SetReportBufferTime, seconds); }
    int32_t EnableReportALL(bool enable) override { return Ready(NubrexVoice_EnableReportALL, enable ? 1 : 0); }
    int32_t JoinTeamRoom(const std::string& room, int32_t ms) override { return Ready(NubrexVoice_JoinTeamRoom, room.c_str(), ms); }
    int32_t QuitRoom(const std::string& room, int32_t ms) override { return Ready(NubrexVoice_QuitRoom, room.c_str(), ms); }
    int32_t OpenMic() override { return Ready(NubrexVoice_OpenMic); }
    int32_t CloseMic() override { return Ready(NubrexVoice_CloseMic); }
    int32_t OpenSpeaker() override { return Ready(NubrexVoice_OpenSpeaker); }
    int32_t CloseSpeaker() override { return Ready(NubrexVoice_CloseSpeaker); }
    int32_t ReportPlayer(const std::vector<std::string>& openIds, int32_t count, const std::string& info) override {
        std::vector<const char*> ids;
        // The array holds pointers into openIds, which the caller keeps alive for the length of
        // the call.
        for (const auto& id : openIds) ids.push_back(id.c_str());
        // The count may not run past the array: 5 with two ids becomes 2. An empty list is passed
        // as a null pointer with a count of 0 at most.
        count = std::min<int32_t>(count, static_cast<int32_t>(ids.size()));
        return Ready(NubrexVoice_ReportPlayer, ids.empty() ? nullptr : ids.data(), count, info.c_str());
    }
    int32_t Pause() override { return Ready(NubrexVoice_Pause); }
    int32_t Resume() override { return Ready(NubrexVoice_Resume); }
    int32_t Poll() override {
        if (!initialised_) return NUBREX_VOICE_NEED_INIT;
        // One call takes at most 1000 notices. With a count of zero or below, the loop does not
        // run.
        std::vector<NubrexVoice_Notice> notices(1000);
        int32_t n = NubrexVoice_Poll(notices.data(), static_cast<int32_t>(notices.size()));
        for (int32_t i = 0; i < n; ++i) {
            const auto& notice = notices[i];
            // The text field may be filled to its last byte without a terminator, so the length is
            // bounded by the field's size.
            std::string text(notice.text, strnlen(notice.text, sizeof notice.text));
            // Copies: a handler may subscribe another.
            if (notice.kind == NubrexVoice_NoticeJoin)
                for (auto h : OnJoinRoomComplete) h(notice.code, text, notice.memberID);
            else if (notice.kind == NubrexVoice_NoticeQuit)
                for (auto h : OnQuitRoomComplete) h(notice.code, text, notice.memberID);
            else if (notice.kind == NubrexVoice_NoticeReport)
                for (auto h : OnReportPlayer) h(notice.code, text);
        }
        return NUBREX_VOICE_SUCC;
    }
    bool IsPermissionGranted(const std::string& permission) override {
        // Does not go through Ready, so TestMic and TestVoice can ask before any room was created.
        return NubrexVoice_IsPermissionGranted(permission.c_str()) != 0;
    }

private:
    // The game-cloud core, when this run brought it up, shares its network with the voice engine. A failure only
    // costs that sharing: it is logged and the engine goes on.
    static void LinkToCore() {
        if (!Nubrex::NubrexCommon::InitializeInfo()) return;
        // The core names the link version it speaks, the voice library is asked for a link of just
        // that version, and the core then receives it. Null means that the library offers none for
        // that version.
        int32_t version = nubrex_get_sonvex_netshareeq_apiversion();
        void* link = NubrexVoice_GetCoreLink(version);
        if (!link) {
            cp::engine::EngineLog::Warning("NubrexVoice could not link to the game-cloud core: no link of version " +
                                           std::to_string(version));
            return;
        }
        nubrex_set_sonvex_netshareeq_instance(link);
        cp::engine::EngineLog::Info("NubrexVoice linked to the game-cloud core, version " + std::to_string(version));
    }
    // The gate for native calls that need an initialised engine: without one the library is not
    // touched and the caller gets NUBREX_VOICE_NEED_INIT. Arguments are numbers and raw pointers
    // passed by value, so the strings behind them must live until the call returns.
    template <class F, class... A>
    int32_t Ready(F entry, A... args) {
        return initialised_ ? entry(args...) : NUBREX_VOICE_NEED_INIT;
    }
    // appInfoSet_ opens Init and initialised_ opens the rest; nothing in this class sets
    // initialised_ back to false.
    bool appInfoSet_ = false;
    bool initialised_ = false;
};

}  // namespace

INubrexVoice* NubrexVoice::GetEngine() {
    // The initialiser of a local static runs once, at the first call, so every caller shares one
    // engine and the Android set-up precedes its first use. Callers must not delete the pointer.
    static NubrexVoiceEngine* engine = [] {
        auto* e = new NubrexVoiceEngine;  // kept for the run
        NubrexVoice_AndroidInit();        // its result is not needed
        return e;
    }();
    return engine;
}

}  // namespace nubrex_voice

using namespace VozIrarozari;
using nubrex_voice::CompleteCodeName;

namespace {

constexpr const char* kVoiceObject = "NubrexVoiceBehaviour";
const std::string kTag = "OBX1B333 NubrexVoiceBehaviour ";

void Log(const std::string& text) { ScriptLog(kTag + text); }

}  // namespace

void NubrexVoiceBehaviour::createChat(std::shared_ptr<VoiceParam> param, VoidCallback callback) {
    std::string room = param ? param->roomName : std::string();
    Log("createChat, roomName = " + room);
    // Stored before the join starts and run later from OnJoinRoom, when Poll delivers the notice.
    // A missing parameter means an empty room name.
    m_JoinRoomCallBack = std::move(callback);
    CreateEngineAndJoinRoom(param ? *param : VoiceParam{});
}

void NubrexVoiceBehaviour::joinChat(std::shared_ptr<VoiceParam> param, VoidCallback callback) {
    std::string room = param ? param->roomName : std::string();
    Log("joinChat, roomName = " + room);
    // Shares the slot and the path of createChat: either call creates the engine if needed and
    // then joins the room, and the later one replaces the callback of the earlier.
    m_JoinRoomCallBack = std::move(callback);
    CreateEngineAndJoinRoom(param ? *param : VoiceParam{});
}

void NubrexVoiceBehaviour::exitChat(VoidCallback callback) {
    Log("exitChat, roomName = " + roomName);
    // Waits for the quit notice; OnExitRoom runs it, not this call.
    m_ExitRoomCallBack = std::move(callback);
    ExitRoom();
}

void NubrexVoiceBehaviour::CreateEngineAndJoinRoom(const VoiceParam& param) {
    roomName = param.roomName;
    // The set-up below, subscriptions included, belongs to the first room. Subscribing again for
    // each room would run every handler once more per notice, so later calls only take the new
    // room name and join.
    if (sVoiceEngine) {
        Log("createChat, sVoiceEngine is not null, roomName = " + roomName + ", createChat returned");
    } else {
        Log("createChat, roomName = " + roomName);
        sVoiceEngine = nubrex_voice::NubrexVoice::GetEngine();
        const auto& settings = AppServiceSettings::Get();
        int32_t r = sVoiceEngine->SetAppInfo(settings.voiceAppId, settings.voiceAppKey, ServiceLoginInfo().OpenId);
        Log("createChat, AppInfoID = " + std::to_string(r));
        r = sVoiceEngine->Init();
        Log("createChat, InitId = " + std::to_string(r));
        // The engine outlives this component: its handlers reach it only while it exists.
        cp::engine::Ref<NubrexVoiceBehaviour> self(this);
        // Each handler keeps its own copy of the reference and tests it on every notice, since the
        // engine holds these handlers for the rest of the run.
        sVoiceEngine->OnJoinRoomComplete.push_back([self](int32_t c, const std::string& n, int32_t m) {
            if (auto* b = self.Get()) b->OnJoinRoom(c, n, m);
        });
        sVoiceEngine->OnQuitRoomComplete.push_back([self](int32_t c, const std::string& n, int32_t m) {
            if (auto* b = self.Get()) b->OnExitRoom(c, n, m);
        });
        sVoiceEngine->OnReportPlayer.push_back([self](int32_t c, const std::string& info) {
            if (auto* b = self.Get()) b->OnReportPlayer(c, info);
        });
    }
    JoinRoom();
}

void NubrexVoiceBehaviour::JoinRoom() {
    // The mode and the report settings are given before the join. The return values are only
    // logged here; the script hears of the join through the notice.
    sVoiceEngine->SetMode(nubrex_voice::NubrexVoiceMode::RealTime);
    sVoiceEngine->SetReportBufferTime(30);
    int32_t r = sVoiceEngine->EnableReportALL(true);
    Log("开启监控玩家语音, ret = " + std::to_string(r));
    r = sVoiceEngine->JoinTeamRoom(roomName, msTimeout);
    Log("JoinTeamRoom, ret = " + std::to_string(r));
}

void NubrexVoiceBehaviour::ExitRoom() {
    // Before any room was created there is no engine to quit with; the engine would answer 4105.
    int32_t r = sVoiceEngine ? sVoiceEngine->QuitRoom(roomName, msTimeout) : nubrex_voice::NUBREX_VOICE_NEED_INIT;
    Log("ExitRoom, ret = " + std::to_string(r));
    // Undoes the EnableReportALL(true) of JoinRoom, and does so even if the quit was refused.
    r = sVoiceEngine ? sVoiceEngine->EnableReportALL(false) : nubrex_voice::NUBREX_VOICE_NEED_INIT;
    Log("关闭监控玩家语音, ret = " + std::to_string(r));
}

void NubrexVoiceBehaviour::OnJoinRoom(int32_t code, const std::string& room, int32_t memberID) {
    Log("OnJoinRoom(JoinTeam回调函数), code = " + CompleteCodeName(code) + ", roomName = " + room +
        ", memberID = " + std::to_string(memberID));
    // The callback takes no argument, so the code and the member are found in the log alone. It
    // stays set and runs again for a later join notice.
    if (m_JoinRoomCallBack) m_JoinRoomCallBack();
}

void NubrexVoiceBehaviour::OnExitRoom(int32_t code, const std::string& room, int32_t memberID) {
    Log("OnExitRoom(JoinTeam回调函数), code = " + CompleteCodeName(code) + ", roomName = " + room +
        ", memberID = " + std::to_string(memberID));
    // The flags describe the room that was just left. Were they still true in the next room,
    // SetMic(true) would stop at "already open" and not reach the engine.
    m_bMicOpened = false;
    m_bSpeakerOpened = false;
    if (m_ExitRoomCallBack) m_ExitRoomCallBack();
}

void NubrexVoiceBehaviour::OnReportPlayer(int32_t code, const std::string& strInfo) {
    Log("OnReportPlayer(ReportPlayer回调函数), nCode = " + CompleteCodeName(code) + ", strInfo = " + strInfo);
    // Delivers the later half of a report: ReportPlayer answers its first callback at once, and
    // this second one runs when a report notice is polled.
    if (!m_ReportCallBack1) return;
    auto p = std::make_shared<VoiceReportCallBackParam>();
    p->nCode = code;
    p->strInfo = strInfo;
    m_ReportCallBack1(p);
}

void NubrexVoiceBehaviour::UpdateChatMuteConfig(std::shared_ptr<VoiceSimpleParam> param, BoolCallback callback) {
    m_UpdateChatMuteConfigCallBack = std::move(callback);
    VoiceSimpleParam p = param ? *param : VoiceSimpleParam{};
    // A true muteMicrophone opens the microphone, and a true muteEarphone opens the speaker. Both
    // setters answer through the same callback, so one update can run it twice, or not at all when
    // neither state changes.
    SetMic(p.muteMicrophone);
    SetSpeaker(p.muteEarphone);
}

void NubrexVoiceBehaviour::SetMic(bool on) {
    auto& cb = m_UpdateChatMuteConfigCallBack;
    if (on) {
        // Asking for the state that already holds is logged and gives the callback no answer.
        if (m_bMicOpened) return Log("试图开启麦克风, 但是麦克风已经处于打开状态");
        int32_t r = sVoiceEngine ? sVoiceEngine->OpenMic() : nubrex_voice::NUBREX_VOICE_NEED_INIT;
        Log("试图开启麦克风, ret = " + std::to_string(r));
        // A missing microphone permission is the one failure reported with false; other error
        // codes are just logged and leave the flag as it was.
        if (r == nubrex_voice::NUBREX_VOICE_PERMISSION_MIC_ERR) {
            if (cb) cb(false);
        } else if (r == nubrex_voice::NUBREX_VOICE_SUCC) {
            m_bMicOpened = true;
            if (cb) cb(true);
        }
    } else {
        if (!m_bMicOpened) return Log("试图关闭麦克风, 但是麦克风已经处于关闭状态");
        // No null test is needed: the flag is true only after a successful OpenMic, and that needs
        // an engine.
        int32_t r = sVoiceEngine->CloseMic();
        Log("试图关闭麦克风, ret = " + std::to_string(r));
        if (r == nubrex_voice::NUBREX_VOICE_SUCC) {
            m_bMicOpened = false;
            if (cb) cb(true);
        }
    }
}

void NubrexVoiceBehaviour::SetSpeaker(bool on) {
    auto& cb = m_UpdateChatMuteConfigCallBack;
    if (on) {
        if (m_bSpeakerOpened) return Log("试图开启扬声器, 但是扬声器已经处于打开状态");
        int32_t r = sVoiceEngine ? sVoiceEngine->OpenSpeaker() : nubrex_voice::NUBREX_VOICE_NEED_INIT;
        Log("试图开启扬声器, ret = " + std::to_string(r));
        // Works like SetMic but has no permission case, so the callback hears of a success with
        // true and of a failure not at all. The flag changes on success alone, which leaves a
        // failed attempt free to be repeated.
        if (r == nubrex_voice::NUBREX_VOICE_SUCC) {
            m_bSpeakerOpened = true;
            if (cb) cb(true);
        }
    } else {
        if (!m_bSpeakerOpened) return Log("试图关闭扬声器, 但是扬声器已经处于关闭状态");
        int32_t r = sVoiceEngine->CloseSpeaker();
        Log("试图关闭扬声器, ret = " + std::to_string(r));
        if (r == nubrex_voice::NUBREX_VOICE_SUCC) {
            m_bSpeakerOpened = false;
            if (cb) cb(true);
        }
    }
}

void NubrexVoiceBehaviour::TestMic(BoolCallback callback) {
    m_TestMicCallBack = std::move(callback);
    // Asks the shared engine directly and leaves sVoiceEngine unset, so the first createChat still
    // runs its full set-up. The callback is checked after the question, which means that a call
    // without one is still logged before it throws.
    bool granted = nubrex_voice::NubrexVoice::GetEngine()->IsPermissionGranted("android.permission.RECORD_AUDIO");
    Log(granted ? "TestMic TRUE" : "TestMic FALSE");
    if (!m_TestMicCallBack) throw Jaspel::NullReferenceException("TestMic: the callback is required");
    m_TestMicCallBack(granted);
}

void NubrexVoiceBehaviour::TestVoice(BoolCallback callback) {
    m_TestVoiceCallBack = std::move(callback);
    // Follows the steps of TestMic with a slot of its own; the permission asked about is the
    // Bluetooth connection, not the microphone.
    bool granted = nubrex_voice::NubrexVoice::GetEngine()->IsPermissionGranted("android.permission.BLUETOOTH_CONNECT");
    Log(granted ? "TestVoice TRUE" : "TestVoice FALSE");
    if (!m_TestVoiceCallBack) throw Jaspel::NullReferenceException("TestVoice: the callback is required");
    m_TestVoiceCallBack(granted);
}

void NubrexVoiceBehaviour::ReportPlayer(VoiceReportCallback callback0, VoiceReportInfoCallback callback1) {
    m_ReportCallBack0 = std::move(callback0);
    m_ReportCallBack1 = std::move(callback1);
    auto result = std::make_shared<VoiceReportResult>();
    result->retData = std::make_shared<VoiceReportResultData>();
    if (!sVoiceEngine) {
        result->retID = CommonResultID::fail;
        // Set here without asking the engine, as there is none before the first room; in the other
        // branch errCode is the engine's own return value.
        result->retData->errCode = -100;
        result->retData->errMsg = "举报失败，语音聊天室还没创建";
    } else {
        // Names no player: the empty list reaches the library as a null pointer and a count of 0.
        int32_t r = sVoiceEngine->ReportPlayer({}, 0, "");
        Log("举报玩家, ret = " + std::to_string(r));
        result->retData->errCode = r;
        if (r == nubrex_voice::NUBREX_VOICE_SUCC) {
            result->retID = CommonResultID::success;
            result->retData->errMsg = "举报成功";
        } else if (r == nubrex_voice::NUBREX_VOICE_NOTHING_TO_REPORT) {
            result->retID = CommonResultID::fail;
            result->retData->errMsg = "未发现近20s有来自其他玩家的语音消息，系统无法进行判定";
        } else {
            result->retID = CommonResultID::fail;
            result->retData->errMsg = "举报失败";
        }
    }
    // Runs before this method returns, whatever the outcome; callback1 stays stored for the
    // notice.
    if (m_ReportCallBack0) m_ReportCallBack0(result);
}

void NubrexVoiceBehaviour::VoiceEnginePause() {
    // May be called before any room exists, as there is nothing to pause then; the engine's return
    // value is dropped.
    if (sVoiceEngine) sVoiceEngine->Pause();
}
void NubrexVoiceBehaviour::VoiceEngineResume() {
    if (sVoiceEngine) sVoiceEngine->Resume();
}

void NubrexVoiceBehaviour::Update() {
    // The pump for all notices: without it no join, exit or report callback would run. The
    // callbacks therefore run inside this update.
    if (sVoiceEngine) sVoiceEngine->Poll();
}

namespace VozIrarozari {

void EnginexVoice::Init() {
    auto* node = cp::engine::Engine::Get().FindNode(kVoiceObject);
    // A node without the component does not count, so the reference taken below always points to a
    // real behaviour. A repeated Init finds the existing one and adds no second.
    if (!node || !node->GetComponent<NubrexVoiceBehaviour>()) {
        node = cp::engine::Scenode::Create(kVoiceObject);
        node->AddComponent<NubrexVoiceBehaviour>();
        cp::engine::DontDestroyOnLoad(node);
    }
    // Held as a Ref and not as a raw pointer, so that the forwards below can notice when the
    // component is gone.
    behaviour = cp::engine::Ref<NubrexVoiceBehaviour>(node->GetComponent<NubrexVoiceBehaviour>());
    VoiceManager::mVoice = std::shared_ptr<IVoice>(std::shared_ptr<IVoice>(), this);  // the singleton lives for the run
}

// Every forward needs the behaviour: once it was destroyed, the call does nothing.
void EnginexVoice::createChat(std::shared_ptr<VoiceParam> _param, VoidCallback _callback) {
    if (auto* b = behaviour.Get()) b->createChat(std::move(_param), std::move(_callback));
}
void EnginexVoice::joinChat(std::shared_ptr<VoiceParam> _param, VoidCallback _callback) {
    if (auto* b = behaviour.Get()) b->joinChat(std::move(_param), std::move(_callback));
}
void EnginexVoice::exitChat(VoidCallback _callback) {
    if (auto* b = behaviour.Get()) b->exitChat(std::move(_callback));
}
void EnginexVoice::updateChatMuteConfig(std::shared_ptr<VoiceSimpleParam> _param, BoolCallback _callback) {
    if (auto* b = behaviour.Get()) b->UpdateChatMuteConfig(std::move(_param), std::move(_callback));
}
void EnginexVoice::ReportPlayer(VoiceReportCallback _callback0, VoiceReportInfoCallback _callback1) {
    if (auto* b = behaviour.Get()) b->ReportPlayer(std::move(_callback0), std::move(_callback1));
}
void EnginexVoice::TestMic(BoolCallback _callback) {
    if (auto* b = behaviour.Get()) b->TestMic(std::move(_callback));
}
void EnginexVoice::TestVoice(BoolCallback _callback) {
    if (auto* b = behaviour.Get()) b->TestVoice(std::move(_callback));
}

// Has to run before scripts use the voice facade, since Init is what fills VoiceManager::mVoice.
void InstallVoiceService() { EnginexVoice::Inst().Init(); }

}  // namespace VozIrarozari
