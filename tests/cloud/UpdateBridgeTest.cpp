// The version-manager bridges (current and former copy) against the update-component stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cloud/update/QuadrinYandleMobile.h"
#include "cloud/update/YandleMobileVersion.h"
#include "platform/android/AndroidBridge.h"
#include "platform/engine/Log.h"
#include "platform/sdk/YandleControl.h"
#include "platform/sdk/yandle.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_update_bridge_test {

namespace ctl = cp::sdk::yandle;
namespace fs = std::filesystem;
using cp::engine::LogCapture;
using cp::engine::LogType;
using namespace YandleMobile;

namespace {

// Implements the callback interface by turning a call into one line of text, so a test can compare
// order and arguments with a single vector comparison. The structure and string arguments are kept
// aside in info and text, where the latest call overwrites the earlier one.
class Recorder : public YandleMobileVersionCallBackInterface {
public:
  std::vector<std::string> calls;
  VERSIONINFO info{};
  OptString text;
  bool throwing = false;

  uint8_t OnGetNewVersionInfo(VERSIONINFO v, const OptString& fileInfo) override {
    info = v;
    text = fileInfo;
    return Note("OnGetNewVersionInfo", 1);
  }
  void OnProgress(VERSIONSTAGE s, uint64_t t, uint64_t n) override {
    Note("OnProgress " + std::to_string(s) + " " + std::to_string(t) + " " + std::to_string(n), 0);
  }
  // The two byte counts are left out of the journal line, so a test using this recorder checks the
  // stage and the flag here but not the amounts.
  void OnProgressDetail(VERSIONSTAGE s, int32_t f, uint64_t, uint64_t) override {
    Note("OnProgressDetail " + std::to_string(s) + " " + std::to_string(f), 0);
  }
  void OnError(VERSIONSTAGE s, uint32_t c) override { Note("OnError " + std::to_string(s) + " " + std::to_string(c), 0); }
  void OnSuccess() override { Note("OnSuccess", 0); }
  uint8_t OnNoticeInstallApk(const OptString& p) override {
    text = p;
    return Note("OnNoticeInstallApk", 1);
  }
  uint8_t OnNoticeSourceExtract() override { return Note("OnNoticeSourceExtract", 1); }
  // Answers 7 where the other callbacks answer 1, so a test can tell that the value came from this
  // implementation and crossed back unchanged, rather than being a fixed yes.
  uint8_t OnNoticeNextAction(NOTICEACTIONTYPE t) override { return Note("OnNoticeNextAction " + std::to_string(t), 7); }
  uint8_t OnActionMsg(const OptString& m) override {
    text = m;
    return Note("OnActionMsg", 1);
  }

private:
  // Throws before it records, so a callback that fails leaves no entry in calls. Setting throwing
  // therefore makes every callback here fail, whatever its return type, because they all pass
  // through this method.
  uint8_t Note(std::string c, uint8_t r) {
    if (throwing) throw std::runtime_error("callback failed");
    calls.push_back(std::move(c));
    return r;
  }
};

class UpdateBridge : public ::testing::Test {
protected:
  // The journal and the prepared Android answers live outside the fixture and would carry over
  // from an earlier test. The exact entry lists and the zero live counts checked below hold only
  // from a reset state.
  void SetUp() override {
    ctl::Reset();
    cp::android::Bridge::Reset();
    fs::create_directories(root);
  }
  // Uses the overload that takes an error_code, so a folder that cannot be removed does not throw
  // out of TearDown and fail a test that has already passed.
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // A configuration the stand-in accepts; nothing is fetched before CheckAppUpdate.
  std::string Config() const {
    // The folder is spliced into the JSON without escaping, so root must not contain a quote or a
    // backslash. The zelk_token value is the text the life-cycle test later searches the journal
    // for, so the two must be changed together.
    return R"({"m_update_type":21,"log_save_path":")" + root.string() +
           R"(/tmp","basic_version":{"m_server_url_list":["https://127.0.0.1:1/upd"],"zelk_token":"zt-secret"},)"
           R"("full_diff":{"m_file_extract_path":")" + root.string() + R"(/res"}})";
  }
  std::vector<std::string> Entries() const { return ctl::Calls().Entries(); }

  // A Chinese folder name: the configuration crosses as UTF-8 with its byte count, not as one byte a character.
  fs::path root = fs::temp_directory_path() / ("cp-update-" + std::to_string(::getpid()) + "-资源");
};

}  // namespace

// Covers how a 32-bit code splits into fields: the low 20 bits are the detail, bits 26 to 31 the
// second module, and the six bits between hold the inside type and the first module. The cases sit
// on both sides of the limits in the decoding tables, and the same code goes through both copies
// because their answers differ for some codes.
TEST(ErrorCodeCheck, DecodesEveryLayoutAndTableBoundary) {
  auto code = [](uint32_t inside, uint32_t first, uint32_t second, uint32_t detail) {
    return static_cast<int32_t>(ctl::ErrorCode(inside, first, second, detail));
  };
  // The fields type and errorCode are what the current copy must answer; formerType is the former
  // copy's answer for the same code. The former copy's error code is not compared.
  struct Case {
    int32_t code;
    int32_t type, errorCode;
    int32_t formerType;
  };
  // For inside type 1 the detail is split again, into a kind above bit 16 and a number below it.
  // With (5 << 16) | 39 the kind is 5 and the reported code 39; with (1 << 16) | 5 the whole
  // detail is kept, 65536 + 5 = 65541. Kind 9 is binary 1001, and the former copy answers 2 for
  // it, the type that kind 1 gives, as if bit 19 were dropped.
  const Case cases[] = {
      {code(1, 2, 8, (1u << 16) | 5), 2, 65541, 2},        // time-out keeps the 20-bit detail
      {code(1, 2, 8, (5u << 16) | 39), 3, 39, 3},          // no space
      {code(1, 2, 8, (5u << 16) | 40), 4, 40, 4},
      {code(1, 2, 8, (5u << 16) | 202), 4, 202, 1},        // the former copy reads 202 as network
      {code(6, 0, 0, (2u << 16) | 7), 1, 7, 1},
      {code(1, 0, 0, (9u << 16) | 3), 5, 3, 2},            // kind 9: bit 19 set
      {code(1, 0, 0, (3u << 16) | 3), 5, 3, 5},
      {code(2, 2, 0, 112), 3, 112, 3},
      {code(2, 2, 0, 201), 4, 201, 3},
      {code(4, 1, 0, 28), 3, 28, 3},
      {code(4, 1, 0, 27), 4, 27, 4},
      {code(3, 2, 2, 14), 1, 14, 1},
      {code(3, 2, 2, 15), 6, 15, 6},
      {code(3, 2, 2, 17), 6, 17, 6},
      {code(3, 2, 2, 18), 1, 18, 1},
      {code(3, 2, 2, 22), 6, 22, 6},
      {code(3, 2, 5, 4), 4, 4, 4},
      {code(3, 2, 5, 4006), 8, 4006, 8},
      {code(3, 2, 5, 5), 5, 5, 5},
      {code(3, 2, 6, 1), 7, 1, 7},
      {code(3, 2, 10, 14), 8, 14, 8},
      {code(3, 2, 10, 16), 5, 16, 5},
      {code(3, 0, 1, 12), 4, 12, 5},                       // the former copy decodes only the version module
      {code(3, 0, 1, 14), 4, 14, 5},
      {code(3, 0, 1, 15), 5, 15, 5},
      {code(3, 0, 1, 47), 2, 47, 5},
      {code(3, 0, 3, 4), 4, 4, 5},
      {code(3, 0, 5, 8), 4, 8, 5},
      {code(3, 0, 5, 9), 5, 9, 5},
      {code(3, 1, 1, 1), 5, 1, 5},
      {code(0, 2, 2, 17), 5, 17, 5},
      {code(5, 2, 2, 17), 5, 17, 5},
      {code(7, 2, 2, 17), 5, 17, 5},
      {static_cast<int32_t>(0xFC000000u), 5, 0, 5},         // only bits 26-31
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // A new checker for every case, so no field left from the previous code can make a case pass.
    YandleMobileErrorCodeCheck check;
    const ErrorCodeInfo info = check.CheckYandleErrorCode(c.code);
    EXPECT_TRUE(info.m_bCheckOk);
    EXPECT_EQ(info.m_nErrorType, c.type);
    EXPECT_EQ(info.m_nErrorCode, c.errorCode);
    EXPECT_EQ(info.m_nLastCheckError, c.code);
    // The casts to unsigned matter for codes with bit 31 set: the shift by 26 on the next line
    // would otherwise copy the sign bit down and give a negative module number.
    EXPECT_EQ(info.m_nErrorCodeDetail, static_cast<int32_t>(static_cast<uint32_t>(c.code) & 0xFFFFF));
    EXPECT_EQ(check.GetSecondModuleType(), static_cast<int32_t>(static_cast<uint32_t>(c.code) >> 26));
    Quadrin::YandleMobile::YandleMobileErrorCodeCheck former;
    EXPECT_EQ(former.CheckYandleErrorCode(c.code).m_nErrorType, c.formerType);
  }
  YandleMobileErrorCodeCheck check;
  // With just the top six bits set, the current copy reads 63 as the second module and leaves the
  // inside type 0. The former copy reports 15, which is 63 with only its low four bits kept.
  const auto top = check.CheckYandleErrorCode(static_cast<int32_t>(0xFC000000u));
  EXPECT_EQ(top.m_nSecondModule, 63);
  EXPECT_EQ(top.m_nInsideErrorType, 0);
  Quadrin::YandleMobile::YandleMobileErrorCodeCheck former;
  EXPECT_EQ(former.CheckYandleErrorCode(static_cast<int32_t>(0xFC000000u)).m_nSecondModule, 15);
  const int32_t d = code(1, 2, 8, (5u << 16) | 39);
  // The getters below read what this call decoded, so it has to come first. GetRealErrorCode gives
  // the detail still joined, (5 << 16) | 39 = 327719, while the two static helpers take the code
  // itself and return its halves, 5 and 39.
  check.CheckYandleErrorCode(d);
  EXPECT_EQ(check.GetErrorCodeType(), 1);
  EXPECT_EQ(check.GetFirstModuleType(), 2);
  EXPECT_EQ(check.GetRealErrorCode(), (5 << 16) | 39);
  EXPECT_EQ(YandleMobileErrorCodeCheck::GetDownloadErrorType(d), 5);
  EXPECT_EQ(YandleMobileErrorCodeCheck::GetReadDownloadErrorCode(d), 39);
}

TEST_F(UpdateBridge, VersionRecordsAreCopiedFromTheNativeBytes) {
  // A distinct byte at every offset.
  uint8_t raw[56];
  // The byte at offset n holds n + 1, so an expected value names its own offset.
  // MajorVersion_Number expects 7 | 8 << 8, which means bytes 6 and 7 in little-endian order;
  // needDownloadSize ends in 0x11 = 17, so it starts at offset 16. A field that moves in the
  // structure fails with a value that shows where it was read from.
  for (int i = 0; i < 56; ++i) raw[i] = static_cast<uint8_t>(i + 1);
  auto impl = std::make_shared<Recorder>();
  YandleMobileVersion version;
  ASSERT_TRUE(version.CreateVersionMgr(impl, Config()));
  // The token is the value the native side passes back to identify the callback object. Taking it
  // from mCallback lets the test call the trampolines directly, as the native side would.
  const uintptr_t token = version.mCallback->pManagedObject;
  EXPECT_EQ(VersionTrampolines::OnGetNewVersionInfo(token, raw, "file info"), 1);
  const VERSIONINFO& v = impl->info;
  EXPECT_EQ(v.isAppUpdating, 1);
  EXPECT_EQ(v.canPreUpdate, 5);
  EXPECT_EQ(v.newAppVersion.programmeVersion.MajorVersion_Number, 7 | 8 << 8);
  EXPECT_EQ(v.newAppVersion.programmeVersion.Revision_Number, 11 | 12 << 8);
  EXPECT_EQ(v.newAppVersion.dataVersion.DataVersion, 13 | 14 << 8);
  EXPECT_EQ(v.needDownloadSize, 0x1817161514131211ull);
  EXPECT_EQ(v.totalDownloadSize, 0x201F1E1D1C1B1A19ull);
  EXPECT_EQ(v.preAppVersion.programmeVersion.MajorVersion_Number, 33 | 34 << 8);
  EXPECT_EQ(v.preAppVersion.dataVersion.DataVersion, 39 | 40 << 8);
  EXPECT_EQ(v.isAuditVersion, 41);
  EXPECT_EQ(v.isNormalVersion, 43);
  EXPECT_EQ(impl->text, "file info");

  // The former interface has its own structure and enum types and an OnError with an additional
  // string, so Recorder cannot serve for it. Only the record and that string are kept; the rest is
  // there to make the class concrete.
  class FormerRecorder : public Quadrin::YandleMobile::YandleMobileVersionCallBackInterface {
  public:
    Quadrin::YandleMobile::VERSIONINFO info{};
    OptString errorId;
    uint8_t OnGetNewVersionInfo(Quadrin::YandleMobile::VERSIONINFO v, const OptString&) override {
      info = v;
      return 1;
    }
    void OnProgress(Quadrin::YandleMobile::VERSIONSTAGE, uint64_t, uint64_t) override {}
    void OnProgressDetail(Quadrin::YandleMobile::VERSIONSTAGE, int32_t, uint64_t, uint64_t) override {}
    void OnError(Quadrin::YandleMobile::VERSIONSTAGE, uint32_t, const OptString& id) override { errorId = id; }
    void OnSuccess() override {}
    uint8_t OnNoticeInstallApk(const OptString&) override { return 1; }
    uint8_t OnNoticeNextAction(Quadrin::YandleMobile::NOTICEACTIONTYPE) override { return 1; }
    uint8_t OnActionMsg(const OptString&) override { return 1; }
  };
  auto former = std::make_shared<FormerRecorder>();
  Quadrin::YandleMobile::YandleMobileVersion formerVersion;
  ASSERT_TRUE(formerVersion.CreateVersionMgr(former, Config()));
  const uintptr_t formerToken = formerVersion.mCallback->pManagedObject;
  Quadrin::YandleMobile::VersionTrampolines::OnGetNewVersionInfo(formerToken, raw, nullptr);
  // The two records part at offset 40. Here an eight-byte value starts there (0x29 = 41), followed
  // by two four-byte values at 48 and 52 that fill the 56 bytes, whereas the current record has
  // isAuditVersion at 40 and isNormalVersion at 42.
  EXPECT_EQ(former->info.subidFilesizePtr, 0x302F2E2D2C2B2A29ll);
  EXPECT_EQ(former->info.arraySize, 0x34333231);
  EXPECT_EQ(former->info.patchStartIndex, 0x38373635);
  Quadrin::YandleMobile::VersionTrampolines::OnError(formerToken, 95, 3, "E-3");
  EXPECT_EQ(former->errorId, "E-3");
}

TEST_F(UpdateBridge, LifeCycleAgainstTheJournal) {
  auto impl = std::make_shared<Recorder>();
  YandleMobileVersion version;
  auto mgr = version.CreateVersionMgr(impl, Config());
  ASSERT_TRUE(mgr);
  // The callback object must exist before the init, since the init is what hands the native side
  // the configuration and starts its use. Comparing the whole list also shows that no other native
  // call is made.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"CreateVersionManager", "CreateVersionInfoCallBack", "InitVersionMgr"}));
  // The configuration crossed as UTF-8 with its byte count; its client token never reaches the journal.
  const auto init = ctl::Calls().Calls("InitVersionMgr").at(0);
  EXPECT_EQ(init.args[2], std::to_string(Config().size()));
  EXPECT_EQ(init.args[3].find("zt-secret"), std::string::npos);
  EXPECT_NE(init.args[3].find("-资源/res"), std::string::npos);

  // A second create hands back the same manager and registers nothing.
  auto other = std::make_shared<Recorder>();
  // The new implementation and the new configuration are both ignored while a manager exists. The
  // count stays at the three entries of the first create.
  EXPECT_EQ(version.CreateVersionMgr(other, "{}"), mgr);
  EXPECT_EQ(ctl::Calls().All().size(), 3u);

  const uintptr_t token = version.mCallback->pManagedObject;
  ctl::Calls().Clear();
  version.DeleteVersionMgr();
  // The order is the contract: the manager is shut down and released before its callback object
  // goes, so it cannot call into a destroyed object, and the handle is fetched while the callback
  // object still exists.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"UnitVersionMgr", "ReleaseVersionManager", "GetCallBackGCHandle",
                                                 "DestroyVersionInfoCallBack"}));
  EXPECT_FALSE(version.vMgr);
  EXPECT_FALSE(version.mCallback);
  EXPECT_EQ(ctl::LiveVersionManagers(), 0u);
  EXPECT_EQ(ctl::LiveCallbackObjects(), 0u);
  // A count of 1 is the test's own pointer. Any token, callback object or static that still held
  // the implementation would raise it.
  EXPECT_EQ(impl.use_count(), 1) << "the released token still keeps the implementation alive";

  // The released manager answers every slot with its fallback, without a native call.
  ctl::Calls().Clear();
  uint32_t stage = 9, info = 9;
  uint64_t total = 9, now = 9, size = 9;
  // The caller's mgr outlives DeleteVersionMgr because it is shared, so its methods must cope with
  // a manager whose native part is gone. Note that the last error falls back to 1 and not 0, so it
  // does not read as success.
  EXPECT_FALSE(mgr->MgrUnitVersionManager());
  EXPECT_FALSE(mgr->MgrSetNextStage(true));
  EXPECT_FALSE(mgr->MgrCheckAppUpdate());
  mgr->MgrCancelUpdate();
  EXPECT_EQ(mgr->MgrGetCurDataVersion(), 0);
  EXPECT_EQ(mgr->MgrGetVersionMgrLastError(), 1u);
  EXPECT_EQ(mgr->MgrGetMemorySize(), 0u);
  EXPECT_EQ(mgr->MgrGetActionDownloadSpeed(), 0u);
  EXPECT_FALSE(mgr->MgrPoll());
  mgr->MgrSetIOSBGDownloadAttribute(true, true, 1, 1);
  EXPECT_FALSE(mgr->MgrGetSubpatchNewVesion(1, "1.0", size));
  EXPECT_FALSE(mgr->InstallApk("/nowhere.apk"));
  mgr->MgrDynamicAdjustMarlovoSystemParameter(3, 0, nullptr);
  EXPECT_FALSE(mgr->MgrGetProgressDetail(stage, info, total, now));
  EXPECT_TRUE(ctl::Calls().All().empty());

  // A trampoline with the released token logs and answers its fallback.
  LogCapture log;
  // This trampoline takes the token as its second argument, unlike the others called here.
  // Recorder would have answered 7, so 0 shows that the call did not reach it. The line below
  // tries a token of 0, which gets the same fallback.
  EXPECT_EQ(VersionTrampolines::OnNoticeNextAction(2, token), 0);
  EXPECT_EQ(VersionTrampolines::OnActionMsg(0, "x"), 0);
  EXPECT_TRUE(impl->calls.empty());
  EXPECT_TRUE(log.Contains(LogType::Error, "stale callback token"));
}

TEST_F(UpdateBridge, AFailedInitKeepsTheManagerUntilDeleted) {
  ctl::SetInitError(ctl::ErrorCode(3, 2, 0, 77));
  YandleMobileVersion version;
  // The failed create returns nothing but keeps the manager inside version, which is how
  // GetLastErr can still report the native error on the next line.
  EXPECT_FALSE(version.CreateVersionMgr(std::make_shared<Recorder>(), Config()));
  EXPECT_EQ(version.GetLastErr(), ctl::ErrorCode(3, 2, 0, 77));
  auto again = version.CreateVersionMgr(std::make_shared<Recorder>(), Config());
  // A second create returns the kept manager without repeating the init, so a non-null result does
  // not prove that the init succeeded. The later check for an update fails, and InitVersionMgr has
  // been called once in total.
  ASSERT_TRUE(again);
  EXPECT_FALSE(again->MgrCheckAppUpdate());
  EXPECT_EQ(ctl::Calls().Count("InitVersionMgr"), 1u);
  ctl::Calls().Clear();
  version.DeleteVersionMgr();
  // The failed init does not shorten the release: the same four calls are made as for a manager
  // that worked, so nothing native is left behind.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"UnitVersionMgr", "ReleaseVersionManager", "GetCallBackGCHandle",
                                                 "DestroyVersionInfoCallBack"}));
}

TEST_F(UpdateBridge, TrampolinesConvertArgumentsAndCatchEverything) {
  auto impl = std::make_shared<Recorder>();
  YandleMobileVersion version;
  ASSERT_TRUE(version.CreateVersionMgr(impl, Config()));
  const uintptr_t token = version.mCallback->pManagedObject;
  VersionTrampolines::OnProgress(token, 94, 100, 40);
  VersionTrampolines::OnProgressDetail(token, 94, 3, 100, 40);
  VersionTrampolines::OnError(token, 1234, 99);  // no range check on the stage
  VersionTrampolines::OnSuccess(token);
  EXPECT_EQ(VersionTrampolines::OnNoticeSourceExtract(token), 1);
  EXPECT_EQ(VersionTrampolines::OnNoticeNextAction(2, token), 7);
  // A null C string arrives as an empty optional and not as an empty string, so an implementation
  // can tell the two apart.
  EXPECT_EQ(VersionTrampolines::OnActionMsg(token, nullptr), 1);
  EXPECT_EQ(impl->text, std::nullopt);
  EXPECT_EQ(impl->calls, (std::vector<std::string>{"OnProgress 94 100 40", "OnProgressDetail 94 3", "OnError 1234 99",
                                                   "OnSuccess", "OnNoticeSourceExtract", "OnNoticeNextAction 2",
                                                   "OnActionMsg"}));
  // The implementation can also be reached through a static accessor, without a token. It must
  // give the same object that was passed to the create.
  EXPECT_EQ(YandleMobileVersionCallBack::mImpCB(), impl);

  LogCapture log;
  // From here every callback throws. An exception must not travel into the native caller, so the
  // trampoline catches it, logs its text and answers 0 in place of the usual 1; OnSuccess returns
  // nothing and must simply come back.
  impl->throwing = true;
  EXPECT_EQ(VersionTrampolines::OnActionMsg(token, "x"), 0);
  VersionTrampolines::OnSuccess(token);
  EXPECT_TRUE(log.Contains(LogType::Error, "callback failed"));
}

TEST_F(UpdateBridge, InstallApkInstallsOnlyTheAnnouncedUnchangedPackage) {
  const fs::path apk = root / "verified.apk";
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before
  // the package is announced.
  std::ofstream(apk) << "package";
  std::ofstream(root / "other.apk") << "other";
  int androidAnswer = 0;
  cp::android::Bridge::SetAnswer("currentActivity", "getApplicationContext",
                                 [](const cp::android::Call&) { return cp::android::Value(std::string("context")); });
  // Captures androidAnswer by reference so that the table below can change the reply from case to
  // case: 0 is accepted, a positive number is a refusal, and a negative one makes the call throw.
  cp::android::Bridge::SetAnswer("com.orvane.nubrex.marlovo.CuYandleMobile", "installAPK",
                                 [&](const cp::android::Call&) -> cp::android::Value {
                                   if (androidAnswer < 0) throw std::runtime_error("android failed");
                                   return androidAnswer;
                                 });
  auto impl = std::make_shared<Recorder>();
  YandleMobileVersion version;
  auto mgr = version.CreateVersionMgr(impl, Config());
  ASSERT_TRUE(mgr);
  EXPECT_FALSE(mgr->InstallApk(apk.string())) << "nothing was announced yet";
  // Queuing alone delivers nothing; the notice reaches the implementation inside MgrPoll. From
  // then on InstallApk accepts this path.
  ctl::QueueNoticeInstallApk(apk.string());
  mgr->MgrPoll();
  EXPECT_EQ(impl->text, apk.string());

  // The answer is what Android would reply, so in the case of the other file an answer of 0 shows
  // that the refusal comes from the bridge and not from Android.
  struct Case {
    const char* name;
    std::string path;
    int answer;
    bool installed;
  };
  const Case cases[] = {
      {"the verified package", apk.string(), 0, true},
      {"another file", (root / "other.apk").string(), 0, false},
      {"android refuses", apk.string(), 3, false},
      {"android throws", apk.string(), -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    androidAnswer = c.answer;
    EXPECT_EQ(mgr->InstallApk(c.path), c.installed);
  }
  const auto calls = cp::android::Bridge::Journal();
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back().method, "installAPK");
  // ToText puts a string argument in quotes, hence the added quote marks around the expected path.
  EXPECT_EQ(cp::android::ToText(calls.back().args.at(0)), "\"" + apk.string() + "\"");

  // Appending keeps the path and changes the content. Android would answer 0 again, so the refusal
  // must come from comparing the file with its state at the announcement.
  std::ofstream(apk, std::ios::app) << " changed";
  androidAnswer = 0;
  EXPECT_FALSE(mgr->InstallApk(apk.string())) << "the file changed after it was verified";
}

TEST_F(UpdateBridge, TheFormerCopyCarriesItsPackageListAndReleasesWithoutUninit) {
  namespace Q = Quadrin::YandleMobile;
  // The overrides are private, which does no harm: the bridge calls them through the base class,
  // and access is checked against the type used in the call.
  class Quiet : public Q::YandleMobileVersionCallBackInterface {
    uint8_t OnGetNewVersionInfo(Q::VERSIONINFO, const OptString&) override { return 1; }
    void OnProgress(Q::VERSIONSTAGE, uint64_t, uint64_t) override {}
    void OnProgressDetail(Q::VERSIONSTAGE, int32_t, uint64_t, uint64_t) override {}
    void OnError(Q::VERSIONSTAGE, uint32_t, const OptString&) override {}
    void OnSuccess() override {}
    uint8_t OnNoticeInstallApk(const OptString&) override { return 1; }
    uint8_t OnNoticeNextAction(Q::NOTICEACTIONTYPE) override { return 1; }
    uint8_t OnActionMsg(const OptString&) override { return 1; }
  };
  Q::YandleMobileVersion version;
  // Packages can be added before a manager exists. They are held and sent during the create, after
  // the callback object is made and before the init, in the order they were added.
  version.AddPackageInfo(1, 7, "1.2");
  version.AddPackageInfo(0, 8, "版本");
  const std::string config = Config();
  auto mgr = version.CreateVersionMgr(std::make_shared<Quiet>(), config);
  ASSERT_TRUE(mgr);
  EXPECT_EQ(Entries(), (std::vector<std::string>{"VKRANCreateVersionManager", "VKRANCreateVersionInfoCallBack",
                                                 "VKRANAddPackageInfo", "VKRANAddPackageInfo", "VKRANInitVersionMgr"}));
  EXPECT_EQ(ctl::Calls().Calls("VKRANAddPackageInfo").at(1).args.at(3), "版本");
  const auto init = ctl::Calls().Calls("VKRANInitVersionMgr").at(0);
  EXPECT_EQ(init.args.at(2), std::to_string(config.size()));
  EXPECT_NE(init.args.at(3).find("-资源/res"), std::string::npos);

  ctl::Calls().Clear();
  version.Reset();
  version.AddPackageInfo(1, 9, "2.0");
  EXPECT_EQ(version.CreateVersionMgr(nullptr, ""), mgr);
  // Neither the manager nor the callback object is created again. The null implementation and
  // empty configuration are accepted because the existing manager is reused, and just the package
  // added after Reset is sent, not the two earlier ones.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"VKRANClearPackageInfo", "VKRANAddPackageInfo", "VKRANReInit"}));

  ctl::Calls().Clear();
  mgr->MgrSetEnableP2p(true);
  mgr->MgrDynamicAdjustMarlovoSystemParameter(Q::MaxDownloadSpeed, "1024");
  const auto adjust = ctl::Calls().Calls("VKRANDynamicAdjustMarlovoSystemParameter").at(0);
  EXPECT_EQ(adjust.args.at(1), "3");
  // The parameter crosses as raw bytes without a terminating zero: \"1024\" is exactly four bytes.
  EXPECT_EQ(std::string(adjust.bytes.begin(), adjust.bytes.end()), "1024");

  ctl::Calls().Clear();
  version.DeleteVersionMgr();
  // Unlike the current copy, there is no shutdown call ahead of the release; the remaining three
  // steps keep the same order.
  EXPECT_EQ(Entries(), (std::vector<std::string>{"VKRANReleaseVersionManager", "VKRANGetCallBackGCHandle",
                                                 "VKRANDestroyVersionInfoCallBack"}));
  ctl::Calls().Clear();
  mgr->Reset(nullptr);
  EXPECT_TRUE(ctl::Calls().All().empty());
}

TEST(YandleFileManager, CombinesReadsAndDetectsByteOrderMarks) {
  namespace Q = Quadrin::YandleMobile;
  const fs::path dir = fs::temp_directory_path() / ("cp-yfm-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  EXPECT_EQ(Q::YandleFileManager::CombinePath("/a", "b.txt"), "/a/b.txt");
  // An absolute second path replaces the first one instead of being appended, so a caller cannot
  // count on the result lying below the first folder.
  EXPECT_EQ(Q::YandleFileManager::CombinePath("/a", "/c/d"), "/c/d");
  std::ofstream(dir / "utf8.txt", std::ios::binary) << "\xEF\xBB\xBF" "版本";
  // FF FE marks little-endian UTF-16, so the pair 48 72 is U+7248, the first of the two
  // characters. Both files must read back as the same UTF-8 text, with the mark removed.
  std::ofstream(dir / "utf16.txt", std::ios::binary) << std::string("\xFF\xFE\x48\x72\x2C\x67", 6);
  EXPECT_EQ(Q::YandleFileManager::ReadAllText((dir / "utf8.txt").string()), "版本");
  EXPECT_EQ(Q::YandleFileManager::ReadAllText((dir / "utf16.txt").string()), "版本");
  // A missing file reads as an empty string and does not throw, so the result alone does not tell
  // it from an empty file.
  EXPECT_EQ(Q::YandleFileManager::ReadAllText((dir / "missing.txt").string()), "");
  EXPECT_TRUE(Q::YandleFileManager::IsFileExist((dir / "utf8.txt").string()));
  EXPECT_FALSE(Q::YandleFileManager::IsFileExist(dir.string()));
  fs::remove_all(dir);
}

}  // namespace cloud_update_bridge_test
