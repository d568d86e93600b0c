#include "ui/StringPunctuationFormatting.h"

#include <algorithm>

#include "core/binding/Errors.h"
#include "platform/engine/Log.h"
#include "platform/engine/RectTransform.h"
#include "platform/engine/Scenode.h"
#include "platform/ui/Utf8Text.h"

namespace VozIrarozari {

namespace {

using Str = std::u32string;

// Without a line break that this pass inserted at its start.
std::u32string_view Visible(const Str& line) {
  std::u32string_view v(line);
  if (!v.empty() && v.front() == U'\n') v.remove_prefix(1);
  return v;
}

// Moves the line's last element (a whole tag or escape at its end, else one character) to the front of `str`.
void MoveLastElement(Str& line, Str& str) {
  std::int32_t n = 1;
  if (!StringPunctuationFormatting::IsRichTextTagOrEscapeSequence(line, n)) n = 1;
  const std::size_t k = std::min(line.size(), static_cast<std::size_t>(std::max(n, 1)));
  str = line.substr(line.size() - k) + str;
  line.resize(line.size() - k);
}

// The first element of `str` that is not a tag (the first element when all are).
bool StartsWithPunctuation(const Str& str) {
  const auto elements = StringPunctuationFormatting::StringFormat(str);
  if (elements.empty()) return false;
  const Str* item = &elements.front();
  for (const auto& e : elements) {
    std::int32_t len = 0;
    if (!StringPunctuationFormatting::IsRichTextTagOrEscapeSequence(e, len)) {
      item = &e;
      break;
    }
  }
  return StringPunctuationFormatting::isPunctuation(*item);
}

// Carry-back at a break: characters move from the end of `line` to `str` until `str` no longer starts with a
// punctuation mark; then the break goes in front of `str`. Returns false, inserting nothing, when the line would
// be left without a character of its own.
bool lastOneIsPun(Str& line, Str& str) {
  const Str savedLine = line, savedStr = str;
  while (!str.empty() && StartsWithPunctuation(str)) {
    if (Visible(line).empty()) {
      line = savedLine;
      str = savedStr;
      return false;
    }
    MoveLastElement(line, str);
  }
  if (Visible(line).empty()) {
    line = savedLine;
    str = savedStr;
    return false;
  }
  str = U"\n" + str;
  return true;
}

}  // namespace

const std::vector<Str>& StringPunctuationFormatting::Punctuations() {
  static const std::vector<Str> list = {
      U"\uFF0C", U",",      U"\uFF01", U"!",      U"\u3002", U".",      U"\uFF1F", U"?",      U"~",      U"+",
      U"-",      U"*",      U"/",      U"\u300A", U"=",      U"\u300B", U"<",      U">",      U"\u3001", U"\\",
      U":",      U"\uFF1A", U";",      U"\uFF1B", U"\u201C", U"'",      U"\u201D", U"\u2018", U"\u2019"};
  return list;
}

bool StringPunctuationFormatting::isPunctuation(std::u32string_view s) {
  const auto& list = Punctuations();
  return std::find(list.begin(), list.end(), s) != list.end();
}

std::vector<Str> StringPunctuationFormatting::StringFormat(std::u32string_view s) {
  std::vector<Str> out;
  Str tag;
  bool inTag = false;
  for (char32_t c : s) {
    if (c == U'<') {
      tag.push_back(c);
      inTag = true;
    } else if (c == U'>' && inTag) {
      tag.push_back(c);
      out.push_back(std::move(tag));
      tag.clear();
      inTag = false;
    } else if (inTag) {
      tag.push_back(c);
    } else {
      out.emplace_back(1, c);
    }
  }
  // An unclosed tag is text: its characters stay, one element each.
  for (char32_t c : tag) out.emplace_back(1, c);
  return out;
}

bool StringPunctuationFormatting::IsRichTextTagOrEscapeSequence(std::u32string_view s, std::int32_t& tagLength) {
  tagLength = 0;
  if (!s.empty() && s.back() == U'>' && s.find(U'<') != std::u32string_view::npos) {
    tagLength = static_cast<std::int32_t>(s.size() - s.rfind(U'<'));
    return true;
  }
  if (!s.empty() && s.back() == U';' && s.find(U'&') != std::u32string_view::npos) {
    tagLength = static_cast<std::int32_t>(s.size() - s.rfind(U'&'));
    return true;
  }
  return false;
}

// "<" to the nearest ">" on the same line (as the pattern "<.*?>" matches) is removed.
Str StringPunctuationFormatting::StripRichTextTags(std::u32string_view s) {
  Str out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == U'<') {
      const std::size_t close = s.find_first_of(U">\n", i + 1);
      if (close != std::u32string_view::npos && s[close] == U'>') {
        i = close;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

std::int32_t StringPunctuationFormatting::StripRichTextGetSize(const cp::ui::Text& text) {
  const Str s = cp::ui::DecodeUtf8(text.GetText());
  static const std::u32string_view open = U"<size=";
  std::int32_t size = 0;
  for (std::size_t i = s.find(open); i != Str::npos; i = s.find(open, i + 1)) {
    std::size_t k = i + open.size();
    std::int64_t v = 0;
    bool overflow = false;
    while (k < s.size() && s[k] >= U'0' && s[k] <= U'9') {
      v = v * 10 + (s[k] - U'0');
      if (v > INT32_MAX) overflow = true, v = INT32_MAX;
      ++k;
    }
    if (k == i + open.size() || k >= s.size() || s[k] != U'>') continue;
    size = overflow ? 0 : static_cast<std::int32_t>(v);
  }
  return size < 1 ? text.fontSize() : size;
}

void StringPunctuationFormatting::DoPunctuationFormat(cp::ui::Text* text) { PunctuationFormat(text); }

void StringPunctuationFormatting::PunctuationFormat(cp::ui::Text* element) {
  if (!cp::engine::Alive(element)) throw Jaspel::NullReferenceException();
  const Str text = cp::ui::DecodeUtf8(element->GetText());
  if (text.empty()) {
    cp::engine::EngineLog::Warning("字符串为空");
    return;
  }
  auto* rect = element->Node()->GetComponent<cp::engine::RectTransform>();
  const cp::engine::Vector2 size = rect ? rect->Size() : cp::engine::Vector2{};
  cp::ui::TextGenerationSettings settings = element->GetGenerationSettings(size);
  const float width = size.x;
  settings.fontSize = StripRichTextGetSize(*element);
  const float scale = settings.scaleFactor;
  cp::ui::TextGenerator& generator = element->cachedTextGeneratorForLayout();

  const std::vector<Str> elements = StringFormat(text);
  std::vector<Str> lines;
  bool lastStartsWithBreak = false;  // the line being built begins with a break this pass inserted
  Str current;
  for (std::size_t i = 0; i < elements.size(); ++i) {
    const Str& e = elements[i];
    current += e;
    if (e == U"\n") {
      lines.push_back(std::move(current));
      current.clear();
      lastStartsWithBreak = false;
    }
    const float measured =
        generator.GetPreferredWidth(cp::ui::EncodeUtf8(StripRichTextTags(current)), settings) / scale;
    if (measured > width) {
      std::int32_t cut = 1;
      if (isPunctuation(e)) {
        // The mark and the element before it: a tag there moves whole, never split.
        std::int32_t before = 1;
        const Str head = current.substr(0, current.size() - e.size());
        if (!IsRichTextTagOrEscapeSequence(head, before)) before = 1;
        cut = static_cast<std::int32_t>(e.size()) + std::max(before, 1);
      } else if (std::int32_t len = 0; IsRichTextTagOrEscapeSequence(e, len))
        cut = len;
      // A break never empties the line: an element wider than the whole line stays and overflows.
      if (static_cast<std::size_t>(cut) < Visible(current).size()) {
        Str line = current.substr(0, current.size() - static_cast<std::size_t>(cut));
        Str rest = current.substr(current.size() - static_cast<std::size_t>(cut));
        const bool broke = lastOneIsPun(line, rest);
        if (broke) {
          lines.push_back(std::move(line));
          current = std::move(rest);
          lastStartsWithBreak = true;
        }
      }
    }
    if (i + 1 == elements.size()) lines.push_back(current);
  }
  // A short last line begun by an inserted break takes the previous line's last character (with the tags after
  // it), keeping the rule that no line starts with a punctuation mark.
  if (lines.size() > 1 && lastStartsWithBreak && lines.back().size() <= 3) {
    Str prev = lines[lines.size() - 2];
    const Str rest(Visible(lines.back()));
    Str moved;
    auto movedText = [&] {
      std::int32_t len = 0;
      for (const auto& m : StringFormat(moved))
        if (!IsRichTextTagOrEscapeSequence(m, len)) return true;
      return false;
    };
    do MoveLastElement(prev, moved);
    while (!Visible(prev).empty() && (!movedText() || StartsWithPunctuation(moved + rest)));
    if (!Visible(prev).empty()) {
      lines[lines.size() - 2] = std::move(prev);
      lines.back().insert(1, moved);
    }
  }
  std::string out;
  for (const auto& l : lines) out += cp::ui::EncodeUtf8(l);
  element->SetText(std::move(out));
}

void TextPunctuationFormatter::Awake() { textComponent = Node()->GetComponent<cp::ui::Text>(); }

void TextPunctuationFormatter::OnEnable() {
  if (!cp::engine::Alive(textComponent)) {
    cp::engine::EngineLog::Error("Text component not found!");
    return;
  }
  subscription_ = textComponent->RegisterDirtyVerticesCallback([this] { OnTextChanged(); });
  previousText = textComponent->GetText();
  Format();
}

void TextPunctuationFormatter::OnDisable() {
  if (cp::engine::Alive(textComponent) && subscription_) textComponent->UnregisterDirtyVerticesCallback(subscription_);
  subscription_ = 0;
}

void TextPunctuationFormatter::OnTextChanged() {
  if (isFormatting || textComponent->GetText() == previousText) return;
  previousText = textComponent->GetText();
  Format();
}

void TextPunctuationFormatter::Format() {
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{isFormatting = true};
  StringPunctuationFormatting::DoPunctuationFormat(textComponent);
}

}  // namespace VozIrarozari
