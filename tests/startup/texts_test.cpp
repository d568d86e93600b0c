/*
 * Checks startup helpers that turn plain input into display text, a file name, a digest or a list
 * of dialog answers. The progress and file-name helpers run over tables of input and expected
 * output, while the digest test first writes a small file and then hashes it. Refused or
 * unreadable input comes back as an empty result, so the tests compare values and expect no
 * exceptions.
 */
#include <gtest/gtest.h>

#include "startup/PackageFile.h"
#include "startup/StartupTexts.h"

using namespace VozIrarozari;

namespace {

constexpr float kMB = 1048576.0f;

TEST(ApkProgressTexts, Table) {
  const std::string s150 = "150", s1505 = "150.5";
  struct Case {
    float progress, bytes, speed;
    // The estimate depends on this text. With "150.5", 120.5 MB left at 0.1 MB/s would take about
    // 20 minutes, yet the row expects 1; the null row shows a 200MB total and also expects 1.
    const std::string* size;
    const char* left;
    const char* right;
  } cases[] = {
      {0.001f, 0, 0, &s150, "正在为您下载全新版本(<color=#fdcb4e>1%</color>)",
       "0MB/150MB, 0MB/s, 预计剩余(<color=#fdcb4e>1分钟</color>)"},
      {0.5f, 75 * kMB, 2 * kMB, &s150, "正在为您下载全新版本(<color=#fdcb4e>50%</color>)",
       "75MB/150MB, 2MB/s, 预计剩余(<color=#fdcb4e>1分钟</color>)"},
      {0.1f, 15 * kMB, 0.1f * kMB, &s150, "正在为您下载全新版本(<color=#fdcb4e>10%</color>)",
       "15MB/150MB, 0MB/s, 预计剩余(<color=#fdcb4e>23分钟</color>)"},  // 135 MB at 0.1 MB/s = 22.5 min
      {0.2f, 30 * kMB, 0.1f * kMB, &s1505, "正在为您下载全新版本(<color=#fdcb4e>20%</color>)",
       "30MB/150.5MB, 0MB/s, 预计剩余(<color=#fdcb4e>1分钟</color>)"},
      {1.0f, 200 * kMB, kMB, &s150, "正在为您下载全新版本(<color=#fdcb4e>100%</color>)",
       "200MB/150MB, 1MB/s, 预计剩余(<color=#fdcb4e>1分钟</color>)"},
      {0.25f, 3 * kMB, kMB, nullptr, "正在为您下载全新版本(<color=#fdcb4e>25%</color>)",
       "3MB/200MB, 1MB/s, 预计剩余(<color=#fdcb4e>1分钟</color>)"},
  };
  for (const auto& c : cases) {
    auto t = MakeApkProgressTexts(c.progress, c.bytes, c.speed, c.size);
    EXPECT_EQ(t.lowerLeft, c.left) << c.progress;
    EXPECT_EQ(t.lowerRight, c.right) << c.progress;
  }
}

TEST(StartupTexts, SpacesBecomeNoBreak) {
  EXPECT_EQ(ReplaceSpacesWithNoBreak("a b  c"), "a\u00a0b\u00a0\u00a0c");
  EXPECT_EQ(ReplaceSpacesWithNoBreak("新 版本"), "新\u00a0版本");
  EXPECT_EQ(ReplaceSpacesWithNoBreak("tab\there"), "tab\there");
}

TEST(PackageFileName, Table) {
  struct Case {
    // The query must be cut before the last slash is sought: in "game.apk?sig=a/b&x=1" the other
    // order would give "b&x=1".
    const char* url;
    const char* name;  // nullptr: refused
  } cases[] = {
      {"https://cdn.example/apk/game-1.2.apk", "game-1.2.apk"},
      {"https://cdn.example/apk/game.apk?sig=a/b&x=1", "game.apk"},
      {"https://cdn.example/game.apk#frag", "game.apk"},
      {"https://cdn.example/apk/", nullptr},
      {"https://cdn.example/apk/..", nullptr},
      {"https://cdn.example/apk/.", nullptr},
      {"https://cdn.example/apk/..\\..\\x.apk", nullptr},
      {"https://cdn.example/a\nb.apk", nullptr},
      {"https://cdn.example/?/../../x", nullptr},
      {"game.apk", "game.apk"},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto name = PackageFileNameFromUrl(c.url);
    // Both kinds of refusal map to one marker, so a null name is never compared as a string.
    EXPECT_EQ(name.value_or("<refused>"), c.name ? c.name : "<refused>") << c.url;
  }
}

TEST(PackageFile, DigestOfFile) {
  const std::string path = ::testing::TempDir() + "/digest.bin";
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fputs("abc", f);
  // Closing flushes the three bytes, which the hash below has to see.
  std::fclose(f);
  EXPECT_EQ(Sha256OfFile(path).value_or(""), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_TRUE(DigestEquals("BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
                           *Sha256OfFile(path)));
  // "ba78" is a true prefix of the digest, so a comparison that stopped at the shorter length
  // would pass it.
  EXPECT_FALSE(DigestEquals("ba78", *Sha256OfFile(path)));
  EXPECT_FALSE(Sha256OfFile(path + ".missing"));
}

}  // namespace

#include "startup/DialogPolicy.h"

namespace {

TEST(DialogPolicy, ParsesAnswerLists) {
  using A = VozIrarozari::DialogAnswer;
  EXPECT_EQ(VozIrarozari::ParseDialogPolicy("confirm"), (std::vector<A>{A::Confirm}));
  EXPECT_EQ(VozIrarozari::ParseDialogPolicy("confirm,cancel,confirm"),
            (std::vector<A>{A::Confirm, A::Cancel, A::Confirm}));
  // One bad item refuses the whole list. Items are neither trimmed nor case-folded, and a trailing
  // comma leaves an empty item.
  for (const char* bad : {"", "yes", "confirm,", "confirm, cancel", "Cancel"})
    EXPECT_FALSE(VozIrarozari::ParseDialogPolicy(bad)) << bad;
}

}  // namespace
