#pragma once
// Sharing behind the share facade: the share request with its default link and extra JSON per share type,
// sent through the friend service, whose base results reach the script; the gallery save that copies an image
// of the data folder into the device's gallery. Local paths are confined to the data folder as the file API
// confines them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "account/AppServiceCommon.h"
#include "account/Velk.h"
#include "core/host/Singleton.h"
#include "core/services/Bridges.h"

namespace VozIrarozari {

class Nubrex4Share : public SingletonBase<Nubrex4Share> {
public:
    enum class ShareScene : int32_t { Scene0, Scene1, Scene2, Scene3, Scene4, Scene5, Scene6 };
    static constexpr int32_t Friend_REQ_TEXT = 10000, Friend_REQ_INVITE = 10003,
                             Friend_REQ_KR_CHANNEL_START_LIVE = 10015, Friend_REQ_KR_NATIVE_GAME_PAGE = 10017;

    std::vector<ShareDelegate> ShareEvent;
    static inline EnvCallback<std::shared_ptr<ShareResult>> m_callback;

    // Subscribes to the friend service's base results.
    void Init() override;
    void Share(int32_t type, const std::string& strtitle, const std::string& strcontent, const std::string& user,
               const std::string& thumpath, const std::string& imagepath, const std::string& mediapath,
               const std::string& strurl, const std::string& query, const std::string& extrajson,
               SendOrShare sendorshare, ShareCallback callback, const std::string& appID);
    void ShareCallBack(std::shared_ptr<Velk::VelkBaseResult> r);
    // Either messaging app is installed.
    static bool CheckSharePlatform();
    static std::string GetFrom();
    static std::string GetDefaultLink(int32_t type, const std::string& query, const std::string& appID);
    static std::string GetDefaultExtraJson(const std::string& query);
    static std::string GetDefaultExtraJson4INVITE(const Velk::VelkFriendReqInfo& info, const std::string& query,
                                                  const std::string& appID);
    static int32_t ConvertToVelkFriendReqType(ShareScene) { return Friend_REQ_TEXT; }
    void NoticeGivenDonner(const std::string& targetOpenId);
    void SendPhoto(ShareScene, const std::string&, const std::string&) {}
    void SendInvite(ShareScene, const std::string&, const std::string&) {}
};

class EnginexShare : public SingletonBase<EnginexShare>, public IShare {
public:
    void Init() override;
    void Share(std::shared_ptr<ShareParam> _param, ShareCallback _callback) override;
    // Captured at the frame's end by the persistent "EnginexScreenShot" object.
    void ScreenShot(std::shared_ptr<ScreenShotParam> _param, ScreenShotCallback _callback) override;
};

// The install the account service calls once the account SDK is up.
void InstallShareService();

}  // namespace VozIrarozari
