#pragma once
// Shaders and materials of the UI stand-in. A shader is named (the rasteriser knows a few effects by what the
// shader says it does); a material holds a shader, a colour, a texture, keywords and named vectors, colours and
// floats, as a graphic's draw reads them.
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/engine/Math.h"
#include "platform/engine/Object.h"
#include "platform/engine/Texture.h"

namespace cp::ui {

class Shader : public cp::engine::Object {
 public:
  // What the software rasteriser does with a fragment drawn through this shader.
  enum class Effect { Default = 0, Grayscale = 1 };
  explicit Shader(std::string name, Effect effect = Effect::Default) : name(std::move(name)), effect(effect) {}
  std::string name;
  Effect effect;
};

class Material : public cp::engine::Object {
 public:
  explicit Material(std::shared_ptr<Shader> shader) : shader(std::move(shader)) {}
  std::string name;
  std::shared_ptr<Shader> shader;
  cp::engine::Color color{1, 1, 1, 1};
  std::shared_ptr<cp::engine::Texture2D> mainTexture;
  int hideFlags = 0;

  void EnableKeyword(const std::string& k) { keywords_.insert(k); }
  void DisableKeyword(const std::string& k) { keywords_.erase(k); }
  bool IsKeywordEnabled(const std::string& k) const { return keywords_.count(k) != 0; }
  void SetVector(const std::string& n, cp::engine::Vector4 v) { vectors_[n] = v; }
  cp::engine::Vector4 GetVector(const std::string& n) const {
    auto it = vectors_.find(n);
    return it == vectors_.end() ? cp::engine::Vector4{} : it->second;
  }
  bool HasVector(const std::string& n) const { return vectors_.count(n) != 0; }
  void SetFloat(const std::string& n, float v) { floats_[n] = v; }
  float GetFloat(const std::string& n) const {
    auto it = floats_.find(n);
    return it == floats_.end() ? 0.0f : it->second;
  }

  // The shared material every graphic draws with unless it is given one.
  static const std::shared_ptr<Material>& defaultUI() {
    static const auto m = [] {
      auto mat = std::make_shared<Material>(std::make_shared<Shader>("UI/Default"));
      mat->name = "Default UI Material";
      return mat;
    }();
    return m;
  }

 private:
  std::set<std::string> keywords_;
  std::map<std::string, cp::engine::Vector4> vectors_;
  std::map<std::string, float> floats_;
};

}  // namespace cp::ui
