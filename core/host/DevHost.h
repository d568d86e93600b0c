#pragma once
// Development-only components: the test host that plays the hosting app of the sub-game launcher (scene
// "HostEmulator"), a resource-service test button, and the placeholders that ship with them.
#include <memory>
#include <optional>
#include <string>

#include "core/host/PlexaLauncher.h"
#include "platform/engine/Component.h"
#include "platform/ui/Controls.h"

namespace VozIrarozari {

inline constexpr const char* kHostEmulatorScene = "HostEmulator";

// Answers the host interfaces with fixed data; its start announces the content version "1.5".
class LaunchGame : public cp::engine::Component, public IHostDataSynchronizer, public IHostControlChanel {
 public:
  static constexpr const char* kTypeName = "LaunchGame";
  cp::engine::Ref<cp::ui::Text> UinText, GameIDText, PlexaIDText, BundleDirText;

  void Start() override;
  void onLauncClick();
  static std::int32_t TranslateToInt(const std::optional<std::string>& text);

  std::string GetOpenID() override { return {}; }
  std::string GetNickName() override { return "HostEmulator"; }
  std::uint32_t GetUin() override { return 0; }
  std::int32_t GetClientType() override { return 136; }
  std::int32_t GetAccountType() override { return 1; }
  std::shared_ptr<Jaspel::ArrayBuffer> GetSkey() override { return std::make_shared<Jaspel::ArrayBuffer>(); }
  std::string GetSkeyString() override { return {}; }
  std::string GetWebSkey() override { return {}; }
  std::shared_ptr<Jaspel::ArrayBuffer> GetEncKey() override { return std::make_shared<Jaspel::ArrayBuffer>(); }
  std::string GetHeadUrl() override { return {}; }
  bool IsMale() override { return true; }
  std::int32_t GetDiamond() override { return 300; }
  std::uint32_t GetBean() override { return 50000; }
  std::int32_t GetGameID() override { return 243; }
  void SetBean(std::uint32_t) override {}
  std::string GetAccessToken() override { return {}; }

  void DisConnectSvr() override {}
  void ResumeSvrConnection() override {}
  void EnterPlexa(std::int32_t) override {}
  void LeavePlexa(std::int32_t) override;
  void LoadJSCallBack(bool) override {}
  void LoadGameJsonCallBack(bool) override {}
  void EnterParse(std::int32_t, std::int32_t) override {}
};

class TESTBUTTON : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "TESTBUTTON";
  cp::engine::Ref<cp::ui::Text> _text;
  void TESTResourceManager();
};

// Removes the runtime object inspector from the build when it wakes.
class InspectorPanelControl : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "InspectorPanelControl";
  void Awake() override;
  void OnGMInspactor() {}
  void onClickButton() {}
};

class BuildFirstPassDLL : public cp::engine::Component {};
class StaticBinding : public cp::engine::Component {};

// The test host's scene: the host with its four texts and the launch button "LaunchButton", and a "Canvas".
void BuildHostEmulatorScene(cp::engine::Scene& scene);

}  // namespace VozIrarozari
