/*
 * Sends valid and malformed UTF-8 through each conversion route and expects one and the same
 * result, with U+FFFD in place of what cannot be decoded.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/Utf8.h"

namespace {

using namespace cp::text;

// Every direction of the one codec, on the inputs where hand-written codecs used to disagree.
TEST(Utf8Codec, MalformedInputBecomesOneReplacementPerMaximalInvalidSequence) {
  // U+FFFD in UTF-8. E4 B8 is a proper start cut short and counts once; ED A0 80 counts three
  // times, because A0 may not follow ED and each byte then fails alone.
  const std::string R = "\xEF\xBF\xBD";
  struct Case {
    const char* what;
    std::string in, sanitized;
  } cases[] = {
      {"ascii", "plain", "plain"},
      {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80"},
      {"overlong slash", "\xC0\xAF", R + R},
      {"encoded surrogate", "\xED\xA0\x80", R + R + R},
      {"past U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R},
      {"truncated three-byte sequence is one", "\xE4\xB8", R},
      {"truncated then ascii", "\xF0\x9F\x98x", R + "x"},
      {"lone continuation", "a\x80" "b", "a" + R + "b"},
      {"latin-1 byte", "caf\xE9", "caf" + R},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sanitize(c.in), c.sanitized) << c.what;
    EXPECT_EQ(EncodeUtf8(DecodeUtf8(c.in)), c.sanitized) << c.what;
    std::u16string u16;
    Utf8ToUtf16(c.in.data(), c.in.size(), u16);
    std::string back;
    Utf16ToUtf8(u16.data(), u16.size(), back);
    EXPECT_EQ(back, c.sanitized) << c.what;
    // The valid prefix spans the whole input exactly when sanitizing changes nothing.
    EXPECT_EQ(ValidPrefix(c.in) == c.in.size(), c.in == c.sanitized) << c.what;
  }
}

TEST(Utf8Codec, LoneSurrogatesOfUtf16BecomeReplacementsAndPairsJoin) {
  // D83D DE00 join into U+1F600; D800 before 'b' and the final DC00 have no partner.
  const std::u16string in = {u'a', 0xD83D, 0xDE00, 0xD800, u'b', 0xDC00};
  std::string out;
  Utf16ToUtf8(in.data(), in.size(), out);
  EXPECT_EQ(out, "a\xF0\x9F\x98\x80\xEF\xBF\xBD" "b\xEF\xBF\xBD");
  std::string cp;
  AppendUtf8(0xD800, cp);
  AppendUtf8(0x110000, cp);
  EXPECT_EQ(cp, "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
