// The update manager against the update-component stand-in and a loopback https server, its configuration,
// and the resource hot-update host's decision.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cloud/core/ADebug.h"
#include "cloud/update/MarlovoMgrImp.h"
#include "platform/engine/Application.h"
#include "platform/sdk/FileFetch.h"
#include "platform/sdk/YandleControl.h"
#include "platform/secrets/Json.h"
#include "platform/web/WebRequest.h"
#include "platform/web/support/LoopbackServer.h"
#include "startup/MarlovoRes.h"
#include "startup/ResUpdateBehaviour.h"

namespace ctl = cp::sdk::yandle;
namespace fs = std::filesystem;
using namespace Nubrex::Marlovo;
using cp::testing::ReadFile;
using cp::testing::WriteFile;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Records what the manager hands its host; answers a version notice by continuing unless told otherwise.
struct Recorder : MarlovoCallBackInterface {
  // One short string per callback in order of arrival, so a test can compare a whole run with a
  // single list.
  std::vector<std::string> events;
  // Weak, so the recorder never keeps the manager alive. Where it is not set, as in the
  // MarlovoMgrTexts tests, lock() gives null and no answer is sent.
  std::weak_ptr<MarlovoMgrInterface> mgr;
  bool continueOnVersion = true;
  NewVersionInfo lastVersion;
  uint32_t lastCode = 0;

  void OnNoticeNewVersionInfo(NewVersionInfo info) override {
    lastVersion = info;
    events.push_back("version " + info.versionStr.value_or("-") + (info.isCurrentNewest ? " newest" : ""));
    // The answer is given from inside the callback, after the event is recorded, so whatever
    // Continue sets off is listed behind the version.
    if (auto m = mgr.lock(); m && continueOnVersion) m->Continue();
  }
  // Progress is left out of the events: how often it arrives depends on timing and would break the
  // tests that compare the whole list.
  void OnUpdateProgressInfo(VERSIONSTAGE, const std::string&, uint64_t, uint64_t, bool) override {}
  void OnUpdateMessageBoxInfo(const std::string& msg, MessageBoxType type, bool isError, uint32_t code) override {
    lastCode = code;
    // The wording is reduced to "text" or "-": an error box of type 2 with any message becomes
    // "box 2 error text", so the tests do not hang on the message itself.
    events.push_back("box " + std::to_string(type) + (isError ? " error " : " ") + (msg.empty() ? "-" : "text"));
  }
  void OnNoticeInstallApk(const OptString& p) override { events.push_back("install " + p.value_or("-")); }
  void OnNoticeUpdateSuccess() override { events.push_back("success"); }
  void OnNoticeChangeSourceVersion(const OptString& v) override { events.push_back("change " + v.value_or("-")); }
  void OnNoticeFirstExtractSuccess() override { events.push_back("first extract"); }
  void OnNoticeServerCfgInfo(const OptString& c) override { events.push_back("server cfg " + c.value_or("-")); }
  uint8_t OnNoticeSourceExtract() override { return 1; }
  uint8_t OnNoticeNextAction(NOTICEACTIONTYPE) override { return 1; }
  void OnActionMsgArrive(const OptString& m) override { events.push_back("arrive " + m.value_or("-")); }
};

struct Dates : MarlovoDateInterface {
  fs::path root;
  std::string source = "1.0.0.0";
  std::string GetUpdateTempPath() override { return (root / "MarlovoTempPath").string(); }
  std::string GetUpdateSourceSavePath() override { return root.string(); }
  std::string GetUserDateString() override { return ""; }
  std::string GetCurrentSourceVersion() override { return source; }
  std::string GetCurrentProgramVersion() override { return "1.0.0.0"; }
  std::string GetUpdateQuadrinPath() override { return (root / "MarlovoInfoPath").string(); }
};
// SetDateMgr is given this through a plain Dates pointer, so the call does not tell the manager
// that the QTS folders exist. The end of SectionsByJob turns QTS on with a plain Dates and expects
// no configuration.
struct QtsDates : Dates, QtsMarlovoDateInterface {
  std::string GetQtsUpdateSourcePatchExtractPath() override { return "/q/patch"; }
  std::string GetQtsUpdateSourceDiffExtractPath() override { return "/q/diff"; }
  std::string GetQtsFixSourceFileJsonPath() override { return "/q/fix.json"; }
  std::string GetQtsPreDownloadPath() override { return "/q/pre"; }
};

// The request the resource host makes.
UpdateInitInfo SourceRequest(const std::string& url) {
  // These values come back in MainRoadGolden: the address in m_server_url_list, 7 as
  // nubrex_service_id and 2 as connector_type. Changing one here means changing the expected text
  // there.
  UpdateInitInfo info;
  info.gameUpdateUrl = url;
  info.mCreateDiffFilelist = true;
  info.updateInitType = UpdateInitType_OnlySource;
  info.updateChannelId = 7;
  info.connectorType = 2;
  return info;
}

// 5024 bytes, a line of 24 and 5000 of padding; the first manager test expects exactly this length
// as the download size.
const std::string kMain = "export const v = 'new';\n" + std::string(5000, 'x');

// Wires a real manager to a recorder, a temporary install folder and the loopback server. A test
// registers the routes with Serve, begins the job with Start and then has to pump it with
// DriveUntil, because the tests wait for callbacks only while they drive the manager.
class MarlovoMgr : public ::testing::Test {
protected:
  void SetUp() override {
    // Comes first because the ctl switches and injected errors live outside the fixture and could
    // otherwise reach this test from an earlier one.
    ctl::Reset();
    pki = cp::testing::TestPki::Make(dir);
    server = std::make_unique<cp::testing::LoopbackServer>(pki);
    cp::web::Options o;
    // The server's certificate comes from the test's own CA, so requests have to be told to accept
    // that CA.
    o.caFile = pki.caFile;
    // Both limits, 30 s here and 60 s below, are longer than the 10 s of DriveUntil, so a stalled
    // transfer fails the test there instead of turning into a network error the test did not ask
    // for.
    o.connectTimeoutMs = 30000;
    o.lowSpeedTimeS = 60;
    cp::web::SetDefaultOptions(o);
    dates->root = dir.path();
    mgr->SetCallBack(host);
    mgr->SetDateMgr(dates);
    // Closes the loop through the weak pointer; without it the recorder could not answer a version
    // notice and the job would stay waiting.
    host->mgr = mgr;
  }
  void TearDown() override { server->Stop(); }

  // Lays out one version as a chain: version.json names the file list, the list gives path, size
  // and hash, and the path leads to the file. The list describes `listed` while the server sends
  // `body`, so passing two different texts would serve a file that does not match its entry. The
  // server starts last, once every route is in place.
  void Serve(const std::string& version, const std::string& body, const std::string& listed) {
    // The additional pair of braces makes "files" an array holding one object; with one pair fewer
    // it would be the object itself.
    json list = {{"files", {{{"path", "game/main.js"}, {"size", listed.size()}, {"sha256", cp::sdk::Sha256Hex(listed)}}}}};
    server->http().Get("/upd/version.json", [version](const httplib::Request&, httplib::Response& r) {
      r.set_content(cp::secrets::DumpJson(json{{"resVersion", version}, {"resFileList", version + "/filelist.json"}}),
                    "application/json");
    });
    server->http().Get("/upd/" + version + "/filelist.json",
                       [l = cp::secrets::DumpJson(list)](const httplib::Request&, httplib::Response& r) {
                         r.set_content(l, "application/json");
                       });
    server->http().Get("/upd/" + version + "/game/main.js", [body](const httplib::Request&, httplib::Response& r) {
      r.set_content(body, "application/octet-stream");
    });
    server->Start();
  }

  bool Start() {
    // False leaves out the first extraction, which SectionsByJob shows as the first_extract
    // section. Every call initialises the manager again, so a test may call Start twice.
    mgr->InitUpdateMgr(SourceRequest(server->url("/upd")), false, Chinese);
    return mgr->StartUpdateService();
  }

  // Drives once per 2 ms until `done` (bounded).
  bool DriveUntil(const std::function<bool()>& done) {
    // A steady clock keeps the 10 s limit right even if the system time is changed during the run.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      // Driving comes before the check, so at least one poll is made even if the condition already
      // holds.
      mgr->DriveUpdateService();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  bool Saw(const std::string& e) const {
    return std::find(host->events.begin(), host->events.end(), e) != host->events.end();
  }
  std::function<bool()> Seen(std::string e) {
    // Searches everything recorded so far, so waiting for a second copy of an event needs the list
    // cleared first, as FailedRestartEndsInAnotherErrorBox does. The text is copied, but `this`
    // ties the function to the fixture's lifetime.
    return [this, e] { return Saw(e); };
  }

  // Declared first and so destroyed last, after the manager and the server that use files in it.
  cp::testing::TempDir dir;
  cp::testing::TestPki pki;
  std::unique_ptr<cp::testing::LoopbackServer> server;
  std::shared_ptr<Recorder> host = std::make_shared<Recorder>();
  std::shared_ptr<Dates> dates = std::make_shared<Dates>();
  std::shared_ptr<MarlovoMgrImp> mgr = std::make_shared<MarlovoMgrImp>();
};

TEST_F(MarlovoMgr, UpdateDeliversVersionThenChangeAndSuccessAndInstallsTheFiles) {
  Serve("1.0.1.0", kMain, kMain);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(DriveUntil(Seen("success")));
  // Comparing the whole list also proves that nothing came twice and that no message box appeared
  // between the version and the success.
  EXPECT_EQ(host->events, (std::vector<std::string>{"version 1.0.1.0", "change 1.0.1.0", "success"}));
  EXPECT_EQ(host->lastVersion.updateType, UpdateType_Source);
  // The list holds a single file, so the size to download is that file's 5024 bytes.
  EXPECT_EQ(host->lastVersion.needDownloadSize, kMain.size());
  EXPECT_EQ(ReadFile(dir.path() / "game/main.js"), kMain);
  EXPECT_EQ(ctl::LiveVersionManagers(), 0u) << "a finished job releases its native manager";
}

TEST_F(MarlovoMgr, NewestVersionIsStillDeliveredAndWaitsForTheAnswer) {
  Serve("1.0.0.0", kMain, kMain);
  // Takes away the automatic answer, which leaves the job parked at the version notice.
  host->continueOnVersion = false;
  ASSERT_TRUE(Start());
  ASSERT_TRUE(DriveUntil(Seen("version 1.0.0.0 newest")));
  // Further polls without an answer must neither repeat the notice nor move the job on, so the
  // count stays at one.
  for (int i = 0; i < 20; ++i) mgr->DriveUpdateService();
  EXPECT_EQ(host->events.size(), 1u);
  mgr->StopUpdateService();
  mgr->StopUpdateService();  // idempotent
  EXPECT_EQ(ctl::LiveVersionManagers(), 0u);
  // The server does offer the file; it stays absent because the job was never told to continue.
  EXPECT_FALSE(fs::exists(dir.path() / "game/main.js"));
}

// Produces three refusals in turn: the update check says no, initialisation fails, and a manager
// has no host objects. The first two must also leave no native manager behind.
TEST_F(MarlovoMgr, RefusedOrFailedStartsReleaseTheNativeManager) {
  Serve("1.0.1.0", kMain, kMain);
  ctl::SetCheckAppUpdateResult(false);
  EXPECT_FALSE(Start());
  EXPECT_EQ(ctl::LiveVersionManagers(), 0u);
  // Each fault is lifted before the next attempt, so a refusal can come only from the fault being
  // tested.
  ctl::SetCheckAppUpdateResult(true);
  ctl::SetInitError(ctl::kInitBadConfig);
  EXPECT_FALSE(Start());
  EXPECT_EQ(ctl::LiveVersionManagers(), 0u);
  ctl::SetInitError(std::nullopt);
  // A second manager is needed because the fixture's own was given its callback and date objects
  // in SetUp.
  auto lonely = std::make_shared<MarlovoMgrImp>();
  lonely->InitUpdateMgr(SourceRequest(server->url("/upd")), false, Chinese);
  EXPECT_FALSE(lonely->StartUpdateService()) << "without host objects";
}

TEST_F(MarlovoMgr, ErrorBecomesRetryBoxAndRetryRunsTheJobAgain) {
  Serve("1.0.1.0", kMain, kMain);
  // Nothing in the test lifts this error, yet the retry succeeds, so one injected error spoils one
  // run only.
  ctl::InjectError(94, ctl::HashMismatch(8));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(DriveUntil(Seen("box 2 error text")));
  EXPECT_EQ(host->lastCode, ctl::HashMismatch(8));
  // The native manager is already gone while the box is still unanswered, so the retry has to
  // build a new one instead of resuming the old.
  EXPECT_EQ(ctl::LiveVersionManagers(), 0u);
  for (int i = 0; i < 5; ++i) mgr->DriveUpdateService();
  EXPECT_EQ(std::count(host->events.begin(), host->events.end(), "box 2 error text"), 1) << "delivered once";
  // The same call that accepts a version also answers the error box, where it means a retry.
  mgr->Continue();
  ASSERT_TRUE(DriveUntil(Seen("success")));
  EXPECT_EQ(ReadFile(dir.path() / "game/main.js"), kMain);
}

TEST_F(MarlovoMgr, FailedRestartEndsInAnotherErrorBox) {
  Serve("1.0.1.0", kMain, kMain);
  ctl::InjectError(94, ctl::HashMismatch(8));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(DriveUntil(Seen("box 2 error text")));
  // Set only after the first run has failed, so it is the restart inside Continue that meets it.
  ctl::SetInitError(ctl::kInitNoServer);
  // Without this the wait below would be satisfied at once by the box of the first failure.
  host->events.clear();
  mgr->Continue();
  ASSERT_TRUE(DriveUntil(Seen("box 2 error text")));
  // The code has changed from the hash mismatch to the initialisation error, which shows that this
  // box belongs to the restart.
  EXPECT_EQ(host->lastCode, ctl::kInitNoServer);
  EXPECT_EQ(ctl::LiveVersionManagers(), 0u);
  ctl::SetInitError(std::nullopt);
  host->events.clear();
  // A failed restart must not leave the manager stuck: with the fault lifted, the next answer runs
  // the job through to success.
  mgr->Continue();
  ASSERT_TRUE(DriveUntil(Seen("success")));
}

TEST_F(MarlovoMgr, OnePollDeliversInstallBeforeTheError) {
  Serve("1.0.1.0", kMain, kMain);
  // The notice and the error are both waiting before the job starts, so the recorded order is the
  // manager's choice and not an accident of timing.
  ctl::QueueNoticeInstallApk("/x.apk");
  ctl::InjectError(69, ctl::kBadVersionDescription);
  ASSERT_TRUE(Start());
  ASSERT_TRUE(DriveUntil(Seen("box 2 error text")));
  // No version event appears either: this error ends the run before a version is reported.
  EXPECT_EQ(host->events, (std::vector<std::string>{"install /x.apk", "box 2 error text"}));
}

// Runs on managers that were never initialised, as OnActionMsg needs only a callback here. The
// recorder has no manager set, so no answer is sent back.
TEST(MarlovoMgrTexts, ActionMessagesTakeTheFirstMatchingRule) {
  struct Case {
    std::string msg, event;
  };
  // The first-extract message is matched by its exact text and not as JSON: the same object with a
  // space after the colon falls through to the last rule and is passed on as server configuration,
  // like the plain "cfg".
  const std::vector<Case> cases = {
      {"on_get_version_download_size predownload", "arrive on_get_version_download_size predownload"},
      {R"({"first_extract":"success"})", "first extract"},
      {R"({"first_extract": "success"})", R"(server cfg {"first_extract": "success"})"},
      {"x predownload", "arrive x predownload"},
      {"cfg", "server cfg cfg"},
  };
  for (const auto& c : cases) {
    // A new recorder for each message, so the expected list is exactly one event long.
    auto host = std::make_shared<Recorder>();
    auto mgr = std::make_shared<MarlovoMgrImp>();
    mgr->SetCallBack(host);
    EXPECT_EQ(mgr->OnActionMsg(c.msg), 1);
    EXPECT_EQ(host->events, std::vector<std::string>{c.event}) << c.msg;
  }
  auto host = std::make_shared<Recorder>();
  auto mgr = std::make_shared<MarlovoMgrImp>();
  mgr->SetCallBack(host);
  // Unlike the messages in the table, this one reaches the host with no event at all.
  mgr->OnActionMsg("on_get_new_version 5");
  EXPECT_TRUE(host->events.empty()) << "kept for the next version notice";
}

TEST(MarlovoMgrTexts, SizeTexts) {
  // The total comes first in the call but second in the text; a total of zero gives dashes in
  // place of numbers.
  EXPECT_EQ(MarlovoMgrImp::GetDownSizeShowString(0, 0), "[-/-]");
  EXPECT_EQ(MarlovoMgrImp::GetDownSizeShowString(5 << 20, 1 << 20), "[1.00MB/5.00MB]");
  // The total picks the unit for both numbers: 512000 bytes is below 1048576, so the zero is shown
  // in KB as well.
  EXPECT_EQ(MarlovoMgrImp::GetDownSizeShowString(500 << 10, 0), "[0.00KB/500.00KB]");
  EXPECT_EQ(MarlovoMgrImp::GetDownSizeShowString(1 << 20, 0), "[0.00MB/1.00MB]");
  // One byte short of a megabyte is 1023.999 KB, which rounds to 1024.00. The unit was chosen from
  // the byte count, so it stays KB and does not turn into 1.00MB.
  EXPECT_EQ(MarlovoMgrImp::GetDownSizeShowString((1 << 20) - 1, 0), "[0.00KB/1024.00KB]");
  // 128 / 1024 is exactly 0.125, a true tie; rounding to the even digit would print 0.12.
  EXPECT_EQ(MarlovoMgrImp::GetDownSizeShowString(500 << 10, 128), "[0.13KB/500.00KB]") << "a tie rounds away from zero";
}

TEST(MarlovoMgrTexts, ProgressLabelGetsTheSizeOnlyWithinTheTotal) {
  // Overrides the empty progress callback of Recorder and keeps just the message, the only part
  // this test looks at.
  struct Progress : Recorder {
    std::vector<std::string> msgs;
    void OnUpdateProgressInfo(VERSIONSTAGE, const std::string& msg, uint64_t, uint64_t, bool) override {
      msgs.push_back(msg);
    }
  };
  auto host = std::make_shared<Progress>();
  auto mgr = std::make_shared<MarlovoMgrImp>();
  mgr->SetCallBack(host);
  // With a total of zero the message is the bare label, which then serves as the reference for the
  // next two calls and keeps the test independent of the label's wording.
  mgr->OnProgress(YandleMobile::VS_SourceDownload, 0, 0);
  // 200 of 100 lies beyond the total, so no size is added, whereas 512 of 1024 below gives
  // "[0.50KB/1.00KB]".
  mgr->OnProgress(YandleMobile::VS_SourceDownload, 100, 200);
  mgr->OnProgress(YandleMobile::VS_SourceDownload, 1024, 512);
  ASSERT_EQ(host->msgs.size(), 3u);
  EXPECT_EQ(host->msgs[1], host->msgs[0]);
  EXPECT_EQ(host->msgs[2], host->msgs[0] + " [0.50KB/1.00KB]");
  // The detail call hands on its number as the whole message, without label or size.
  mgr->OnProgressDetail(YandleMobile::VS_SourceDownload, 3, 1024, 512);
  EXPECT_EQ(host->msgs.back(), "3");
}

// The configuration ------------------------------------------------------------------------------------------

TEST(MarlovoConfiguration, MainRoadGolden) {
  // Fixes the log level before the text is built, since the expected text spells out log_debug
  // false and log_error true.
  Nubrex::ADebug::Level(Nubrex::ADebug::LogPriority::Error);
  auto dates = std::make_shared<Dates>();
  dates->root = "/p";
  auto mgr = std::make_shared<MarlovoMgrImp>();
  mgr->SetDateMgr(dates);
  // No callback is set and the service is never started: the request and the date object are
  // enough to build the text.
  mgr->InitUpdateMgr(SourceRequest("https://upd.example"), false, Chinese);
  const auto text = mgr->BuildConfiguration();
  ASSERT_TRUE(text);
  const auto auth = cp::secrets::ParseOrderedJson(
      R"({"zelk_token":"","pravik_channel_id":0,"pravik_auth_token":"","app_identity_key":"","auth_user_id":""})");
  ordered_json basic =
      cp::secrets::ParseOrderedJson(R"({"m_server_url_list":["https://upd.example"],"nubrex_service_id":7,
    "m_cur_app_version_str":"1.0.0.0","m_cur_src_version_str":"1.0.0.0","nubrex_user_id":"","nubrex_world_id":"",
    "m_version_url_list":[""],"m_u32GetChannelConfig":0,"m_u32GetRegionid":0,
    "cdn_version_url":["https://cdn.invalid/marlovo/version"],"m_version_json_save_path":"/p","mVersionGetMode":1,
    "m_enable_cdn_getversion":false})");
  // In an ordered object new keys go to the end, so the account members follow the version
  // members. The comparison below depends on that order.
  basic.update(auth);
  ordered_json expected = cp::secrets::ParseOrderedJson(R"({"m_update_type":21,"log_debug":false,"log_error":true,
    "log_save_path":"/p/MarlovoTempPath","need_down_size":true,"quadrin_path":"/p/MarlovoInfoPath","enable_sni":false,
    "connector_type":2,"download_config_dic":"","marlovo_engine_type":1,"max_concurrent_streams":1})");
  // The sections are added in the order they must appear in the text: basic_version,
  // predownload_config, then full_diff.
  expected["basic_version"] = basic;
  expected["predownload_config"] = cp::secrets::ParseOrderedJson(
      R"({"m_cur_sdcard_path":"","m_cur_app_version_str":"1.0.0.0","m_cur_src_version_str":"1.0.0.0"})");
  expected["full_diff"] =
      cp::secrets::ParseOrderedJson(R"({"m_ifs_save_path":"/p","m_file_extract_path":"/p","UseDiffFlist":true,
    "enable_ios_bgdownload":false,"filelist_info_json_file_path":"/p/user_filelist.json","merge_filelist_type":1,
    "marlovo_imp_type":0,"func_dic":"{}","m_max_dl_task":6,"m_max_dl_per_task":3,"m_min_dl_gap_size":262144,
    "notice_extract":false})");
  // Both sides go through the same parsing and dumping, so spacing does not count, and a failure
  // prints two texts that can be compared line by line.
  EXPECT_EQ(cp::secrets::DumpJson(cp::secrets::ParseOrderedJson(*text), 1), cp::secrets::DumpJson(expected, 1))
      << "values and member order";
}

TEST(MarlovoConfiguration, SectionsByJob) {
  // needFirst becomes the second argument of InitUpdateMgr, while extractList and qts go into the
  // request.
  struct Case {
    UpdateInitType type;
    bool needFirst, qts;
    std::string extractList;
    int updateType;
    std::vector<std::string> sections;  // after the head members
  };
  // The job type decides the last section: full_diff for source updates, basic_diffupdata for the
  // program, filelist_check for the checks. A first extraction puts first_extract before
  // full_diff. QTS drops predownload_config, adds subpatch_info_list and changes the update type
  // of a source job from 21 to 24.
  const std::vector<Case> cases = {
      {UpdateInitType_OnlySource, true, false, "", 21, {"basic_version", "predownload_config", "first_extract", "full_diff"}},
      {UpdateInitType_OnlyProgram, false, false, "", 20, {"basic_version", "predownload_config", "basic_diffupdata"}},
      {UpdateInitType_SourceCheckAndSync, false, false, "", 19, {"basic_version", "predownload_config", "filelist_check"}},
      {UpdateInitType_SourceCheckAndSync_Optimize_Part, false, false, "a|b", 19,
       {"basic_version", "predownload_config", "filelist_check"}},
      {UpdateInitType_SourceCheckAndSync_Optimize_Full_Scatter, false, false, "", 19,
       {"basic_version", "predownload_config", "filelist_check"}},
      {UpdateInitType_Only_FirstExtract_Part, true, false, "a", 21,
       {"basic_version", "predownload_config", "first_extract", "full_diff"}},
      {UpdateInitType_OnlySource, false, true, "", 24, {"basic_version", "full_diff", "subpatch_info_list"}},
  };
  for (const auto& c : cases) {
    // Both branches end up as a pointer to Dates; only the object behind it differs.
    auto dates = c.qts ? std::make_shared<QtsDates>() : std::make_shared<Dates>();
    auto mgr = std::make_shared<MarlovoMgrImp>();
    mgr->SetDateMgr(dates);
    UpdateInitInfo info;
    info.updateInitType = c.type;
    info.mNeedExtractList = c.extractList;
    info.qtsUpdateInfo.useMarlovoQts = c.qts;
    // Set for every case, so the rows without QTS also show that the mode alone changes nothing in
    // their update type or sections.
    info.qtsUpdateInfo.qtsUpdateMode = 2;
    mgr->InitUpdateMgr(info, c.needFirst, English);
    const auto text = mgr->BuildConfiguration();
    ASSERT_TRUE(text) << c.type;
    const auto j = cp::secrets::ParseOrderedJson(*text);
    EXPECT_EQ(j["m_update_type"], c.updateType) << c.type;
    std::vector<std::string> sections;
    // Sections are recognised by being objects. subpatch_info_list has to be named because it is
    // null in the QTS case and would be missed; download_config_dic is a string and rightly not
    // counted.
    for (const auto& [k, v] : j.items())
      if (v.is_object() || k == "subpatch_info_list") sections.push_back(k);
    EXPECT_EQ(sections, c.sections) << c.type;
    if (c.type == UpdateInitType_SourceCheckAndSync_Optimize_Full_Scatter) {
      // The three check jobs share update type 19 and the same sections, so the check type is
      // looked at as well.
      EXPECT_EQ(j["filelist_check"]["m_filelist_check_type"], 4);
    }
    if (c.type == UpdateInitType_SourceCheckAndSync_Optimize_Part) {
      // The list arrives as one string and is split at the bar: "a|b" becomes two entries.
      EXPECT_EQ(j["filelist_check"]["m_need_extract_dir_list"], cp::secrets::ParseOrderedJson(R"(["a","b"])"));
    }
    if (c.qts) {
      EXPECT_TRUE(j["subpatch_info_list"].is_null());
    }
  }
  // Missing inputs give no configuration.
  auto mgr = std::make_shared<MarlovoMgrImp>();
  mgr->SetDateMgr(std::make_shared<Dates>());
  UpdateInitInfo info;
  // The same job type was accepted above with "a|b"; here the list is empty, and a partial job
  // without a list is refused.
  info.updateInitType = UpdateInitType_SourceCheckAndSync_Optimize_Part;
  mgr->InitUpdateMgr(info, false, Chinese);
  EXPECT_FALSE(mgr->BuildConfiguration());
  info.updateInitType = UpdateInitType_Only_FirstExtract_All;
  // The job asks for a first extraction while the second argument says none is needed, and no
  // configuration comes of it.
  mgr->InitUpdateMgr(info, false, Chinese);
  EXPECT_FALSE(mgr->BuildConfiguration());
  info.updateInitType = UpdateInitType_OnlySource;
  // A plain source job builds without trouble in MainRoadGolden, so this refusal comes from the
  // QTS flag together with a date object that has no QTS folders.
  info.qtsUpdateInfo.useMarlovoQts = true;
  mgr->InitUpdateMgr(info, false, Chinese);
  EXPECT_FALSE(mgr->BuildConfiguration()) << "QTS without the QTS folders";
}

TEST(MarlovoConfiguration, TextsAreEscapedAndFunctionsComeFromTheAllowlist) {
  // The registration is static and outlives the manager, hence the clearing at the end of the
  // test, so that later tests do not find "open" registered.
  MarlovoMgrImp::RegisterConfigFunction("open", 4096);
  auto mgr = std::make_shared<MarlovoMgrImp>();
  mgr->SetDateMgr(std::make_shared<Dates>());
  UpdateInitInfo info = SourceRequest("https://u");
  info.userId = "a\"b\\c\n";
  // Splits at both "|" and "," and keeps empty pieces: "x||y," gives "x", an empty text, "y" and
  // another empty text.
  info.cdnVersionUrl = "x||y,";
  info.marlovoType = CustomizeMarlovo_QTCVFS;
  // Only the names count: "open" is written with its registered 4096 and not the 1 given here, and
  // "evil", which nobody registered, is dropped.
  info.funDic = {{"open", 1}, {"evil", 123456}};
  info.downloadConfigDic = {{"k\"", 5}};
  mgr->InitUpdateMgr(info, false, Chinese);
  const auto j = cp::secrets::ParseJson(*mgr->BuildConfiguration());
  EXPECT_EQ(j["basic_version"]["nubrex_user_id"], "a\"b\\c\n");
  EXPECT_EQ(j["basic_version"]["cdn_version_url"], cp::secrets::ParseJson(R"(["x","","y",""])"));
  // func_dic is a string that itself holds JSON, so it is read out as text and parsed a second
  // time; download_config_dic works the same way.
  EXPECT_EQ(cp::secrets::ParseJson(j["full_diff"]["func_dic"].get<std::string>()),
            cp::secrets::ParseJson(R"({"open":4096})"));
  EXPECT_EQ(cp::secrets::ParseJson(j["download_config_dic"].get<std::string>()),
            cp::secrets::ParseJson(R"({"k\"":5})"));
  // Each initialisation builds its fragments afresh.
  info.funDic.clear();
  info.downloadConfigDic.clear();
  mgr->InitUpdateMgr(info, false, Chinese);
  // The two empty forms differ, "{}" for functions and an empty string for the download settings,
  // just as in the golden text. "open" is still registered here, so a registration does not show
  // up unless the request names it.
  EXPECT_EQ(mgr->FuncInfoJson(), "{}");
  EXPECT_EQ(mgr->DownloadConfigDicJson(), "");
  MarlovoMgrImp::ClearConfigFunctions();
}

// The host's decision -------------------------------------------------------------------------------------------

struct FakeMgr : MarlovoMgrInterface {
  // Counts the two calls the client's decision leads to. The other methods do nothing, so no
  // callback ever comes from this manager and the tests call the client's callbacks themselves.
  int continues = 0, stops = 0;
  bool InitUpdateMgr(const UpdateInitInfo&, bool, StringInitType) override { return true; }
  bool UninitUpdateMgr() override { return true; }
  bool StartUpdateService() override { return true; }
  bool Continue() override { return ++continues, true; }
  bool StopUpdateService() override { return ++stops, true; }
  void DriveUpdateService() override {}
  uint32_t GetCurrentDownSpeed() override { return 0; }
  void SetNeedFirstExtract(bool) override {}
  void SetIOSBGDownloadAttribute(bool, bool, uint32_t, uint32_t) override {}
  void DynamicAdjustMarlovoSystemParameter(SystemParameterKey, const std::string&) override {}
  bool GetSubpatchNewVersion(uint32_t, const std::string&, uint64_t&) override { return false; }
  bool GetProgressDetail(uint32_t&, uint32_t&, uint64_t&, uint64_t&) override { return false; }
  void SetCallBack(std::shared_ptr<MarlovoCallBackInterface>) override {}
  void SetDateMgr(std::shared_ptr<MarlovoDateInterface>) override {}
};

// Puts a counting manager and recording dialogs around a real MarlovoRes. Nothing is answered
// automatically: a test plays the user by calling the stored ok or no function, then looks at the
// counters.
class Decision : public ::testing::Test {
protected:
  void SetUp() override {
    cp::engine::Application::SetPersistentDataPath(dir.path().string());
    // Every client gets the same fake, so its counters carry on from one client to the next within
    // a test.
    MarlovoFactory::SetManagerMaker([this] { return fake; });
    VozIrarozari::UIInterface::DialogShowAction = [this](const std::string&, const std::string& content,
                                                         const std::string&, const std::string&,
                                                         std::function<void()> ok, const std::string&,
                                                         std::function<void()> no) {
      dialogs.push_back(content);
      // Only the latest dialog's answers are kept; a second dialog replaces those of the first.
      dialogOk = ok;
      dialogNo = no;
    };
    VozIrarozari::UIInterface::RefreshOperationAction = [this](const std::string&, std::function<void()> ok,
                                                               const std::string&, std::function<void()> no,
                                                               uint64_t size) {
      // The size is what the prompt tests compare, so the text shown with it is ignored.
      prompts.push_back(size);
      promptOk = ok;
      promptNo = no;
    };
  }
  void TearDown() override {
    // The maker and both slots are static and hold functions that capture this fixture; left in
    // place they would point at a destroyed object.
    MarlovoFactory::SetManagerMaker(nullptr);
    VozIrarozari::UIInterface::DialogShowAction = nullptr;
    VozIrarozari::UIInterface::RefreshOperationAction = nullptr;
    // Reachability is shared as well, so a test that went offline or onto mobile data must not
    // pass that on to the next one.
    cp::engine::Application::SetInternetReachability(cp::engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  }
  std::shared_ptr<VozIrarozari::MarlovoRes> Client(bool force) {
    auto c = std::make_shared<VozIrarozari::MarlovoRes>(false, force);
    // The update is started before the client is handed out, so a version notice given to it finds
    // a manager whose Continue can be counted.
    c->DoStartUpdate();
    return c;
  }
  static NewVersionInfo Info(uint64_t size) {
    NewVersionInfo i;
    i.versionStr = "1.0.1.0";
    i.needDownloadSize = size;
    return i;
  }

  cp::testing::TempDir dir;
  std::shared_ptr<FakeMgr> fake = std::make_shared<FakeMgr>();
  std::vector<std::string> dialogs;
  std::vector<uint64_t> prompts;
  // Empty until a dialog or prompt has been shown, and calling an empty std::function throws, so
  // tests first check that one was recorded.
  std::function<void()> dialogOk, dialogNo, promptOk, promptNo;
};

TEST_F(Decision, NetworkBySizeByForcePrompt) {
  using R = cp::engine::NetworkReachability;
  struct Case {
    R net;
    uint64_t size;
    bool force, direct;
    const char* mobileDialogSize;  // the mobile-data dialog shown by the prompt's confirm, or none
  };
  // The limits are 100 MiB on a local network and 30 MiB on mobile data, and the limit itself
  // already asks: 104857599 goes straight on, 104857600 prompts. Force prompts even for 1024
  // bytes. On mobile data, confirming the prompt leads to a second dialog that names the size.
  const std::vector<Case> cases = {
      {R::ReachableViaLocalAreaNetwork, 50ull << 20, false, true, nullptr},
      {R::ReachableViaLocalAreaNetwork, 104857599, false, true, nullptr},
      {R::ReachableViaLocalAreaNetwork, 104857600, false, false, nullptr},
      {R::ReachableViaLocalAreaNetwork, 1024, true, false, nullptr},
      {R::ReachableViaCarrierDataNetwork, 31457279, false, true, nullptr},
      {R::ReachableViaCarrierDataNetwork, 31457280, false, false, "30MB"},
      {R::ReachableViaCarrierDataNetwork, 40ull << 20, false, false, "40MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + (c.force ? " forced" : ""));
    cp::engine::Application::SetInternetReachability(c.net);
    // The fake is shared by all rows, so the count of the previous row has to go.
    fake->continues = 0;
    dialogs.clear();
    prompts.clear();
    auto client = Client(c.force);
    client->onCheckUpdateModelFunc(Info(c.size));
    EXPECT_EQ(client->IsDirectContinueUpdate(), c.direct);
    if (c.direct) {
      EXPECT_TRUE(prompts.empty());
      // The client has already continued by the time the callback returns, with no prompt in
      // between.
      EXPECT_EQ(fake->continues, 1);
      continue;
    }
    ASSERT_EQ(prompts, std::vector<uint64_t>{c.size});
    // While the prompt is open the download must not have begun.
    EXPECT_EQ(fake->continues, 0);
    promptOk();
    if (c.mobileDialogSize) {
      ASSERT_EQ(dialogs.size(), 1u);
      EXPECT_NE(dialogs[0].find(std::string("<color=#fdcb4e>") + c.mobileDialogSize + "</color>"), std::string::npos);
      // On mobile data the prompt's confirmation is not enough; only the second dialog's ok lets
      // the update continue.
      EXPECT_EQ(fake->continues, 0);
      dialogOk();
    }
    EXPECT_EQ(fake->continues, 1);
  }
}

TEST_F(Decision, LogsTheRecordAsJson) {
  // Texts that would break a pasted record: a quote and a brace, a byte that is no UTF-8 (replaced), none at all.
  const std::vector<std::pair<OptString, nlohmann::json>> versions = {{"1.0.1.0", "1.0.1.0"},
                                                                      {"1\"},{\"x", "1\"},{\"x"},
                                                                      {std::string("1.0\xff"), "1.0\xef\xbf\xbd"},
                                                                      {std::nullopt, nullptr}};
  for (const auto& [version, expected] : versions) {
    SCOPED_TRACE(version.value_or("<none>"));
    // A capture for each case, so a record logged for the previous version cannot be picked up by
    // mistake.
    cp::engine::LogCapture log;
    NewVersionInfo info = Info(2048);
    info.versionStr = version;
    info.totalDownloadSize = 4096;
    info.userDefineStr = "u";
    info.isGrayVersion = true;
    auto client = Client(false);
    client->onCheckUpdateModelFunc(info);
    nlohmann::json record;
    // Takes the text from the first brace to the end of the entry. If the version had broken the
    // JSON, parsing would leave no object and the assertion after the loop would stop the test
    // before anything is indexed.
    for (const auto& e : log.Entries())
      if (e.text.find("Update onCheckUpdateModelFunc {") != std::string::npos)
        record = cp::secrets::ParseJsonOrDiscarded(e.text.substr(e.text.find('{')));
    ASSERT_TRUE(record.is_object());
    const char* keys[] = {"versionStr",    "needDownloadSize", "totalDownloadSize", "isForce",       "updateType",
                          "userDefineStr", "isCurrentNewest",  "isAuditVersion",    "isGrayVersion", "isNormalVersion",
                          "canGrayUpdate", "canPreUpdate",     "fileInfoStr"};
    // The matching count together with the loop over the names means that the record has exactly
    // these 13 keys, no more and no fewer.
    EXPECT_EQ(record.size(), std::size(keys));
    for (const char* k : keys) EXPECT_TRUE(record.contains(k)) << k;
    EXPECT_EQ(record["needDownloadSize"], 2048u);
    EXPECT_EQ(record["totalDownloadSize"], 4096u);
    EXPECT_EQ(record["updateType"], 1);
    EXPECT_EQ(record["isGrayVersion"], true);
    EXPECT_EQ(record["userDefineStr"], "u");
    // A text that was never set is written as null and its key is kept.
    EXPECT_TRUE(record["fileInfoStr"].is_null());
    EXPECT_EQ(record["versionStr"], expected);
  }
}

TEST_F(Decision, NoNetworkAsksAgainAndExitMarksTheUpdateFailed) {
  cp::engine::Application::SetInternetReachability(cp::engine::NetworkReachability::NotReachable);
  auto client = Client(false);
  client->onCheckUpdateModelFunc(Info(1024));
  ASSERT_EQ(dialogs, std::vector<std::string>{"当前网络状况异常，请检查网络设置后重试。"});
  // The network is still down, so deciding again ends in the same dialog a second time.
  dialogOk();
  EXPECT_EQ(dialogs.size(), 2u) << "retry decides again";
  // The network is back before the exit is chosen, so the failed status comes from the user's
  // answer and not from the missing connection.
  cp::engine::Application::SetInternetReachability(cp::engine::NetworkReachability::ReachableViaLocalAreaNetwork);
  dialogNo();
  EXPECT_EQ(client->Status(), VozIrarozari::UpdateResultStatus::Fail);
  int completions = 0;
  // Starts as true so that the final check proves the completion callback wrote false.
  bool result = true;
  // The callback is set after the update has already failed; the outcome is kept and delivered by
  // the next Update.
  client->Init([&](bool ok) { ++completions, result = ok; });
  client->Update();
  // A second Update must neither stop the manager again nor complete again.
  client->Update();
  EXPECT_EQ(fake->stops, 1) << "the manager is stopped once and released";
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(result);
}

TEST_F(Decision, MessageBoxesRetryOnlyErrorsThroughTheDialog) {
  auto client = Client(false);
  client->OnUpdateMessageBoxInfo("note", MessageBoxType_Normal, false, 0);
  EXPECT_EQ(fake->continues, 1) << "a message without the error flag goes on at once";
  EXPECT_TRUE(dialogs.empty());
  client->OnUpdateMessageBoxInfo("network", MessageBoxType_Retry, true, 7);
  // The message passed in, "network", is not shown; the dialog carries the client's own wording.
  ASSERT_EQ(dialogs, std::vector<std::string>{"更新遇到一点小问题，请检查网络后重试"});
  dialogOk();
  // One from the plain message and one from this confirmation, so the error itself did not
  // continue.
  EXPECT_EQ(fake->continues, 2);
}

TEST(BytesToKbMb, Table) {
  using VozIrarozari::MarlovoBase;
  // Trailing zeros are dropped: 1536 / 1024 prints as 1.5 and not 1.50.
  EXPECT_EQ(MarlovoBase::BytesToKbMb(1536, false, false), "1.5KB");
  EXPECT_EQ(MarlovoBase::BytesToKbMb(1048576, false, false), "1MB");
  // The unit follows the byte count, not the rounded number: one byte under a megabyte rounds to
  // 1024 but stays KB.
  EXPECT_EQ(MarlovoBase::BytesToKbMb(1048575, false, false), "1024KB");
  // The second argument limits the result to one decimal: 1234567 / 1048576 is 1.177, shown as 1.2
  // instead of 1.18.
  EXPECT_EQ(MarlovoBase::BytesToKbMb(1234567, true, false), "1.2MB");
  // The third argument counts in thousands, so 1000 bytes make a full KB, and 1125000 below is
  // exactly 1.125 MB.
  EXPECT_EQ(MarlovoBase::BytesToKbMb(1000, false, true), "1KB");
  EXPECT_EQ(MarlovoBase::BytesToKbMb(1125000, false, true), "1.13MB") << "a tie rounds away from zero";
  EXPECT_EQ(MarlovoBase::BytesToKbMb(0, false, false), "0KB");
}

}  // namespace

namespace {

TEST(ResUpdateTexts, DownloadLineRoundsUpAndCountsMinutesAboveOneMinute) {
  using VozIrarozari::ResUpdateBehaviour;
  struct Case {
    int64_t now, total;
    uint32_t speed;
    std::string left, right;
  };
  const int64_t mib = 1048576;
  // In the second row 1572864 bytes remain at 1000 per second, which is 1573 seconds and so 27
  // minutes, rounded up. 90 seconds become 2 minutes, while exactly 60 stay in seconds. Sizes and
  // speed round up to whole megabytes, but the percentage rounds down, 999 of 1000 being 99%. A
  // speed of zero shows one minute.
  const std::vector<Case> cases = {
      {0, 10 * mib, 0, "正在更新资源(<color=#fdcb4e>0%</color>)", "0MB/10MB, 0MB/s, 预计剩余(<color=#fdcb4e>1分钟</color>)"},
      {mib / 2, 2 * mib, 1000, "正在更新资源(<color=#fdcb4e>25%</color>)",
       "1MB/2MB, 1MB/s, 预计剩余(<color=#fdcb4e>27分钟</color>)"},
      {0, 90000, 1000, "正在更新资源(<color=#fdcb4e>0%</color>)", "0MB/1MB, 1MB/s, 预计剩余(<color=#fdcb4e>2分钟</color>)"},
      {0, 60000, 1000, "正在更新资源(<color=#fdcb4e>0%</color>)", "0MB/1MB, 1MB/s, 预计剩余(<color=#fdcb4e>60秒</color>)"},
      {999, 1000, 1, "正在更新资源(<color=#fdcb4e>99%</color>)", "1MB/1MB, 1MB/s, 预计剩余(<color=#fdcb4e>1秒</color>)"},
  };
  for (const auto& c : cases) {
    const auto t = ResUpdateBehaviour::MakeDownloadTexts(c.now, c.total, c.speed);
    EXPECT_EQ(t.lowerLeft, c.left) << c.now << "/" << c.total;
    EXPECT_EQ(t.lowerRight, c.right) << c.now << "/" << c.total;
  }
}

}  // namespace
