/*
 * Tests the resource client from its configuration text up to a script that drives a download. An
 * operation goes from the client through its plug-in to a native entry, which records the call;
 * native callbacks are queued and reach the user's callback while Update or the game-cloud pump
 * runs. Recorder turns them into lines of text, so tests compare arguments and order as strings.
 * KesmirDownload adds an https loopback server: a test first sets the list and the bodies with
 * Serve, then starts the client with Init, and after that drives it with UpdateUntil.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud/update/KesmirResMgr.h"
#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"
#include "core/host/JsLoader.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/sdk/FileFetch.h"
#include "platform/sdk/KesmirControl.h"
#include "platform/sdk/nubrex.h"
#include "platform/secrets/Json.h"
#include "platform/web/WebRequest.h"
#include "platform/web/support/LoopbackServer.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_kesmir_test {

using namespace Nubrex::Kesmir;
namespace ctl = cp::sdk::kesmir;
namespace fs = std::filesystem;
using cp::testing::ReadFile;
using cp::testing::WriteFile;
using nlohmann::json;

namespace {

// Recorder compares file ids with it too: a batch's closing report carries this value in place of
// a file.
constexpr uint64_t kNone = KesmirFactory::InvalidTaskId;

// Keeps a null text apart from an empty one in the recorded lines.
std::string Str(const OptString& s) { return s ? *s : "<null>"; }

// Every callback the client forwarded, as text, in order.
class Recorder final : public IKesmirCallBack {
 public:
  // One line for each callback: its kind, then the arguments, separated by single spaces. A
  // download return for task 3, file 4, failed with code 7, reads "download 3 4 false 7".
  std::vector<std::string> seen;
  void OnInitReturn(bool ok, uint32_t code) override { Add("init", ok, code); }
  // Enumerations are recorded as their numbers, so a test also sees which value the client made of
  // the native number.
  void OnInitProgress(KesmirInitStage s, uint64_t now, uint64_t total) override {
    Add("initProgress", int(s), now, total);
  }
  void OnDownloadReturn(uint64_t task, uint64_t file, bool ok, uint32_t code) override {
    Add("download", task, file, ok, code);
  }
  void OnDownloadProgress(uint64_t task, uint64_t now, uint64_t total) override { Add("progress", task, now, total); }
  void OnRestoreReturn(bool ok, uint32_t code) override { Add("restore", ok, code); }
  void OnRestoreProgress(KesmirRestoreStage s, uint64_t now, uint64_t total) override {
    Add("restoreProgress", int(s), now, total);
  }
  void OnDownloadBatchReturn(uint64_t task, uint64_t file, bool ok, uint32_t code, KesmirBatchDownloadType type,
                             const OptString& ret) override {
    Add("batch", task, file == kNone ? std::string("none") : std::to_string(file), ok, code, int(type), Str(ret));
  }
  void OnDownloadBatchProgress(uint64_t task, uint64_t now, uint64_t total) override {
    Add("batchProgress", task, now, total);
  }
  void OnKesmirFileListItem(const OptString& name, KesmirFileListStatus st) override {
    Add("item", Str(name), int(st));
  }
  void OnExtractProgress(uint64_t task, uint64_t now, uint64_t total) override { Add("extract", task, now, total); }

  // Matches from the start of the line. Callers end a kind with a space where another begins
  // alike: "init " does not match "initProgress 0 0 0".
  bool Has(const std::string& prefix) const {
    for (const auto& s : seen)
      if (s.rfind(prefix, 0) == 0) return true;
    return false;
  }
  // Adds the space after the kind itself, so asking for "batch" leaves out "batchProgress". The
  // lines keep the order in which they arrived.
  std::vector<std::string> Only(const std::string& kind) const {
    std::vector<std::string> out;
    for (const auto& s : seen)
      if (s.rfind(kind + " ", 0) == 0) out.push_back(s);
    return out;
  }

 private:
  template <class... A>
  void Add(const char* kind, const A&... a) {
    // The fold below appends a space and then the argument, from left to right. An empty text
    // therefore leaves a trailing space, which the expected closing line of a batch contains.
    std::string s = kind;
    ((s += " ", s += Text(a)), ...);
    seen.push_back(s);
  }
  // For a string this plain overload is preferred to the template, which would hand the text to
  // to_string and not compile.
  static std::string Text(const std::string& v) { return v; }
  template <class T>
  static std::string Text(const T& v) {
    // Booleans are picked out first, because to_string would print them as 1 or 0.
    if constexpr (std::is_same_v<T, bool>)
      return v ? "true" : "false";
    else
      return std::to_string(v);
  }
};

// Resets the native side before the client exists, so live objects and recorded calls of an
// earlier test do not enter this one's counts.
std::shared_ptr<KesmirResMgrCore> NewCore() {
  ctl::Reset();
  return std::make_shared<KesmirResMgrCore>();
}

TEST(KesmirConfigJson, DefaultsGiveTheMembersInTheirFixedOrder) {
  // The whole text is compared, so the order of the members and their exact spelling, such as
  // isNormalVerison, are part of the contract. The default max_down_speed of 104857600 is 100 *
  // 1024 * 1024.
  EXPECT_EQ(BuildKesmirConfigJson(KesmirConfig()),
            R"({"eifs_dir":"","res_dir":"","kesmir_server":"","kesmir_group_mark_id":"","max_down_speed":104857600,)"
            R"("max_down_task":6,"max_download_pertask":3,"need_check":false,"user_id":"","kesmir_product_id":0,)"
            R"("kesmir_game_id":0,"update_type":0,"marlovo_product_id":0,"marlovo_app_version":"",)"
            R"("marlovo_res_version":"","need_fileRestore":false,"isAuditVersion":false,"remove_old_when_update":true,)"
            R"("enable_ios_bgdownload":false,"enable_sni":false,"enable_new_qtcvfs":false,"extract_temp_file":false,)"
            R"("show_filelist":0,"kesmir_imp_type":0,"isNormalVerison":true,"func_dic":"{}","kesmir_connector_type":1,)"
            R"("download_config_dic":"{}","kesmir_engine_type":1,"max_concurrent_streams":1})");
}

TEST(KesmirConfigJson, VersionKindMapsAndTextsAsTheNativeSideReadsThem) {
  // Each case changes one default configuration and names a piece of text that must then appear in
  // the result.
  struct Case {
    std::function<void(KesmirConfig&)> set;
    std::string expect;
  };
  // The version kind decides which member name is written, and an unknown kind such as 7 falls
  // back to isNormalVerison. The entry "f" is dropped and func_dic stays "{}", because the
  // implementation type was left at its default.
  const std::vector<Case> cases = {
      {[](KesmirConfig& c) { c.versionType = KesmirVersionType::KesmirVersionType_GRAY; }, R"("isGrayVersion":true)"},
      {[](KesmirConfig& c) { c.versionType = KesmirVersionType::KesmirVersionType_SPECIAL; },
       R"("isSpecialVersion":true)"},
      {[](KesmirConfig& c) { c.versionType = static_cast<KesmirVersionType>(7); }, R"("isNormalVerison":true)"},
      {[](KesmirConfig& c) { c.funDic.Set("f", -5); }, R"("func_dic":"{}")"},
      {[](KesmirConfig& c) {
         // With this type the map is written out. It is JSON text inside a JSON string, hence the
         // escaped quotes, and its values keep their sign.
         c.kesmirType = KesmirImpType::CustomizeKesmir_QTCVFS;
         c.funDic.Set("open", -5);
         c.funDic.Set("close", 9);
       },
       R"("func_dic":"{\"open\":-5,\"close\":9}")"},
      {[](KesmirConfig& c) {
         c.downloadConfigDic.Set("b", 4294967295u);
         c.downloadConfigDic.Set("a", 1);
         c.downloadConfigDic.Set("b", 2);  // a key set again keeps its place
       },
       R"("download_config_dic":"{\"b\":2,\"a\":1}")"},
      {[](KesmirConfig& c) {
         // The two members differ in signedness: 4294967295 must not come out as -1, and -3 must
         // not come out as a large positive number.
         c.kesmirGameId = -3;
         c.maxDownTask = 4294967295u;
       },
       R"("max_down_task":4294967295,)"},
      {[](KesmirConfig& c) { c.kesmirGameId = -3; }, R"("kesmir_game_id":-3,)"},
      // A quote or backslash cannot end the text early or add members.
      {[](KesmirConfig& c) { c.userId = R"(u","need_check":true,"x":"\)"; },
       R"("user_id":"u\",\"need_check\":true,\"x\":\"\\")"},
  };
  for (const auto& k : cases) {
    KesmirConfig c;
    k.set(c);
    const std::string text = BuildKesmirConfigJson(c);
    EXPECT_NE(text.find(k.expect), std::string::npos) << text;
    // Parsing the text back shows that need_check keeps its default of false in each case, also
    // where the user id spells out such a member itself.
    EXPECT_FALSE(cp::secrets::ParseJson(text)["need_check"].get<bool>());
  }
}

// Without a plug-in, and with a zero native handle, every operation answers its fallback and calls nothing.
TEST(KesmirClient, EveryOperationAnswersItsFallbackWithoutAPlugInOrHandle) {
  // The same checks run twice: first with no plug-in at all, then with a plug-in whose native
  // handle is zero.
  auto check = [](KesmirResMgrCore& m) {
    // The starting values must survive the calls that take them as outputs; the sum at the end is
    // 3 * 7 = 21.
    uint32_t a = 7, b = 7, c = 7;
    // The fallbacks follow the kind of answer: the invalid id for files and tasks, 0 for sizes and
    // speed, false for questions and settings, and an empty text for the hash.
    EXPECT_EQ(m.GetFileId("a"), KesmirFactory::InvalidFileId);
    EXPECT_FALSE(m.IsFileReady(0));
    EXPECT_EQ(m.GetFileSizeCompressed(0), 0u);
    EXPECT_EQ(m.GetFileSizeDownloaded(0), 0u);
    EXPECT_EQ(m.DownloadFile(0, true, 1), kNone);
    EXPECT_EQ(m.StartRestoreFiles(1), kNone);
    EXPECT_FALSE(m.RemoveTask(1));
    EXPECT_FALSE(m.SetDLMaxSpeed(1));
    EXPECT_FALSE(m.SetDLMaxTask(1));
    EXPECT_FALSE(m.SetDLMaxDownloadsPerTask(1));
    EXPECT_FALSE(m.SetDLPollingTime(1));
    EXPECT_FALSE(m.SetDLGapSize(1));
    EXPECT_FALSE(m.SetTaskPriority(1, 1));
    EXPECT_EQ(m.GetCurrentSpeed(), 0.0);
    EXPECT_FALSE(m.GetBatchDirFileCount("d", true, a));
    EXPECT_EQ(m.DownloadBatchDir("d", true, false, 1), kNone);
    EXPECT_EQ(m.DownloadBatchList(std::vector<std::string>{"a"}, false, 1), kNone);
    EXPECT_FALSE(m.PauseTask(1));
    EXPECT_FALSE(m.ResumeTask(1));
    m.SetIOSBGDownloadKesmirSettings(true, true, 1, 1, 1, 1);
    EXPECT_EQ(m.GetBatchDirSizeCompressed("d", true), 0u);
    EXPECT_EQ(m.GetBatchDirSizeDownloaded("d", true), 0u);
    EXPECT_FALSE(m.IsBatchDirReady("d", true, a, b, c));
    EXPECT_EQ(m.GetFileMd5(0), "");
    EXPECT_FALSE(m.RemoveFile(0, KesmirRemoveFileMode::Kesmir_Remove_File_ALL));
    EXPECT_FALSE(m.SetFileStatus(0, 0, ""));
    m.DynamicAdjustKesmirSystemParameter(SystemParameterKey::MaxDownloadSpeed, "1");
    m.Update();
    EXPECT_EQ(a + b + c, 21u);
  };
  auto core = NewCore();
  check(*core);
  EXPECT_TRUE(ctl::Calls().Entries().empty());

  // A zero handle: the initialisation fails after the callback bridge was made, which stays registered.
  ctl::SetNextCreateResult(0);
  auto cb = std::make_shared<Recorder>();
  EXPECT_FALSE(core->InitResManager(std::make_shared<KesmirConfig>(), cb));
  ASSERT_NE(core->kesmirPlugin, nullptr);
  EXPECT_EQ(ctl::LiveCallbackObjects(), 1u);
  // Drops the entries made by the failed initialisation, so that what is recorded next can only
  // come from the operations.
  ctl::Calls().Clear();
  check(*core);
  EXPECT_EQ(ctl::Calls().Entries(), std::vector<std::string>{});

  // A missing configuration or callback makes no plug-in.
  auto fresh = NewCore();
  // Either argument missing makes the call fail before anything native is touched, so a plug-in is
  // not left half made.
  EXPECT_FALSE(fresh->InitResManager(nullptr, cb));
  EXPECT_FALSE(fresh->InitResManager(std::make_shared<KesmirConfig>(), nullptr));
  EXPECT_EQ(fresh->kesmirPlugin, nullptr);
  EXPECT_TRUE(ctl::Calls().Entries().empty());
}

// Each native callback reaches the user's callback with its arguments in order, numbers as their enumerations.
TEST(KesmirClient, NativeCallbacksAreForwardedInTheirSlots) {
  auto core = NewCore();
  auto cb = std::make_shared<Recorder>();
  KesmirConfig config;
  config.resDir = "/nonexistent/res";
  config.eifsDir = "/nonexistent/eifs";
  config.kesmirServerUrl = "http://plain.example";  // refused: the init reports a failure, nothing is fetched
  ASSERT_TRUE(core->InitResManager(std::make_shared<KesmirConfig>(config), cb));
  // The handle is needed to inject callbacks into this very manager.
  auto* plugin = dynamic_cast<YandleMobile::YandleMobileKesmirPlugin*>(core->kesmirPlugin.get());
  const uintptr_t mgr = plugin->mCppKesmirMgr;
  struct Case {
    std::function<void(const ctl::Callbacks&)> raise;
    std::string expect;  // empty: not forwarded
  };
  // The native side passes truth values as numbers: 5 and 1 arrive as true, 0 as false. A null
  // text stays null on its way, and the notice of finished background work has no counterpart in
  // the user's callback.
  const std::vector<Case> cases = {
      {[](const ctl::Callbacks& c) { c.onInitReturn(c.token, 5, 9); }, "init true 9"},
      {[](const ctl::Callbacks& c) { c.onInitProgress(c.token, 4, 1, 2); }, "initProgress 4 1 2"},
      {[](const ctl::Callbacks& c) { c.onDownloadReturn(c.token, 3, 4, 0, 7); }, "download 3 4 false 7"},
      {[](const ctl::Callbacks& c) { c.onDownloadProgress(c.token, 3, 10, 20); }, "progress 3 10 20"},
      {[](const ctl::Callbacks& c) { c.onRestoreReturn(c.token, 1, 0); }, "restore true 0"},
      {[](const ctl::Callbacks& c) { c.onRestoreProgress(c.token, 2, 5, 6); }, "restoreProgress 2 5 6"},
      {[](const ctl::Callbacks& c) { c.onDownloadBatchReturn(c.token, 8, 2, 1, 0, 2, "a/b"); },
       "batch 8 2 true 0 2 a/b"},
      {[](const ctl::Callbacks& c) { c.onDownloadBatchReturn(c.token, 8, 2, 0, 1, 0, nullptr); },
       "batch 8 2 false 1 0 <null>"},
      {[](const ctl::Callbacks& c) { c.onDownloadBatchProgress(c.token, 8, 1, 9); }, "batchProgress 8 1 9"},
      {[](const ctl::Callbacks& c) { c.onIOSBackgroundDone(c.token); }, ""},
      {[](const ctl::Callbacks& c) { c.onFileListItem(c.token, "x.png", 3); }, "item x.png 3"},
      {[](const ctl::Callbacks& c) { c.onExtractProgress(c.token, 3, 4, 5); }, "extract 3 4 5"},
  };
  // The failure caused by the server address is already on its way. It is taken out here, or it
  // would turn up among the lines of the first case.
  core->Update();  // the refused server's own report
  ASSERT_TRUE(cb->Has("init false " + std::to_string(ctl::kInitNoServer)));
  for (const auto& k : cases) {
    cb->seen.clear();
    // Injecting only queues the callback; the Update after it makes the delivery. Comparing the
    // whole list also shows that nothing else came with it.
    ctl::Inject(mgr, k.raise);
    core->Update();
    EXPECT_EQ(cb->seen, k.expect.empty() ? std::vector<std::string>{} : std::vector<std::string>{k.expect});
  }
  // The native callbacks are answered by the client itself, which passes them on to the Recorder.
  EXPECT_EQ(YandleMobile::YandleKesmirPluginCallBack::mImpCB(), core);

  // After UnInitResManager nothing more arrives, every operation falls back, and the callback object is gone.
  core->UnInitResManager();
  EXPECT_EQ(core->kesmirPlugin, nullptr);
  // The user's callback stays stored in the client after the plug-in has been released.
  EXPECT_EQ(core->kesmirCB, cb);
  EXPECT_EQ(ctl::LiveManagers(), 0u);
  EXPECT_EQ(ctl::LiveCallbackObjects(), 0u);
  EXPECT_EQ(core->GetFileId("a"), KesmirFactory::InvalidFileId);
}

// A second InitResManager releases the first plug-in before the new one starts: the first never calls again.
TEST(KesmirClient, ASecondInitReleasesThePreviousPlugInFirst) {
  auto core = NewCore();
  auto cb = std::make_shared<Recorder>();
  KesmirConfig config;
  config.resDir = "/nonexistent/res";
  config.eifsDir = "/nonexistent/eifs";
  auto shared = std::make_shared<KesmirConfig>(config);
  ASSERT_TRUE(core->InitResManager(shared, cb));
  const uintptr_t first = dynamic_cast<YandleMobile::YandleMobileKesmirPlugin&>(*core->kesmirPlugin).mCppKesmirMgr;
  // Left waiting in the first manager on purpose: it has to vanish with that manager and must not
  // reach the callback after the second initialisation.
  ctl::Inject(first, [](const ctl::Callbacks& c) { c.onDownloadProgress(c.token, 1, 1, 1); });
  ASSERT_TRUE(core->InitResManager(shared, cb));
  const uintptr_t second = dynamic_cast<YandleMobile::YandleMobileKesmirPlugin&>(*core->kesmirPlugin).mCppKesmirMgr;
  EXPECT_NE(first, second);
  EXPECT_EQ(ctl::LiveManagers(), 1u);
  EXPECT_EQ(ctl::LiveCallbackObjects(), 1u);
  const auto entries = ctl::Calls().Entries({"KesmirManagerUpdate"});
  // The first three entries belong to the first initialisation: making the manager, making the
  // callback object and starting it. The rest shows the order of the change: the old manager is
  // stopped, its callback object and then the manager itself are destroyed, and only after that is
  // the new one made.
  const std::vector<std::string> order(entries.begin() + 3, entries.end());
  EXPECT_EQ(order, (std::vector<std::string>{"UninitKesmirManager", "GetKesmirCallBackGCHandle",
                                             "DestroyKesmirCallBack", "DestoryKesmirManager", "CreateKesmirManager",
                                             "CreateKesmirCallBack", "InitKesmirManager"}));
  cb->seen.clear();
  // Even an update asked for with the old handle must bring nothing, neither the waiting progress
  // nor a second init report.
  KesmirManagerUpdate(first);
  core->Update();
  EXPECT_EQ(cb->Only("progress"), std::vector<std::string>{});
  EXPECT_EQ(cb->Only("init").size(), 1u);  // the second plug-in's own report, once
}

TEST(KesmirFactoryTest, OneFactoryAndOneClientUntilReleased) {
  KesmirFactory* f = KesmirFactory::GetInstance();
  EXPECT_EQ(KesmirFactory::GetInstance(), f);
  // The factory is shared by the whole process, so a client left by an earlier test is released
  // before the checks begin.
  f->ReleaseKesmirMgr();
  EXPECT_EQ(f->GetKesmirMgr(), nullptr);
  f->CreateKesmirMgr();
  auto m = f->GetKesmirMgr();
  ASSERT_NE(dynamic_cast<KesmirResMgrCore*>(m.get()), nullptr);
  // Creating again while a client exists keeps that client; a new one requires a release first.
  f->CreateKesmirMgr();
  EXPECT_EQ(f->GetKesmirMgr(), m);

  // Released without UnInitResManager, the client and its native plug-in keep running.
  ctl::Reset();
  // No server address is set, so InitResManager itself succeeds and the failure comes later as a
  // report.
  KesmirConfig config;
  config.resDir = "/nonexistent/res";
  config.eifsDir = "/nonexistent/eifs";
  auto cb = std::make_shared<Recorder>();
  ASSERT_TRUE(m->InitResManager(std::make_shared<KesmirConfig>(config), cb));
  // Watches the client without keeping it alive: the test's and the factory's references are both
  // dropped below, and it must still exist.
  std::weak_ptr<IKesmirMgrInterface> weak = m;
  m.reset();
  f->ReleaseKesmirMgr();
  EXPECT_EQ(f->GetKesmirMgr(), nullptr);
  EXPECT_FALSE(weak.expired());
  EXPECT_EQ(ctl::LiveManagers(), 1u);
  // The client is no longer at hand to call Update on, so the game-cloud pump has to deliver the
  // report.
  nubrex_target_enginex_update();
  EXPECT_EQ(cb->Only("init"), std::vector<std::string>{"init false " + std::to_string(ctl::kInitNoServer)});
}

struct Served {
  std::string path, body;
};

// A download server on the loopback over https, and a client initialised against it.
class KesmirDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    core = NewCore();
    pki = cp::testing::TestPki::Make(dir);
    server = std::make_unique<cp::testing::LoopbackServer>(pki);
    // As the downloads go over https, the client is given the authority file that matches the
    // server's certificate.
    cp::web::Options o;
    o.caFile = pki.caFile;
    o.connectTimeoutMs = 30000;
    o.lowSpeedTimeS = 60;
    cp::web::SetDefaultOptions(o);
    res = dir.path() / "res";
    eifs = dir.path() / "eifs";
    // The handlers run on the server's threads while the test may be changing the list, so the
    // list, the bodies and the counters are used under the mutex here.
    server->http().Get("/k/filelist.json", [this](const httplib::Request&, httplib::Response& r) {
      std::lock_guard lock(mutex);
      r.set_content(cp::secrets::DumpJson(list), "application/json");
    });
    server->http().Get(R"(/k/files/(.*))", [this](const httplib::Request& req, httplib::Response& r) {
      std::lock_guard lock(mutex);
      // The part of the address after /k/files/ is the path as the list gives it. An unknown path
      // answers 404 and is not counted.
      auto it = bodies.find(req.matches[1]);
      if (it == bodies.end()) {
        r.status = 404;
        return;
      }
      // Counting the transfers lets a test tell a fetched file from one that was already there.
      ++hits[it->first];
      r.set_content(it->second, "application/octet-stream");
    });
    server->Start();
  }
  // The handlers use the mutex, the list and the bodies, which are declared after the server and
  // so destroyed before it. The server therefore has to stop before the members go.
  void TearDown() override { server->Stop(); }

  // Lists `files` (served as `wrong` says where set).
  void Serve(const std::vector<Served>& files, const std::map<std::string, std::string>& wrong = {}) {
    std::lock_guard lock(mutex);
    // Replaces the earlier list, while the hit counts go on. The tests rely on a file's id being
    // its position here: the first file has id 0, the second id 1.
    list = {{"files", json::array()}};
    bodies.clear();
    for (const auto& f : files) {
      // The size and the SHA-256 describe the right body even when another one is served, so the
      // client has something to detect. The md5 is a filler of 32 letters that matches no body,
      // which shows that downloads are not verified by it.
      list["files"].push_back({{"path", f.path},
                               {"size", f.body.size()},
                               {"sha256", cp::sdk::Sha256Hex(f.body)},
                               {"md5", std::string(32, 'a')}});
      auto it = wrong.find(f.path);
      bodies[f.path] = it == wrong.end() ? f.body : it->second;
    }
  }

  // Gives a fresh object on each call, so a test can change its own copy before Init.
  std::shared_ptr<KesmirConfig> Config() {
    auto c = std::make_shared<KesmirConfig>();
    c->kesmirServerUrl = server->url("/k");
    c->resDir = res.string();
    c->eifsDir = eifs.string();
    c->userId = "player-7";
    return c;
  }

  // A bound for a loaded machine only: the conditions come within milliseconds on a quiet one.
  bool UpdateUntil(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
      // Update comes before the test of the condition, so a report that is already waiting ends
      // the loop without a sleep.
      core->Update();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // Starts with a new Recorder, so after a second Init the lines come from the new client alone. A
  // failed assertion here leaves only this helper, and the calling test goes on.
  void Init(const std::shared_ptr<KesmirConfig>& config) {
    cb = std::make_shared<Recorder>();
    ASSERT_TRUE(core->InitResManager(config, cb));
    ASSERT_TRUE(UpdateUntil([&] { return cb->Has("init "); }));
    // Exactly one report must have come, and it must be a success with code 0.
    ASSERT_EQ(cb->Only("init"), std::vector<std::string>{"init true 0"});
  }

  // Declared first, hence destroyed last: the certificates, the installed files and the staging
  // folder all lie in it.
  cp::testing::TempDir dir;
  cp::testing::TestPki pki;
  std::unique_ptr<cp::testing::LoopbackServer> server;
  std::mutex mutex;
  json list;
  std::map<std::string, std::string> bodies;
  std::map<std::string, int> hits;
  fs::path res, eifs;
  std::shared_ptr<KesmirResMgrCore> core;
  std::shared_ptr<Recorder> cb;
};

const std::string kBig(300000, 'z');

TEST_F(KesmirDownload, AFileIsDownloadedVerifiedAndInstalled) {
  Serve({{"ui/a.png", kBig}, {"ui/b.png", "bee"}});
  Init(Config());
  // The first progress report names stage 0 with nothing counted yet.
  EXPECT_EQ(cb->Only("initProgress").front(), "initProgress 0 0 0");
  // The user id was set to "player-7", but the configuration as the native side recorded it shows
  // only asterisks.
  EXPECT_NE(ctl::LastConfig(dynamic_cast<YandleMobile::YandleMobileKesmirPlugin&>(*core->kesmirPlugin).mCppKesmirMgr)
                .find(R"("user_id":"***")"),
            std::string::npos);
  const uint64_t id = core->GetFileId("ui/a.png");
  // Zero is a valid id, so a failed search has to be recognised by InvalidFileId and not by zero.
  ASSERT_EQ(id, 0u);
  EXPECT_EQ(core->GetFileId("ui/none.png"), KesmirFactory::InvalidFileId);
  EXPECT_FALSE(core->IsFileReady(id));
  // Size and hash are known from the list alone, before anything has been downloaded.
  EXPECT_EQ(core->GetFileSizeCompressed(id), kBig.size());
  EXPECT_EQ(core->GetFileMd5(id), std::string(32, 'a'));

  const uint64_t task = core->DownloadFile(id, false, 1);
  ASSERT_NE(task, kNone);
  ASSERT_TRUE(UpdateUntil([&] { return cb->Has("download "); }));
  EXPECT_EQ(cb->Only("download"), std::vector<std::string>{"download " + std::to_string(task) + " 0 true 0"});
  // How many progress reports come is left open; the last one must show the full size.
  const auto progress = cb->Only("progress");
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), "progress " + std::to_string(task) + " 300000 300000");  // task, now, total
  EXPECT_TRUE(core->IsFileReady(id));
  EXPECT_EQ(core->GetFileSizeDownloaded(id), kBig.size());
  EXPECT_EQ(ReadFile(res / "ui/a.png"), kBig);

  // Already there: reported at once without a transfer, unless forced.
  cb->seen.clear();
  // The repeated request still gets a task id and a return report. One Update is enough, as no
  // transfer is involved, and the hit count stays at 1.
  const uint64_t again = core->DownloadFile(id, false, 1);
  core->Update();
  EXPECT_EQ(cb->Only("download"), std::vector<std::string>{"download " + std::to_string(again) + " 0 true 0"});
  EXPECT_EQ(hits["ui/a.png"], 1);
  uint32_t total = 0, ready = 0, notReady = 0;
  EXPECT_FALSE(core->IsBatchDirReady("ui", false, total, ready, notReady));
  // Two files are listed in the folder, one has been downloaded and one has not; a single missing
  // file makes the whole answer false.
  EXPECT_EQ((std::vector<uint32_t>{total, ready, notReady}), (std::vector<uint32_t>{2, 1, 1}));
  EXPECT_EQ(core->GetBatchDirSizeDownloaded("ui", true), kBig.size());
  // An empty folder name covers the whole list: 300000 bytes and the 3 of "bee".
  EXPECT_EQ(core->GetBatchDirSizeCompressed("", true), kBig.size() + 3);

  // Kept across runs: a new client finds it ready by its recorded hash.
  core->UnInitResManager();
  Init(Config());
  EXPECT_TRUE(core->IsFileReady(0));
  EXPECT_FALSE(core->IsFileReady(1));
}

// Each operation reaches its native entry with its arguments in order (booleans as 0 or 1) and hands back the
// plug-in's answer.
TEST_F(KesmirDownload, OperationsPassTheirArgumentsAndAnswers) {
  Serve({{"ui/a.png", "png"}, {"ui/deep/b.png", "bb"}});
  Init(Config());
  // The manager's handle is the first argument of the native entries checked here, so it is put in
  // front of each case's own arguments.
  const std::string mgr =
      std::to_string(dynamic_cast<YandleMobile::YandleMobileKesmirPlugin&>(*core->kesmirPlugin).mCppKesmirMgr);
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  auto n = [](auto v) { return std::to_string(v); };
  uint32_t total = 0, ready = 0, notReady = 0;
  const std::string md5b(32, 'b');
  struct Case {
    std::function<std::string()> call;
    std::string answer, entry;
    std::vector<std::string> args;  // after the handle
  };
  // The order of the cases matters, as they share one client and task ids are handed out in turn:
  // the single download gets 1, the restore 2, the folder batch 3 and the list batch 4. The calls
  // in between work on task 1 until it is removed.
  const std::vector<Case> cases = {
      {[&] { return n(core->GetFileId("ui/a.png")); }, "0", "KesmirManagerGetFileId", {"ui/a.png"}},
      {[&] { return b(core->IsFileReady(0)); }, "false", "KesmirManagerIsFileReady", {"0"}},
      {[&] { return n(core->GetFileSizeCompressed(1)); }, "2", "KesmirManagerGetFileSizeCompressed", {"1"}},
      {[&] { return n(core->GetFileSizeDownloaded(1)); }, "0", "KesmirManagerGetFileSizeDownloaded", {"1"}},
      {[&] { return n(core->DownloadFile(0, true, 7)); }, "1", "KesmirManagerDownloadFile", {"0", "1", "7"}},
      {[&] { return b(core->SetTaskPriority(1, 9)); }, "true", "KesmirManagerSetTaskPriority", {"1", "9"}},
      {[&] { return b(core->PauseTask(1)); }, "true", "KesmirManagerPauseTask", {"1"}},
      {[&] { return b(core->ResumeTask(1)); }, "true", "KesmirManagerResumeTask", {"1"}},
      {[&] { return b(core->RemoveTask(1)); }, "true", "KesmirManagerRemoveTask", {"1"}},
      {[&] { return n(core->StartRestoreFiles(4)); }, "2", "KesmirManagerStartRestoreFiles", {"4"}},
      {[&] { return b(core->SetDLMaxSpeed(5000)); }, "true", "KesmirManagerSetImmDLMaxSpeed", {"5000"}},
      {[&] { return b(core->SetDLMaxTask(2)); }, "true", "KesmirManagerSetImmDLMaxTask", {"2"}},
      {[&] { return b(core->SetDLMaxDownloadsPerTask(3)); }, "true", "KesmirManagerSetImmDLMaxDownloadsPerTask", {"3"}},
      {[&] { return b(core->SetDLPollingTime(30)); }, "true", "KesmirManagerSetImmDLPollingTime", {"30"}},
      {[&] { return b(core->SetDLGapSize(64)); }, "true", "KesmirManagerSetImmDLGapSize", {"64"}},
      {[&] { return n(core->GetCurrentSpeed()); }, n(0.0), "KesmirManagerGetCurrentSpeed", {}},
      {[&] {
         // Answer and output are joined into one text: "true1" means success and one file, since
         // "ui/deep/b.png" is left out without subfolders.
         const bool ok = core->GetBatchDirFileCount("ui", false, total);
         return b(ok) + n(total);
       },
       "true1",
       "KesmirManagerGetBatchDirFileCount",
       {"ui", "0"}},
      {[&] { return n(core->DownloadBatchDir("ui", true, false, 3)); },
       "3",
       "KesmirManagerDownloadBatchDir",
       {"ui", "1", "0", "3"}},
      {[&] { return n(core->DownloadBatchList(std::vector<std::string>{"ui/deep/b.png"}, true, 2)); },
       "4",
       "KesmirManagerDownloadBatchList",
       {"1", "2"}},
      {[&] {
         // This operation returns nothing, so only the recorded arguments can be checked.
         core->SetIOSBGDownloadKesmirSettings(true, false, 10, 2, 100, 3);
         return std::string();
       },
       "",
       "KesmirManagerSetIOSBGDownloadKesmirSettings",
       {"1", "0", "10", "2", "100", "3"}},
      {[&] { return n(core->GetBatchDirSizeCompressed("ui", true)); },
       "5",
       "KesmirManagerGetBatchDirSizeCompressed",
       {"ui", "1"}},
      {[&] { return n(core->GetBatchDirSizeDownloaded("ui", false)); },
       "0",
       "KesmirManagerGetBatchDirSizeDownloaded",
       {"ui", "0"}},
      {[&] {
         // The expected "false202" reads as not ready, 2 files in all, 0 ready and 2 not ready.
         const bool ok = core->IsBatchDirReady("ui", true, total, ready, notReady);
         return b(ok) + n(total) + n(ready) + n(notReady);
       },
       "false202",
       "KesmirManagerIsBatchDirReady",
       {"ui", "1"}},
      {[&] { return core->GetFileMd5(0); }, std::string(32, 'a'), "KesmirManagerGetFileMd5", {"0", "256"}},
      {[&] { return core->GetFileMd5(9); }, "", "KesmirManagerGetFileMd5", {"9", "256"}},
      {[&] {
         // Reading the hash back shows that the new status was stored and not merely accepted. The
         // case after this one is refused because its text is not a hash.
         const bool ok = core->SetFileStatus(0, 1, md5b);
         return b(ok) + core->GetFileMd5(0);
       },
       "true" + md5b,
       "KesmirManagerSetFileStatus",
       {"0", "1", md5b}},
      {[&] { return b(core->SetFileStatus(0, 1, "not hex")); },
       "false",
       "KesmirManagerSetFileStatus",
       {"0", "1", "not hex"}},
      {[&] { return b(core->RemoveFile(0, KesmirRemoveFileMode::Kesmir_Remove_File_Tmp)); },
       "true",
       "KesmirManagerRemoveFile",
       {"0", "1"}},
      {[&] {
         // The key crosses to the native side as its number, here 3.
         core->DynamicAdjustKesmirSystemParameter(SystemParameterKey::MaxDownloadSpeed, "100");
         return std::string();
       },
       "",
       "KesmirManagerDynamicAdjustSystemParameter",
       {"3", "100"}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.entry);
    EXPECT_EQ(k.call(), k.answer);
    // Some entries are called by more than one case, for example the hash query, so the latest
    // call is the one compared. The assertion keeps back() off an empty list.
    const auto calls = ctl::Calls().Calls(k.entry);
    ASSERT_FALSE(calls.empty());
    std::vector<std::string> want{mgr};
    want.insert(want.end(), k.args.begin(), k.args.end());
    EXPECT_EQ(calls.back().args, want);
  }
}

TEST_F(KesmirDownload, ABadDownloadLeavesTheInstalledFileAndReportsItsError) {
  // The served body of "a.txt" has the listed length but one different character, so only its hash
  // gives it away. That of "b.txt" has 8 bytes where the list says 4, which ends in the size
  // error.
  Serve({{"a.txt", "fresh content"}, {"b.txt", "bbbb"}}, {{"a.txt", "fresh c0ntent"}, {"b.txt", "bbbbbbbb"}});
  fs::create_directories(res);
  // An older file is in place before the client starts. It must survive the failed download, so
  // the new content may not be written over it before it has been verified.
  WriteFile(res / "a.txt", "old");
  Init(Config());
  struct Case {
    std::string path;
    uint32_t code;
  };
  for (const Case& k : {Case{"a.txt", ctl::kHashMismatch}, Case{"b.txt", ctl::kSizeMismatch}}) {
    cb->seen.clear();
    const uint64_t id = core->GetFileId(k.path);
    // Both downloads are forced; the failure has to name the task, the file and the exact reason.
    const uint64_t task = core->DownloadFile(id, true, 0);
    ASSERT_TRUE(UpdateUntil([&] { return cb->Has("download "); }));
    EXPECT_EQ(cb->Only("download"), std::vector<std::string>{"download " + std::to_string(task) + " " +
                                                             std::to_string(id) + " false " + std::to_string(k.code)});
    EXPECT_FALSE(core->IsFileReady(id));
  }
  EXPECT_EQ(ReadFile(res / "a.txt"), "old");
  EXPECT_FALSE(fs::exists(res / "b.txt"));
  // A download cut short for its size is aborted on the network thread, which removes its partial file a moment
  // after the failure is reported.
  EXPECT_TRUE(UpdateUntil([&] { return fs::is_empty(eifs / "staging"); }));
}

TEST_F(KesmirDownload, BatchesReportEachFileRetryTheFailedOnceAndEndWithTheBatch) {
  // Three of the four files lie under "d", one of them in a subfolder with a space and a non-Latin
  // letter in its name. The body of "d/2.txt" is wrong each time it is served, so its retry fails
  // as well.
  Serve({{"d/1.txt", "one"}, {"d/2.txt", "two"}, {"d/sub/三 3.txt", "three"}, {"e/4.txt", "four"}},
        {{"d/2.txt", "tw0"}});
  auto config = Config();
  // This setting is what the check on the extract reports further down depends on.
  config->enableExtractTempFile = true;
  Init(config);
  uint32_t n = 0;
  // Without subfolders the count is 2 and with them 3. A slash at the end of the name makes no
  // difference, and a folder without listed files gives false for the count and no task for the
  // download.
  EXPECT_TRUE(core->GetBatchDirFileCount("d", false, n));
  EXPECT_EQ(n, 2u);
  EXPECT_TRUE(core->GetBatchDirFileCount("d/", true, n));
  EXPECT_EQ(n, 3u);
  EXPECT_FALSE(core->GetBatchDirFileCount("x", true, n));
  EXPECT_EQ(core->DownloadBatchDir("x", true, false, 0), kNone);

  const uint64_t task = core->DownloadBatchDir("d", true, false, 0);
  // The report without a file closes the batch, so once it has come the reports on the files are
  // complete.
  ASSERT_TRUE(UpdateUntil([&] { return cb->Has("batch " + std::to_string(task) + " none"); }));
  const std::string t = std::to_string(task);
  auto results = cb->Only("batch");
  // The files may finish in any order, so their reports are sorted before the comparison. The last
  // line is left out of the sort, because the closing report really has to come last.
  std::sort(results.begin(), results.end() - 1);
  // The columns after the task are file, success, code, type and name. The type is 1 for a file
  // that arrived, 2 for one that failed and 0 for the closing report, which repeats the failed
  // file's code and has an empty name.
  EXPECT_EQ(results,
            (std::vector<std::string>{"batch " + t + " 0 true 0 1 d/1.txt",
                                      "batch " + t + " 1 false " + std::to_string(ctl::kHashMismatch) + " 2 d/2.txt",
                                      "batch " + t + " 2 true 0 1 d/sub/三 3.txt",
                                      "batch " + t + " none false " + std::to_string(ctl::kHashMismatch) + " 0 "}));
  EXPECT_EQ(hits["d/2.txt"], 2);  // tried once more
  EXPECT_EQ(cb->Only("extract").size(), 2u);
  // The sizes are 3, 3 and 5, together 11; without the failed file 8 bytes count as done.
  EXPECT_EQ(cb->Only("batchProgress").back(), "batchProgress " + t + " 8 11");
  EXPECT_EQ(ReadFile(res / "d/sub/三 3.txt"), "three");
}

TEST_F(KesmirDownload, BatchListsStartOnlyWithAKnownFile) {
  Serve({{"a", "1"}, {"b", "2"}});
  Init(Config());
  auto prepared = [] { return ctl::Calls().Count("KesmirManagerPrepare4DownloadBatchList"); };
  // A missing list and an empty one are turned away before any native call.
  EXPECT_EQ(core->DownloadBatchList(std::nullopt, false, 0), kNone);
  EXPECT_EQ(core->DownloadBatchList(std::vector<std::string>{}, false, 0), kNone);
  EXPECT_EQ(prepared(), 0u);
  // The names are looked up only after the native list has been prepared. As neither is known, no
  // item is added and no download is started.
  EXPECT_EQ(core->DownloadBatchList(std::vector<std::string>{"x", "y"}, false, 0), kNone);
  EXPECT_EQ(prepared(), 1u);
  EXPECT_EQ(ctl::Calls().Count("KesmirManagerAddBatchListItem"), 0u);
  EXPECT_EQ(ctl::Calls().Count("KesmirManagerDownloadBatchList"), 0u);
  // The unknown name is skipped and the batch runs with the remaining file, whose id is 1.
  const uint64_t task = core->DownloadBatchList(std::vector<std::string>{"x", "b"}, false, 0);
  ASSERT_NE(task, kNone);
  ASSERT_TRUE(UpdateUntil([&] { return cb->Has("batch " + std::to_string(task) + " none"); }));
  EXPECT_EQ(cb->Only("batch").front(), "batch " + std::to_string(task) + " 1 true 0 1 b");
  EXPECT_TRUE(core->IsFileReady(1));
  EXPECT_FALSE(core->IsFileReady(0));
}

// One task at a time: a paused task waits, the higher priority goes first, a removed task reports nothing.
TEST_F(KesmirDownload, TasksRunByPriorityAndCanBePausedAndRemoved) {
  Serve({{"a", "aa"}, {"b", "bb"}, {"c", "cc"}});
  Init(Config());
  // With a single slot the order of the downloads shows the order of the priorities. A limit of 0
  // is refused.
  ASSERT_TRUE(core->SetDLMaxTask(1));
  EXPECT_FALSE(core->SetDLMaxTask(0));
  // All three are requested, and one is paused and one removed, before the first Update of this
  // sequence. The last argument is the priority, so the removed task would otherwise have gone
  // first.
  const uint64_t low = core->DownloadFile(0, false, 1);
  const uint64_t high = core->DownloadFile(1, false, 5);
  const uint64_t removed = core->DownloadFile(2, false, 9);
  ASSERT_TRUE(core->PauseTask(low));
  // Pausing a paused task or removing a removed one answers false, so a caller can tell that
  // nothing was changed.
  EXPECT_FALSE(core->PauseTask(low));
  ASSERT_TRUE(core->RemoveTask(removed));
  EXPECT_FALSE(core->RemoveTask(removed));
  ASSERT_TRUE(UpdateUntil([&] { return cb->Has("download "); }));
  // Extra updates give the paused and the removed task a chance to report by mistake; still only
  // the high-priority download may be there.
  for (int i = 0; i < 20; ++i) core->Update();
  EXPECT_EQ(cb->Only("download"), std::vector<std::string>{"download " + std::to_string(high) + " 1 true 0"});
  // Resuming lets the waiting task run to its end. Its priority can still be changed, while the
  // removed task is no longer known.
  ASSERT_TRUE(core->ResumeTask(low));
  EXPECT_TRUE(core->SetTaskPriority(low, 2));
  EXPECT_FALSE(core->SetTaskPriority(removed, 2));
  ASSERT_TRUE(UpdateUntil([&] { return cb->Only("download").size() == 2; }));
  EXPECT_EQ(cb->Only("download")[1], "download " + std::to_string(low) + " 0 true 0");
  // The server was never asked for the removed task's file.
  EXPECT_EQ(hits.count("c"), 0u);
}

// A restore re-checks every local file; a changed one is no longer ready.
TEST_F(KesmirDownload, RestoreRechecksTheLocalFiles) {
  Serve({{"a", "apple"}, {"b", "berry"}});
  fs::create_directories(res);
  WriteFile(res / "a", "apple");
  // Same length as the listed "berry" but other content, so a comparison of sizes would accept it.
  WriteFile(res / "b", "BERRY");
  auto config = Config();
  config->needFileRestore = true;  // hashed while initialising
  Init(config);
  EXPECT_TRUE(core->IsFileReady(0));
  EXPECT_FALSE(core->IsFileReady(1));
  // Changed behind the client's back, again with the same length, so the restore has to read the
  // file to notice.
  WriteFile(res / "a", "APPLE");
  cb->seen.clear();
  ASSERT_NE(core->StartRestoreFiles(0), kNone);
  ASSERT_TRUE(UpdateUntil([&] { return cb->Has("restore "); }));
  EXPECT_EQ(cb->Only("restore"), std::vector<std::string>{"restore true 0"});
  const auto stages = cb->Only("restoreProgress");
  EXPECT_EQ(stages.front(), "restoreProgress 0 0 0");
  // The final count is the sum of both files, 5 + 5 = 10 bytes.
  EXPECT_EQ(stages.back(), "restoreProgress 3 10 10");
  EXPECT_FALSE(core->IsFileReady(0));
  // A file that is not ready can still be removed from the disk.
  EXPECT_TRUE(core->RemoveFile(1, KesmirRemoveFileMode::Kesmir_Remove_File_ALL));
  EXPECT_FALSE(fs::exists(res / "b"));
}

// A new list: the files it dropped are reported and removed, the others reported with their status.
TEST_F(KesmirDownload, ANewListReportsItsFilesAndRemovesTheDroppedOnes) {
  Serve({{"keep", "k"}, {"change", "c1"}, {"drop", "d"}});
  Init(Config());
  core->DownloadBatchList(std::vector<std::string>{"keep", "change", "drop"}, false, 0);
  // This is the client's first task, hence the id 1. The batch must succeed, so that all three
  // files are installed before the list changes.
  ASSERT_TRUE(UpdateUntil([&] { return cb->Has("batch 1 none true"); }));
  core->UnInitResManager();
  // Against the first list, "keep" is the same, "change" has new content of the same length, "new"
  // is added and "drop" is missing.
  Serve({{"keep", "k"}, {"change", "c2"}, {"new", "n"}});
  auto config = Config();
  config->showFileList = ShowCurrentFileListType::Kesmir_ShowCurrentFileList_ALL;
  Init(config);
  // The files of the new list come first, in its order, and the dropped one last. The numbers tell
  // them apart: 0 for unchanged, 1 for changed, 3 for new and 2 for dropped.
  EXPECT_EQ(cb->Only("item"), (std::vector<std::string>{"item keep 0", "item change 1", "item new 3", "item drop 2"}));
  EXPECT_FALSE(fs::exists(res / "drop"));
  EXPECT_TRUE(core->IsFileReady(core->GetFileId("keep")));
  EXPECT_FALSE(core->IsFileReady(core->GetFileId("change")));  // same size, other content
}

TEST_F(KesmirDownload, CallbacksAlsoArriveInsideTheGameCloudPump) {
  Serve({{"a", "1"}});
  cb = std::make_shared<Recorder>();
  // The fixture's Init is not used here because it drives the client through Update, and this test
  // has to show that the pump alone is enough.
  ASSERT_TRUE(core->InitResManager(Config(), cb));
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!cb->Has("init ") && std::chrono::steady_clock::now() < end) {
    nubrex_target_enginex_update();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(cb->Only("init"), std::vector<std::string>{"init true 0"});
  // The native update entry was not called once, so the report above came by way of the pump.
  EXPECT_EQ(ctl::Calls().Count("KesmirManagerUpdate"), 0u);
}

TEST_F(KesmirDownload, AScriptDrivesADownload) {
  // The body is 12 bytes long, which the script later sees as "progress 12/12".
  Serve({{"cards/deck.json", "{\"cards\":52}"}});
  // The root is set before the environment is fetched, so the built-in scripts can be found when
  // it starts.
  cp::assets::BuiltinResources::Instance().SetRoot(std::string(CP_SOURCE_DIR) + "/content");
  auto shared = VozIrarozari::JsEnvManager::Instance().GetJSEnv();  // with the host's handler shapes
  Jaspel::JsEnv& env = *shared;
  // Stored as globals, the three values can be used by the script evaluated next.
  env.Eval("globalThis.server = '" + server->url("/k") + "'; globalThis.res = '" + res.string() +
               "'; globalThis.eifs = '" + eifs.string() + "';",
           "paths");
  // The download starts from inside the init callback, so the client must accept calls while it is
  // delivering a report. Output arguments are passed as $ref boxes and read back with $unref. The
  // manager and the log are put on globalThis, because the later evaluations need them.
  env.Eval(R"(
    const K = hostside.Nubrex.Kesmir;
    globalThis.log = [];
    const factory = K.KesmirFactory.GetInstance();
    factory.CreateKesmirMgr();
    const mgr = factory.GetKesmirMgr();
    const config = new K.KesmirConfig();
    config.kesmirServerUrl = server;
    config.resDir = res;
    config.eifsDir = eifs;
    config.maxDownTask = 2;
    const cb = new K.KesmirScriptCallBack();
    cb.add_OnInitReturnEvent((ok, code) => {
      log.push('init ' + ok + ' ' + code);
      const id = mgr.GetFileId('cards/deck.json');
      globalThis.task = mgr.DownloadFile(id, false, 3);
      log.push('task ' + typeof task + ' ' + (task !== K.KesmirFactory.InvalidTaskId));
    });
    cb.add_OnDownloadProgressEvent((task, now, total) => { globalThis.progress = 'progress ' + now + '/' + total; });
    cb.add_OnDownloadReturnEvent((task, file, ok, code) => {
      const total = jaspel.$ref(0), ready = jaspel.$ref(0), notReady = jaspel.$ref(0);
      const all = mgr.IsBatchDirReady('cards', true, total, ready, notReady);
      log.push(progress);
      log.push('done ' + file + ' ' + ok + ' ' + code + ' ' + mgr.IsFileReady(file) + ' ' + all + ' ' +
               jaspel.$unref(total) + '/' + jaspel.$unref(ready));
    });
    log.push('initcall ' + mgr.InitResManager(config, cb));
    globalThis.mgr = mgr;
  )",
           "game");
  // Each call runs one Update and then looks for the line. The script throws as long as it is
  // missing, and the catch turns that into false, so any other script error also counts as still
  // waiting until the time is up.
  auto logHas = [&](const std::string& what) {
    try {
      env.Eval("mgr.Update(); if (!log.some(l => l.startsWith('" + what + "'))) throw new Error('waiting');", "wait");
      return true;
    } catch (...) {
      return false;
    }
  };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!logHas("done") && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  // The full log is compared in order, and a mismatch throws the log itself so that the failure
  // shows it. Task ids reach the script as bigint. The last entry reads: file 0, success, code 0,
  // file ready, folder ready, 1 of 1. The client is then shut down and released, as the factory
  // outlives this test.
  env.Eval(R"(
    const want = ['initcall true', 'init true 0', 'task bigint true', 'progress 12/12', 'done 0 true 0 true true 1/1'];
    if (log.join(' | ') !== want.join(' | ')) throw new Error(log.join(' | '));
    mgr.UnInitResManager();
    hostside.Nubrex.Kesmir.KesmirFactory.GetInstance().ReleaseKesmirMgr();
  )",
           "verify");
  EXPECT_EQ(ReadFile(res / "cards/deck.json"), "{\"cards\":52}");
}

TEST(UpdateConfigurationEnums, ScriptsReadTheirNamesAndNumbers) {
  // Set here as well, so this test does not depend on another having run before it.
  cp::assets::BuiltinResources::Instance().SetRoot(std::string(CP_SOURCE_DIR) + "/content");
  // The script below compares with strict inequality, so the values must be plain numbers as well
  // as equal, and the first name that differs is put in the error.
  auto shared = VozIrarozari::JsEnvManager::Instance().GetJSEnv();
  // A block of its own: the shared environment keeps earlier tests' top-level names.
  EXPECT_NO_THROW(shared->Eval(R"({
    const M = hostside.Nubrex.Marlovo;
    const want = [
      [M.Filelist_Check_Type, 'Filelist_Check_Type_Normal', 1], [M.Filelist_Check_Type, 'Filelist_Check_Type_Part', 2],
      [M.Filelist_Check_Type, 'Filelist_Check_Type_Full', 3], [M.Filelist_Check_Type, 'Filelist_Check_Type_Scatter', 4],
      [M.First_Extract_type, 'm_type_extract_all', 1], [M.First_Extract_type, 'm_type_extract_part_resource', 2],
      [M.First_Extract_type, 'm_type_extract_fixToAll', 3],
    ];
    for (const [E, name, value] of want)
      if (E[name] !== value) throw new Error(name + ' is ' + E[name]);
  })",
                               "enums"));
}

}  // namespace

}  // namespace cloud_kesmir_test
