// The update-component stand-in doing real updates against a loopback https server with a throw-away CA.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdk/FileFetch.h"
#include "platform/sdk/YandleControl.h"
#include "platform/sdk/YandleInstall.h"
#include "platform/sdk/yandle.h"
#include "platform/secrets/Json.h"
#include "platform/web/WebRequest.h"
#include "platform/web/support/LoopbackServer.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace sdk_yandle_update_test {

namespace ctl = cp::sdk::yandle;
namespace fs = std::filesystem;
using cp::testing::ReadFile;
using cp::testing::WriteFile;
using nlohmann::json;

namespace {

// What the callbacks saw, in order.
struct Seen {
  // Repeated progress of one stage is stored as a single entry, so the list shows the order of
  // stages, not the number of reports.
  std::vector<std::string> events;
  // Empty until the version callback has run; PollUntil and the tests take that as the sign that a
  // version was found.
  std::vector<uint8_t> versionRecord;
  std::vector<std::pair<uint64_t, uint64_t>> progress;  // (total, now) of the download stage
  uint32_t error = 0;
  std::string apkPath;
  // The test sets insidePoll around each poll. Once a callback finds it unset, outsideCall stays
  // true until g_seen is replaced.
  bool success = false, failed = false, insidePoll = false, outsideCall = false;
};
// Global because the callbacks are plain functions without captures. It has no lock: the tests
// expect callbacks on the polling thread, inside a poll.
Seen g_seen;

void Note(const std::string& e) {
  if (!g_seen.insidePoll) g_seen.outsideCall = true;
  g_seen.events.push_back(e);
}
// Copies the 48 bytes during the call, so that tests can read the record by offset later without
// relying on the pointer staying valid.
uint8_t OnVersion(uintptr_t, const void* info, const char*) {
  g_seen.versionRecord.assign(static_cast<const uint8_t*>(info), static_cast<const uint8_t*>(info) + 48);
  Note("version");
  return 1;
}
// Each report of stage 94 or 73 is kept as a pair, while the event list gets an entry only when
// the stage differs from the last event. Two reports of stage 94 in a row give two pairs and one
// "progress 94".
void OnProgress(uintptr_t, int32_t stage, uint64_t total, uint64_t now) {
  if (stage == 94 || stage == 73) g_seen.progress.emplace_back(total, now);
  if (g_seen.events.empty() || g_seen.events.back() != "progress " + std::to_string(stage))
    Note("progress " + std::to_string(stage));
}
void OnDetail(uintptr_t, int32_t, int32_t, uint64_t, uint64_t) {}
void OnError(uintptr_t, int32_t stage, uint32_t code) {
  g_seen.error = code;
  g_seen.failed = true;
  Note("error " + std::to_string(stage));
}
void OnSuccess(uintptr_t) {
  g_seen.success = true;
  Note("success");
}
uint8_t OnInstallApk(uintptr_t, const char* path) {
  g_seen.apkPath = path ? path : "";
  Note("install");
  return 1;
}
uint8_t OnActionMsg(uintptr_t, const char* msg) {
  Note(std::string("msg ") + (msg ? msg : ""));
  return 1;
}
uint8_t OnSourceExtract(uintptr_t) {
  Note("extract?");
  return 1;
}
uint8_t OnNextAction(int32_t type, uintptr_t token) {
  Note("next " + std::to_string(type) + " " + std::to_string(token));
  return 1;
}

struct Served {
  std::string path, body;
};

class YandleUpdate : public ::testing::Test {
protected:
  // Tests with several cases call TearDown and SetUp by hand to get a new server and a cleared
  // g_seen. The folder, `answered`, `gate` and the names of slow, dropped or dripped files carry
  // over, so such a test must reset the ones it depends on.
  void SetUp() override {
    ctl::Reset();
    g_seen = Seen();
    pki = cp::testing::TestPki::Make(dir);
    server = std::make_unique<cp::testing::LoopbackServer>(pki);
    // The requests must trust the certificate authority made for this test, so its file goes into
    // the default options before a job starts. The 60 seconds for low speed exceed the 10 that a
    // held-back file can wait, so holding it back does not end in a time-out.
    cp::web::Options o;
    o.caFile = pki.caFile;
    o.connectTimeoutMs = 30000;
    o.lowSpeedTimeS = 60;
    cp::web::SetDefaultOptions(o);
    res = dir.path() / "res";
    temp = dir.path() / "MarlovoTempPath";
    fs::create_directories(res / "game");
    // The installed state that failed updates are measured against: after them this file must
    // still read "old main".
    WriteFile(res / "game/main.js", "old main");
  }
  void TearDown() override {
    // Opened before the server stops, so that handlers still waiting or dripping come to an end.
    // At 5 ms a byte, the 70009 bytes of main.js would otherwise take nearly six minutes.
    gate = true;
    server->Stop();
  }

  // Serves a version description and a file list for `files` (listed as given, served as `served` when set).
  void ServeVersion(const std::string& version, const std::vector<Served>& files,
                    const std::map<std::string, std::string>& served = {}) {
    // Size and hash are computed from `files` even where `served` replaces the body, which is how
    // a test gets a download that contradicts its listing.
    json list = {{"files", json::array()}};
    for (const auto& f : files)
      list["files"].push_back({{"path", f.path}, {"size", f.body.size()}, {"sha256", cp::sdk::Sha256Hex(f.body)}});
    const std::string base = "/upd/res/" + version;
    const std::string description =
        cp::secrets::DumpJson(json{{"resVersion", version}, {"resFileList", "res/" + version + "/filelist.json"}});
    server->http().Get("/upd/version.json", [description](const httplib::Request&, httplib::Response& r) {
      r.set_content(description, "application/json");
    });
    server->http().Get(base + "/filelist.json",
                       [body = cp::secrets::DumpJson(list)](const httplib::Request&, httplib::Response& r) {
                         r.set_content(body, "application/json");
                       });
    for (const auto& f : files) {
      auto it = served.find(f.path);
      const std::string body = it == served.end() ? f.body : it->second;
      // The server matches the decoded path.
      server->http().Get(base + "/" + f.path, [this, body, path = f.path](const httplib::Request&,
                                                                                       httplib::Response& r) {
        // Waits for the gate for at most 1000 times 10 ms, then serves the file anyway, so a test
        // that never opens it does not hang.
        if (path == slowFile)
          for (int i = 0; i < 1000 && !gate; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (path == dripFile) {
          // The true length, a byte at a time, until the test ends.
          r.set_content_provider(body.size(), "application/octet-stream",
                                 [this, body](size_t offset, size_t, httplib::DataSink& sink) {
                                   // Returning false ends the transfer before the announced length
                                   // is reached, so the client cannot take the partial body for a
                                   // complete one.
                                   if (gate || offset >= body.size()) return false;
                                   std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                   return sink.write(body.data() + offset, 1);
                                 });
          return;
        }
        if (path == dropFile) {
          // Announces the whole length but sends half, 35004 of 70009 bytes for main.js, so the
          // client can tell that the body is cut short.
          r.set_content_provider(body.size(), "application/octet-stream",
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                   if (offset > 0) return false;  // half the body, then the connection drops
                                   sink.write(body.data(), body.size() / 2);
                                   return true;
                                 });
          return;
        }
        r.set_content(body, "application/octet-stream");
      });
    }
    // Comes last, so that every route exists before the first request can arrive.
    server->Start();
  }

  // A configuration that initialises as it stands; tests edit a copy to get a refusal or another
  // kind of job. Both tokens contain "secret-token", so a single search of the call journal covers
  // the two.
  json Config(const std::string& current = "1.0.0.5") const {
    return {{"m_update_type", 21},
            {"log_save_path", temp.string()},
            {"basic_version",
             {{"m_server_url_list", {server->url("/upd")}},
              {"m_cur_src_version_str", current},
              {"zelk_token", "zelk-secret-token"},
              {"pravik_auth_token", "pravik-secret-token"}}},
            {"full_diff", {{"m_file_extract_path", res.string()}, {"m_max_dl_task", 2}}}};
  }

  // A manager initialised with `config` and started; 0 when either refused.
  uintptr_t Start(const json& config) {
    // The closing 42 is the token handed back to the callbacks; OnNextAction records it, as in
    // "next 2 42".
    callback = CreateVersionInfoCallBack(&OnVersion, &OnProgress, &OnDetail, &OnError, &OnSuccess, &OnInstallApk,
                                         &OnActionMsg, &OnSourceExtract, &OnNextAction, 42);
    // Stored before initialisation, so that after a refusal, when Start returns 0, the test can
    // still ask this manager for its last error.
    mgr = CreateVersionManager();
    const std::string text = cp::secrets::DumpJson(config);
    if (!InitVersionMgr(mgr, callback, static_cast<uint32_t>(text.size()), reinterpret_cast<const uint8_t*>(text.data())))
      return 0;
    return CheckAppUpdate(mgr) ? mgr : 0;
  }

  // Polls until `done` or a minute passes; answers a found version with "go on".
  bool PollUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      // Raised for this one call only, so a callback that runs during SetNextStage or between
      // polls is caught by Note.
      g_seen.insidePoll = true;
      PoolVersionManager(mgr);
      g_seen.insidePoll = false;
      // The answer is given after the poll has returned, not from within the callback, and once
      // per job. A test that starts another job must set `answered` back to false, or that job's
      // version goes unanswered.
      if (!g_seen.versionRecord.empty() && !answered) {
        answered = true;
        SetNextStage(mgr, 1);
      }
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
  }
  // True for a failed job as well as a successful one; only running out of time gives false.
  // Callers therefore check the outcome separately.
  bool Finished() { return PollUntil([] { return g_seen.success || g_seen.failed; }); }

  cp::testing::TempDir dir;
  cp::testing::TestPki pki;
  std::unique_ptr<cp::testing::LoopbackServer> server;
  fs::path res, temp;
  uintptr_t callback = 0, mgr = 0;
  bool answered = false;
  // Handlers compare these names when a request comes in, so they can be set before or after
  // ServeVersion, but must be set before the job starts.
  std::string slowFile, dropFile, dripFile;
  // Atomic because server threads read it while the test thread changes it.
  std::atomic<bool> gate{false};
};

// One file replaces an existing one and the other is new, in a new folder with a non-ASCII name,
// so an install has to do both. The bodies are 70009 and 13 bytes long.
const std::vector<Served> kFiles = {
    {"game/main.js", "new main " + std::string(70000, 'x')},
    {"game/数据/表.json", "{\"cards\": 52}"},
};

// Low byte first: the bytes 07 00 read as 7.
uint16_t U16(const std::vector<uint8_t>& b, std::size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
// Starts at the highest byte, b[at + 7], and shifts each lower one in, so the result does not
// depend on the byte order of the machine.
uint64_t U64(const std::vector<uint8_t>& b, std::size_t at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | b[at + i];
  return v;
}

}  // namespace

TEST_F(YandleUpdate, InstallsTheVerifiedFilesOnlyOnceAllAreVerified) {
  // Holding back the second file creates a moment when one file is complete and the other is not,
  // which is when a premature install would show.
  slowFile = "game/数据/表.json";
  ServeVersion("1.0.0.7", kFiles);
  ASSERT_NE(Start(Config()), 0u);

  ASSERT_TRUE(PollUntil([] { return !g_seen.versionRecord.empty(); }));
  const auto& v = g_seen.versionRecord;
  EXPECT_EQ(v[1], 1);  // an update is needed
  EXPECT_EQ(U16(v, 6), 1);
  EXPECT_EQ(U16(v, 12), 7);  // data version of 1.0.0.7
  // The size to download is the sum of both bodies, 70009 + 13 = 70022.
  EXPECT_EQ(U64(v, 16), kFiles[0].body.size() + kFiles[1].body.size());
  EXPECT_EQ(U16(v, 38), 5);  // the installed 1.0.0.5
  EXPECT_EQ(v[42], 1);

  // The first file is in, the second held back by the server: nothing has reached the resource folder.
  ASSERT_TRUE(PollUntil([] { return !g_seen.progress.empty() && g_seen.progress.back().second >= kFiles[0].body.size(); }));
  // Twenty more polls give a premature install the chance to happen before the folder is checked.
  for (int i = 0; i < 20; ++i) PoolVersionManager(mgr);
  EXPECT_EQ(ReadFile(res / "game/main.js"), "old main");
  EXPECT_FALSE(fs::exists(res / "game/数据"));

  gate = true;
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(g_seen.success) << g_seen.error;
  EXPECT_EQ(ReadFile(res / "game/main.js"), kFiles[0].body);
  EXPECT_EQ(ReadFile(res / "game/数据/表.json"), kFiles[1].body);
  EXPECT_FALSE(fs::exists(temp / "yandle-staging"));
  EXPECT_FALSE(g_seen.outsideCall) << "a callback came outside a poll";
  EXPECT_EQ(ctl::LastPollThread(), std::this_thread::get_id());
  // The byte count may stand still between reports but must not fall, even when the download
  // passes from one file to the next.
  for (std::size_t i = 1; i < g_seen.progress.size(); ++i) EXPECT_GE(g_seen.progress[i].second, g_seen.progress[i - 1].second);
  EXPECT_EQ(g_seen.events.back(), "success");

  // The configuration with both tokens went through InitVersionMgr, so the recorded arguments of
  // every call are searched for them.
  for (const auto& call : ctl::Calls().All())
    for (const auto& arg : call.args) EXPECT_EQ(arg.find("secret-token"), std::string::npos) << call.entry;
}

TEST_F(YandleUpdate, AFailedFileLeavesTheResourceFolderAsItWas) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> served;
    bool drop;
    uint32_t code;
  };
  // The replaced body differs in one digit, 52 against 53, and keeps its length, so only the hash
  // can expose it. The dropped connection stands last because dropFile is not cleared between
  // cases.
  const Case cases[] = {
      {"hash mismatch", {{"game/数据/表.json", "{\"cards\": 53}"}}, false, ctl::HashMismatch(8)},
      {"dropped connection", {}, true, ctl::DownloadErrorCode(8, 2, 7)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The test framework has already run SetUp once, so even the first turn stops that server
    // before making a new one.
    TearDown();
    SetUp();
    answered = false;
    if (c.drop) dropFile = "game/main.js";
    ServeVersion("1.0.0.7", kFiles, c.served);
    ASSERT_NE(Start(Config()), 0u);
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(g_seen.failed);
    EXPECT_EQ(g_seen.error, c.code);
    // In the hash case main.js itself downloads correctly, so this shows that one bad file holds
    // back the good ones too.
    EXPECT_EQ(ReadFile(res / "game/main.js"), "old main");
    EXPECT_FALSE(fs::exists(res / "game/数据"));
    EXPECT_FALSE(fs::exists(temp / "yandle-staging"));
    ReleaseVersionManager(mgr);
    DestroyVersionInfoCallBack(callback);
  }
}

// A move that fails half way through the install puts back what the moves before it replaced.
TEST_F(YandleUpdate, AMoveFailingMidInstallRestoresTheFilesAlreadyMoved) {
  struct Case {
    const char* name;
    std::vector<Served> files;
    bool inject;
  };
  // Moves are counted from 0, so an injected 1 hits the second. The other list agrees with itself
  // and fails only against the disk, where game/blocker is a file and y.js needs a folder of that
  // name. Both cases must end with the same error code.
  const Case cases[] = {
      {"an I/O error on the second move", kFiles, true},
      {"a file where the last one needs a folder",
       {{"game/main.js", "new main"}, {"game/new/x.js", "x"}, {"game/blocker/y.js", "y"}},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    // The temporary folder outlives each turn, so files from the turn before would show up in the
    // listing below.
    fs::remove_all(res);
    SetUp();
    answered = false;
    WriteFile(res / "game/blocker", "a file");
    if (c.inject) ctl::InjectMoveFailure(1);
    ServeVersion("1.0.0.7", c.files);
    ASSERT_NE(Start(Config()), 0u);
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(g_seen.failed);
    EXPECT_EQ(g_seen.error, ctl::ErrorCode(2, 2, 8, 5));
    EXPECT_EQ(ReadFile(res / "game/main.js"), "old main");
    EXPECT_EQ(ReadFile(res / "game/blocker"), "a file");
    EXPECT_FALSE(fs::exists(res / "game/数据"));
    EXPECT_FALSE(fs::exists(res / "game/new"));
    // Comparing the whole listing also catches leftovers that no single check names, such as old
    // files put aside or folders made for new ones. It is sorted because directory iteration has
    // no fixed order.
    std::vector<std::string> left;
    for (const auto& f : fs::recursive_directory_iterator(res)) left.push_back(fs::relative(f.path(), res).string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"game", "game/blocker", "game/main.js"}));
    EXPECT_FALSE(fs::exists(temp / "yandle-staging"));
    ReleaseVersionManager(mgr);
    DestroyVersionInfoCallBack(callback);
  }
}

// A kill at any change on disk during the install (the journal written, each rename, the journal marked done)
// leaves something the next start makes whole: forward when every file still staged verifies, else back.
TEST_F(YandleUpdate, AnInstallCutShortIsCompletedOrUndoneAtTheNextStart) {
  // main.js takes two renames because the old file is first put aside; 表.json has nothing to
  // replace and takes one.
  const std::size_t steps = 5;  // journal, main.js aside, main.js in, 表.json in, done
  for (const bool spoil : {false, true}) {
    for (std::size_t step = 0; step < steps; ++step) {
      SCOPED_TRACE((spoil ? "a staged file spoilt, stopped at " : "stopped at ") + std::to_string(step));
      TearDown();
      fs::remove_all(res);
      // The journal lies under this folder, so one left from the turn before would satisfy the
      // wait for the journal too early.
      fs::remove_all(temp);
      SetUp();
      answered = false;
      ServeVersion("1.0.0.7", kFiles);
      ctl::InjectInstallStop(step);
      ASSERT_NE(Start(Config()), 0u);
      const fs::path journal = cp::sdk::yandle::JournalPath(temp.string());
      // The journal is the first thing the install writes, so once it exists the stop has been or
      // is about to be reached; the five polls after it would let a job that failed to stop report
      // its end.
      ASSERT_TRUE(PollUntil([&] { return fs::exists(journal); }));
      for (int i = 0; i < 5; ++i) PoolVersionManager(mgr);
      EXPECT_FALSE(g_seen.success || g_seen.failed) << "a stopped job never reports";
      ReleaseVersionManager(mgr);
      DestroyVersionInfoCallBack(callback);
      const fs::path staged = temp / "yandle-staging" / kFiles[1].path;
      // Only a file that is still staged can be spoilt. For stops 0 to 2 it is, and the install
      // must be undone; from stop 3 on it has already moved, so the outcome is the same as without
      // spoiling.
      const bool spoilt = spoil && fs::exists(staged);
      if (spoilt) WriteFile(staged, "{\"cards\": 53}");

      const auto r = cp::sdk::yandle::RecoverInstall(temp.string());
      using cp::sdk::yandle::Recovery;
      // After the last step the journal is already marked done, so nothing is left to move and
      // recovery reports Finished; the earlier stops are completed from the staged files.
      const Recovery expected = spoilt              ? Recovery::RolledBack
                                : step == steps - 1 ? Recovery::Finished
                                                    : Recovery::RolledForward;
      EXPECT_EQ(r.outcome, expected);
      if (spoilt) {
        EXPECT_EQ(ReadFile(res / "game/main.js"), "old main");
        EXPECT_FALSE(fs::exists(res / kFiles[1].path));
        // After an undo there is no version for the host to store, so recovery removes the journal
        // itself. After a completed install it stays until ForgetInstall.
        EXPECT_FALSE(fs::exists(journal));
      } else {
        EXPECT_EQ(r.version, "1.0.0.7");
        EXPECT_EQ(ReadFile(res / "game/main.js"), kFiles[0].body);
        EXPECT_EQ(ReadFile(res / kFiles[1].path), kFiles[1].body);
        EXPECT_TRUE(fs::exists(journal)) << "kept until the host has stored the version";
        cp::sdk::yandle::ForgetInstall(temp.string());
      }
      // Names containing ".yandle-" are those the install gives to files it puts aside; none may
      // remain in either outcome.
      for (const auto& f : fs::recursive_directory_iterator(res))
        EXPECT_EQ(f.path().string().find(".yandle-"), std::string::npos) << f.path();
      EXPECT_FALSE(fs::exists(temp / "yandle-staging"));
      // A second recovery finds nothing to do, which shows that the first one left no state
      // behind.
      EXPECT_EQ(cp::sdk::yandle::RecoverInstall(temp.string()).outcome, Recovery::None);
    }
  }
}

// A server that drips a file (fast enough for the low-speed rule) meets the file's deadline, and one that drips
// every file meets the job's: either ends the job with a time-out, installing nothing.
TEST_F(YandleUpdate, ADrippingServerMeetsTheFileAndTheJobDeadline) {
  struct Case {
    const char* name;
    long fileBaseMs, jobBaseMs;
  };
  // Each case sets one limit to 300 ms and the other to 60000, so the short one must be what ends
  // the job. The error code is the same for both.
  for (const Case c : {Case{"file", 300, 60000}, Case{"job", 60000, 300}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    answered = false;
    // TearDown has opened the gate, and an open gate makes the dripping handler break off at once,
    // which would fail as a dropped connection and not as a time-out.
    gate = false;
    dripFile = "game/main.js";
    ServeVersion("1.0.0.7", kFiles);
    ctl::SetDeadlines(10000, c.fileBaseMs, c.jobBaseMs, uint64_t{1} << 40);
    ASSERT_NE(Start(Config()), 0u);
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(g_seen.failed);
    EXPECT_EQ(g_seen.error, ctl::DownloadErrorCode(8, 1, 28));
    EXPECT_EQ(ReadFile(res / "game/main.js"), "old main");
    // The staging folder is gone at the latest at a poll after the aborted transfers have settled on the
    // download thread (one of them may create its temporary file there after the failure removed the folder).
    EXPECT_TRUE(PollUntil([&] { return !fs::exists(temp / "yandle-staging"); }));
    ReleaseVersionManager(mgr);
    DestroyVersionInfoCallBack(callback);
  }
}

TEST_F(YandleUpdate, AFileListLeadingOutOfTheFolderIsRefusedBeforeAnyDownload) {
  // Joined to the resource folder `res`, this path would land next to it, where the last check
  // looks.
  ServeVersion("1.0.0.7", {{"../outside.js", "evil"}});
  ASSERT_NE(Start(Config()), 0u);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(g_seen.error, ctl::BadFileList(8));
  EXPECT_FALSE(fs::exists(dir.path() / "outside.js"));
}

// Lists that clash with themselves or with the folder, or lead out through a link, change nothing at all.
TEST_F(YandleUpdate, AClashingFileListChangesNothing) {
  struct Case {
    const char* name;
    std::vector<Served> files;
  };
  // Each list begins with a valid new main.js, so an install that went entry by entry and stopped
  // at the clash would already have changed that file.
  const Case cases[] = {
      {"the same path twice", {{"game/main.js", "new main"}, {"game/b.js", "b"}, {"game/main.js", "new main"}}},
      {"a file and a path below it", {{"game/main.js", "new main"}, {"game/x", "x"}, {"game/x/y", "y"}}},
      {"a file where a folder is", {{"game/main.js", "new main"}, {"game/sub", "s"}}},
      {"through a link out of the folder", {{"game/main.js", "new main"}, {"game/out/evil.js", "evil"}}},
      {"a name the install keeps a replaced file under",
       {{"game/main.js", "new main"}, {"game/main.js.yandle-old", "x"}}},
      {"the host's preference store", {{"game/main.js", "new main"}, {"prefs.sqlite3", "x"}}},
      {"the host's update configuration", {{"game/main.js", "new main"}, {"Plexa_ResourceVerUpdate.pb.json", "{}"}}},
      {"into the host's package folder", {{"game/main.js", "new main"}, {"packages/game.apk", "apk"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    // Removing `res` deletes the link game/out but not the folder it points to, so that folder is
    // cleared separately.
    fs::remove_all(dir.path() / "outside");
    fs::remove_all(res);
    SetUp();
    answered = false;
    // The folder game/sub and the link game/out are what the third and fourth lists clash with;
    // both must exist before the job starts.
    fs::create_directories(res / "game/sub");
    WriteFile(res / "game/sub/keep.js", "keep");
    fs::create_directories(dir.path() / "outside");
    fs::create_directory_symlink(dir.path() / "outside", res / "game/out");
    ServeVersion("1.0.0.7", c.files);
    ASSERT_NE(Start(Config()), 0u);
    ASSERT_TRUE(Finished());
    EXPECT_TRUE(g_seen.failed);
    EXPECT_EQ(ReadFile(res / "game/main.js"), "old main");
    EXPECT_EQ(ReadFile(res / "game/sub/keep.js"), "keep");
    EXPECT_FALSE(fs::exists(res / "game/b.js"));
    EXPECT_FALSE(fs::exists(res / "game/x"));
    // Looks at the target of the link directly, since a file written through game/out would appear
    // here and not under `res`.
    EXPECT_TRUE(fs::is_empty(dir.path() / "outside"));
    EXPECT_FALSE(fs::exists(temp / "yandle-staging"));
    ReleaseVersionManager(mgr);
    DestroyVersionInfoCallBack(callback);
  }
}

TEST_F(YandleUpdate, AListedFileReplacesALinkInsideTheFolder) {
  WriteFile(res / "game/real.js", "real");
  fs::remove(res / "game/main.js");
  // Two outcomes are told apart here: writing through the link would change real.js, while
  // replacing the link leaves real.js as it was and makes main.js a regular file.
  fs::create_symlink(res / "game/real.js", res / "game/main.js");
  ServeVersion("1.0.0.7", {{"game/main.js", "new main"}});
  ASSERT_NE(Start(Config()), 0u);
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(g_seen.success) << g_seen.error;
  EXPECT_FALSE(fs::is_symlink(res / "game/main.js"));
  EXPECT_EQ(ReadFile(res / "game/main.js"), "new main");
  EXPECT_EQ(ReadFile(res / "game/real.js"), "real");
}

// The staging folder lies inside the resource folder on the device: a file listed into it would be moved
// there and then wiped with the staging, after a reported success.
TEST_F(YandleUpdate, AFileListedIntoTheStagingFolderIsRefused) {
  // Changed before Config reads it, so the job stages in <res>/MarlovoTempPath/yandle-staging,
  // exactly where the second listed path leads.
  temp = res / "MarlovoTempPath";
  ServeVersion("1.0.0.7", {{"game/main.js", "new main"}, {"MarlovoTempPath/yandle-staging/a.js", "a"}});
  ASSERT_NE(Start(Config()), 0u);
  ASSERT_TRUE(Finished());
  EXPECT_TRUE(g_seen.failed);
  EXPECT_EQ(g_seen.error, ctl::BadFileList(8));
  EXPECT_EQ(ReadFile(res / "game/main.js"), "old main");
}

TEST_F(YandleUpdate, TheSameVersionSucceedsWithoutDownloading) {
  ServeVersion("1.0.0.5", kFiles);
  ASSERT_NE(Start(Config("1.0.0.5")), 0u);
  ASSERT_TRUE(Finished());
  // The version callback still runs, but with the "update needed" byte at 0, and the job succeeds
  // without any download progress.
  EXPECT_EQ(g_seen.versionRecord[1], 0);
  EXPECT_TRUE(g_seen.success);
  EXPECT_TRUE(g_seen.progress.empty());
  EXPECT_EQ(ReadFile(res / "game/main.js"), "old main");
}

TEST_F(YandleUpdate, APackageJobAnnouncesTheVerifiedPackage) {
  const std::string apk = std::string(5000, 'p');
  // The list is served at app/list.json, so the package is requested beside it, as
  // /upd/app/cardplexa.apk.
  const json list = {{"files", {{{"path", "cardplexa.apk"}, {"size", apk.size()}, {"sha256", cp::sdk::Sha256Hex(apk)}}}}};
  server->http().Get("/upd/version.json", [](const httplib::Request&, httplib::Response& r) {
    r.set_content(R"({"resVersion":"1.0.0.5","resFileList":"x.json","appVersion":"1.0.1.0","appFileList":"app/list.json"})",
                  "application/json");
  });
  server->http().Get("/upd/app/list.json", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(cp::secrets::DumpJson(list), "application/json");
  });
  server->http().Get("/upd/app/cardplexa.apk", [&](const httplib::Request&, httplib::Response& r) {
    r.set_content(apk, "application/octet-stream");
  });
  server->Start();
  json config = Config();
  config["m_update_type"] = 20;
  config["basic_version"]["m_cur_app_version_str"] = "1.0.0.0";
  ASSERT_NE(Start(config), 0u);
  ASSERT_TRUE(Finished());
  ASSERT_TRUE(g_seen.success) << g_seen.error;
  // The package stays in the temporary folder, and its path is handed to the install callback
  // instead of the file being moved into `res`.
  EXPECT_EQ(g_seen.apkPath, (temp / "cardplexa.apk").string());
  EXPECT_EQ(ReadFile(g_seen.apkPath), apk);
  EXPECT_EQ(g_seen.versionRecord[0], 1);  // a package job
}

TEST_F(YandleUpdate, InitAndStartFaults) {
  server->Start();
  struct Case {
    const char* name;
    std::function<void(json&)> edit;
    std::optional<uint32_t> injected;
    uint32_t lastError;
  };
  // Each edit breaks one thing in a valid configuration, so the code read back belongs to that
  // fault. The injected case leaves the configuration valid and gets exactly the code it put in.
  const Case cases[] = {
      {"plain http", [&](json& c) { c["basic_version"]["m_server_url_list"] = {"http://127.0.0.1:1/upd"}; }, {},
       ctl::kInitInsecureServer},
      {"no server", [](json& c) { c["basic_version"].erase("m_server_url_list"); }, {}, ctl::kInitNoServer},
      {"no resource folder", [](json& c) { c.erase("full_diff"); }, {}, ctl::kInitBadConfig},
      {"injected", [](json&) {}, ctl::ErrorCode(3, 2, 1, 9), ctl::ErrorCode(3, 2, 1, 9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Set on every turn, so a case without an injected error passes nullopt.
    ctl::SetInitError(c.injected);
    json config = Config();
    c.edit(config);
    EXPECT_EQ(Start(config), 0u);
    EXPECT_EQ(GetVersionMgrLastError(mgr), c.lastError);
    // A manager whose initialisation was refused must also refuse to start.
    EXPECT_EQ(CheckAppUpdate(mgr), 0);
  }
  // Without the injected error initialisation goes through, so the 0 from Start now comes from the
  // preset answer of CheckAppUpdate.
  ctl::SetInitError(std::nullopt);
  ctl::SetCheckAppUpdateResult(false);
  EXPECT_EQ(Start(Config()), 0u);
}

TEST_F(YandleUpdate, AnInjectedErrorEndsTheJobAtItsStage) {
  ServeVersion("1.0.0.7", kFiles);
  // The files served are all correct, so the failure at stage 94 can only come from this
  // injection.
  ctl::InjectError(94, ctl::DownloadErrorCode(8, 1, 28));
  ASSERT_NE(Start(Config()), 0u);
  ASSERT_TRUE(Finished());
  EXPECT_EQ(g_seen.events.back(), "error 94");
  EXPECT_FALSE(g_seen.outsideCall) << "a callback came outside a poll";
  EXPECT_EQ(g_seen.error, ctl::DownloadErrorCode(8, 1, 28));
  EXPECT_EQ(ReadFile(res / "game/main.js"), "old main");
}

TEST_F(YandleUpdate, QueuedNoticesArriveInsideTheNextPoll) {
  server->Start();
  ASSERT_EQ(Start(Config()) != 0, true);
  ctl::QueueActionMsg("on_get_version_download_size");
  ctl::QueueNoticeNextAction(2);
  EXPECT_TRUE(g_seen.events.empty());
  // Polls directly instead of through PollUntil, so it has to raise the flag itself, or Note would
  // count both notices as calls outside a poll.
  g_seen.insidePoll = true;
  PoolVersionManager(mgr);
  g_seen.insidePoll = false;
  ASSERT_GE(g_seen.events.size(), 2u);
  // Queued notices come first in the poll, ahead of anything the job itself reports, in the order
  // they were queued.
  EXPECT_EQ(g_seen.events[0], "msg on_get_version_download_size");
  EXPECT_EQ(g_seen.events[1], "next 2 42");  // the action type comes before the token
  EXPECT_FALSE(g_seen.outsideCall);
}

TEST(FileFetchPaths, OnlyPlainRelativePathsAreSafe) {
  // Two dots are refused only as a whole path component, so "a..b/c" passes while "a/../b" does
  // not. Empty components are refused too, which covers "a//b", "a/" and a leading slash.
  for (const char* ok : {"a", "a/b.txt", "数据/表.json", "a..b/c"}) EXPECT_TRUE(cp::sdk::IsSafeRelativePath(ok)) << ok;
  for (const char* bad : {"", "/etc/passwd", "../a", "a/../b", "a//b", "./a", "a/", "a\\b"})
    EXPECT_FALSE(cp::sdk::IsSafeRelativePath(bad)) << bad;
}

}  // namespace sdk_yandle_update_test
