// Punctuation-aware line breaking over the text stand-in's real glyph metrics (the CJK font of install-deps).
#include <gtest/gtest.h>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/Text.h"
#include "platform/ui/Utf8Text.h"
#include "ui/StringPunctuationFormatting.h"

using namespace VozIrarozari;
using cp::engine::Scenode;

namespace {

// Puts a text of a fixed font size on a node of the given width, so a test can let the formatter
// read the box and then measure strings itself. The height of 400 plays no part in the
// expectations.
struct TextBox {
  Scenode* node;
  cp::ui::Text* text;
  TextBox(float width, int fontSize = 20) {
    node = Scenode::Create("text");
    node->AddComponent<cp::engine::RectTransform>()->SetSizeDelta({width, 400});
    text = node->AddComponent<cp::ui::Text>();
    text->SetFontSize(fontSize);
  }
  // Measures the string passed in, not the text held by the component. The size defaults to 20
  // whatever font size the box was built with, so a box of another size has to pass its own.
  float Width(const std::string& s, int size = 20) {
    auto settings = text->GetGenerationSettings({});
    settings.fontSize = size;
    return cp::ui::TextGenerator().GetPreferredWidth(s, settings);
  }
};

// Builds a new box for each call, so no earlier text or size carries over. The formatter rewrites
// the component's text in place, which is why the result is read back from it.
std::string Format(float width, const std::string& text, int fontSize = 20) {
  TextBox box(width, fontSize);
  box.text->SetText(text);
  StringPunctuationFormatting::PunctuationFormat(box.text);
  return box.text->GetText();
}

TEST(TextMetrics, ChineseLatinAndPunctuationHaveTheirOwnWidths) {
  TextBox box(100);
  EXPECT_EQ(box.Width("中"), 20);
  EXPECT_EQ(box.Width("，"), 20);
  // Only the order of the Latin widths is pinned here, while the Chinese widths above are exact
  // multiples of the font size.
  EXPECT_LT(box.Width(","), box.Width("a"));
  EXPECT_LT(box.Width("a"), box.Width("W"));
  EXPECT_LT(box.Width("W"), box.Width("中"));
  EXPECT_EQ(box.Width("中", 40), 40);
  EXPECT_EQ(box.Width("<b>中</b>"), 20);  // markup is not drawn
  EXPECT_EQ(box.Width("中中\n中"), 40);   // the widest line
}

// Chinese characters and full-width marks are 20 wide at size 20, "a" 11 and "," 5: a 100-wide box takes five
// Chinese characters or nine "a".
TEST(StringPunctuationFormatting, BreaksSoNoLineStartsWithPunctuation) {
  // Each row gives a box width, the input and the exact output. In the closing quote row the first
  // five characters fill 100 and "。" overflows. It may not start a line, and neither may "”", so
  // the break moves back before "四", leaving 60 on the first line and a full 100 on the second. In
  // the row of width 40 the same walk back would pass "一" and leave nothing in front of the break,
  // so the text stays 60 wide on one line.
  struct Case {
    const char* what;
    float width;
    const char* in;
    const char* out;
  } cases[] = {
      {"fits on one line", 100, "你好世界", "你好世界"},
      {"a full line fits exactly", 100, "一二三四五", "一二三四五"},
      {"a comma takes the character before it along", 100, "一二三四五，六", "一二三四\n五，六"},
      {"carry-back repeats past a closing quote", 100, "一二三四”。五六", "一二三\n四”。五六"},
      {"an ordinary character moves alone", 100, "一二三四，五六七八", "一二三四，\n五六七八"},
      {"latin widths and an ascii comma", 100, "aaaaaaaaa,bbbbbbb", "aaaaaaaa\na,bbbbbbb"},
      {"tags stay whole and are not measured", 100, "一二<color=#ff0000>三四五</color>六七八九",
       "一二<color=#ff0000>三四五</color>\n六七八九"},
      {"a size tag sets the measuring size throughout", 100, "<size=40>一二三四五</size>",
       "<size=40>一二\n三四\n五</size>"},
      {"carry-back that empties the line inserts no break", 40, "一”，", "一”，"},
      {"a mark overflowing after a closing tag takes the tag whole", 100, "<color=#f00>一二三四五</color>，六",
       "<color=#f00>一二三四\n五</color>，六"},
      {"a mark overflowing after an opening tag takes the tag whole", 100, "一二三四五<b>，</b>六",
       "一二三四\n五<b>，</b>六"},
      {"the widow takes a character", 100, "一二三四五六七", "一二三四\n五六七"},
      {"the widow never starts with a mark", 100, "一二三四，五六", "一二三\n四，五六"},
      {"the widow takes a character after its tags", 100, "一二<b>三四五</b>六七", "一二<b>三四\n五</b>六七"},
      {"no widow fix after an explicit break", 100, "一二三\n四", "一二三\n四"},
      {"a text ending with a line break", 100, "一二三\n", "一二三\n"},
      {"an unclosed '<' stays as text", 100, "一二<三", "一二<三"},
      {"a box narrower than one character", 10, "一二三", "一\n二\n三"},
      {"a narrow box and a leading mark", 10, "，一", "，\n一"},
  };
  for (const auto& c : cases) {
    const std::string out = Format(c.width, c.in);
    EXPECT_EQ(out, c.out) << c.what;
    // The second pass gets the inserted breaks as part of its input. It must measure from each of
    // them anew and add none, or text formatted repeatedly would gather more breaks.
    EXPECT_EQ(Format(c.width, out), out) << c.what << ": formatting the result again changes nothing";
  }
}

// Checks rules instead of exact output, so it holds for any break positions that satisfy them:
// each line fits, no line after a break starts with a mark, and nothing but breaks is added.
TEST(StringPunctuationFormatting, AParagraphKeepsEveryCharacterAndEveryLineFits) {
  const std::string text =
      "今天的比赛开始了，“欢迎大家！”主持人说。我们准备了《规则》、奖品和茶点：请大家遵守秩序；谢谢合作。"
      "Round 2 starts at 10:30, please be ready!";
  for (float width : {60.0f, 90.0f, 130.0f, 200.0f, 333.0f}) {
    TextBox box(width);
    box.text->SetText(text);
    StringPunctuationFormatting::PunctuationFormat(box.text);
    // Works on code points, so cutting off the first character of a line can't split a multi-byte
    // UTF-8 sequence.
    const std::u32string out = cp::ui::DecodeUtf8(box.text->GetText());
    std::u32string joined;
    std::size_t start = 0;
    // Runs one step past the end, so the last line, which has no break after it, is checked like
    // the others.
    for (std::size_t i = 0; i <= out.size(); ++i) {
      if (i < out.size() && out[i] != U'\n') continue;
      const std::u32string line = out.substr(start, i - start);
      joined += line;
      EXPECT_LE(box.Width(cp::ui::EncodeUtf8(line)), width) << width;
      // The first line is exempt because no break was put before it, and an empty line has no
      // first character to test.
      if (start > 0 && !line.empty()) {
        EXPECT_FALSE(StringPunctuationFormatting::isPunctuation(line.substr(0, 1)))
            << width << ": " << cp::ui::EncodeUtf8(line);
      }
      start = i + 1;
    }
    // The source text holds no line break, so joining the lines without their breaks must give it
    // back exactly.
    EXPECT_EQ(cp::ui::EncodeUtf8(joined), text) << width;
  }
}

TEST(StringPunctuationFormatting, SplitterKeepsTagsAndTheSizeScanTakesTheLast) {
  using V = std::vector<std::u32string>;
  // The last ">" has no "<" left to close, so it's a character of its own.
  EXPECT_EQ(StringPunctuationFormatting::StringFormat(U"a<b>c</b>>"), (V{U"a", U"<b>", U"c", U"</b>", U">"}));
  // A tag starts at the first "<" and runs to the next ">", so the second "<" belongs to it.
  EXPECT_EQ(StringPunctuationFormatting::StringFormat(U"a<<b>"), (V{U"a", U"<<b>"}));
  // Without a closing ">" the "<" is an ordinary character, and splitting goes on after it.
  EXPECT_EQ(StringPunctuationFormatting::StringFormat(U"a<b"), (V{U"a", U"<", U"b"}));
  // A line break before the ">" keeps "<" from opening a tag, so that part survives the stripping.
  EXPECT_EQ(StringPunctuationFormatting::StripRichTextTags(U"<b>a</b><\nc>"), U"a<\nc>");
  std::int32_t len = 0;
  // The match is made at the end of the string: "<i>" gives 3 although "ab" stands before it.
  EXPECT_TRUE(StringPunctuationFormatting::IsRichTextTagOrEscapeSequence(U"ab<i>", len));
  EXPECT_EQ(len, 3);
  EXPECT_TRUE(StringPunctuationFormatting::IsRichTextTagOrEscapeSequence(U"x&amp;", len));
  EXPECT_EQ(len, 5);
  // A ";" with no "&" before it is no escape, and the length is set back to 0 instead of keeping
  // the 5 from the previous call.
  EXPECT_FALSE(StringPunctuationFormatting::IsRichTextTagOrEscapeSequence(U";", len));
  EXPECT_EQ(len, 0);
  EXPECT_EQ(StringPunctuationFormatting::Punctuations().size(), 29u);

  // The component's own size of 18 is the fallback when there is no size tag, when the size is 0,
  // or when the number exceeds the range of a 32-bit integer. Of several size tags the last
  // counts, even if it is never closed.
  TextBox box(100, 18);
  for (auto [text, size] : std::initializer_list<std::pair<const char*, int>>{
           {"plain", 18}, {"<size=30>a</size><size=40>b", 40}, {"<size=0>a", 18}, {"<size=99999999999>a", 18}}) {
    box.text->SetText(text);
    EXPECT_EQ(StringPunctuationFormatting::StripRichTextGetSize(*box.text), size) << text;
  }
}

TEST(StringPunctuationFormatting, EmptyTextIsRefusedWithAWarning) {
  // The capture has to exist before the call, or the warning would be missed.
  cp::engine::LogCapture log;
  TextBox box(100);
  StringPunctuationFormatting::DoPunctuationFormat(box.text);
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Warning, "字符串为空"));
  EXPECT_EQ(box.text->GetText(), "");
}

// The text is set before the formatter is added, so the first expectation covers formatting on
// enable. The later ones expect the result straight after SetText, with no frame run in between,
// and raw text once the component is disabled.
TEST(TextPunctuationFormatter, FormatsWhenEnabledAndWhenTheTextChanges) {
  TextBox box(100);
  box.text->SetText("一二三四五，六");
  auto* formatter = box.node->AddComponent<TextPunctuationFormatter>();
  EXPECT_EQ(box.text->GetText(), "一二三四\n五，六");
  box.text->SetText("一二三四”。五六");
  EXPECT_EQ(box.text->GetText(), "一二三\n四”。五六");
  formatter->SetEnabled(false);
  box.text->SetText("一二三四五，六");
  EXPECT_EQ(box.text->GetText(), "一二三四五，六");

  cp::engine::LogCapture log;
  // This node has no text component, so adding the formatter must log an error instead of using a
  // null text.
  Scenode::Create("bare")->AddComponent<TextPunctuationFormatter>();
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Error, "Text component not found!"));
}

}  // namespace
