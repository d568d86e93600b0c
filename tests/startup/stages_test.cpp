// The start-up's components one by one, under the engine's virtual clock.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Prefs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/VideoPlayer.h"
#include "platform/web/support/LoopbackServer.h"
#include "startup/MarlovoVersionHelper.h"
#include "startup/SplashScreen.h"
#include "startup/StageBehaviours.h"
#include "startup/StartupUi.h"

using namespace VozIrarozari;
using cp::engine::Engine;
using cp::engine::Prefs;
using cp::engine::Scenode;
namespace fs = std::filesystem;

namespace {

// Drives the start-up's components one at a time and checks when their callbacks come and what
// they leave behind on disk and in the preference store. Tests build nodes by hand, start a
// component, then pump engine frames until a callback or a frame bound, so game time is virtual
// while the file work runs in real time. The engine, the preferences and the application paths are
// process-wide, so a test has to set the state it depends on. The clock handed back here belongs
// to the engine, and the reference is good only until another clock is set.
cp::engine::VirtualClock& UseVirtualClock() {
  auto clock = std::make_unique<cp::engine::VirtualClock>(30);
  auto* raw = clock.get();
  Engine::Get().SetClock(std::move(clock));
  return *raw;
}

// Runs frames (sleeping a little for worker threads) until `done` or a bound; returns the frames run.
int RunUntil(const std::function<bool()>& done, int maxFrames = 2000) {
  // The condition is tested after each frame, so at least one frame runs even if it already holds.
  // A condition that is never true makes this a plain "run exactly maxFrames frames"; with
  // maxFrames 0 it runs none and returns -1.
  for (int i = 1; i <= maxFrames; ++i) {
    Engine::Get().RunFrame();
    if (done()) return i;
    // Real time has to pass here: virtual frames alone could use up the bound before a worker
    // thread has been scheduled.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return -1;
}

TEST(SplashScreen, CompletesOnceAtTheClipEndOrTheTimeLimit) {
  struct Case {
    double clip;
    float maxDuration;
    double timeScale;
    double endsAt;  // seconds of real time
  } cases[] = {
      {0.5, 10, 1, 0.5},
      {20, 2, 1, 2},
      {20, 2, 0, 2},  // a stopped game clock does not hold the splash
      {1, 1, 1, 1},   // clip end and limit together: still once
  };
  auto& clock = UseVirtualClock();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clip);
    clock.SetTimeScale(c.timeScale);
    auto* node = Scenode::Create("Splash");
    node->AddComponent<cp::ui::VideoPlayer>()->SetClip("splash", c.clip);
    auto* cover = node->AddComponent<cp::ui::RawImage>();
    // Switched off first, so that finding it enabled below proves that adding the splash component
    // turned it on, before any call to PlaySplash.
    cover->SetEnabled(false);
    auto* splash = node->AddComponent<SplashScreen>();
    splash->maxDuration = c.maxDuration;
    EXPECT_TRUE(cover->Enabled());
    int calls = 0;
    // Measured in real time, since a time scale of 0 stops game time. The expected end is the
    // smaller of clip and limit: clip 20 with limit 2 ends at 2, clip 0.5 with limit 10 at 0.5.
    const double start = clock.RealtimeSinceStartup();
    // Stays at -1 if the callback never comes, so the time check below fails as well as the count.
    double at = -1;
    splash->PlaySplash([&] {
      ++calls;
      at = clock.RealtimeSinceStartup() - start;
    });
    RunUntil([&] { return calls > 0; }, 1000);
    // Keeps running after the first completion, so that a second call, as when clip end and limit
    // coincide, would be counted.
    RunUntil([] { return false; }, 60);
    EXPECT_EQ(calls, 1);
    EXPECT_NEAR(at, c.endsAt, 0.1);
    EXPECT_TRUE(splash->IsComplete());
    EXPECT_FALSE(node->ActiveSelf());
    cp::engine::DestroyImmediate(node);
  }
}

TEST(UpdateConfirm, ButtonsAndTexts) {
  auto* node = Scenode::Create("Dialog");
  auto* d = node->AddComponent<UpdateConfirm>();
  auto* title = Scenode::Create("Title", node)->AddComponent<cp::ui::Text>();
  auto* ok = Scenode::Create("Ok", node);
  auto* cancel = Scenode::Create("Cancel", node);
  ok->AddComponent<cp::ui::Button>();
  cancel->AddComponent<cp::ui::Button>();
  d->ui.titleText = title;
  d->ui.confirmButton = ok;
  d->ui.cancelButton = cancel;

  std::vector<std::string> heard;
  UpdateConfirmData first;
  first.textTitle = "one";
  // Left at its default in the second request, which is why the cancel button has to come back
  // there: the dialog is reused, and each Show must set the button's state again.
  first.onlyConfirmButton = true;
  first.onConfirm = [&] { heard.push_back("confirm1"); };
  first.onCancel = [&] { heard.push_back("cancel1"); };
  d->Show(first);
  EXPECT_TRUE(d->IsShown());
  EXPECT_FALSE(cancel->ActiveSelf());
  EXPECT_EQ(title->GetText(), "one");

  UpdateConfirmData second;  // no title: the old one stays
  second.onConfirm = [&] { heard.push_back("confirm2"); };
  second.onCancel = [&] { heard.push_back("cancel2"); };
  d->Show(second);
  EXPECT_TRUE(cancel->ActiveSelf());
  EXPECT_EQ(title->GetText(), "one");
  ok->GetComponent<cp::ui::Button>()->Click();
  cancel->GetComponent<cp::ui::Button>()->Click();
  // Only the second pair is heard: Show replaces the callbacks of the request before it, even
  // though the dialog was never hidden in between.
  EXPECT_EQ(heard, (std::vector<std::string>{"confirm2", "cancel2"}));
  EXPECT_TRUE(d->IsShown());  // buttons do not hide the dialog by themselves
  EXPECT_EQ(d->ShowCount(), 2);
  d->Hide();
  EXPECT_FALSE(d->IsShown());
}

TEST(UpdateProgressBar, HidesAsAWholeOnceEveryPartIsHidden) {
  auto* node = Scenode::Create("Progress");
  auto* p = node->AddComponent<UpdateProgressBar>();
  p->ui.bar = Scenode::Create("Bar", node)->AddComponent<cp::ui::Slider>();
  p->ui.upperMiddleText = Scenode::Create("Upper", node)->AddComponent<cp::ui::Text>();
  p->ui.lowerLeftText = Scenode::Create("Left", node)->AddComponent<cp::ui::Text>();
  p->ui.lowerRightText = Scenode::Create("Right", node)->AddComponent<cp::ui::Text>();

  p->Hide(false);
  p->SetProgress(0.25f);
  EXPECT_TRUE(node->ActiveSelf());
  EXPECT_FLOAT_EQ(p->ui.bar->Value(), 0.25f);
  p->SetUpperMiddleTip("up");
  // From here the parts go one by one: bar, lower pair, upper text. The node itself may only go
  // inactive with the last of them.
  p->HideProgressBar();
  EXPECT_TRUE(node->ActiveSelf());
  p->HideLowerTips();
  EXPECT_TRUE(node->ActiveSelf());  // the upper text still shows
  p->HideUpperMiddleTip();
  EXPECT_FALSE(node->ActiveSelf());
  // Setting one part wakes the whole node again. The two lower texts show as a pair, so the left
  // one returns with the right, while the bar stays hidden until it is asked for.
  p->SetLowerRightTip("right");
  EXPECT_TRUE(node->ActiveSelf());
  EXPECT_TRUE(p->ui.lowerLeftText->Node()->ActiveSelf());
  EXPECT_FALSE(p->ui.bar->Node()->ActiveSelf());
}

// A persistent folder with a content cache and update-service files.
class StageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    persistent = dir.path() / "persistent";
    streaming = dir.path() / "streaming";
    fs::create_directories(persistent / "aa" / "sub");
    fs::create_directories(streaming);
    for (const char* f : {"aa/a.bundle", "aa/sub/b.bundle", "filelist.json", "first_source.ifs.res", "old.apk"})
      cp::testing::WriteFile(persistent / f, "x");
    cp::engine::Application::SetPersistentDataPath(persistent.string());
    cp::engine::Application::SetStreamingAssetsPath(streaming.string());
    cp::engine::Application::SetVersion("1.4.2");
    UseVirtualClock();
    root = Scenode::Create("Root");
  }

  std::string resDir() const { return (persistent / "aa").string(); }

  cp::testing::TempDir dir;
  fs::path persistent, streaming;
  Scenode* root = nullptr;
};

TEST_F(StageTest, LaunchCheckCallbackWaitsForCleanUpAndPermission) {
  struct Case {
    bool firstRun;
    int allowAfterFrames;
  } cases[] = {{false, 0}, {false, 5}, {true, 0}, {true, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.firstRun) + "/" + std::to_string(c.allowAfterFrames));
    // Clears the marks the previous row left. The bundle is written again too, since a first-run
    // row deletes it; the files beside the cache are not, so they are checked only after the loop.
    Prefs::DeleteAll();
    cp::testing::WriteFile(persistent / "aa" / "a.bundle", "x");
    MarlovoVersionHelper::SetFirstPackageSign();
    MarlovoVersionHelper::SetResVersion("1.4.2.7");
    if (!c.firstRun) MarlovoVersionHelper::SetNotFirstRunAfterInstall();

    auto* check = LauchCheckBehaviour::Create(root);
    int calls = 0;
    // Stands for the controller still holding the stage back. It must be set before the start, or
    // the callback could come as soon as the check is finished.
    check->m_allowCallback = false;
    check->StartLauchCheck([&] { ++calls; }, resDir());
    EXPECT_EQ(check->m_isFinish.load(), !c.firstRun);  // nothing to clean: done at once
    RunUntil([] { return false; }, c.allowAfterFrames);
    RunUntil([&] { return check->m_isFinish.load(); });
    // One more frame after the finish gives a callback that ignores the permission the chance to
    // show itself.
    Engine::Get().RunFrame();
    EXPECT_EQ(calls, 0);  // never before the controller allows it
    // The first-run mark is still untouched while permission is withheld; it changes only after
    // the hand-over is allowed.
    EXPECT_TRUE(MarlovoVersionHelper::IsFirstRunAfterInstall() == c.firstRun);

    check->m_allowCallback = true;
    check->StartLauchCheck([&] { ++calls; }, resDir());  // "already checked": only the callback again
    EXPECT_EQ(calls, 0);
    Engine::Get().RunFrame();
    // Both starts passed a callback that raises the same counter, so 1 also shows that the first
    // one is not called in addition to the second.
    EXPECT_EQ(calls, 1);
    RunUntil([] { return false; }, 3);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(MarlovoVersionHelper::IsFirstRunAfterInstall());
    EXPECT_EQ(fs::exists(persistent / "aa" / "a.bundle"), !c.firstRun);
    // The clean-up removed the first-package files, so their mark must not survive it.
    EXPECT_EQ(MarlovoVersionHelper::NeedFirstPackageExtract(), c.firstRun);
    EXPECT_EQ(MarlovoVersionHelper::GetResVersion(), c.firstRun ? "1.4.2.0" : "1.4.2.7");
    cp::engine::DestroyImmediate(check->Node());
  }
  EXPECT_FALSE(fs::exists(persistent / "filelist.json"));
  EXPECT_FALSE(fs::exists(persistent / "first_source.ifs.res"));
  EXPECT_FALSE(fs::exists(persistent / "old.apk"));
  // The clean-up deletes files but leaves the folder tree standing.
  EXPECT_TRUE(fs::is_directory(persistent / "aa" / "sub"));
}

// Another process holding the preference store: the first-run clean-up must not delete files whose marks
// it cannot clear, must say so, must still hand over, and must not stall the frame on every write.
TEST_F(StageTest, LockedStorePostponesTheFirstRunCleanUpWithoutStalling) {
  const std::string store = (persistent / "prefs.sqlite3").string();
  ASSERT_TRUE(Prefs::Open(store));
  // Both marks are written before the lock is taken, so there is something the clean-up would have
  // to clear and cannot.
  MarlovoVersionHelper::SetFirstPackageSign();
  MarlovoVersionHelper::SetResVersion("1.4.2.7");
  // A second connection in this process serves as the other process, because SQLite's locks hold
  // between connections. The exclusive transaction takes its lock at once, without waiting for a
  // first write.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(store.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  cp::engine::LogCapture log;

  auto* check = LauchCheckBehaviour::Create(root);
  int calls = 0;
  check->m_allowCallback = true;
  // A steady clock is used because the virtual one would not show a thread blocked on the
  // database.
  const auto t0 = std::chrono::steady_clock::now();
  check->StartLauchCheck([&] { ++calls; }, resDir());
  ASSERT_GT(RunUntil([&] { return calls == 1; }), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(500));
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Error, "Preference store: deleting"));
  EXPECT_TRUE(log.Contains(cp::engine::LogType::Error, "first-run clean-up postponed"));
  for (const char* f : {"aa/a.bundle", "filelist.json", "first_source.ifs.res", "old.apk"})
    EXPECT_TRUE(fs::exists(persistent / f)) << f;

  // The lock has to go before the marks are read back, or the checks below would meet it too.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  // False means that the first-package mark survived, which matches the files still being there.
  EXPECT_FALSE(MarlovoVersionHelper::NeedFirstPackageExtract());
  EXPECT_EQ(MarlovoVersionHelper::GetResVersion(), "1.4.2.7");
  EXPECT_TRUE(MarlovoVersionHelper::IsFirstRunAfterInstall());  // the next start cleans up
  cp::engine::DestroyImmediate(check->Node());
  // The open store lies in this test's temporary folder, so it is not left open for the tests that
  // follow.
  Prefs::Close();
}

TEST_F(StageTest, FirstPackageCopyFinishesOnceAndMarksOnlyAFullCopy) {
  // Packaged files carry an extra ".png" that the copy drops: "filelist.json.png" arrives as
  // "filelist.json".
  cp::testing::WriteFile(streaming / "first_source.ifs.res.png", "first");
  cp::testing::WriteFile(streaming / "filelist.json.png", "list");  // filelistcheck.res.png is missing
  auto* copy = CopyFirstSourceResBehavior::Create(root);
  int calls = 0;
  copy->CopyFirstSourceRes([&] { ++calls; });
  RunUntil([&] { return calls > 0; });
  RunUntil([] { return false; }, 10);
  EXPECT_EQ(calls, 1);
  // A missing file does not hold up the callback, but the mark is withheld, so the next call
  // copies again.
  EXPECT_TRUE(MarlovoVersionHelper::NeedFirstPackageExtract());
  EXPECT_EQ(cp::testing::ReadFile(persistent / "first_source.ifs.res"), "first");
  EXPECT_EQ(cp::testing::ReadFile(persistent / "filelist.json"), "list");
  EXPECT_FALSE(fs::exists(persistent / "filelistcheck.res"));

  cp::testing::WriteFile(streaming / "filelistcheck.res.png", "check");
  copy->CopyFirstSourceRes([&] { ++calls; });
  RunUntil([&] { return calls > 1; });
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(MarlovoVersionHelper::NeedFirstPackageExtract());
  EXPECT_EQ(cp::testing::ReadFile(persistent / "filelistcheck.res"), "check");

  // Removing a copied file makes the third call telling: if it copied anything, the file would be
  // back after the ten frames.
  fs::remove(persistent / "filelist.json");
  copy->CopyFirstSourceRes([&] { ++calls; });  // marked: finishes at once, copies nothing
  // Checked before any frame runs: with the mark set, the callback comes from inside the call
  // itself.
  EXPECT_EQ(calls, 3);
  RunUntil([] { return false; }, 10);
  EXPECT_FALSE(fs::exists(persistent / "filelist.json"));
}

TEST_F(StageTest, IntegrityCheckWipesAnInvalidatedCacheThenClearsTheVersion) {
  // The valid version has to come first, because the invalid row wipes the bundle that both rows
  // look for.
  for (const char* stored : {"1.4.2.9", MarlovoVersionHelper::InvalidHotResVersion}) {
    SCOPED_TRACE(stored);
    MarlovoVersionHelper::SetResVersion(stored);
    const bool invalid = std::string(stored) == MarlovoVersionHelper::InvalidHotResVersion;
    auto* check = ResIntegrityCheckBehaviour::Create(root);
    int calls = 0;
    check->StartResIntegrityCheck([&] { ++calls; }, resDir());
    EXPECT_EQ(calls, 0);  // the callback comes from the frame, never from inside the start
    RunUntil([&] { return calls > 0; });
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(fs::exists(persistent / "aa" / "sub" / "b.bundle"), !invalid);
    EXPECT_EQ(MarlovoVersionHelper::GetResVersion(), invalid ? "1.4.2.0" : stored);
    EXPECT_EQ(Prefs::GetString(MarlovoVersionHelper::GetResVersionKey()), invalid ? "" : stored);
  }
}

// A stage component that never woke (its node inactive) gets no OnDestroy: destroying it while its clean-up
// worker runs must still wait for the worker rather than end the process.
TEST_F(StageTest, DestroyingAStageThatNeverWokeWaitsForItsWorker) {
  auto* hidden = Scenode::Create("Hidden", root);
  hidden->SetActive(false);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // The reset must precede the version: the other way round it would erase the invalid mark that
    // gives the integrity check something to wipe in the second round.
    Prefs::DeleteAll();  // a first run: the launch check cleans up on a worker
    MarlovoVersionHelper::SetResVersion(MarlovoVersionHelper::InvalidHotResVersion);
    auto* node = Scenode::Create("Stage", hidden);
    if (i == 0) {
      node->AddComponent<LauchCheckBehaviour>()->StartLauchCheck([] {}, resDir());
    } else {
      node->AddComponent<ResIntegrityCheckBehaviour>()->StartResIntegrityCheck([] {}, resDir());
    }
    // No expectation follows, as the result is that the process is still running after both
    // rounds.
    cp::engine::DestroyImmediate(node);
  }
}

TEST(MarlovoVersionHelper, KeysAndDefaults) {
  cp::engine::Application::SetVersion("2.0.1");
  MarlovoVersionHelper::SetBuildStamp("250102030405");
  // Only the first-run key includes the build stamp; the other keys depend on the version alone.
  // That is why a new stamp further down brings the first run back.
  EXPECT_EQ(MarlovoVersionHelper::GetFirstRunKey(), "FirstRunAfterInstall_2.0.1.0_250102030405");
  EXPECT_EQ(MarlovoVersionHelper::GetResVersionKey(), "SOURCEVERSION_KEY-2.0.1.0");
  EXPECT_EQ(MarlovoVersionHelper::GetFirstPackageSign(), "2.0.1.0-firstPackage");
  // The space after the dash is part of the key; without it, values already stored would no longer
  // be found.
  EXPECT_EQ(MarlovoVersionHelper::GetAppVersionKey(), "APPVERSION_KEY- 2.0.1.0");
  EXPECT_EQ(MarlovoVersionHelper::gitTimeStamp().size(), 12u);

  EXPECT_EQ(MarlovoVersionHelper::GetResVersion(), "2.0.1.0");
  MarlovoVersionHelper::SetResVersion("2.0.1.5");
  EXPECT_EQ(MarlovoVersionHelper::GetResVersion(), "2.0.1.5");
  // An empty stored version counts as none, so the default returns.
  MarlovoVersionHelper::SetResVersion("");
  EXPECT_EQ(MarlovoVersionHelper::GetResVersion(), "2.0.1.0");

  EXPECT_TRUE(MarlovoVersionHelper::IsFirstRunAfterInstall());
  MarlovoVersionHelper::SetNotFirstRunAfterInstall();
  EXPECT_FALSE(MarlovoVersionHelper::IsFirstRunAfterInstall());
  MarlovoVersionHelper::SetBuildStamp("250102030406");  // a new build of the same version
  EXPECT_TRUE(MarlovoVersionHelper::IsFirstRunAfterInstall());

  // With no application version stored there is nothing to differ from, so this is no update. Once
  // "2.0.0" is stored, "2.0.1" counts as one and "2.0.0" does not.
  EXPECT_FALSE(MarlovoVersionHelper::IsOverrideInstallAppOrApkUpdate("2.0.1"));
  Prefs::SetString(MarlovoVersionHelper::GetAppVersionKey(), "2.0.0");
  EXPECT_TRUE(MarlovoVersionHelper::IsOverrideInstallAppOrApkUpdate("2.0.1"));
  EXPECT_FALSE(MarlovoVersionHelper::IsOverrideInstallAppOrApkUpdate("2.0.0"));
  // The flag outweighs the comparison: "2.0.0" still equals the stored version, yet the answer
  // turns true.
  MarlovoVersionHelper::EnableInstallNewAppFlag();
  EXPECT_TRUE(MarlovoVersionHelper::IsOverrideInstallAppOrApkUpdate("2.0.0"));
}

}  // namespace
