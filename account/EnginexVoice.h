#pragma once
// Team voice chat behind the voice facade: the one voice engine over the native voice library, created on the
// first create or join and polled every frame by the persistent "NubrexVoiceBehaviour" object, whose
// notifications become the script's callbacks (dropped once the environment that asked is gone).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "account/AppServiceCommon.h"
#include "core/host/Singleton.h"
#include "core/services/Bridges.h"
#include "platform/engine/Component.h"

namespace nubrex_voice {

enum NubrexVoiceErr : int32_t {
    NUBREX_VOICE_SUCC = 0,
    NUBREX_VOICE_NEED_SETAPPINFO = 4098,
    NUBREX_VOICE_NEED_INIT = 4105,
    NUBREX_VOICE_PERMISSION_MIC_ERR = 12291,
    NUBREX_VOICE_NOTHING_TO_REPORT = 12300,
};
enum NubrexVoiceCompleteCode : int32_t { NQ_ON_JOINROOM_SUCC = 8193, NQ_ON_QUITROOM_SUCC = 8198 };
enum class NubrexVoiceMode : int32_t { RealTime = 0 };

// The completion code's name, or its number when it has none here.
std::string CompleteCodeName(int32_t code);

class INubrexVoice {
public:
    using RoomHandler = std::function<void(int32_t code, const std::string& roomName, int32_t memberID)>;
    using ReportHandler = std::function<void(int32_t code, const std::string& strInfo)>;
    virtual ~INubrexVoice() = default;
    virtual int32_t SetAppInfo(const std::string& appID, const std::string& appKey, const std::string& openID) = 0;
    virtual int32_t Init() = 0;
    virtual int32_t SetMode(NubrexVoiceMode mode) = 0;
    virtual int32_t SetReportBufferTime(int32_t seconds) = 0;
    virtual int32_t EnableReportALL(bool enable) = 0;
    virtual int32_t JoinTeamRoom(const std::string& roomName, int32_t msTimeout) = 0;
    virtual int32_t QuitRoom(const std::string& roomName, int32_t msTimeout) = 0;
    virtual int32_t OpenMic() = 0;
    virtual int32_t CloseMic() = 0;
    virtual int32_t OpenSpeaker() = 0;
    virtual int32_t CloseSpeaker() = 0;
    virtual int32_t ReportPlayer(const std::vector<std::string>& openIds, int32_t count, const std::string& info) = 0;
    virtual int32_t Pause() = 0;
    virtual int32_t Resume() = 0;
    // Fetches up to 1000 pending notifications and raises their events on the calling thread.
    virtual int32_t Poll() = 0;
    virtual bool IsPermissionGranted(const std::string& permission) = 0;
    std::vector<RoomHandler> OnJoinRoomComplete, OnQuitRoomComplete;
    std::vector<ReportHandler> OnReportPlayer;
};

class NubrexVoice {
public:
    // The one engine, created on the first call (the platform side set up with the app context and activity).
    static INubrexVoice* GetEngine();
};

}  // namespace nubrex_voice

class NubrexVoiceBehaviour : public cp::engine::Component {
public:
    nubrex_voice::INubrexVoice* sVoiceEngine = nullptr;
    static constexpr int32_t msTimeout = 10000;
    std::string roomName = "test123456";
    VozIrarozari::EnvCallback<> m_JoinRoomCallBack, m_ExitRoomCallBack;
    VozIrarozari::EnvCallback<bool> m_UpdateChatMuteConfigCallBack, m_TestMicCallBack, m_TestVoiceCallBack;
    VozIrarozari::EnvCallback<std::shared_ptr<VozIrarozari::VoiceReportResult>> m_ReportCallBack0;
    VozIrarozari::EnvCallback<std::shared_ptr<VozIrarozari::VoiceReportCallBackParam>> m_ReportCallBack1;
    bool m_bMicOpened = false;
    bool m_bSpeakerOpened = false;

    void createChat(std::shared_ptr<VozIrarozari::VoiceParam> param, VozIrarozari::VoidCallback callback);
    void joinChat(std::shared_ptr<VozIrarozari::VoiceParam> param, VozIrarozari::VoidCallback callback);
    void exitChat(VozIrarozari::VoidCallback callback);
    void UpdateChatMuteConfig(std::shared_ptr<VozIrarozari::VoiceSimpleParam> param, VozIrarozari::BoolCallback callback);
    void TestMic(VozIrarozari::BoolCallback callback);
    void TestVoice(VozIrarozari::BoolCallback callback);
    void ReportPlayer(VozIrarozari::VoiceReportCallback callback0, VozIrarozari::VoiceReportInfoCallback callback1);
    void VoiceEnginePause();
    void VoiceEngineResume();
    void Update() override;

private:
    void CreateEngineAndJoinRoom(const VozIrarozari::VoiceParam& param);
    void JoinRoom();
    void ExitRoom();
    void OnJoinRoom(int32_t code, const std::string& room, int32_t memberID);
    void OnExitRoom(int32_t code, const std::string& room, int32_t memberID);
    void OnReportPlayer(int32_t code, const std::string& strInfo);
    void SetMic(bool on);
    void SetSpeaker(bool on);
};

namespace VozIrarozari {

class EnginexVoice : public SingletonBase<EnginexVoice>, public IVoice {
public:
    // Creates the persistent "NubrexVoiceBehaviour" object when there is none and installs this service.
    void Init() override;
    VoidCallback GetCallBack() override { return m_callback; }
    void createChat(std::shared_ptr<VoiceParam> _param, VoidCallback _callback) override;
    void joinChat(std::shared_ptr<VoiceParam> _param, VoidCallback _callback) override;
    void exitChat(VoidCallback _callback) override;
    void updateChatMuteConfig(std::shared_ptr<VoiceSimpleParam> _param, BoolCallback _callback) override;
    void ReportPlayer(VoiceReportCallback _callback0, VoiceReportInfoCallback _callback1) override;
    void TestMic(BoolCallback _callback) override;
    void TestVoice(BoolCallback _callback) override;

    VoidCallback m_callback;
    cp::engine::Ref<NubrexVoiceBehaviour> behaviour;
};

// The install the account service calls once the account SDK is up.
void InstallVoiceService();

}  // namespace VozIrarozari
