/*
 * Declares the contract between a hosting app and the launcher. The host implements the data and
 * control interfaces and passes both to Initialize, which shares them with a hot-publish
 * component. That component gathers the separate signals (host launched, version announced,
 * scripts loaded) that IsReady combines and LaunchGame tests. Load results and the entering and
 * leaving of a sub-game travel back over the control channel. The static wrapper forwards to the
 * launcher singleton and is registered through JASPEL_CLASS.
 */
#pragma once
// The sub-game launcher: what a hosting app supplies (account data and control callbacks), how the sub-game's
// content is announced and loaded, when it counts as ready, and what a launch does.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/binding/HostType.h"
#include "core/binding/Values.h"
#include "core/host/LaunchParameter.h"
#include "core/host/ResourceManager.h"
#include "core/host/Singleton.h"
#include "platform/engine/Object.h"
#include "platform/engine/Scenode.h"

namespace Jaspel {
class JSObject;
}

namespace VozIrarozari {

// A forward declaration is enough for the Ref member below; PlexaLauncher.cpp includes the header
// it needs for AddComponent.
class UniApplication;

// Account values the host supplies. LaunchGame reads them afresh into a new LaunchParameter at
// each launch, so what the getters return at that moment is what the script's launch call
// receives.
class IHostDataSynchronizer {
 public:
  virtual ~IHostDataSynchronizer() = default;
  virtual std::string GetOpenID() = 0;
  virtual std::string GetNickName() = 0;
  virtual std::uint32_t GetUin() = 0;
  virtual std::int32_t GetClientType() = 0;
  virtual std::int32_t GetAccountType() = 0;
  virtual std::shared_ptr<Jaspel::ArrayBuffer> GetSkey() = 0;
  virtual std::string GetSkeyString() = 0;
  virtual std::string GetWebSkey() = 0;
  virtual std::shared_ptr<Jaspel::ArrayBuffer> GetEncKey() = 0;
  virtual std::string GetHeadUrl() = 0;
  virtual bool IsMale() = 0;
  virtual std::int32_t GetDiamond() = 0;
  virtual std::uint32_t GetBean() = 0;
  virtual std::int32_t GetGameID() = 0;
  virtual void SetBean(std::uint32_t num) = 0;
  virtual std::string GetAccessToken() = 0;
};

// Calls from the launcher to the host. For one announced version LoadGameJsonCallBack comes before
// LoadJSCallBack. EnterPlexa is sent at the end of a successful LaunchGame, whereas LeavePlexa is
// sent by PlexaLauncherWrapper and not by the launcher's own LeavePlexa.
class IHostControlChanel {
 public:
  virtual ~IHostControlChanel() = default;
  virtual void DisConnectSvr() = 0;
  virtual void ResumeSvrConnection() = 0;
  virtual void EnterPlexa(std::int32_t plexaID) = 0;
  virtual void LeavePlexa(std::int32_t plexaID) = 0;
  virtual void LoadJSCallBack(bool bRet) = 0;
  virtual void LoadGameJsonCallBack(bool bRet) = 0;
  virtual void EnterParse(std::int32_t actionType, std::int32_t lockSceneid) = 0;
};

class IHotPublishComponent {
 public:
  virtual ~IHotPublishComponent() = default;
  virtual void NotifyHostLaunchFinish() = 0;
  virtual bool NotifyPlexaAssetBundle(const std::optional<std::string>& ver, const std::optional<std::string>& path) = 0;
  virtual bool IsReady() = 0;
};

class ICardPlexaLauncher {
 public:
  virtual ~ICardPlexaLauncher() = default;
  virtual void Initialize(std::shared_ptr<IHostDataSynchronizer> DataSyn,
                          std::shared_ptr<IHostControlChanel> ControlChanel) = 0;
  virtual bool LaunchGame(std::int32_t plexaID, bool bFakeLogin) = 0;
  virtual std::shared_ptr<IHotPublishComponent> GetHotPublishComponent() = 0;
};

class DefaultHotPublishComponent : public IHotPublishComponent, public IJSScriptSniffer {
 public:
  DefaultHotPublishComponent(std::shared_ptr<IHostDataSynchronizer> dataSyn,
                             std::shared_ptr<IHostControlChanel> controlChanel)
      : DataSynchronizer(std::move(dataSyn)), ConChanel(std::move(controlChanel)) {}

  // Nothing in this class sets the flag back. A later Initialize makes a new component, which
  // starts at false again.
  void NotifyHostLaunchFinish() override { HostReady = true; }
  bool IsReady() override;
  void NotifyPlexaGameList(const std::vector<std::int32_t>& list) { GameList = list; }
  // A version is a folder name beneath the persistent folder: one with a separator or ".." is refused.
  bool NotifyPlexaAssetBundle(const std::optional<std::string>& ver, const std::optional<std::string>& path) override;
  const std::optional<std::string>& GetPlexaVersion() const { return CurrentVesion; }
  // LoadJSScript passes false as it starts and true once at least one script text was found, so a
  // failed reload leaves the component not ready.
  void NotifyJSCodeState(bool bReady) override { JSCodeReady = bReady; }

  std::shared_ptr<IHostDataSynchronizer> DataSynchronizer;
  std::shared_ptr<IHostControlChanel> ConChanel;
  std::vector<std::int32_t> GameList;
  // Not empty from the start, so the version tests in IsReady pass even before an announcement,
  // and readiness then depends on the other conditions.
  std::optional<std::string> CurrentVesion = std::string("0.0.0.0");
  std::optional<std::string> AssetPath;
  bool HostReady = false;
  bool JSCodeReady = false;
};

class DefaultCardPlexaLauncher : public ICardPlexaLauncher, public Singleton<DefaultCardPlexaLauncher> {
 public:
  void Initialize(std::shared_ptr<IHostDataSynchronizer> DataSyn,
                  std::shared_ptr<IHostControlChanel> ControlChanel) override;
  // Before Initialize there is no hot-publish component: a null-reference error.
  bool LaunchGame(std::int32_t plexaID, bool bFakeLogin) override;
  // Null until Initialize has run, so a host has to initialize before it can announce a version.
  std::shared_ptr<IHotPublishComponent> GetHotPublishComponent() override { return HotComponent; }
  std::shared_ptr<IHostControlChanel> GetHostControl() { return ConChanel; }
  void SetNativeShareParameter(const std::optional<std::string>& param, const std::optional<std::string>& shareTicket);
  void SetGlobalData(const std::optional<std::string>& key, const std::optional<std::string>& data);
  std::shared_ptr<Jaspel::JSObject> GetWindowObject();
  void RequestLeavePlexaGame() {}
  void LeavePlexa();
  void WriteLog(const std::string& content);

  std::shared_ptr<IHostDataSynchronizer> DataSynchronizer;
  std::shared_ptr<IHotPublishComponent> HotComponent;
  std::shared_ptr<IHostControlChanel> ConChanel;
  // uniApp and uniObj are set together when a launch finds no application, and cleared together by
  // LeavePlexa. LaunchGame tests uniApp alone to decide whether to create the node.
  cp::engine::Ref<UniApplication> uniApp;
  cp::engine::Ref<cp::engine::Scenode> uniObj;
};

class PlexaLauncherWrapper {
 public:
  // Unlike EnterParse, this works without a control channel: the launcher still cleans up and just
  // the notification is left out.
  static void LeavePlexa(std::int32_t plexa);
  // Needs a control channel (Initialize first): a null-reference error otherwise.
  static void EnterParse(std::int32_t actionType, std::int32_t lockSceneid);
  static void setUIProfile(const std::optional<std::string>& name, bool toggle);
  static bool getUIProfile(const std::optional<std::string>& name);
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::PlexaLauncherWrapper, "VozIrarozari.PlexaLauncherWrapper");
