/*
 * Checks how asset names turn into files: path resolution that stays beneath a root, built-in
 * resources found without their extension, and catalogue keys looked up across several locations.
 * Each test writes its own files into temporary folders, then registers these with the singletons.
 * A catalogue load hands back an operation, whose status, result and error text are read after
 * WaitForCompletion().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/assets/BuiltinResources.h"
#include "platform/assets/Catalogue.h"
#include "platform/assets/SafePath.h"

namespace fs = std::filesystem;
using namespace cp::assets;

namespace {

// A scratch folder that lives as long as the object. The process id and a counter make its name
// unique, and any leftover of an earlier process with the same id is cleared first.
class TempDir {
public:
    TempDir() {
        static int made = 0;
        path_ = fs::temp_directory_path() / ("cp_assets_" + std::to_string(::getpid()) + "_" + std::to_string(++made));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }
    void Write(const std::string& rel, const std::string& text) const {
        fs::create_directories((path_ / rel).parent_path());
        std::ofstream(path_ / rel, std::ios::binary) << text;
    }

private:
    fs::path path_;
};

}  // namespace

TEST(SafePath, ResolvesOnlyBeneathTheRoot) {
    TempDir dir;
    dir.Write("in/a.txt", "a");
    fs::create_directories(dir.path() / "out");
    // "link/x" looks as if it lies beneath "in", but the link leads to the sibling "out", so a
    // check of the text alone would accept it.
    fs::create_directory_symlink(dir.path() / "out", dir.path() / "in" / "link");
    struct Case {
        const char* rel;
        bool ok;
    } cases[] = {
        {"a.txt", true},      {"sub/b.txt", true}, {"./a.txt", true},    {"", false},
        {"../out/x", false},  {"sub/../../x", false}, {"/etc/passwd", false}, {"link/x", false},
    };
    // "sub/b.txt" was never written and still resolves, so existence is not required.
    // "sub/../../x" goes one level down and two up, which ends outside the root.
    for (const auto& c : cases) EXPECT_EQ(ResolveBeneath(dir.path() / "in", c.rel).has_value(), c.ok) << c.rel;
}

TEST(BuiltinResources, LoadsByNameWithoutExtension) {
    TempDir dir;
    dir.Write("jaspel/init.js", "init text");
    dir.Write("img/logo.png", "\x89PNG");
    auto& res = BuiltinResources::Instance();
    res.SetRoot(dir.path());
    auto text = std::dynamic_pointer_cast<const TextAsset>(res.Load("jaspel/init"));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text(), "init text");
    EXPECT_TRUE(std::dynamic_pointer_cast<const BinaryAsset>(res.Load("img/logo")));
    EXPECT_FALSE(res.Load("jaspel/missing"));
    EXPECT_FALSE(res.Load("../jaspel/init"));
    // An added asset wins over the file of the same name, which is still on disk.
    res.Add("jaspel/init", std::make_shared<TextAsset>("jaspel/init", "added"));
    EXPECT_EQ(std::dynamic_pointer_cast<const TextAsset>(res.Load("jaspel/init"))->text(), "added");
}

TEST(Catalogue, LoadsTextByKeyAndReportsMissingKeys) {
    TempDir first, second;
    first.Write("DirIvuZIV.js.txt", "from first");
    second.Write("DirIvuZIV.js.txt", "from second");
    second.Write("game/util.js.txt", "util");
    auto& cat = Catalogue::Instance();
    // Locations are searched in the order they were added: the shared key comes from the first,
    // and "game/util.js.txt" is found only in the second.
    cat.AddLocation(first.path());
    cat.AddLocation(second.path());

    auto a = cat.LoadAssetAsync<TextAsset>("DirIvuZIV.js.txt");
    ASSERT_TRUE(a.WaitForCompletion());
    EXPECT_EQ(a.Status(), AsyncOperationStatus::Succeeded);
    EXPECT_EQ(a.Result()->text(), "from first");
    EXPECT_EQ(cat.LoadAssetAsync<TextAsset>("game/util.js.txt").WaitForCompletion()->text(), "util");

    auto missing = cat.LoadAssetAsync<TextAsset>("nope.js.txt");
    EXPECT_FALSE(missing.WaitForCompletion());
    EXPECT_EQ(missing.Status(), AsyncOperationStatus::Failed);
    EXPECT_NE(missing.OperationException().find("nope.js.txt"), std::string::npos);

    auto escape = cat.LoadAssetAsync<TextAsset>("../x.js.txt");
    EXPECT_FALSE(escape.WaitForCompletion());
    EXPECT_EQ(escape.Status(), AsyncOperationStatus::Failed);

    first.Write("pic.png", "bytes");
    // The file exists, but it does not load as the requested type, and that counts as a failure
    // too.
    auto wrongType = cat.LoadAssetAsync<TextAsset>("pic.png");
    EXPECT_FALSE(wrongType.WaitForCompletion());
    EXPECT_EQ(wrongType.Status(), AsyncOperationStatus::Failed);
}

TEST(Catalogue, InjectedFailureCarriesItsMessage) {
    TempDir dir;
    dir.Write("a.js.txt", "a");
    auto& cat = Catalogue::Instance();
    cat.AddLocation(dir.path());
    // The file is present and readable, so only the injected failure can explain the result. The
    // journal still records the request.
    cat.FailKey("a.js.txt", "disk on fire");
    auto op = cat.LoadAssetAsync<TextAsset>("a.js.txt");
    EXPECT_FALSE(op.WaitForCompletion());
    EXPECT_EQ(op.OperationException(), "disk on fire");
    EXPECT_EQ(cat.Journal().back(), "a.js.txt");
}
