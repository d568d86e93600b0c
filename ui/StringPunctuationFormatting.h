#pragma once
// Line breaking for Chinese UI text: the text of a UI text element is re-flowed with explicit line breaks so that
// no break inserted here leaves a listed punctuation mark at the start of a line, rich-text tags stay whole, and a
// very short last line takes a character from the line before. Characters are code points.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/binding/HostType.h"
#include "platform/engine/Component.h"
#include "platform/ui/Text.h"

namespace VozIrarozari {

class StringPunctuationFormatting {
 public:
  static void DoPunctuationFormat(cp::ui::Text* text);
  static void PunctuationFormat(cp::ui::Text* text);

  // The steps of a pass, public for their tests.
  // Elements: whole tags ("<" to the next ">") and single characters. An unclosed "<" and what follows it stay as
  // single characters.
  static std::vector<std::u32string> StringFormat(std::u32string_view s);
  static std::u32string StripRichTextTags(std::u32string_view s);
  // The last "<size=N>" of the text; the element's own size when there is none or it is below 1.
  static std::int32_t StripRichTextGetSize(const cp::ui::Text& text);
  static bool IsRichTextTagOrEscapeSequence(std::u32string_view s, std::int32_t& tagLength);
  static bool isPunctuation(std::u32string_view s);
  static const std::vector<std::u32string>& Punctuations();
};

// Formats its text element's text whenever that text changes.
class TextPunctuationFormatter : public cp::engine::Component {
 public:
  static constexpr const char* kTypeName = "TextPunctuationFormatter";
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void OnTextChanged();
  void Format();
  cp::engine::Ref<cp::ui::Text> textComponent;
  std::string previousText;
  bool isFormatting = false;
  std::uint64_t subscription_ = 0;
};

}  // namespace VozIrarozari

JASPEL_CLASS(VozIrarozari::StringPunctuationFormatting, "VozIrarozari.StringPunctuationFormatting");
