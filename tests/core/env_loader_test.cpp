/*
 * Checks how a module path becomes script text, and which places a loader may read from. A
 * JsLoader without a source root looks game modules up in the asset catalogue; with one it reads
 * plain files beneath that folder, while paths under jaspel/ come from the built-in resources. The
 * development folder, content path, catalogue and built-in resources are process-wide, so what one
 * test sets there can reach the next unless it is put back.
 */
#include <gtest/gtest.h>

#include "core/host/JsEnvManager.h"
#include "core/host/JsEnv.h"
#include "core/host/JsLoader.h"
#include "env_fixture.h"
#include "platform/engine/Application.h"

using VozIrarozari::JsLoader;
using cp::engine::LogType;
namespace fs = std::filesystem;

// Only the last extension goes, and only from the last path segment: "a.b/c" keeps its dot,
// "x.cjs.txt" becomes "x.cjs". That same path still counts as ESM, because its final extension is
// not .cjs.
TEST(JsLoaderNames, TrimExtAndModuleKind) {
    struct Case {
        const char* path;
        const char* trimmed;
        bool esm;
    } cases[] = {
        {"game/main.js", "game/main", true}, {"game/main", "game/main", true},  {"game/util.mjs", "game/util", true},
        {"lib/old.cjs", "lib/old", false},   {"a.b/c", "a.b/c", true},           {"a.b/c.d", "a.b/c", true},
        {"jaspel/init.mjs", "jaspel/init", true}, {"x.cjs.txt", "x.cjs", true},
    };
    JsLoader loader;
    for (const auto& c : cases) {
        EXPECT_EQ(JsLoader::TrimExt(c.path), c.trimmed) << c.path;
        EXPECT_EQ(VozIrarozari::JsEnvManager::TrimExt(c.path), c.trimmed) << c.path;
        EXPECT_EQ(loader.IsESM(c.path), c.esm) << c.path;
    }
}

// Makes the test's own game folder the development folder, since SetGameSrcRoot accepts a root
// only beneath that or the content folder.
class JsLoaderTest : public envtest::EnvTest {
protected:
    void SetUp() override {
        EnvTest::SetUp();
        JsLoader::SetDevelopmentSourceFolder(game.path().string());
    }
    void TearDown() override { JsLoader::SetDevelopmentSourceFolder(std::nullopt); }
};

TEST_F(JsLoaderTest, GameModulesComeFromTheCatalogueByKey) {
    game.Module("DirIvuZIV", "export const a = 1;");
    JsLoader loader("dbg");
    // Without a source root FileExists says yes to any path, so a missing module shows only when
    // ReadFile returns nothing.
    EXPECT_TRUE(loader.FileExists("anything/at/all"));
    std::string debugPath;
    auto text = loader.ReadFile("DirIvuZIV", debugPath);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "export const a = 1;");
    EXPECT_EQ(debugPath, "dbg/DirIvuZIV");
    // The catalogue key is the module name plus ".js.txt", while the debug path joins the loader's
    // root and the bare name.
    EXPECT_EQ(cp::assets::Catalogue::Instance().Journal().back(), "DirIvuZIV.js.txt");

    EXPECT_FALSE(loader.ReadFile("missing", debugPath));
    EXPECT_TRUE(log.Contains(LogType::Warning, "LoadJsSync  Failed missing.js.txt "));
}

TEST_F(JsLoaderTest, BuiltinModulesComeFromBuiltinResources) {
    auto& res = cp::assets::BuiltinResources::Instance();
    res.Add("jaspel/fake", std::make_shared<cp::assets::TextAsset>("jaspel/fake", "builtin"));
    res.Add("jaspel/pic", std::make_shared<cp::assets::BinaryAsset>("jaspel/pic", "png"));
    JsLoader loader;
    // Even with a source root set, jaspel/ paths bypass the folder: no such file is created there,
    // yet the read succeeds.
    loader.SetGameSrcRoot(game.path().string());
    std::string debugPath;
    EXPECT_TRUE(loader.FileExists("jaspel/fake.mjs"));
    EXPECT_EQ(loader.ReadFile("jaspel/fake.mjs", debugPath).value_or(""), "builtin");
    EXPECT_FALSE(loader.ReadFile("jaspel/none.mjs", debugPath));
    // A resource that exists but is not text throws, whereas an absent one just gives an empty
    // result.
    EXPECT_THROW(loader.ReadFile("jaspel/pic.mjs", debugPath), Jaspel::InvalidCastException);
    JsLoader nullRoot(std::nullopt);
    EXPECT_THROW(nullRoot.ReadFile("jaspel/fake.mjs", debugPath), Jaspel::ArgumentNullException);
}

TEST_F(JsLoaderTest, SourceRootOnlyBeneathTheContentOrDevelopmentFolder) {
    game.File("content/game/x", "");
    game.File("dev/x", "");
    // A link inside dev that leads out of it: "dev/out" looks allowed as text, so the check has to
    // follow links before comparing.
    fs::create_symlink("/", game.path() / "dev" / "out");
    cp::engine::Application::SetContentPath((game.path() / "content").string());
    JsLoader::SetDevelopmentSourceFolder((game.path() / "dev").string());
    JsLoader loader;
    for (const auto& good : {game.path() / "content", game.path() / "content" / "game", game.path() / "dev"}) {
        loader.SetGameSrcRoot(good.string());
        EXPECT_EQ(loader.GameSrcRoot(), good.string());
    }
    loader.SetGameSrcRoot(std::nullopt);
    EXPECT_TRUE(loader.FileExists("anything"));
    // "dev/../content2" resolves to a sibling whose name merely begins with "content", so
    // comparing characters instead of whole path segments would let it in.
    for (const auto& bad : {fs::path("/"), game.path(), game.path() / "dev" / ".." / "content2", game.path() / "dev" / "out",
                            game.path() / "dev" / "out" / "etc"}) {
        EXPECT_THROW(loader.SetGameSrcRoot(bad.string()), std::invalid_argument) << bad;
        EXPECT_FALSE(loader.GameSrcRoot()) << "kept as it was";
    }
    // The dev root accepted earlier is now refused, as the allowed folders are looked up on each
    // call.
    JsLoader::SetDevelopmentSourceFolder(std::nullopt);
    EXPECT_THROW(loader.SetGameSrcRoot((game.path() / "dev").string()), std::invalid_argument);
    cp::engine::Application::SetContentPath("");
}

TEST_F(JsLoaderTest, SourceFolderServesFilesBeneathIt) {
    game.File("src/game/main", "main text");
    JsLoader loader;
    loader.SetGameSrcRoot((game.path() / "src").string());
    std::string debugPath;
    EXPECT_TRUE(loader.FileExists("game/main"));
    EXPECT_FALSE(loader.FileExists("game/other"));
    EXPECT_EQ(loader.ReadFile("game/main", debugPath).value_or(""), "main text");

    // Cleared so the next check sees this read alone: a file missing beneath the source root is
    // silent, while a catalogue miss logs a warning.
    log.Clear();
    EXPECT_FALSE(loader.ReadFile("game/other", debugPath));
    EXPECT_TRUE(log.Entries().empty());

    // The file really exists, so the exceptions below come from where it lies, not from its
    // absence.
    game.File("secret", "outside");
    for (const char* bad : {"../secret", "game/../../secret", "/etc/passwd"}) {
        EXPECT_THROW(loader.FileExists(bad), std::invalid_argument) << bad;
        EXPECT_THROW(loader.ReadFile(bad, debugPath), std::invalid_argument) << bad;
    }
}

// The file a debugger is pointed at is the one ReadFile reads: from the catalogue's folders, or beneath the
// source root; nothing for a built-in, an asset made in memory or a file that is not there.
TEST_F(JsLoaderTest, FileReadNamesTheFileOnDiskThatReadFileReads) {
  game.Module("app/Probe", "export const a = 1;");
  JsLoader loader("dbg");
  EXPECT_EQ(loader.FileRead("app/Probe"), game.path() / "app" / "Probe.js.txt");
  EXPECT_FALSE(loader.FileRead("app/Missing"));
  EXPECT_FALSE(loader.FileRead("jaspel/init.mjs"));
  // An asset added under the same key hides the file still on disk, so there is no path to report.
  cp::assets::Catalogue::Instance().AddAsset("app/Probe.js.txt",
                                             std::make_shared<cp::assets::TextAsset>("app/Probe", "made"));
  EXPECT_FALSE(loader.FileRead("app/Probe"));
  cp::assets::Catalogue::Instance().ClearAssets();

  game.File("src/game/main", "main text");
  loader.SetGameSrcRoot((game.path() / "src").string());
  EXPECT_EQ(loader.FileRead("game/main"), game.path() / "src" / "game" / "main");
  EXPECT_FALSE(loader.FileRead("game/other"));
  // This target exists too, but here a path that climbs out yields nothing, where FileExists and
  // ReadFile throw.
  EXPECT_FALSE(loader.FileRead("../app/Probe.js.txt"));
}

// Unlike JsLoader, this loader treats a path without an extension as not ESM: "lib/b" gives false.
TEST_F(JsLoaderTest, DefaultLoaderServesBuiltinResourcesForTheArgumentlessEnvironment) {
    Jaspel::DefaultLoader loader("dbg");
    struct Case {
        const char* path;
        const char* use;
        bool esm;
    } cases[] = {{"jaspel/init.mjs", "jaspel/init", true}, {"lib/a.cjs", "lib/a", false}, {"lib/b", "lib/b", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Jaspel::DefaultLoader::PathToUse(c.path), c.use) << c.path;
        EXPECT_EQ(loader.IsESM(c.path), c.esm) << c.path;
    }
    EXPECT_TRUE(loader.FileExists("jaspel/init.mjs"));
    EXPECT_FALSE(loader.FileExists("game/none.mjs"));
    std::string debugPath;
    EXPECT_TRUE(loader.ReadFile("jaspel/init.mjs", debugPath));
    EXPECT_EQ(debugPath, "dbg/jaspel/init.mjs");
    EXPECT_TRUE(log.Contains(LogType::Info, "OBX1B431 Loader ReadFile, the filepath = jaspel/init.mjs"));
    Jaspel::JsEnv env;  // runs the built-in modules through it
    EXPECT_FALSE(env.IsDisposed());
}
