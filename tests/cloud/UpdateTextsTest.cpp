// Update texts, Android path helpers, speed counters and the manager factory.
#include <gtest/gtest.h>

#include <cmath>

#include "cloud/update/MarlovoFactory.h"
#include "cloud/update/MarlovoFunction.h"
#include "cloud/update/MarlovoSpeedCounter.h"
#include "cloud/update/MarlovoTexts.h"
#include "platform/android/AndroidBridge.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_update_texts_test {

using namespace Nubrex::Marlovo;
using namespace YandleMobile;

// Every row runs through both string sets, checking the label and the downloading flag that comes
// back through the last argument.
TEST(UpdateTexts, StageLabelsInBothLanguages) {
  struct Case {
    int stage;
    UpdateType type;
    const char* chinese;
    const char* english;
    bool downloading;
  };
  // The update type matters as well as the stage: 69 has different Chinese labels for source and
  // program, though the English one is the same. Stages 0, 70, 96, 200 and 204 have no label of
  // their own and get the general updating text with the flag off.
  const Case cases[] = {
      {10, UpdateType_Source, "释放资源", "Unpacking Game Resources", false},
      {69, UpdateType_Source, "获取资源版本信息", "Getting Version Info", false},
      {69, UpdateType_Program, "获取程序版本信息", "Getting Version Info", false},
      {71, UpdateType_Program, "下载配置文件", "Downloading Configuration File", true},
      {72, UpdateType_Program, "下载差异文件", "Downloading Files", true},
      {73, UpdateType_Program, "下载文件", "Downloading Files", true},
      {74, UpdateType_Program, "校验文件", "Checking Files", false},
      {78, UpdateType_Program, "合并差异文件", "Merging Files", false},
      {80, UpdateType_Program, "校验预下载文件", "Checking PreDownload Files", false},
      {91, UpdateType_Source, "下载配置文件", "Downloading Configuration File", true},
      {92, UpdateType_Source, "准备更新", "Preparing to Update", false},
      {93, UpdateType_Source, "分析差异", "Analyzing Files", false},
      {94, UpdateType_Source, "下载资源", "Downloading Resources", true},
      {95, UpdateType_Source, "解压资源", "Unpacking Game Resources", false},
      {97, UpdateType_Source, "校验预下载资源文件", "Checking PreDownload Resource Files", false},
      {98, UpdateType_Source, "解压预下载资源文件", "Unpacking Predownload Resources Files", false},
      {0, UpdateType_Source, "正在更新中", "Updating.", false},
      {70, UpdateType_Program, "正在更新中", "Updating.", false},
      {96, UpdateType_Source, "正在更新中", "Updating.", false},
      {200, UpdateType_Source, "正在更新中", "Updating.", false},
      {204, UpdateType_Source, "正在更新中", "Updating.", false},
  };
  const auto chinese = MakeInfoStrings(Chinese);
  const auto english = MakeInfoStrings(static_cast<StringInitType>(7));  // any other value: English
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stage);
    // Starts at the opposite of the expected value, so a call that leaves the argument untouched
    // fails in each row.
    bool downloading = !c.downloading;
    EXPECT_EQ(chinese->GetUpdateInfoString(static_cast<VERSIONSTAGE>(c.stage), c.type, downloading), c.chinese);
    EXPECT_EQ(downloading, c.downloading);
    // Set to true again so that rows expecting false prove that the second string set writes the
    // flag too, and does not lean on the result of the first.
    downloading = true;
    EXPECT_EQ(english->GetUpdateInfoString(static_cast<VERSIONSTAGE>(c.stage), c.type, downloading), c.english);
    EXPECT_EQ(downloading, c.downloading);
  }
}

// The position in each array is the number of the error type, so the order of the sentences must
// not change. Types 4 and 5 share one sentence, and 0 and 9 share the general failure, which a
// value outside the range such as -1 also gets.
TEST(UpdateTexts, ErrorSentencesByDecodedType) {
  const char* chinese[] = {"更新失败",
                           "网络错误，请确认网络状态后重试",
                           "网络超时，请确认网络状态后重试",
                           "磁盘空间不足，请清理空间后重试",
                           "系统错误，请重启手机",
                           "系统错误，请重启手机",
                           "当前版本不支持更新，请到市场上下载最新版本",
                           "未知错误，检查网络，检查磁盘空间后重启更新",
                           "当前的环境下载异常，请到市场下载最新版本",
                           "更新失败"};
  const char* english[] = {"Update Failed",
                           "Connection Error. Please Check your Internet Connection.",
                           "Connection Timeout. Please Check your Internet Connection.",
                           "Not Enough Storage Space. Please Make Room for the Update.",
                           "System Error. Please Try Again after Rebooting.",
                           "System Error. Please Try Again after Rebooting.",
                           "The Current Version is Too Old. Please Download the Latest Version.",
                           "Unknown Error. Try Again after Checking Your Internet Connection and Storage Space.",
                           "Connection Error. Please Get the Latest Version of the App.",
                           "Update Failed"};
  const auto zh = MakeErrorStrings(Chinese);
  const auto en = MakeErrorStrings(English);
  for (int type = 0; type <= 9; ++type) {
    EXPECT_EQ(zh->GetUpdateErrorString(static_cast<error_type>(type)), chinese[type]) << type;
    EXPECT_EQ(en->GetUpdateErrorString(static_cast<error_type>(type)), english[type]) << type;
  }
  EXPECT_EQ(zh->GetUpdateErrorString(static_cast<error_type>(-1)), "更新失败");
}

TEST(MarlovoFunction, AsksTheUtilityClassAndBuildsTheFirstExtractionPath) {
  using cp::android::Bridge;
  using cp::android::Call;
  using cp::android::Value;
  // Clears answers and journal first, because the next check needs a bridge that has no
  // application context to give.
  Bridge::Reset();
  EXPECT_EQ(MarlovoFunction::GetCurrentVersionApkPath(), std::nullopt) << "no context: none";
  Bridge::SetAnswer("currentActivity", "getApplicationContext", [](const Call&) { return Value(std::string("ctx")); });
  const char* cls = MarlovoFunction::kUtilityClass;
  // The answer error is a word the Java side may return in place of a path; it must turn into no
  // path, as the call with true as first argument checks.
  Bridge::SetAnswer(cls, "GetApkAbsPath", [](const Call&) { return Value(std::string("error")); });
  Bridge::SetAnswer(cls, "GetObbAbsPath", [](const Call&) { return Value(std::string("F")); });
  Bridge::SetAnswer(cls, "getVersionCode", [](const Call&) { return Value(std::string("123")); });
  Bridge::SetAnswer(cls, "getBundleId", [](const Call&) { return Value(std::string("B")); });
  EXPECT_EQ(MarlovoFunction::GetFirstExtractIfsPath(true, true), std::nullopt);
  // The path is put together from the answers: folder F, then main, version code 123 and bundle id
  // B, then the entry inside the package. The second argument chooses main or patch, and the
  // first, when false, takes the obb folder instead of the apk.
  EXPECT_EQ(MarlovoFunction::GetFirstExtractIfsPath(false, true), "apk://F/main.123.B.obb?assets/first_source.png");
  EXPECT_EQ(MarlovoFunction::GetFirstExtractIfsPath(false, false), "apk://F/patch.123.B.obb?assets/first_source.png");
  // The last recorded call must be a static one that received the context as its first argument.
  // ToText puts quotes around strings, hence the escaped ones.
  const auto calls = Bridge::Journal();
  EXPECT_TRUE(calls.back().isStatic);
  EXPECT_EQ(cp::android::ToText(calls.back().args.at(0)), "\"ctx\"");
  // A missing bundle id makes the whole result empty; no path with a gap in the file name is
  // returned.
  Bridge::SetAnswer(cls, "getBundleId", [](const Call&) { return Value(); });
  EXPECT_EQ(MarlovoFunction::GetFirstExtractIfsPath(false, true), std::nullopt);
  // An exception from the bridge ends as an empty result and does not reach the caller. The return
  // type is written out because a body that only throws would be deduced as returning void.
  Bridge::SetAnswer(cls, "GetApkAbsPath", [](const Call&) -> Value { throw std::runtime_error("gone"); });
  EXPECT_EQ(MarlovoFunction::GetCurrentVersionApkPath(), std::nullopt);
}

// A sample is the growth in size since the last one, taken once a full second has added up. Sizes
// 100, 300, 600, 1000 and 1500 give samples 100 to 500, weighted 1, 4, 9, 16 and 25 from oldest to
// newest: 22500 / 55 = 409, rounded down.
TEST(SpeedCounter, WeightsTheNewestSamplesMost) {
  MarlovoSpeedCounter c;
  EXPECT_EQ(c.GetSpeed(), 0u);
  c.StartSpeedCounter();
  std::size_t samples = 0;
  for (uint32_t size : {100u, 300u, 600u, 1000u, 1500u}) {
    c.SetSize(size);
    // Two halves add up to exactly 1.0 in floating point, so the second step reaches the threshold
    // without a rounding error.
    c.SpeedCounter(0.5f);
    EXPECT_EQ(c.mSpeedCountList.size(), samples) << "half a second: no sample yet";
    c.SpeedCounter(0.5f);
    ++samples;
  }
  EXPECT_EQ(c.GetSpeed(), 409u);  // samples 100..500: 22500 / 55
  EXPECT_EQ(c.GetCurrentSpeed(), 500u);
  // 2100 - 1500 adds a sample of 600. The list holds five, so 100 leaves and 200 becomes the
  // oldest.
  c.SetSize(2100);
  c.SpeedCounter(1.0f);
  EXPECT_EQ(c.mSpeedCountList.front(), 200u) << "a sixth sample drops the oldest";
  c.StopSpeedCounter();
  // Once stopped, even a step of five seconds takes no sample, and the list and the current speed
  // stay empty.
  c.SpeedCounter(5.0f);
  EXPECT_TRUE(c.mSpeedCountList.empty());
  EXPECT_EQ(c.GetCurrentSpeed(), 0u);
}

// The baseline of 50000 survives the stop and the new start. In 32-bit unsigned arithmetic 1200 -
// 50000 would be 4294918496, so a smaller size is taken whole as the sample and becomes the new
// baseline.
TEST(SpeedCounter, ASizeBelowTheBaselineCountsAsARestart) {
  MarlovoSpeedCounter c;
  c.StartSpeedCounter();
  c.SetSize(50000);
  c.SpeedCounter(1.0f);
  c.StopSpeedCounter();  // a retry: the download starts over
  c.StartSpeedCounter();
  c.SetSize(1200);
  c.SpeedCounter(1.0f);
  EXPECT_EQ(c.GetCurrentSpeed(), 1200u) << "not a wrap around 2^32";
  EXPECT_EQ(c.lastCurrentSize, 1200u);

  QuadrinUpdateSpeedCounter q;
  q.SetSize(700);
  q.StartSpeedCounter();
  // A step of zero seconds is enough here, while MarlovoSpeedCounter has to collect a full second
  // first.
  q.SpeedCounter(0.0f);
  EXPECT_EQ(q.GetCurrentSpeed(), 700u) << "the first step after a start samples the whole size at once";
}

TEST(SpeedCounter, VantorMeasuresBetweenClockReadings) {
  // Replaces the clock by a value that moves only when the test moves it, so the intervals are
  // exact.
  struct Fixed : VantorMarlovoSpeedCounter {
    Clock::time_point now{};
    Clock::time_point getCurrentTime() const override { return now; }
  } v;
  EXPECT_EQ(v.GetDownloadSpeed(1024), 0);
  // Same size and same time: the answer must be 0, not the NaN that 0 / 0 would give.
  EXPECT_EQ(v.GetDownloadSpeed(1024), 0);
  v.now += std::chrono::milliseconds(500);
  // 512 bytes in 500 ms are half a KB in half a second, so the speed is in KB per second.
  EXPECT_DOUBLE_EQ(v.GetDownloadSpeed(1024 + 512), 1.0);
  EXPECT_EQ(v.GetTimeInterval(), "500");
  EXPECT_TRUE(std::isinf(v.GetDownloadSpeed(4096))) << "two sizes within one clock reading";
  EXPECT_DOUBLE_EQ(v.GetAverageSpeed(), 0.5);  // the infinite reading adds nothing to the total
  // Clears what the average is built from but not the interval, which is still the 0 ms of the
  // infinite reading and no longer the 500 of the one before.
  v.ResetSpeedCounter();
  EXPECT_EQ(v.GetAverageSpeed(), 0);
  EXPECT_EQ(v.GetTimeInterval(), "0") << "the interval of the last reading stays";
}

namespace {
// Stands in for the real manager and keeps only the two host objects, so the test can compare them
// with what it passed to the factory. The other methods do nothing or return fixed values.
struct FakeMgr : MarlovoMgrInterface {
  std::shared_ptr<MarlovoCallBackInterface> cb;
  std::shared_ptr<MarlovoDateInterface> date;
  bool InitUpdateMgr(const UpdateInitInfo&, bool, StringInitType) override { return true; }
  bool UninitUpdateMgr() override { return true; }
  bool StartUpdateService() override { return true; }
  bool Continue() override { return true; }
  bool StopUpdateService() override { return true; }
  void DriveUpdateService() override {}
  uint32_t GetCurrentDownSpeed() override { return 0; }
  void SetNeedFirstExtract(bool) override {}
  void SetIOSBGDownloadAttribute(bool, bool, uint32_t, uint32_t) override {}
  void DynamicAdjustMarlovoSystemParameter(SystemParameterKey, const std::string&) override {}
  bool GetSubpatchNewVersion(uint32_t, const std::string&, uint64_t&) override { return false; }
  bool GetProgressDetail(uint32_t&, uint32_t&, uint64_t&, uint64_t&) override { return false; }
  void SetCallBack(std::shared_ptr<MarlovoCallBackInterface> c) override { cb = std::move(c); }
  void SetDateMgr(std::shared_ptr<MarlovoDateInterface> d) override { date = std::move(d); }
};
struct NoCallbacks : MarlovoCallBackInterface {
  void OnNoticeNewVersionInfo(NewVersionInfo) override {}
  void OnUpdateProgressInfo(VERSIONSTAGE, const std::string&, uint64_t, uint64_t, bool) override {}
  void OnUpdateMessageBoxInfo(const std::string&, MessageBoxType, bool, uint32_t) override {}
  void OnNoticeInstallApk(const OptString&) override {}
  void OnNoticeUpdateSuccess() override {}
  void OnNoticeChangeSourceVersion(const OptString&) override {}
  void OnNoticeFirstExtractSuccess() override {}
  void OnNoticeServerCfgInfo(const OptString&) override {}
  uint8_t OnNoticeSourceExtract() override { return 1; }
  uint8_t OnNoticeNextAction(NOTICEACTIONTYPE) override { return 1; }
  void OnActionMsgArrive(const OptString&) override {}
};
struct NoDates : MarlovoDateInterface {
  std::string GetUpdateTempPath() override { return ""; }
  std::string GetUpdateSourceSavePath() override { return ""; }
  std::string GetUserDateString() override { return ""; }
  std::string GetCurrentSourceVersion() override { return ""; }
  std::string GetCurrentProgramVersion() override { return ""; }
  std::string GetUpdateQuadrinPath() override { return ""; }
};
}  // namespace

// The manager is made on the first call that has both host objects, and later calls return that
// same one. A null argument is refused before the maker runs, which is why made is still 0 after
// two attempts.
TEST(MarlovoFactory, MakesOneManagerAndHandsItItsHostObjects) {
  int made = 0;
  MarlovoFactory::SetManagerMaker([&] {
    ++made;
    return std::make_shared<FakeMgr>();
  });
  MarlovoFactory factory;
  auto cb = std::make_shared<NoCallbacks>();
  auto dates = std::make_shared<NoDates>();
  EXPECT_FALSE(factory.CreateMarlovoMgr(nullptr, dates));
  EXPECT_FALSE(factory.CreateMarlovoMgr(cb, nullptr));
  EXPECT_EQ(made, 0);
  auto mgr = factory.CreateMarlovoMgr(cb, dates);
  ASSERT_TRUE(mgr);
  // The cast is unchecked and holds because the maker above returns nothing but FakeMgr.
  EXPECT_EQ(static_cast<FakeMgr&>(*mgr).cb, cb);
  EXPECT_EQ(static_cast<FakeMgr&>(*mgr).date, dates);
  EXPECT_EQ(factory.CreateMarlovoMgr(std::make_shared<NoCallbacks>(), dates), mgr);
  // The factory holds the callback weakly, so the caller or the manager has to keep it alive.
  // Locking it must still give the first object.
  EXPECT_EQ(factory.mCallBackImp.lock(), cb) << "the second call's arguments are ignored";
  EXPECT_EQ(factory.GetMarlovoMgr(), mgr);
  EXPECT_EQ(made, 1);
  // The maker is shared by all factories and captures made by reference, so it must be taken out
  // before this function returns.
  MarlovoFactory::SetManagerMaker(nullptr);
}

}  // namespace cloud_update_texts_test
