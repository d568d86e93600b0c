/*
 * Takes a sub-game from announced content to an entered scene. Initialize builds the hot-publish
 * component and registers it as the resource manager's script sniffer, so it has to come first.
 * NotifyPlexaAssetBundle then starts the content loads, whose outcome reaches the component as
 * JSCodeReady and the host through its control channel. LaunchGame goes ahead once IsReady holds:
 * it hands the account data to the script, loads the scene and tells the host. LeavePlexa removes
 * the node that the launch created.
 */
#include "core/host/PlexaLauncher.h"

#include <filesystem>

#include "core/binding/Errors.h"
#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"
#include "core/host/Log.h"
#include "core/host/ScriptContract.h"
#include "core/host/UniApplication.h"
#include "platform/assets/Fetchables.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace VozIrarozari {

using cp::engine::EngineLog;

namespace {
// The version becomes one folder of a path, so it must not change the path's depth: "1.2.0"
// passes, while "", "..", "a/b" and "a\b" fail. An embedded NUL is refused too, since C file calls
// would end the path there.
bool IsPlainSegment(const std::string& s) {
  return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
         s.find('\\') == std::string::npos && s.find('\0') == std::string::npos;
}

// An export of "DirIvuZIV", fetched on every call; a missing one is an error.
template <class D>
D Export(const char* name) {
  auto env = JsEnvManager::Instance().GetJSEnv();
  if (!env) throw Jaspel::NullReferenceException("null reference: no script environment");
  D fn = env->ExecuteModule<D>(kLogModule, name);
  if (!fn) throw Jaspel::HostError(std::string("the script export ") + kLogModule + "." + name + " is not a function");
  return fn;
}
}  // namespace

// Reports one reason per call, the first that fails in the order host, version, data, scripts. The
// last return needs no test of its own: by then JSCodeReady is the one condition left that can be
// false.
bool DefaultHotPublishComponent::IsReady() {
  auto no = [](const char* why) {
    EngineLog::Info(std::string("[DefaultHotPublishComponent IsReady FALSE] ") + why);
    return false;
  };
  if (!HostReady) return no("HostReady = false");
  if (!CurrentVesion) return no("GetPlexaVersion() = null");
  if (!CurrentVesion->empty() && DataSynchronizer && JSCodeReady) {
    EngineLog::Info("[DefaultHotPublishComponent IsReady TRUE]");
    return true;
  }
  if (CurrentVesion->empty()) return no("GetPlexaVersion().Length <= 0");
  if (!DataSynchronizer) return no("DataSynchronizer = null");
  return no("JSCodeReady = false");
}

bool DefaultHotPublishComponent::NotifyPlexaAssetBundle(const std::optional<std::string>& ver,
                                                        const std::optional<std::string>& path) {
  const std::string v = ver.value_or(""), p = path.value_or("");
  EngineLog::Info("OBX1B431, NotifyPlexaAssetBundle Enter...,ver=" + v + ",path=" + p);
  auto& rm = ResourceManager::Instance();
  // The same version with a filled script table needs no new load. The channel gets no load
  // callbacks on this path, because they belong to the loads started further down.
  if (CurrentVesion == ver && rm.JSTextAssetsDic && !rm.JSTextAssetsDic->empty()) {
    EngineLog::Info("OBX1B431, NotifyPlexaAssetBundle, Do not Load JS, Cause Dic already");
    return true;
  }
  EngineLog::Info("OBX1B431, NotifyPlexaAssetBundle, Load JS, Cause Dic Empty");
  if (!ver || !IsPlainSegment(v)) {
    EngineLog::Error("OBX1B431, NotifyPlexaAssetBundle, the version '" + v + "' is not a folder name");
    return false;
  }
  CurrentVesion = ver;
  AssetPath = path;
  cp::assets::Fetchables::SetResourceVersionNumber(ver);
  const std::string settings = cp::engine::Application::PersistentDataPath() + "/" + v + "/settings.json";
  // With an error_code, a lookup that fails counts as "no regular file" instead of throwing.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(settings, ec)) {
    EngineLog::Info("OBX1B431, check SettingPath is not valid,path=" + settings);
    return false;
  }
  // The callbacks run at a later frame and may outlive the channel, so they hold it weakly and
  // skip the call when it is gone.
  std::weak_ptr<IHostControlChanel> channel = ConChanel;
  rm.LoadGamesJson("games.json", [channel](bool r) {
    if (auto c = channel.lock()) c->LoadGameJsonCallBack(r);
    // Scripts are loaded only after the game list succeeded. If games.json fails, the host hears
    // LoadGameJsonCallBack(false) and no LoadJSCallBack follows.
    if (!r) return;
    EngineLog::Info("OBX1B429 Games Loaded");
    ResourceManager::Instance().LoadJSScript("JSModule", [channel](bool s) {
      if (auto c = channel.lock()) c->LoadJSCallBack(s);
    });
  });
  // True here means that the loads were started; their results arrive through the channel.
  return true;
}

void DefaultCardPlexaLauncher::Initialize(std::shared_ptr<IHostDataSynchronizer> DataSyn,
                                          std::shared_ptr<IHostControlChanel> ControlChanel) {
  DataSynchronizer = std::move(DataSyn);
  ConChanel = std::move(ControlChanel);
  // Built from the members, because the parameters were moved from just above. The same object
  // serves the host as hot-publish component and the resource manager as sniffer, which is how a
  // finished script load turns into readiness.
  auto hot = std::make_shared<DefaultHotPublishComponent>(DataSynchronizer, ConChanel);
  HotComponent = hot;
  ResourceManager::Instance().SetJsScriptSniffer(hot);
}

bool DefaultCardPlexaLauncher::LaunchGame(std::int32_t plexaID, bool bFakeLogin) {
  if (!HotComponent) throw Jaspel::NullReferenceException();
  if (!HotComponent->IsReady()) {
    EngineLog::Error("CardPlexa is not ready");
    return false;
  }
  auto& d = *DataSynchronizer;  // IsReady checked it
  auto p = std::make_shared<LaunchParameter>();
  p->Bean = d.GetBean();
  p->Skey = d.GetSkey();
  p->Uin = d.GetUin();
  p->EncKey = d.GetEncKey();
  p->DiamondNum = d.GetDiamond();
  p->AccountType = d.GetAccountType();
  p->ClientType = d.GetClientType();
  p->GameId = d.GetGameID();
  p->HeadUrl = d.GetHeadUrl();
  p->NickName = d.GetNickName();
  p->OpenID = d.GetOpenID();
  p->IsMale = d.IsMale();
  p->AccessToken = d.GetAccessToken();
  p->PlexaID = plexaID;
  p->SkeyString = d.GetSkeyString();
  p->WebSkey = d.GetWebSkey();
  p->bFakeLogin = bFakeLogin;
  // The script receives the parameters first: if the export is missing, Export throws before a
  // node is created or a scene is loaded.
  Export<Jaspel::Action<std::shared_ptr<LaunchParameter>>>("LaunchPlexaGame")(p);
  // Launching again without LeavePlexa in between reuses the existing node and component.
  if (!uniApp) {
    auto* node = cp::engine::Scenode::Create("UniApplication");
    uniObj = node;
    uniApp = node->AddComponent<UniApplication>();
  }
  ResourceManager::LoadScene(std::string("AppMain"));
  Export<Jaspel::Action<std::int32_t>>("enterPlexaGame")(plexaID);
  // The host is told last, after both script calls have returned without throwing.
  if (!ConChanel) throw Jaspel::NullReferenceException();
  ConChanel->EnterPlexa(plexaID);
  return true;
}

void DefaultCardPlexaLauncher::SetNativeShareParameter(const std::optional<std::string>& param,
                                                       const std::optional<std::string>& shareTicket) {
  // Both values stay optional up to the script call, so an absent one is not turned into "" on the
  // way.
  Export<Jaspel::Action<std::optional<std::string>, std::optional<std::string>>>("setNativeShareParameter")(
      param, shareTicket);
}

void DefaultCardPlexaLauncher::SetGlobalData(const std::optional<std::string>& key,
                                             const std::optional<std::string>& data) {
  Export<Jaspel::Action<std::optional<std::string>, std::optional<std::string>>>("setGlobalData")(key, data);
}

std::shared_ptr<Jaspel::JSObject> DefaultCardPlexaLauncher::GetWindowObject() {
  return Export<Jaspel::Delegate<std::shared_ptr<Jaspel::JSObject>()>>("getWindowObject")();
}

void DefaultCardPlexaLauncher::LeavePlexa() {
  uniApp = nullptr;
  // Without a node, as before the first launch or on a repeated call, there is nothing to destroy
  // and the call just clears the references.
  if (auto* node = uniObj.Get()) cp::engine::Engine::Get().DestroyImmediate(node);
  uniObj = nullptr;
}

void DefaultCardPlexaLauncher::WriteLog(const std::string& content) { LogSink::WriteLog(content); }

void PlexaLauncherWrapper::LeavePlexa(std::int32_t plexa) {
  auto& launcher = DefaultCardPlexaLauncher::Instance();
  // The node is torn down before the host hears of it, and this happens even when no channel is
  // set.
  launcher.LeavePlexa();
  if (launcher.ConChanel) launcher.ConChanel->LeavePlexa(plexa);
}

void PlexaLauncherWrapper::EnterParse(std::int32_t actionType, std::int32_t lockSceneid) {
  // The local copy keeps the channel alive during the call, even if the host's handler runs
  // Initialize again and replaces the member.
  auto channel = DefaultCardPlexaLauncher::Instance().ConChanel;
  if (!channel) throw Jaspel::NullReferenceException();
  channel->EnterParse(actionType, lockSceneid);
}

void PlexaLauncherWrapper::setUIProfile(const std::optional<std::string>& name, bool toggle) {
  EngineLog::Info("window.setUIProfile Quillet name = " + name.value_or("") + ", toggle=" + (toggle ? "True" : "False"));
}

bool PlexaLauncherWrapper::getUIProfile(const std::optional<std::string>& name) {
  EngineLog::Info("window.getUIProfile Quillet start name=" + name.value_or(""));
  return false;
}

}  // namespace VozIrarozari
