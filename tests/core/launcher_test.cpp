// The sub-game launcher: readiness, the content announcement, and the launch order against the real script
// environment, with a recording host.
#include <gtest/gtest.h>

#include <thread>

#include "core/binding/Errors.h"
#include "core/host/JsEnvManager.h"
#include "core/host/DevHost.h"
#include "core/host/PlexaLauncher.h"
#include "core/host/UniApplication.h"
#include "env_fixture.h"
#include "platform/assets/Bundle.h"
#include "platform/assets/Fetchables.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace core_launcher_test {

using namespace VozIrarozari;
using cp::engine::Engine;
using cp::engine::LogType;

namespace {

// The least a root needs to come up: both creators hand back empty objects. No tick handler is
// registered, as these tests count no frames in script.
const char* kAppModule = R"(
export function BehaviourDelegateCreator(moduleName, exportName, node) { return {}; }
export function CreateJsActorletDelegate(moduleName, exportName, component) { return {}; }
)";

// The script side of a launch: each export says what it got on the host log.
const char* kLaunchModule = R"(
export function writeLog(text) {}
export function LaunchPlexaGame(p) {
  console.log('LaunchPlexaGame ' + (p !== null && typeof p === 'object'));
  // Kept, not logged: the record carries credentials.
  const bytes = (b) => b instanceof ArrayBuffer ? Array.from(new Uint8Array(b)).join(' ') : 'not a buffer: ' + typeof b;
  globalThis.record = [p.OpenID, p.NickName, p.Uin, p.ClientType, p.AccountType, bytes(p.Skey), bytes(p.EncKey),
                       p.SkeyString, p.WebSkey, p.AccessToken, p.HeadUrl, p.IsMale, p.DiamondNum, p.Bean, p.GameId,
                       p.PlexaID, p.bFakeLogin].map(String).join('|');
}
export function launchRecord() { return String(globalThis.record); }
export function enterPlexaGame(id) { console.log('enterPlexaGame ' + id); }
)";

// One list shared by the synchronizer and the channel, so calls to either land in a single order
// that a test can compare whole.
struct Journal {
  std::vector<std::string> calls;
};

// Stands in for the host's account data. A getter notes its own name and returns a fixed value;
// the values differ from field to field, so two swapped fields would show in the record that the
// script builds.
class RecordingSynchronizer : public IHostDataSynchronizer {
 public:
  explicit RecordingSynchronizer(Journal& j) : j_(j) {}
  // The comma operator runs Note first, drops its void result and returns the right-hand value.
  // The getters below use the same form; the two that build buffers need separate statements.
  std::string GetOpenID() override { return Note("GetOpenID"), "open-1"; }
  std::string GetNickName() override { return Note("GetNickName"), "nick"; }
  std::uint32_t GetUin() override { return Note("GetUin"), 4242u; }
  std::int32_t GetClientType() override { return Note("GetClientType"), 1; }
  std::int32_t GetAccountType() override { return Note("GetAccountType"), 2; }
  std::shared_ptr<Jaspel::ArrayBuffer> GetSkey() override {
    Note("GetSkey");
    return std::make_shared<Jaspel::ArrayBuffer>(std::vector<std::uint8_t>{'S', 'K', 'E', 'Y'});
  }
  std::string GetSkeyString() override { return Note("GetSkeyString"), "SECRET-SKEY-STRING"; }
  std::string GetWebSkey() override { return Note("GetWebSkey"), "SECRET-WEB-SKEY"; }
  std::shared_ptr<Jaspel::ArrayBuffer> GetEncKey() override {
    Note("GetEncKey");
    return std::make_shared<Jaspel::ArrayBuffer>(std::vector<std::uint8_t>{'E', 'N', 'C'});
  }
  std::string GetHeadUrl() override { return Note("GetHeadUrl"), "https://example.invalid/h.png"; }
  bool IsMale() override { return Note("IsMale"), true; }
  std::int32_t GetDiamond() override { return Note("GetDiamond"), 5; }
  std::uint32_t GetBean() override { return Note("GetBean"), 6u; }
  std::int32_t GetGameID() override { return Note("GetGameID"), 7; }
  // Notes the call and drops the value, so GetBean keeps answering 6.
  void SetBean(std::uint32_t) override { Note("SetBean"); }
  std::string GetAccessToken() override { return Note("GetAccessToken"), "SECRET-ACCESS-TOKEN"; }

 private:
  void Note(const char* c) { j_.calls.push_back(c); }
  // A reference, not a copy: the journal must outlive the recorder.
  Journal& j_;
};

// Writes the arguments into the entry, so one string comparison checks both the call and what it
// carried, as in "EnterParse 4,5".
class RecordingChannel : public IHostControlChanel {
 public:
  explicit RecordingChannel(Journal& j) : j_(j) {}
  void DisConnectSvr() override { j_.calls.push_back("DisConnectSvr"); }
  void ResumeSvrConnection() override { j_.calls.push_back("ResumeSvrConnection"); }
  void EnterPlexa(std::int32_t id) override {
    j_.calls.push_back("EnterPlexa " + std::to_string(id));
    // Also goes to the engine log, where the script's console lines arrive. The journal cannot
    // show whether the script or the host was called first; the log can.
    cp::engine::EngineLog::Info("host EnterPlexa " + std::to_string(id));
  }
  void LeavePlexa(std::int32_t id) override { j_.calls.push_back("LeavePlexa " + std::to_string(id)); }
  void LoadJSCallBack(bool b) override { j_.calls.push_back(std::string("LoadJSCallBack ") + (b ? "true" : "false")); }
  void LoadGameJsonCallBack(bool b) override {
    j_.calls.push_back(std::string("LoadGameJsonCallBack ") + (b ? "true" : "false"));
  }
  void EnterParse(std::int32_t a, std::int32_t l) override {
    j_.calls.push_back("EnterParse " + std::to_string(a) + "," + std::to_string(l));
  }

 private:
  Journal& j_;
};

// Each failing row breaks a single condition and leaves the others met, so its line names the one
// reason. The rows do not settle which reason wins when two fail together.
TEST(HotPublish, IsReadyTableWithItsLines) {
  Journal j;
  auto sync = std::make_shared<RecordingSynchronizer>(j);
  struct Case {
    bool host;
    std::optional<std::string> version;
    bool withSync, code, ready;
    const char* line;
  } cases[] = {
      {false, "1", true, true, false, "[DefaultHotPublishComponent IsReady FALSE] HostReady = false"},
      {true, std::nullopt, true, true, false, "[DefaultHotPublishComponent IsReady FALSE] GetPlexaVersion() = null"},
      {true, "1", true, true, true, "[DefaultHotPublishComponent IsReady TRUE]"},
      {true, "", true, true, false, "[DefaultHotPublishComponent IsReady FALSE] GetPlexaVersion().Length <= 0"},
      {true, "1", false, true, false, "[DefaultHotPublishComponent IsReady FALSE] DataSynchronizer = null"},
      {true, "0.0.0.0", true, false, false, "[DefaultHotPublishComponent IsReady FALSE] JSCodeReady = false"},
  };
  for (const auto& c : cases) {
    DefaultHotPublishComponent hot(c.withSync ? sync : nullptr, nullptr);
    if (c.host) hot.NotifyHostLaunchFinish();
    // Set directly, not by an announcement, which would look for files and start loads.
    hot.CurrentVesion = c.version;
    hot.NotifyJSCodeState(c.code);
    // Opened after the set-up calls, so the single entry expected below can come from IsReady
    // alone.
    cp::engine::LogCapture log;
    EXPECT_EQ(hot.IsReady(), c.ready) << c.line;
    ASSERT_EQ(log.Entries().size(), 1u) << c.line;
    EXPECT_EQ(log.Entries()[0].text, c.line);
  }
}

TEST(PlexaLauncherWrapper, ProfilesLogAndEnterParseNeedsAChannel) {
  cp::engine::LogCapture log;
  PlexaLauncherWrapper::setUIProfile("panel", true);
  EXPECT_TRUE(log.Contains(LogType::Info, "window.setUIProfile Quillet name = panel, toggle=True"));
  // False although the same panel was just set to true: the setter's value is not read back here.
  EXPECT_FALSE(PlexaLauncherWrapper::getUIProfile("panel"));
  EXPECT_TRUE(log.Contains(LogType::Info, "window.getUIProfile Quillet start name=panel"));
  // No channel or synchronizer has been given in this test. The calls throw instead of returning a
  // failure, unlike a launch that is merely not ready, which returns false.
  EXPECT_THROW(PlexaLauncherWrapper::EnterParse(1, 2), Jaspel::NullReferenceException);
  EXPECT_THROW(DefaultCardPlexaLauncher::Instance().LaunchGame(1, false), Jaspel::NullReferenceException);
}

// Runs the launcher against a real script environment. The base supplies the game folder and the
// log capture; this class adds the two modules, the game list and a journal.
class LauncherTest : public envtest::EnvTest {
 protected:
  void SetUp() override {
    EnvTest::SetUp();
    // Placed inside the game folder so that Settings, which writes through the game helper,
    // creates files where an announced version is looked up.
    cp::engine::Application::SetPersistentDataPath((game.path() / "persistent").string());
    game.Module("VozIrarozari", kAppModule);
    game.Module("DirIvuZIV", kLaunchModule);
    game.File("games.json", R"({"datas":[{"name":"a","gameid":"1"}]})");
    game.File("JSModule", "");  // not a text asset list: the modules come by label from the bundle below
    // The resource version is static state that outlives a test, so it is reset here and again in
    // TearDown.
    cp::assets::Fetchables::Reset();
  }
  void TearDown() override { cp::assets::Fetchables::Reset(); }
  // The presence of this file decides whether an announced version is accepted; an empty object is
  // enough content.
  void Settings(const std::string& ver) { game.File("persistent/" + ver + "/settings.json", "{}"); }
  // Runs at most 300 frames with a short sleep after each, so background loads get real time to
  // finish. It returns the condition's last value. A condition that is always false runs the full
  // 300 frames, which the tests use to show that nothing more arrives.
  template <class F>
  bool RunUntil(F done) {
    for (int i = 0; i < 300 && !done(); ++i) {
      Engine::Get().RunFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  Journal j;
};

TEST_F(LauncherTest, AnnouncementPaths) {
  DefaultHotPublishComponent hot(std::make_shared<RecordingSynchronizer>(j), std::make_shared<RecordingChannel>(j));
  // The deleter does nothing because the component lives on this stack. The manager therefore
  // holds a borrowed pointer, which has to be withdrawn before the test returns.
  ResourceManager::Instance().SetJsScriptSniffer(std::shared_ptr<IJSScriptSniffer>(&hot, [](IJSScriptSniffer*) {}));
  EXPECT_FALSE(hot.NotifyPlexaAssetBundle("1.5", "p")) << "no settings.json";
  // The announcement failed, yet its version is recorded in both the component and the resource
  // loader.
  EXPECT_EQ(hot.GetPlexaVersion(), "1.5");
  EXPECT_EQ(cp::assets::Fetchables::GetResourceVersionNumber(), "1.5");
  // Each of these holds a separator or is the parent step, so it could name a folder other than a
  // direct child. They are refused before anything is recorded, which leaves 1.5 in place.
  for (const char* bad : {"../1.5", "a/b", "..", "a\\b"}) {
    EXPECT_FALSE(hot.NotifyPlexaAssetBundle(bad, "p")) << bad;
    EXPECT_EQ(hot.GetPlexaVersion(), "1.5") << bad << " is not recorded";
  }
  // These failures are told by the return value alone.
  EXPECT_TRUE(j.calls.empty()) << "the channel is not called";

  Settings("2.0");
  game.File("util.js.txt", "export const u = 1;");
  EXPECT_TRUE(hot.NotifyPlexaAssetBundle("2.0", "p"));
  // True from the announcement means that loading has begun, not that the scripts are there; the
  // flag stays false until then.
  EXPECT_FALSE(hot.JSCodeReady);
  // Waits for two entries because the game list is reported first and the script load afterwards,
  // on later frames.
  ASSERT_TRUE(RunUntil([&] { return j.calls.size() >= 2; }));
  EXPECT_EQ(j.calls, (std::vector<std::string>{"LoadGameJsonCallBack true", "LoadJSCallBack false"}))
      << "the label JSModule names nothing here: reported as a failure";

  // The same version with a filled table returns at once, without callbacks.
  ResourceManager::Instance().JSTextAssetsDic->emplace("util.js", "x");
  // Emptied so that a callback from the repeated announcement would stand out.
  j.calls.clear();
  EXPECT_TRUE(hot.NotifyPlexaAssetBundle("2.0", "p"));
  // Spends the whole frame budget, since a late callback would otherwise go unseen.
  RunUntil([] { return false; });
  EXPECT_TRUE(j.calls.empty());

  // A malformed games.json stops before the script load.
  Settings("3.0");
  // Cut off after the colon, so the parse fails. The version has to be a new one, or the filled
  // table above would make the call return early.
  game.File("games.json", "{\"datas\":");
  EXPECT_TRUE(hot.NotifyPlexaAssetBundle("3.0", "p"));
  ASSERT_TRUE(RunUntil([&] { return !j.calls.empty(); }));
  // The first callback has arrived; the remaining frames would reveal a script callback following
  // it.
  RunUntil([] { return false; });
  EXPECT_EQ(j.calls, std::vector<std::string>{"LoadGameJsonCallBack false"});
  // Withdraws the borrowed pointer before the component leaves the stack.
  ResourceManager::Instance().SetJsScriptSniffer(nullptr);
}

TEST_F(LauncherTest, LaunchAsksInOrderCallsTheScriptThenTheHostAndLogsNoCredential) {
  // An empty scene under this name, ready for the scene load on the later frame.
  Engine::Get().RegisterScene("AppMain", [](cp::engine::Scene&) {});
  auto& launcher = DefaultCardPlexaLauncher::Instance();
  launcher.Initialize(std::make_shared<RecordingSynchronizer>(j), std::make_shared<RecordingChannel>(j));
  // Initialized but not ready: refused with an error line and false, where a launcher without its
  // collaborators throws.
  EXPECT_FALSE(launcher.LaunchGame(3, true));
  EXPECT_TRUE(log.Contains(LogType::Error, "CardPlexa is not ready"));

  auto hot = std::dynamic_pointer_cast<DefaultHotPublishComponent>(launcher.GetHotPublishComponent());
  hot->NotifyHostLaunchFinish();
  hot->NotifyJSCodeState(true);
  // Initialization and the refused attempt may have left entries; the comparison below must start
  // at the launch.
  j.calls.clear();
  log.Clear();
  ASSERT_TRUE(launcher.LaunchGame(3, true));
  // The full sequence is compared, so a getter called twice, skipped or moved fails. The host's
  // EnterPlexa comes last, after the fifteen questions.
  const std::vector<std::string> asked = {"GetBean",    "GetSkey",    "GetUin",        "GetEncKey",     "GetDiamond",
                                          "GetAccountType", "GetClientType", "GetGameID", "GetHeadUrl",  "GetNickName",
                                          "GetOpenID",  "IsMale",     "GetAccessToken", "GetSkeyString", "GetWebSkey",
                                          "EnterPlexa 3"};
  EXPECT_EQ(j.calls, asked);
  // Collects the marks in log order. The three texts come from the script's two exports and from
  // the recording channel, so this proves the order across both sides.
  std::vector<std::string> order;
  for (const auto& e : log.Entries())
    for (const char* mark : {"LaunchPlexaGame true", "enterPlexaGame 3", "host EnterPlexa 3"})
      if (e.text.find(mark) != std::string::npos) order.push_back(mark);
  EXPECT_EQ(order, (std::vector<std::string>{"LaunchPlexaGame true", "enterPlexaGame 3",
                                             "host EnterPlexa 3"}));
  // Every field of the record, as the script reads it.
  auto record =
      JsEnvManager::Instance().GetJSEnv()->ExecuteModule<Jaspel::Delegate<std::string()>>("DirIvuZIV", "launchRecord");
  // The two buffers arrive as bytes, for example SKEY as 83 75 69 89. The last two fields are not
  // the synchronizer's: 3 is the launched id and true is the second argument of LaunchGame.
  EXPECT_EQ(record(),
            "open-1|nick|4242|1|2|83 75 69 89|69 78 67|SECRET-SKEY-STRING|SECRET-WEB-SKEY|SECRET-ACCESS-TOKEN|"
            "https://example.invalid/h.png|true|5|6|7|3|true");

  // A second launch while the first root lives makes no second root.
  ASSERT_TRUE(launcher.LaunchGame(3, false));
  // Counts over the scenes' root nodes by name and skips destroyed ones, so a replaced root would
  // not be counted beside its successor.
  int roots = 0;
  for (auto* scene : Engine::Get().Scenes())
    for (const auto& node : scene->Roots()) roots += node->Name() == "UniApplication" && !node->IsDestroyed();
  EXPECT_EQ(roots, 1);
  Engine::Get().RunFrame();  // the scene load
  // Searched after the extra frame, so the lines of both launches and of the scene load are
  // included.
  for (const auto& e : log.Entries())
    for (const char* secret : {"SECRET-SKEY-STRING", "SECRET-WEB-SKEY", "SECRET-ACCESS-TOKEN"})
      EXPECT_EQ(e.text.find(secret), std::string::npos) << e.text;

  PlexaLauncherWrapper::LeavePlexa(3);
  EXPECT_EQ(j.calls.back(), "LeavePlexa 3");
  // Leaving drops the launcher's hold on its object as well as telling the host.
  EXPECT_FALSE(launcher.uniObj.Get());
  // The channel survives LeavePlexa, so this call still reaches the host.
  PlexaLauncherWrapper::EnterParse(4, 5);
  EXPECT_EQ(j.calls.back(), "EnterParse 4,5");
}

}  // namespace

namespace {

TEST_F(LauncherTest, TestHostStartsInOrderAndLaunchesWithItsTexts) {
  // Must exist before the first frame, because the component's start announces this version.
  Settings("1.5");
  auto* node = cp::engine::Scenode::Create("host");
  // Kept inactive until both text fields are assigned, so that no lifecycle call finds them unset.
  node->SetActive(false);
  auto* host = node->AddComponent<LaunchGame>();
  host->PlexaIDText = node->AddComponent<cp::ui::Text>();
  host->BundleDirText = cp::engine::Scenode::Create("dir", node)->AddComponent<cp::ui::Text>();
  node->SetActive(true);
  Engine::Get().RunFrame();  // Start
  auto& launcher = DefaultCardPlexaLauncher::Instance();
  auto hot = std::dynamic_pointer_cast<DefaultHotPublishComponent>(launcher.HotComponent);
  ASSERT_TRUE(hot);
  EXPECT_TRUE(hot->HostReady);
  EXPECT_EQ(hot->GetPlexaVersion(), "1.5");
  EXPECT_EQ(hot->AssetPath, cp::engine::Application::PersistentDataPath());
  // The component is itself the control channel. The cast matters: the interface part of an object
  // may lie at another address than the object.
  EXPECT_EQ(launcher.GetHostControl().get(), static_cast<IHostControlChanel*>(host));
  EXPECT_EQ(host->PlexaIDText->GetText(), "511");
  // Differs from the 1.5 announced at start, which lets the click below show that it takes its
  // version from this text.
  EXPECT_EQ(host->BundleDirText->GetText(), "1.9");
  // Null counts as zero, but the whole text must be a number: "4x" throws and does not yield 4.
  EXPECT_EQ(LaunchGame::TranslateToInt(std::nullopt), 0);
  EXPECT_EQ(LaunchGame::TranslateToInt("42"), 42);
  EXPECT_THROW(LaunchGame::TranslateToInt("4x"), std::invalid_argument);
  EXPECT_EQ(host->GetNickName(), "HostEmulator");
  EXPECT_EQ(host->GetClientType(), 136);
  EXPECT_EQ(host->GetBean(), 50000u);
  EXPECT_EQ(host->GetGameID(), 243);

  // Not ready yet (no script modules): the click stores the version and the launch is refused.
  host->onLauncClick();
  EXPECT_TRUE(log.Contains(LogType::Info, "Launch Game Click"));
  // The version is stored before readiness is tested, so a refused launch still changes it.
  EXPECT_EQ(cp::assets::Fetchables::GetResourceVersionNumber(), "1.9");
  EXPECT_TRUE(log.Contains(LogType::Error, "CardPlexa is not ready"));
}

TEST_F(LauncherTest, TestButtonSetsTheVersionAndLoadsTheTable) {
  // The table is a template of a scene object: its copy goes under "Canvas", keeping its local position.
  cp::assets::Catalogue::Instance().AddAsset(
      "TableQuillet", std::make_shared<cp::assets::NodeTemplate>("TableQuillet", [](cp::engine::Scenode* parent) {
        auto* table = cp::engine::Scenode::Create("Table", parent);
        table->SetLocalPosition({5, 0, 0});
        return table;
      }));
  auto* canvas = cp::engine::Scenode::Create("Canvas");
  // The offset tells the two ways of attaching apart: keeping the world position would give the
  // copy a local x of 5 - 100 = -95.
  canvas->SetLocalPosition({100, 0, 0});
  auto* node = cp::engine::Scenode::Create("test");
  auto* button = node->AddComponent<TESTBUTTON>();
  button->_text = node->AddComponent<cp::ui::Text>();
  button->_text->SetText("2.1");
  button->TESTResourceManager();
  EXPECT_TRUE(log.Contains(LogType::Info, "OBX1B431 TESTResourceManager FUNCTION"));
  EXPECT_EQ(cp::assets::Fetchables::GetResourceVersionNumber(), "2.1");
  // The asset arrives on a later frame; its log line marks the moment when the copy can be looked
  // for.
  ASSERT_TRUE(RunUntil([&] { return log.Contains(LogType::Info, "OBX1B429 the object = TableQuillet"); }));
  auto* copy = canvas->Find("Table");
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->LocalPosition().x, 5);
  // The catalogue is a process-wide instance, so the template is removed before other tests use
  // it.
  cp::assets::Catalogue::Instance().ClearAssets();
}

}  // namespace

}  // namespace core_launcher_test
