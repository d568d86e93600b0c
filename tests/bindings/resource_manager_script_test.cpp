// The resource service driven from scripts in the shared environment: fields that scripts set to null, and every
// operation called on such a service, end in a host exception or a false callback, never in a crash.
#include <gtest/gtest.h>

#include <thread>

#include "bindings/Wrappers.h"
#include "core/env_fixture.h"
#include "core/host/JsEnvManager.h"
#include "core/host/PlexaLauncher.h"
#include "core/host/ResourceManager.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/ui/Image.h"

using namespace VozIrarozari;
using cp::engine::Engine;

namespace {

// Checks that the resource service reports failure instead of crashing when scripts have set its
// fields to null. Channel records the two load results that the launcher component announces and
// ignores the other notifications. The fixture writes small game files, takes the service from a
// script as rm, and resets the shared instance before and after each test. Operations finish over
// later frames, so tests start one, run frames until a callback shows up, and then compare the
// collected text. One test nulls a single field per case, another nulls them together and goes
// through a long list of operations, and the last sets an image's colour.
class Channel : public IHostControlChanel {
 public:
  std::vector<std::string> calls;
  void DisConnectSvr() override {}
  void ResumeSvrConnection() override {}
  void EnterPlexa(std::int32_t) override {}
  void LeavePlexa(std::int32_t) override {}
  void LoadJSCallBack(bool b) override { calls.push_back(std::string("LoadJSCallBack ") + (b ? "true" : "false")); }
  void LoadGameJsonCallBack(bool b) override {
    calls.push_back(std::string("LoadGameJsonCallBack ") + (b ? "true" : "false"));
  }
  void EnterParse(std::int32_t, std::int32_t) override {}
};

class ResourceScriptTest : public envtest::EnvTest {
 public:
  void SetUp() override {
    EnvTest::SetUp();
    JaspelStaticWrap::InstallWrappers();
    game.Module("DirIvuZIV", envtest::kLogModule);
    game.File("games.json", R"({"datas":[{"name":"a","gameid":"1"}]})");
    game.File("lib/main.js.txt", "export const m = 1;");
    // The settings file below lies under this path in a folder named 1.5, the version that the
    // launcher cases announce.
    cp::engine::Application::SetPersistentDataPath((game.path() / "persistent").string());
    game.File("persistent/1.5/settings.json", "{}");
    Fresh();
    Run("globalThis.RM = jaspel.loadType('VozIrarozari.ResourceManager');"
        "globalThis.rm = new (jaspel.loadType('VozIrarozari.JsBehaviour'))().GetResourceManager();"
        "globalThis.seen = [];");
  }
  void TearDown() override {
    // The service is a singleton that outlives the test, so the sniffer set by a launcher case and
    // any null field must not reach the next one.
    ResourceManager::Instance().SetJsScriptSniffer(nullptr);
    Fresh();
  }
  static void Fresh() {
    auto& rm = ResourceManager::Instance();
    // Both fields get new empty containers, so neither entries nor nulls of an earlier case
    // remain.
    rm.JSTextAssetsDic = std::make_shared<ResourceManager::StringMap>();
    rm.games = std::make_shared<ResourceManager::GameList>();
  }
  void Run(const std::string& code) { JsEnvManager::Instance().GetJSEnv()->Eval(code, "test"); }
  // The value of `expr` as text, or "E:" and the error's message without its stack.
  std::string Script(const std::string& expr) {
    // The counter is static, so each expression gets a module name of its own, across tests too,
    // and is not answered by a module evaluated earlier.
    std::string name = "case" + std::to_string(++cases_);
    // String() makes undefined and null comparable as text. The part of a message from ',stack:'
    // on is cut because it would differ between places.
    game.Module(name, "let out; try { out = String(" + expr +
                          "); }"
                          "catch (e) { out = 'E:' + String(e.message).split(',stack:')[0]; }"
                          "export default out;");
    return JsEnvManager::Instance().GetJSEnv()->ExecuteModule<std::string>(name, "default");
  }
  template <class F>
  bool RunUntil(F done) {
    // Gives up after 500 frames with at least a millisecond between them, which leaves time for
    // work on other threads. The condition is tested again at the end, so a result from the last
    // frame counts, and it must bear being called repeatedly.
    for (int i = 0; i < 500 && !done(); ++i) {
      Engine::Get().RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  static inline int cases_ = 0;
};

TEST_F(ResourceScriptTest, ANullFieldGivesAFalseCallbackNeverACrash) {
  // Each case sets one field to null from a script, then starts one operation; what it reports is compared.
  struct Case {
    const char* field;
    const char* operation;
    std::function<std::string(ResourceScriptTest&)> call;
    std::string reported;
  } cases[] = {
      {"JSTextAssetsDic", "LoadJSScript",
       [](ResourceScriptTest& t) {
         // The callback has to arrive, with false, and the field must still read null afterwards:
         // a load does not put a new table in place.
         t.Run("rm.LoadJSScript('lib/main.js.txt', (ok) => seen.push(ok));");
         t.RunUntil([&] { return t.Script("seen.length") == "1"; });
         return t.Script("seen.join() + ' ' + rm.JSTextAssetsDic");
       },
       "false null"},
      {"games", "LoadGamesJson",
       [](ResourceScriptTest& t) {
         t.Run("rm.LoadGamesJson('games.json', (ok) => seen.push(ok));");
         // Waiting on the length of seen works because the loop below empties it before each case.
         t.RunUntil([&] { return t.Script("seen.length") == "1"; });
         return t.Script("seen.join() + ' ' + rm.games");
       },
       "false null"},
      {"games", "the launcher's announcement",
       [](ResourceScriptTest& t) {
         auto channel = std::make_shared<Channel>();
         DefaultHotPublishComponent hot(nullptr, channel);
         // The return value tells only that the announcement was started, so it is true here
         // although the load then fails. The failure arrives later on the channel.
         const bool started = hot.NotifyPlexaAssetBundle("1.5", "p");
         t.RunUntil([&] { return !channel->calls.empty(); });
         return std::string(started ? "true " : "false ") + (channel->calls.empty() ? "" : channel->calls[0]);
       },
       "true LoadGameJsonCallBack false"},
      {"JSTextAssetsDic", "the launcher's announcement",
       [](ResourceScriptTest& t) {
         auto channel = std::make_shared<Channel>();
         auto hot = std::make_shared<DefaultHotPublishComponent>(nullptr, channel);
         // The same component is both the service's sniffer and the one announcing, so its
         // JSCodeReady can be read once the script load has ended.
         ResourceManager::Instance().SetJsScriptSniffer(hot);
         hot->CurrentVesion = "1.5";  // the same version: the table decides, and it is null
         const bool started = hot->NotifyPlexaAssetBundle("1.5", "p");
         // Two calls are awaited because the games file loads well in this case and is reported
         // first; the false for the scripts comes second.
         t.RunUntil([&] { return channel->calls.size() >= 2; });
         std::string out = started ? "true" : "false";
         for (const auto& c : channel->calls) out += " " + c;
         return out + (hot->JSCodeReady ? " ready" : " not ready");
       },
       "true LoadGameJsonCallBack true LoadJSCallBack false not ready"},
  };
  for (auto& c : cases) {
    // Resetting first means that only the field named by the case is null, not the one from the
    // case before.
    Fresh();
    Run("seen = []; rm." + std::string(c.field) + " = null;");
    EXPECT_EQ(c.call(*this), c.reported) << c.field << " / " << c.operation;
  }
}

TEST_F(ResourceScriptTest, EveryOperationOnAServiceWithEveryNullableFieldNullLeavesThePlayerRunning) {
  // attempt sorts outcomes into 'ok' for no value, 'value', and 'host exception'; another error
  // leaves its own message in seen and so breaks the comparison. The loop covers both the shared
  // service and a newly constructed one, while the calls after it are static.
  Run(R"(
    const attempt = (name, f) => {
      try { const r = f(); seen.push(name + ':' + (r === undefined || r === null ? 'ok' : 'value')); }
      catch (e) { seen.push(name + ':' + (String(e.message).startsWith('hostside exception:') ? 'host exception' : e.message)); }
    };
    globalThis.later = [];
    for (const target of [rm, new RM()]) {
      target.JSTextAssetsDic = null;
      target.games = null;
      target.SetJsScriptSniffer(null);
      attempt('LoadJSScript', () => target.LoadJSScript('JSModule', (ok) => later.push('js ' + ok)));
      attempt('LoadJSScript without a callback', () => target.LoadJSScript('JSModule', null));
      attempt('LoadGamesJson', () => target.LoadGamesJson('games.json', (ok) => later.push('games ' + ok)));
      attempt('LoadGamesJson without a callback', () => target.LoadGamesJson(null, null));
      attempt('JSHandle', () => target.JSHandle);
    }
    attempt('LoadAssetAsync', () => RM.LoadAssetAsync(null));
    attempt('Release', () => RM.Release(null));
    attempt('LoadScene', () => RM.LoadScene(null));
    attempt('UnloadUnusedAssets', () => RM.UnloadUnusedAssets());
    attempt('GCCollect', () => RM.GCCollect());
    attempt('UnloadAllAssetBundles', () => RM.UnloadAllAssetBundles(true));
    attempt('AnimSetDelay', () => RM.AnimSetDelay(null, 1));
    attempt('AnimSetKill', () => RM.AnimSetKill(null));
    attempt('TransformAnimLocalMove', () => RM.TransformAnimLocalMove(null, null, 1));
    attempt('GetImgType', () => RM.GetImgType(null));
    attempt('EnginexWebRequestGetData', () => RM.EnginexWebRequestGetData(null, null));
    attempt('ChangeImgColor', () => RM.ChangeImgColor(null, null));
    attempt('CallJsEnvReleaseFunctionsAndObjects', () => RM.CallJsEnvReleaseFunctionsAndObjects());
    attempt('FlipTexture', () => RM.FlipTexture(jaspel.$ref(null)));
    attempt('GetRawImageTextureID', () => RM.GetRawImageTextureID(null));
  )");
  // Two services times two loads with a callback make four results. The loads without a callback
  // add none.
  ASSERT_TRUE(RunUntil([&] { return Script("later.length") == "4"; }));
  // Further frames let late work finish, so a callback that ran twice would show up in the next
  // comparison.
  for (int i = 0; i < 10; ++i) Engine::Get().RunFrame();
  // Sorted because the loads may complete in any order.
  EXPECT_EQ(Script("later.sort().join()"), "games false,games false,js false,js false");
  // The entries follow the order of the calls: five for each of the two services, then the fifteen
  // static ones. JSHandle gives a value even with a null sniffer.
  EXPECT_EQ(Script("seen.join('\\n')"),
            "LoadJSScript:ok\nLoadJSScript without a callback:ok\nLoadGamesJson:ok\n"
            "LoadGamesJson without a callback:ok\nJSHandle:value\n"
            "LoadJSScript:ok\nLoadJSScript without a callback:ok\nLoadGamesJson:ok\n"
            "LoadGamesJson without a callback:ok\nJSHandle:value\n"
            "LoadAssetAsync:value\nRelease:ok\nLoadScene:host exception\nUnloadUnusedAssets:ok\n"
            "GCCollect:ok\nUnloadAllAssetBundles:ok\nAnimSetDelay:host exception\nAnimSetKill:host exception\n"
            "TransformAnimLocalMove:host exception\nGetImgType:value\nEnginexWebRequestGetData:value\n"
            "ChangeImgColor:host exception\nCallJsEnvReleaseFunctionsAndObjects:ok\nFlipTexture:host exception\n"
            "GetRawImageTextureID:host exception");
  EXPECT_EQ(Script("1 + 1"), "2") << "the environment still runs";
}

TEST_F(ResourceScriptTest, ChangeImgColorTakesTheToolkitsImage) {
  // The node's name is how the script finds it, and the pointer kept here lets the test read the
  // colour from the host's own component.
  auto* image = cp::engine::Scenode::Create("button")->AddComponent<cp::ui::Image>();
  EXPECT_EQ(Script("RM.ChangeImgColor(hostside.cp.engine.Scenode.FindNode('button').GetComponent('Image'),"
                   " new (jaspel.loadType('cp.engine.Color'))(1, 0, 0, 0.5))"),
            "undefined");
  EXPECT_EQ(image->color(), (cp::engine::Color{1, 0, 0, 0.5f}));
}

}  // namespace
