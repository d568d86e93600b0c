/*
 * Exercises the file wiping helpers on a real directory tree built anew for each fixture test.
 * Each call names a root and a folder; the folder must resolve inside that root, and the outcome
 * is read from the return value, the disk and the collected log lines. Links to a sibling
 * directory show that deletion removes a file link without touching its target. The pattern
 * matcher is also tested alone, without the disk.
 */
#include <gtest/gtest.h>

#include "platform/web/support/LoopbackServer.h"
#include "startup/FileWipe.h"

using namespace VozIrarozari;
namespace fs = std::filesystem;
using cp::testing::TempDir;
using cp::testing::WriteFile;

namespace {

struct Collect {
  std::vector<std::string> infos, errors;
  // The callbacks capture this, so the Collect object must stay in place for as long as the
  // returned log is used.
  WipeLog log() {
    return {[this](const std::string& s) { infos.push_back(s); }, [this](const std::string& s) { errors.push_back(s); }};
  }
};

// persistent/ with a cache tree, files of the update service, and links pointing outside.
class WipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = base.path() / "persistent";
    outside = base.path() / "outside";
    fs::create_directories(root / "aa" / "sub" / "deep");
    fs::create_directories(outside / "dir");
    // The names include near misses: "keep.resx" and "keep.apk.txt" contain a wiped extension but
    // do not end with it.
    for (const char* f : {"aa/a.bundle", "aa/sub/b.bundle", "aa/sub/deep/c.bundle", "filelist.json", "x.res",
                          "y.cures", "z.flist", "w.filelist", "old.apk", "keep.resx", "keep.json", "keep.apk.txt"})
      WriteFile(root / f, "data");
    // A folder whose name fits "*.res", to show that patterns delete files and not directories.
    fs::create_directories(root / "folder.res");
    WriteFile(outside / "precious.txt", "keep");
    WriteFile(outside / "dir" / "inner.txt", "keep");
    WriteFile(outside / "linked.res", "keep");
    fs::create_directory_symlink(outside / "dir", root / "aa" / "linkdir");
    fs::create_symlink(outside / "precious.txt", root / "aa" / "sub" / "linkfile");
    fs::create_symlink(outside / "linked.res", root / "link.res");
  }

  TempDir base;
  // Siblings under base, so root/../outside reaches the second one although its text begins with
  // root.
  fs::path root, outside;
};

TEST_F(WipeTest, CacheWipeDeletesFilesKeepsFoldersAndNeverFollowsLinks) {
  Collect c;
  EXPECT_TRUE(DeleteFilesInDirectory(root, root / "aa", c.log()));
  EXPECT_TRUE(c.errors.empty());
  for (const char* f : {"aa/a.bundle", "aa/sub/b.bundle", "aa/sub/deep/c.bundle"}) EXPECT_FALSE(fs::exists(root / f)) << f;
  EXPECT_TRUE(fs::is_directory(root / "aa" / "sub" / "deep"));
  // exists() on the plain path follows the link, so a link left dangling would also look gone.
  // symlink_status looks at the link itself.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "aa" / "sub" / "linkfile")));  // the link itself goes
  EXPECT_TRUE(fs::is_symlink(root / "aa" / "linkdir"));                          // a folder link stays
  EXPECT_EQ(cp::testing::ReadFile(outside / "precious.txt"), "keep");
  EXPECT_EQ(cp::testing::ReadFile(outside / "dir" / "inner.txt"), "keep");
  EXPECT_TRUE(fs::exists(root / "filelist.json"));
}

TEST_F(WipeTest, PatternsMatchOnlyDirectFilesByWholeName) {
  Collect c;
  for (const char* p : {"*.res", "*.cures", "*.flist", "*.filelist", "*.apk"})
    EXPECT_TRUE(DeletePatternFilesInDirectory(root, root, p, c.log()));
  for (const char* f : {"x.res", "y.cures", "z.flist", "w.filelist", "old.apk"}) EXPECT_FALSE(fs::exists(root / f)) << f;
  for (const char* f : {"keep.resx", "keep.json", "keep.apk.txt", "filelist.json", "aa/a.bundle"})
    EXPECT_TRUE(fs::exists(root / f)) << f;
  EXPECT_TRUE(fs::is_directory(root / "folder.res"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link.res")));
  EXPECT_EQ(cp::testing::ReadFile(outside / "linked.res"), "keep");
  // One line per deletion: five regular files plus link.res. The folder and the near misses add
  // none.
  EXPECT_EQ(c.infos.size(), 6u);
  // rfind with position 0 can match only at the start, so this is a prefix check.
  EXPECT_EQ(c.infos[0].rfind("Deleting file ", 0), 0u);
}

TEST_F(WipeTest, RefusesFoldersOutsideTheRoot) {
  Collect c;
  EXPECT_FALSE(DeleteFilesInDirectory(root, outside, c.log()));
  // The path lies under root by its text alone; the check has to resolve the link before
  // comparing.
  EXPECT_FALSE(DeleteFilesInDirectory(root, root / "aa" / "linkdir", c.log()));  // resolves outside
  EXPECT_FALSE(DeleteFilesInDirectory(root, root / ".." / "outside", c.log()));
  EXPECT_FALSE(DeletePatternFilesInDirectory(root, outside, "*.res", c.log()));
  // Each of the four refusals logs exactly one error.
  EXPECT_EQ(c.errors.size(), 4u);
  EXPECT_EQ(cp::testing::ReadFile(outside / "linked.res"), "keep");
  EXPECT_EQ(cp::testing::ReadFile(outside / "dir" / "inner.txt"), "keep");
  EXPECT_TRUE(DeleteFilesInDirectory(root, root / "missing", c.log()));  // nothing to do
}

// The pattern must cover the whole name and case counts. "*" may match nothing, as in ".res", and
// may span dots, as in "a.b.res", while "?" needs exactly one character.
TEST(FilePattern, Table) {
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"a.res", "*.res", true},   {".res", "*.res", true},    {"a.resx", "*.res", false},
      {"a.res.bak", "*.res", false}, {"a.RES", "*.res", false}, {"a.b.res", "*.res", true},
      {"abc", "a?c", true},       {"ac", "a?c", false},       {"anything", "*", true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesPattern(c.name, c.pattern), c.match) << c.name << " " << c.pattern;
}

}  // namespace
