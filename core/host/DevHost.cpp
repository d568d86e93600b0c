/*
 * Emulates the app that hosts the launcher. The scene builder creates the host component, its
 * texts and a button; on start the component hands itself to the launcher and fills the texts with
 * defaults, and a click reads two of them back to launch a sub-game. Leaving the sub-game loads
 * the emulator scene again. A separate test loads one asset by polling, and another component
 * strips the inspector panels.
 */
#include "core/host/DevHost.h"

#include <charconv>

#include "platform/assets/Fetchables.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

namespace VozIrarozari {

using cp::engine::EngineLog;

void LaunchGame::Start() {
  // The launcher keeps the host alive through the component's own ownership.
  auto self = std::static_pointer_cast<LaunchGame>(shared_from_this());
  auto& launcher = DefaultCardPlexaLauncher::Instance();
  // Both pointers share ownership with self while pointing at its two interface bases, so this
  // component must itself be owned by a shared_ptr.
  launcher.Initialize(std::shared_ptr<IHostDataSynchronizer>(self, self.get()),
                      std::shared_ptr<IHostControlChanel>(self, self.get()));
  launcher.HotComponent->NotifyHostLaunchFinish();
  launcher.HotComponent->NotifyPlexaAssetBundle(std::string("1.5"), cp::engine::Application::PersistentDataPath());
  if (auto* t = UinText.Get()) t->SetText("50000");
  if (auto* t = GameIDText.Get()) t->SetText("243");
  if (auto* t = PlexaIDText.Get()) t->SetText("511");
  if (auto* t = BundleDirText.Get()) t->SetText("1.9");
}

// The resource version is set before the launch, and an empty or missing text leaves it unchanged.
// With the defaults from Start this sets "1.9" and launches 511; a missing id text launches 0.
void LaunchGame::onLauncClick() {
  EngineLog::Info("Launch Game Click");
  if (auto* t = BundleDirText.Get(); t && !t->GetText().empty())
    cp::assets::Fetchables::SetResourceVersionNumber(t->GetText());
  auto* plexa = PlexaIDText.Get();
  DefaultCardPlexaLauncher::Instance().LaunchGame(TranslateToInt(plexa ? std::optional(plexa->GetText()) : std::nullopt),
                                                  true);
}

// Missing or empty text gives 0, while malformed text throws: "+511" gives 511, but "511a", "
// 511", a lone "+" and values beyond 32 bits are errors.
std::int32_t LaunchGame::TranslateToInt(const std::optional<std::string>& text) {
  if (!text || text->empty()) return 0;
  std::int32_t v = 0;
  const char* b = text->data();
  const char* e = b + text->size();
  if (*b == '+') ++b;
  auto [end, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || end != e) throw std::invalid_argument("Input string was not in a correct format.");
  return v;
}

void LaunchGame::LeavePlexa(std::int32_t) { cp::engine::Engine::Get().LoadScene(kHostEmulatorScene); }

void TESTBUTTON::TESTResourceManager() {
  EngineLog::Info("OBX1B431 TESTResourceManager FUNCTION");
  if (auto* t = _text.Get()) cp::assets::Fetchables::SetResourceVersionNumber(t->GetText());
  auto handle = ResourceManager::LoadAssetAsync(std::string("TableQuillet"));
  // Completes on the main thread at the first frame after the load.
  auto poll = std::make_shared<std::function<void()>>();
  *poll = [handle, poll] {
    // Posts a copy of itself again until the load is done. The captured poll pointer keeps the
    // function alive between runs after the outer method has returned.
    if (!handle.IsDone()) return cp::engine::Engine::Get().Post(*poll);
    auto asset = handle.Result();
    if (handle.Status() == cp::assets::AsyncOperationStatus::Succeeded && asset) {
      EngineLog::Info("OBX1B429 the object = " + asset->name());
      // Only a template of a scene object makes a scene object; a copy of a text or bytes stays an asset.
      if (auto prefab = std::dynamic_pointer_cast<const cp::assets::NodeTemplate>(asset))
        if (auto* copy = prefab->Instantiate(nullptr))
          copy->SetParent(cp::engine::Engine::Get().FindNode("Canvas"), false);
    }
    *poll = nullptr;  // breaks the self-reference
  };
  cp::engine::Engine::Get().Post(*poll);
}

void InspectorPanelControl::Awake() {
  auto* node = Node();
  // The button is only hidden, whereas the two panels are destroyed; a child that is not found is
  // skipped.
  if (auto* button = node->Find("Button")) button->SetActive(false);
  for (const char* panel : {"HierarchyView", "InspectorView"})
    if (auto* p = node->Find(panel)) cp::engine::Engine::Get().Destroy(p);
}

void BuildHostEmulatorScene(cp::engine::Scene&) {
  using cp::engine::Scenode;
  // TESTResourceManager looks this node up by name to parent its copy, so the two strings must
  // match.
  Scenode::Create("Canvas");
  auto* hostNode = Scenode::Create("LaunchGame");
  auto* host = hostNode->AddComponent<LaunchGame>();
  host->UinText = Scenode::Create("UinText", hostNode)->AddComponent<cp::ui::Text>();
  host->GameIDText = Scenode::Create("GameIDText", hostNode)->AddComponent<cp::ui::Text>();
  host->PlexaIDText = Scenode::Create("PlexaIDText", hostNode)->AddComponent<cp::ui::Text>();
  host->BundleDirText = Scenode::Create("BundleDirText", hostNode)->AddComponent<cp::ui::Text>();
  auto* button = Scenode::Create("LaunchButton", hostNode)->AddComponent<cp::ui::Button>();
  // The listener holds a Ref and checks it at each click, because a raw pointer would dangle if
  // the component were destroyed before the button.
  cp::engine::Ref<LaunchGame> ref(host);
  button->onClick.AddListener([ref] {
    if (auto* h = ref.Get()) h->onLauncClick();
  });
}

}  // namespace VozIrarozari
