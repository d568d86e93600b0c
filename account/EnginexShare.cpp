/*
 * Sends share requests through the friend service, passes screenshots to a persistent component
 * and saves images to the device's gallery. EnginexShare::Share unpacks the script's parameters,
 * and Nubrex4Share::Share builds the request, filling in a default link and extra JSON where the
 * script gave none. The outcome comes back separately: the static handler that Init subscribes
 * calls ShareCallBack, which serves the ShareEvent listeners and then the one stored callback. The
 * gallery save stands apart: it checks the permission, asks for it if needed, reads the file and
 * reports through its own callback, with native answers posted to the engine first.
 */
#include "account/EnginexShare.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "account/AppUtils.h"
#include "account/PravikJson.h"
#include "account/PreLoginServices.h"
#include "account/ScreenShotBehaviour.h"
#include "core/services/FileSystemManager.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scenode.h"
#include "platform/sdk/nubrex_share.h"

namespace VozIrarozari {
namespace {

using nlohmann::ordered_json;

// Puts values[i] in place of the first "{i}" and leaves any further copy of that mark alone:
// "a={0}&b={1}" with "7" and "kr" becomes "a=7&b=kr". A value whose mark is absent is skipped.
std::string Format(std::string pattern, const std::vector<std::string>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::string mark = "{" + std::to_string(i) + "}";
        if (auto at = pattern.find(mark); at != std::string::npos) pattern.replace(at, mark.size(), values[i]);
    }
    return pattern;
}

// Keeps an absent text apart from an empty one: the first becomes JSON null, the second "".
ordered_json Nullable(const Velk::Text& text) { return text ? ordered_json(*text) : ordered_json(nullptr); }

// A web address is passed as it is.
std::string SharePath(const std::string& path) {
    // rfind with position 0 can match only at the start, which makes it a prefix test; it is
    // case-sensitive. An empty path means no file and must not be resolved. What ResolveLocalFile
    // refuses comes out as std::invalid_argument, which Share catches.
    if (path.empty() || path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0) return path;
    return FileSystemManager::ResolveLocalFile(path).string();
}

// The friend service's base results, relayed on the main thread by the adapter.
const Velk::OnResultHandler<Velk::VelkBaseResult>& ShareHandler() {
    // One static object, so that the remove and the add in Init name the same handler.
    static const Velk::OnResultHandler<Velk::VelkBaseResult> handler(
        [](std::shared_ptr<Velk::VelkBaseResult> r) { Nubrex4Share::Inst().ShareCallBack(std::move(r)); });
    return handler;
}

Velk::IFriendService& FriendService() {
    auto* friends = Velk::UnionAdapterAPI::GetFriendService();
    if (!friends) throw std::runtime_error("the account adapter has no friend service");
    return *friends;
}

// The adapter's account result: its channel and open id (absent before any login).
std::shared_ptr<Velk::VelkLoginResult> AccountResult() {
    // The result is not null even without a service or a login, so callers dereference it
    // unchecked and need defaults only for its fields.
    auto* account = Velk::UnionAdapterAPI::GetAccountService();
    auto ret = account ? account->GetAccountResult() : nullptr;
    return ret ? ret : std::make_shared<Velk::VelkLoginResult>();
}

}  // namespace

// ---- Nubrex4Share ----------------------------------------------------------------------------------------------

void Nubrex4Share::Init() {
    // Removing first keeps a repeated Init from subscribing twice, which would bring each result
    // to ShareCallBack two times.
    FriendService().remove_FriendBaseEvents(ShareHandler());
    FriendService().add_FriendBaseEvents(ShareHandler());
}

void Nubrex4Share::Share(int32_t type, const std::string& strtitle, const std::string& strcontent,
                         const std::string& user, const std::string& thumpath, const std::string& imagepath,
                         const std::string& mediapath, const std::string& strurl, const std::string& query,
                         const std::string& extrajson, SendOrShare sendorshare, ShareCallback callback,
                         const std::string& appID) {
    // There is one slot: a new share replaces the callback of the one before, even if that one has
    // not been answered yet.
    m_callback = std::move(callback);
    auto account = AccountResult();
    auto request = std::make_shared<Velk::VelkFriendReqInfo>();
    // Type 0 stands for an invite and becomes 10003; other values pass unchanged. The code below
    // has to test request->Type, since the type argument may still be 0.
    request->Type = type == 0 ? Friend_REQ_INVITE : type;
    request->Title = strtitle;
    request->Description = strcontent;
    request->User = user;
    request->Link = strurl;
    try {
        request->ThumbPath = SharePath(thumpath);
        request->ImagePath = SharePath(imagepath);
        request->MediaPath = SharePath(mediapath);
    } catch (const std::invalid_argument& refused) {
        // Nothing is sent for a file outside the data folder; the script learns why.
        if (m_callback) {
            auto r = std::make_shared<ShareResult>();
            r->retID = CommonResultID::fail;
            r->errMsg = refused.what();
            m_callback(r);
        }
        return;
    }
    if (strurl.empty()) request->Link = GetDefaultLink(request->Type, query, appID);
    std::string extra = extrajson;
    // Built after the paths and the description are in the request, because the invite form reads
    // ThumbPath and Description from it. JSON given by the script is sent unchanged.
    if (extra.empty())
        extra = request->Type == Friend_REQ_INVITE ? GetDefaultExtraJson4INVITE(*request, query, appID)
                                                   : GetDefaultExtraJson(query);
    request->ExtraJson = extra;
    // A live-start share goes to "Lumio" whichever account is logged in; other types follow the
    // login's channel, which is empty before any login.
    std::string channel =
        request->Type == Friend_REQ_KR_CHANNEL_START_LIVE ? "Lumio" : account->Channel.value_or("");
    ScriptLog("OBX1B103 Nubrex4Share Share, 参数 = " + request->ToString() + ", channel = " + channel +
              "sendorshare = " + (sendorshare == SendOrShare::Share ? "Share" : "Send"));
    if (sendorshare == SendOrShare::Share)
        FriendService().Share(request, channel);
    else
        FriendService().SendMessage(request, channel);
}

void Nubrex4Share::ShareCallBack(std::shared_ptr<Velk::VelkBaseResult> r) {
    if (!r) return;
    // Listeners get the raw return code, and get it even when no callback is stored. The callback
    // is told just success (code 0) or fail, plus the message.
    for (const auto& handler : ShareEvent) handler(Jaspel::HostObject::Box<int32_t>(r->RetCode));
    ScriptLog("OBX1B103 ShareCallBack baseResult, RetCode = " + std::to_string(r->RetCode) +
              ", RetMsg = " + r->RetMsg.value_or("") + ", ExtraJson = " + r->ExtraJson.value_or(""));
    if (!m_callback) return;
    auto result = std::make_shared<ShareResult>();
    result->retID = r->RetCode == 0 ? CommonResultID::success : CommonResultID::fail;
    result->errMsg = r->RetMsg.value_or("");
    m_callback(result);  // stays set: every later base result reaches it too
}

bool Nubrex4Share::CheckSharePlatform() { return NubrexCommon::IsZunoInstalled() || NubrexCommon::IsKRInstalled(); }

std::string Nubrex4Share::GetFrom() {
    switch (ServiceLoginInfo().AccountType) {
        case 1: return "androidkr";
        case 2: return "androidzuno";
        default: return "";
    }
}

std::string Nubrex4Share::GetDefaultLink(int32_t type, const std::string& query, const std::string& appID) {
    const auto& settings = AppServiceSettings::Get();
    // These two types go out with no link at all, so an empty link is a valid answer here and not
    // an error.
    if (type == Friend_REQ_KR_CHANNEL_START_LIVE || type == Friend_REQ_KR_NATIVE_GAME_PAGE) return "";
    if (type == Friend_REQ_INVITE) {
        int32_t account = ServiceLoginInfo().AccountType;
        if (account == 2)
            return Format(settings.gameDetailBase +
                              "/pushgame/v1/detail?appid={0}&ADTAG=gameobj.msg_invite.gamecenter&_wv=2164260864&_wwv=448"
                              "&autodownload=1&autolaunch=1",
                          {appID});
        return account == 1 ? "test" : "";
    }
    // The query lands directly behind "msg_heart" with no separator: "&a=1" ends the link in
    // "msg_heart&a=1". For account types other than 1 and 2 the from field stays empty.
    return Format(settings.inviteLinkBase +
                      "/public/pvxInviteLink_ga.html?appid={0}&pf=invite&from={1}&plat=zuno&originuin={2}&ADTAG=gameobj.msg_heart{3}",
                  {appID, GetFrom(), AccountResult()->OpenId.value_or(""), query});
}

std::string Nubrex4Share::GetDefaultExtraJson(const std::string& query) {
    return Nubrex::Pravik::JsonText(ordered_json{{"game_data", query.empty() ? std::string("TEST") : query}});
}

std::string Nubrex4Share::GetDefaultExtraJson4INVITE(const Velk::VelkFriendReqInfo& info, const std::string& query,
                                                     const std::string& appID) {
    // This object is turned into text and stored as the string shareData in the outer one, so a
    // reader has to parse twice to reach the image and the description. ordered_json keeps the
    // keys in the order written here.
    ordered_json inner = {
        {"appid", appID},
        {"game_launch", {{"message_ext", ""}}},
        {"share_image_tpl",
         {{"share_img_list", ordered_json::array({{{"img_url", Nullable(info.ThumbPath)}, {"width", 1240}, {"height", 550}}})},
          {"user_card", {{"content", Nullable(info.Description)}}}}},
    };
    // The query is URL-encoded in this form, whereas GetDefaultExtraJson puts it in as it is.
    ordered_json outer = {{"message_action", ""}, {"game_data", CryptoHelper::URLEncode(query)}, {"media_tag_name", "MSG_INVITE"},
                          {"isVideo", 0},         {"isFriendInGame", false},       {"videoDuration", 0},
                          {"shareData", Nubrex::Pravik::JsonText(inner)}};
    std::string text = Nubrex::Pravik::JsonText(outer);
    ScriptLog("OBX1B103 【hostside版】 ExtraJson = " + text);
    return text;
}

void Nubrex4Share::NoticeGivenDonner(const std::string& targetOpenId) {
    // Sent with a fixed type and icon and an empty channel. It stores no callback, so m_callback
    // keeps whatever the last Share left there.
    auto request = std::make_shared<Velk::VelkFriendReqInfo>();
    request->User = targetOpenId;
    request->ThumbPath =
        AppServiceSettings::Get().pushIconBase + "/zygame/zyteb/terminal/client/com_orvane_pravik_push_icon.png";
    request->Type = 10001;
    FriendService().Share(request, "");
}

// ---- EnginexShare ----------------------------------------------------------------------------------------------

void EnginexShare::Init() { ShareManager::mShare = std::shared_ptr<IShare>(std::shared_ptr<IShare>(), this); }

void EnginexShare::Share(std::shared_ptr<ShareParam> _param, ShareCallback _callback) {
    ShareParam p = _param ? *_param : ShareParam{};
    // Truncated toward zero; out of range and NaN give the lowest int32, as the engine's conversion does.
    float t = p.reqType;
    // The cast is undefined outside the int32 range, so the range is tested first. 2147483648.0f
    // is exactly 2^31, while the largest int32 has no exact float, hence the strict upper bound.
    // NaN fails both comparisons. 10003.5 gives 10003; 0.9 gives 0, which Share then takes as an
    // invite.
    int32_t type = (t >= -2147483648.0f && t < 2147483648.0f) ? static_cast<int32_t>(t) : INT32_MIN;
    Nubrex4Share::Inst().Share(type, p.title, p.desc, p.user, p.thumpath, p.imagepath, p.mediapath, p.url, p.query,
                               p.extrajson, p.sendorshare, std::move(_callback), p.appID);
}

void EnginexShare::ScreenShot(std::shared_ptr<ScreenShotParam> _param, ScreenShotCallback _callback) {
    constexpr const char* kScreenShotNode = "EnginexScreenShot";
    auto* node = cp::engine::Engine::Get().FindNode(kScreenShotNode);
    // A node of that name without the component is not reused: a new one is made, so the
    // GetComponent call below has something to find.
    if (!node || !node->GetComponent<ScreenShotBehaviour>()) {
        node = cp::engine::Scenode::Create(kScreenShotNode);
        node->AddComponent<ScreenShotBehaviour>();
        cp::engine::DontDestroyOnLoad(node);
    }
    node->GetComponent<ScreenShotBehaviour>()->ScreenShot(std::move(_param), std::move(_callback));
}

// ---- the gallery save -----------------------------------------------------------------------------------------------

namespace {

// Carries the request across the permission question, since the native call can hand back just one
// untyped pointer.
struct GalleryAsk {
    std::string path;
    EnvCallback<int32_t, std::string> callback;
};

using GallerySaveRetID = GameUtils::GallerySaveRetID;
// Declared ahead because SaveImageToGallery calls it before its definition; both unnamed namespace
// blocks are the same namespace within this source file.
void SaveImageToGalleryExecute(const std::string& path, EnvCallback<int32_t, std::string> callback);

}  // namespace

void GameUtils::SaveImageToGallery(const std::string& path, Jaspel::Action<int32_t, std::string> callback,
                                   Jaspel::Action<> callbackShowTip) {
    ScriptLog("SaveImageToGallery called");
    EnvCallback<int32_t, std::string> done(std::move(callback));
    int32_t state = Gallery_CheckPermission();
    if (state == Gallery_Granted) return SaveImageToGalleryExecute(path, std::move(done));
    // The tip does not replace the question: after it, the permission is requested just as in the
    // states that show no tip.
    if (state == Gallery_ShouldAsk) {
        ScriptLog("CheckPermission: Should ask permission");
        if (callbackShowTip) callbackShowTip();
    }
    ScriptLog("RequestPermission: Request permission");
    // Ownership passes through the native call as a raw pointer and is taken back in the answer,
    // so this relies on exactly one answer per request.
    auto* ask = new GalleryAsk{path, std::move(done)};
    Gallery_RequestPermission(
        [](void* context, int32_t answer) {
            // The pointer is adopted while the task is being built, so the request is freed with
            // the task. shared_ptr keeps the lambda copyable, which unique_ptr would not.
            cp::engine::Engine::Get().Post([ask = std::shared_ptr<GalleryAsk>(static_cast<GalleryAsk*>(context)), answer] {
                static const char* names[] = {"Granted", "ShouldAsk", "Denied"};
                ScriptLog(std::string("RequestPermission: Requested permission ") +
                          (answer >= 0 && answer <= 2 ? names[answer] : "Denied"));
                if (answer == Gallery_Granted) return SaveImageToGalleryExecute(ask->path, ask->callback);
                ScriptLog("RequestPermission: Permission denied");
                // Every answer but Granted ends here, unknown numbers included, and the requested
                // path is returned as the text.
                if (ask->callback) ask->callback(static_cast<int32_t>(GallerySaveRetID::deny), ask->path);
            });
        },
        ask);
}

namespace {

void SaveImageToGalleryExecute(const std::string& path, EnvCallback<int32_t, std::string> callback) {
    std::filesystem::path file;
    try {
        file = FileSystemManager::ResolveLocalFile(path);
    } catch (const std::invalid_argument&) {
        file.clear();  // a path outside the data and temporary folders counts as no such file
    }
    std::error_code ec;
    // The error_code overload reports a file system error as "not a regular file" instead of
    // throwing, so such errors also end as noexist.
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
        if (callback) callback(static_cast<int32_t>(GallerySaveRetID::noexist), "");
        return;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    // The desktop gallery lives in the data folder.
    auto root = std::filesystem::path(cp::engine::Application::PersistentDataPath()) / "Gallery";
    Gallery_SetRoot(root.string().c_str());
    // The callback has to outlive this function until the save is answered, so it goes on the heap
    // and is adopted again in the answer. The bytes are a local: their pointer is valid only until
    // this function returns.
    auto* held = new EnvCallback<int32_t, std::string>(std::move(callback));
    Gallery_SaveImage(
        reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), "MyAlbum",
        "QuilletScreenShot.png",
        [](void* context, int32_t success, const char* savedPath) {
            // savedPath is copied before the task is posted, because the native side owns that
            // buffer; null becomes an empty string.
            cp::engine::Engine::Get().Post(
                [cb = std::shared_ptr<EnvCallback<int32_t, std::string>>(static_cast<EnvCallback<int32_t, std::string>*>(context)),
                 success, saved = std::string(savedPath ? savedPath : "")] {
                    if (*cb)
                        (*cb)(static_cast<int32_t>(success ? GallerySaveRetID::success : GallerySaveRetID::savefail), saved);
                });
        },
        held);
}

}  // namespace

// Nubrex4Share comes with the first share: base results reach it only from then on.
void InstallShareService() { EnginexShare::Inst().Init(); }

}  // namespace VozIrarozari
