#include "core/host/ResourceManager.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>

#include "core/binding/Errors.h"
#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"
#include "core/host/JsLoader.h"
#include "platform/assets/Fetchables.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/secrets/Json.h"

namespace VozIrarozari {

using cp::assets::AsyncOperationStatus;
using cp::engine::EngineLog;

// Script texts and games.json -----------------------------------------------------------------------------------

namespace {
// Runs `done` on the main thread at the first frame at which `ready` holds.
void WhenReady(std::function<bool()> ready, std::function<void()> done) {
  cp::engine::Engine::Get().Post([ready = std::move(ready), done = std::move(done)]() mutable {
    if (ready())
      done();
    else
      WhenReady(std::move(ready), std::move(done));
  });
}
}  // namespace

void ResourceManager::LoadJSScript(const std::optional<std::string>& filepath, Jaspel::Action<bool> callback) {
  if (jsScriptSniffer) jsScriptSniffer->NotifyJSCodeState(false);
  cp::engine::EngineLog::Info("OBX1B429, Load LoadJSScript Function Called");
  auto state = std::make_shared<TextAssetListHandle::State>();
  JSHandle_ = TextAssetListHandle(state);
  if (!JSTextAssetsDic) {
    // Scripts may set the table to null: the load fails, reported as any failed load, at a later frame.
    state->status = AsyncOperationStatus::Failed;
    state->exception = "JSTextAssetsDic is null";
    EngineLog::Error("OBX1B429, LoadJSScript: JSTextAssetsDic is null, nothing is loaded");
    cp::engine::Engine::Get().Post([callback] {
      if (callback) callback(false);
    });
    return;
  }
  JSTextAssetsDic->clear();
  const std::string key = filepath.value_or("");
  // A label of the loaded bundles, else one key.
  std::vector<cp::assets::AssetPtr> found = cp::assets::Fetchables::FindAssetsWithLabel(key);
  std::optional<cp::assets::AsyncOperationHandle<cp::assets::TextAsset>> single;
  if (found.empty()) single = cp::assets::Catalogue::Instance().LoadAssetAsync<cp::assets::TextAsset>(key);
  auto dic = JSTextAssetsDic;
  std::weak_ptr<IJSScriptSniffer> sniffer = jsScriptSniffer;
  WhenReady([single] { return !single || single->IsDone(); },
            [state, found, single, dic, sniffer, callback] {
              std::vector<cp::assets::AssetPtr> assets = found;
              if (single && single->Status() == AsyncOperationStatus::Succeeded) assets.push_back(single->Result());
              for (const auto& a : assets) {
                auto text = std::dynamic_pointer_cast<const cp::assets::TextAsset>(a);
                if (!text) continue;
                state->result.push_back(text);
                // An asset's name is its file name: folders of the key are not part of it.
                std::string name = text->name();
                if (auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
                name = JsLoader::TrimExt(name);
                // The table takes one entry per name: the first is kept, the second reported.
                if (!dic->emplace(name, text->text()).second)
                  EngineLog::Error("LoadJSScript: a second script asset named '" + name + "' is ignored");
              }
              const bool ok = !state->result.empty();
              state->status = ok ? AsyncOperationStatus::Succeeded : AsyncOperationStatus::Failed;
              if (!ok) state->exception = single ? single->OperationException() : "no script assets";
              EngineLog::Info("OBX1B431 JSHandle Succeeded, the JSTextAssetsDic Len = " + std::to_string(dic->size()));
              if (auto s = sniffer.lock(); s && ok) s->NotifyJSCodeState(true);
              if (callback) callback(ok);
            });
}

void ResourceManager::LoadGamesJson(const std::optional<std::string>& filepath, Jaspel::Action<bool> callback) {
  // Filled in place: the list object scripts hold sees the new entries (an instance may be gone by then).
  auto target = games;
  if (!target) {
    // Scripts may set the list to null: nothing to fill, reported as a failed load at a later frame.
    EngineLog::Error("OBX1B429, LoadGamesJson: games is null, nothing is loaded");
    cp::engine::Engine::Get().Post([callback] {
      cp::engine::EngineLog::Info("OBX1B429, Failed to Load Games Json");
      if (callback) callback(false);
    });
    return;
  }
  auto handle = cp::assets::Catalogue::Instance().LoadAssetAsync<cp::assets::TextAsset>(filepath.value_or(""));
  WhenReady([handle] { return handle.IsDone(); }, [target, handle, callback] {
    auto text = handle.IsValid() ? handle.Result() : nullptr;
    if (text) {
      cp::engine::EngineLog::Info("OBX1B429, Success to Load Games Json");
      nlohmann::json j = cp::secrets::ParseJsonOrDiscarded(text->text());
      GameList parsed;
      bool ok = j.is_object() && j.contains("datas") && j["datas"].is_array();
      if (ok) {
        for (const auto& d : j["datas"]) {
          if (!d.is_object() || (d.contains("name") && !d["name"].is_string()) ||
              (d.contains("gameid") && !d["gameid"].is_string())) {
            ok = false;
            break;
          }
          parsed.push_back(std::make_shared<Game>(Game{d.value("name", ""), d.value("gameid", "")}));
        }
      }
      if (ok) {
        *target = std::move(parsed);
        EngineLog::Info("OBX1B429, Success to Parse Games Json, Count = " + std::to_string(target->size()));
        if (callback) callback(true);
        return;
      }
      EngineLog::Error("OBX1B429, games.json is malformed");
    }
    cp::engine::EngineLog::Info("OBX1B429, Failed to Load Games Json");
    if (callback) callback(false);
  });
}

// Static helpers ------------------------------------------------------------------------------------------------

ResourceManager::OperationHandle ResourceManager::LoadAssetAsync(const std::optional<std::string>& name) {
  return cp::assets::Catalogue::Instance().LoadAssetAsync<cp::assets::Asset>(name.value_or(""));
}

void ResourceManager::LoadScene(const std::optional<std::string>& name) {
  if (!name) throw Jaspel::NullReferenceException();
  // A scene key of a loaded bundle names a registered scene; otherwise the name is the scene's own.
  std::string scene = cp::assets::Fetchables::FindScene(*name);
  cp::engine::Engine::Get().LoadScene(scene.empty() ? *name : scene);
}

void ResourceManager::UnloadUnusedAssets() {
  // Assets are shared and freed with their last holder: nothing is kept that nothing references.
}

void ResourceManager::GCCollect() {
  // The host heap has no collector; script garbage is the script engine's and collected by it.
}

void ResourceManager::UnloadAllAssetBundles(bool unloadAllObjects) {
  cp::assets::Fetchables::UnloadAllAssetBundles(unloadAllObjects);
}

void ResourceManager::AnimSetDelay(const std::shared_ptr<Tweener>& t, float time) {
  if (!t) throw Jaspel::NullReferenceException();
  t->SetDelay(time);
}

void ResourceManager::AnimSetKill(const std::shared_ptr<Tweener>& t) {
  if (!t) throw Jaspel::NullReferenceException();
  t->Kill();
}

std::shared_ptr<Tweener> ResourceManager::TransformAnimLocalMove(cp::engine::Scenode* target,
                                                                 cp::engine::Vector3 endValue, float duration) {
  if (!cp::engine::Alive(target)) throw Jaspel::NullReferenceException();
  return cp::engine::Tweens::LocalMove(target, endValue, duration);
}

ResourceManager::ImageType ResourceManager::GetImgType(const std::shared_ptr<std::vector<std::uint8_t>>& header) {
  return GetImgType(header.get());
}

ResourceManager::ImageType ResourceManager::GetImgType(const std::vector<std::uint8_t>* header) {
  if (!header || header->size() <= 7) return ImageType::Null;
  const auto& h = *header;
  static constexpr std::uint8_t kPng[8] = {137, 80, 78, 71, 13, 10, 26, 10};
  if (std::memcmp(h.data(), kPng, 8) == 0) return ImageType::Png;
  if (h[0] == 255 && h[1] == 216) return ImageType::Jpg;
  if (h[0] == 'G' && h[1] == 'I' && h[2] == 'F' && h[3] == '8' && (h[4] == '9' || h[4] == '7') && h[5] == 'a')
    return ImageType::Gif;
  if (h[0] == 'B' && h[1] == 'M') return ImageType::Bmp;
  return ImageType::Null;
}

void ResourceManager::ChangeImgColor(cp::ui::Image* _imageComp, cp::engine::Color _color) {
  if (!cp::engine::Alive(_imageComp)) throw Jaspel::NullReferenceException();
  _imageComp->color(_color);
}

void ResourceManager::CallJsEnvReleaseFunctionsAndObjects() {
  if (auto env = JsEnvManager::Instance().GetJSEnv()) env->ReleaseFunctionsAndObjects();
}

void ResourceManager::FlipTexture(std::shared_ptr<cp::engine::Texture>& texture) {
  auto* t2d = dynamic_cast<cp::engine::Texture2D*>(texture.get());
  if (!t2d) throw Jaspel::NullReferenceException();
  auto pixels = t2d->GetPixels32();
  std::reverse(pixels.begin(), pixels.end());
  t2d->SetPixels32(std::move(pixels));
}

std::int32_t ResourceManager::GetRawImageTextureID(cp::ui::RawImage* rawimage) {
  if (!rawimage) throw Jaspel::NullReferenceException();
  auto texture = cp::engine::Texture2D::Find(rawimage->Texture());
  if (!texture) throw Jaspel::NullReferenceException();
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(texture->GetNativeTexturePtr() & 0xFFFFFFFF));
}

}  // namespace VozIrarozari
