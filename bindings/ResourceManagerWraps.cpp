// The script resource service and its sub-game record (the script-text table's dictionary is core/binding's).
#include "core/binding/Binder.h"
#include "core/binding/HostListMembers.h"
#include "core/host/PlexaLauncher.h"
#include "core/host/ResourceManager.h"
#include "ui/BaseImage.h"

using namespace Jaspel;
using namespace Jaspel::bind;
using namespace VozIrarozari;
using RM = ResourceManager;

// Two script names need care. EnginexWebRequestGetData is bound to the C++ method
// EnginexWebRequestGetDataObject, so a search for the script name does not lead to the method that
// runs. GetImgType is overloaded, and its bare address would be ambiguous; the explicit parameter
// type picks the version that takes a shared byte vector.
JASPEL_WRAP(VozIrarozari_ResourceManager_Wrap, ResourceManager) {
    // JSHandle has a getter and no setter, so scripts can read it but not assign it.
    // JSTextAssetsDic and games are bound as fields, which reach the members directly.
    return Class<RM>()
        .ctor<>()
        .method("SetJsScriptSniffer", &RM::SetJsScriptSniffer, {arg("_sniffer")})
        .method("LoadJSScript", &RM::LoadJSScript, {arg("filepath"), arg("callback")})
        .method("LoadGamesJson", &RM::LoadGamesJson, {arg("filepath"), arg("callback")})
        .method("LoadAssetAsync", &RM::LoadAssetAsync, {arg("name")})
        .method("Release", &RM::Release, {arg("opHandle")})
        .method("LoadScene", &RM::LoadScene, {arg("name")})
        .method("UnloadUnusedAssets", &RM::UnloadUnusedAssets)
        .method("GCCollect", &RM::GCCollect)
        .method("UnloadAllAssetBundles", &RM::UnloadAllAssetBundles, {arg("unloadAllObjects")})
        .method("AnimSetDelay", &RM::AnimSetDelay, {arg("t"), arg("time")})
        .method("AnimSetKill", &RM::AnimSetKill, {arg("t")})
        .method("TransformAnimLocalMove", &RM::TransformAnimLocalMove, {arg("target"), arg("endValue"), arg("duration")})
        .method("GetImgType", overload<const std::shared_ptr<std::vector<std::uint8_t>>&>(&RM::GetImgType),
                {arg("header")})
        .method("EnginexWebRequestGetData", &RM::EnginexWebRequestGetDataObject, {arg("_imageComp"), arg("_url")})
        .method("ChangeImgColor", &RM::ChangeImgColor, {arg("_imageComp"), arg("_color")})
        .method("CallJsEnvReleaseFunctionsAndObjects", &RM::CallJsEnvReleaseFunctionsAndObjects)
        .method("FlipTexture", &RM::FlipTexture, {arg("texture")})
        .method("GetRawImageTextureID", &RM::GetRawImageTextureID, {arg("rawimage")})
        .property("JSHandle", &RM::JSHandle)
        .field("JSTextAssetsDic", &RM::JSTextAssetsDic)
        .field("games", &RM::games);
}

// The record is nested in ResourceManager but needs a wrapper and a registration row of its own.
JASPEL_WRAP(VozIrarozari_ResourceManager_Game_Wrap, ResourceManager::Game) {
    // Scripts can create an empty record and then fill in name and gameid, as the constructor
    // takes no arguments.
    return Class<RM::Game>().ctor<>().field("name", &RM::Game::name).field("gameid", &RM::Game::gameid);
}

JASPEL_WRAP(VozIrarozari_PlexaLauncherWrapper_Wrap, PlexaLauncherWrapper) {
    // setUIProfile and getUIProfile are both keyed by name. They start with a small letter, unlike
    // the other two methods, and scripts must match that spelling.
    return Class<PlexaLauncherWrapper>()
        .ctor<>()
        .method("LeavePlexa", &PlexaLauncherWrapper::LeavePlexa, {arg("plexa")})
        .method("EnterParse", &PlexaLauncherWrapper::EnterParse, {arg("actionType"), arg("lockSceneid")})
        .method("setUIProfile", &PlexaLauncherWrapper::setUIProfile, {arg("name"), arg("toggle")})
        .method("getUIProfile", &PlexaLauncherWrapper::getUIProfile, {arg("name")});
}

// The asset system's resource-version members that scripts read.
JASPEL_WRAP(cp_assets_Fetchables_Wrap, cp::assets::Fetchables) {
    using F = cp::assets::Fetchables;
    // GetResourceVersionNumber is a property in spite of its name, so scripts read it without
    // parentheses. It has no setter; the version is changed through the SetResourceVersionNumber
    // method, which takes the new value.
    return Class<F>()
        .noConstructor()
        .method("SetResourceVersionNumber", &F::SetResourceVersionNumber, {arg("value")})
        .property("GetResourceVersionNumber", &F::GetResourceVersionNumber)
        .property("PersistenRuntimePath", &F::PersistenRuntimePath);
}
