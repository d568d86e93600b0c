/*
 * Holds a text's appearance, measures its preferred size and announces changes. Each setter
 * ignores an equal value, and otherwise stores it and goes through SetVerticesDirty, which
 * requests a rebuild and then calls the listeners. Measuring gathers the current values into
 * generation settings and uses only the layout generator, leaving the other cached one untouched.
 */
#include "platform/ui/Text.h"

#include "platform/engine/CanvasUpdate.h"
#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/Canvas.h"

namespace cp::ui {

void Text::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  SetVerticesDirty();
}

// The default font is fetched on first use and kept, which is why font_ is mutable. After
// SetFont(nullptr) the next call brings the default back.
const std::shared_ptr<Font>& Text::font() const {
  if (!font_) font_ = Font::Default();
  return font_;
}

#define CP_TEXT_SETTER(NAME, FIELD, TYPE) \
  void Text::NAME(TYPE v) {               \
    if (FIELD == v) return;               \
    FIELD = std::move(v);                 \
    SetVerticesDirty();                   \
  }
CP_TEXT_SETTER(SetFont, font_, std::shared_ptr<Font>)
CP_TEXT_SETTER(SetFontSize, fontSize_, int)
CP_TEXT_SETTER(SetColor, color_, cp::engine::Color)
CP_TEXT_SETTER(SetLineSpacing, lineSpacing_, float)
CP_TEXT_SETTER(SetSupportRichText, richText_, bool)
CP_TEXT_SETTER(SetAlignment, alignment_, TextAnchor)
CP_TEXT_SETTER(SetHorizontalOverflow, horizontal_, HorizontalWrapMode)
CP_TEXT_SETTER(SetVerticalOverflow, vertical_, VerticalWrapMode)
#undef CP_TEXT_SETTER

float Text::pixelsPerUnit() const {
  const Canvas* canvas = Node() ? Canvas::Of(Node()) : nullptr;
  return canvas ? canvas->ScaleFactor() : 1.0f;
}

cp::engine::Vector2 Text::RectSize() const {
  auto* rect = Node() ? Node()->GetComponent<cp::engine::RectTransform>() : nullptr;
  return rect ? rect->Size() : cp::engine::Vector2{};
}

TextGenerationSettings Text::GetGenerationSettings(cp::engine::Vector2 extents) const {
  TextGenerationSettings s;
  s.font = font();
  s.color = color_;
  s.fontSize = fontSize_;
  s.lineSpacing = lineSpacing_;
  s.richText = richText_;
  s.scaleFactor = pixelsPerUnit();
  s.textAnchor = alignment_;
  s.horizontalOverflow = horizontal_;
  s.verticalOverflow = vertical_;
  s.generationExtents = extents;
  auto* rect = Node() ? Node()->GetComponent<cp::engine::RectTransform>() : nullptr;
  s.pivot = rect ? rect->Pivot() : cp::engine::Vector2{0.5f, 0.5f};
  return s;
}

float Text::preferredWidth() {
  auto s = GetGenerationSettings({});
  // The generator works at the canvas's scale, so its result is divided back into units: 300 at a
  // scale factor of 2 gives 150.
  return layoutGenerator_.GetPreferredWidth(text_, s) / s.scaleFactor;
}

float Text::preferredHeight() {
  auto s = GetGenerationSettings({RectSize().x, 0});
  return layoutGenerator_.GetPreferredHeight(text_, s) / s.scaleFactor;
}

std::uint64_t Text::RegisterDirtyVerticesCallback(Listener fn) {
  // Ids start at 1, so 0 is never handed out.
  dirtyListeners_.emplace_back(++nextListener_, std::move(fn));
  return nextListener_;
}

void Text::UnregisterDirtyVerticesCallback(std::uint64_t id) {
  std::erase_if(dirtyListeners_, [id](const auto& e) { return e.first == id; });
}

void Text::SetVerticesDirty() {
  cp::engine::CanvasUpdate::MarkGraphicRebuild(this, [this] { ++rebuilds_; });
  // Iterates over a copy because a listener may register or unregister while it runs; one removed
  // during the pass is still called this time. A std::exception from one listener is logged and
  // the rest still run.
  const auto snapshot = dirtyListeners_;
  for (const auto& [id, fn] : snapshot) {
    try {
      if (fn) fn();
    } catch (const std::exception& e) {
      cp::engine::EngineLog::Exception(std::string("text listener failed: ") + e.what());
    }
  }
}

std::shared_ptr<cp::engine::Component> Text::CloneForInstantiate() const {
  // Listeners and the rebuild count are not copied. font_ is shared with the original, or still
  // null if no font was set or asked for.
  auto copy = std::make_shared<Text>();
  copy->text_ = text_;
  copy->font_ = font_;
  copy->fontSize_ = fontSize_;
  copy->color_ = color_;
  copy->lineSpacing_ = lineSpacing_;
  copy->richText_ = richText_;
  copy->alignment_ = alignment_;
  copy->horizontal_ = horizontal_;
  copy->vertical_ = vertical_;
  return copy;
}

}  // namespace cp::ui
