#pragma once
// The UI text element: a string laid out by the text generator over a font with real glyph metrics. Its
// generation settings follow its own values and the canvas's scale factor. Changing what it shows marks its
// vertices dirty, which calls the dirty-vertices listeners at once (in registration order) and asks for a
// graphic rebuild in the frame's UI phase.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/ui/Font.h"
#include "platform/ui/TextGenerator.h"

namespace cp::ui {

class Text : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "Text";

  const std::string& GetText() const { return text_; }
  void SetText(std::string text);

  const std::shared_ptr<Font>& font() const;
  void SetFont(std::shared_ptr<Font> f);
  int fontSize() const { return fontSize_; }
  void SetFontSize(int size);
  const cp::engine::Color& color() const { return color_; }
  void SetColor(cp::engine::Color c);
  float lineSpacing() const { return lineSpacing_; }
  void SetLineSpacing(float v);
  bool supportRichText() const { return richText_; }
  void SetSupportRichText(bool on);
  TextAnchor alignment() const { return alignment_; }
  void SetAlignment(TextAnchor a);
  HorizontalWrapMode horizontalOverflow() const { return horizontal_; }
  void SetHorizontalOverflow(HorizontalWrapMode m);
  VerticalWrapMode verticalOverflow() const { return vertical_; }
  void SetVerticalOverflow(VerticalWrapMode m);

  // The settings for laying the text out in a rectangle of that size.
  TextGenerationSettings GetGenerationSettings(cp::engine::Vector2 extents) const;
  TextGenerator& cachedTextGenerator() { return generator_; }
  TextGenerator& cachedTextGeneratorForLayout() { return layoutGenerator_; }
  // The canvas's scale factor (1 outside a canvas).
  float pixelsPerUnit() const;
  // Units: the unwrapped width and the height laid out in the rect's width.
  float preferredWidth();
  float preferredHeight();

  using Listener = std::function<void()>;
  std::uint64_t RegisterDirtyVerticesCallback(Listener fn);
  void UnregisterDirtyVerticesCallback(std::uint64_t id);
  void SetVerticesDirty();
  int RebuildCount() const { return rebuilds_; }

  std::shared_ptr<cp::engine::Component> CloneForInstantiate() const override;

 private:
  cp::engine::Vector2 RectSize() const;
  std::string text_;
  mutable std::shared_ptr<Font> font_;
  int fontSize_ = 14;
  cp::engine::Color color_{0.196f, 0.196f, 0.196f, 1};
  float lineSpacing_ = 1;
  bool richText_ = true;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontal_ = HorizontalWrapMode::Wrap;
  VerticalWrapMode vertical_ = VerticalWrapMode::Truncate;
  TextGenerator generator_, layoutGenerator_;
  std::vector<std::pair<std::uint64_t, Listener>> dirtyListeners_;
  std::uint64_t nextListener_ = 0;
  int rebuilds_ = 0;
};

}  // namespace cp::ui
