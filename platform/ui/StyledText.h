#pragma once
// The styled text element: a text with its own font material and size (its drawing is the text element's).
#include <memory>
#include <string>

#include "platform/engine/Component.h"

namespace cp::ui {

class Material;

class StyledText : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "StyledText";
  std::string text;
  std::shared_ptr<Material> fontMaterial;
  float fontSize = 36;
};

}  // namespace cp::ui
