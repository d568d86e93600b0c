// The update layer's companions as a script reaches them by name: the speed counters, the archive access over a
// real folder archive of the stand-in, and the former copy of the update component bridge.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/host/JsEnv.h"
#include "core/host/JsLoader.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/engine/Application.h"
#include "platform/sdk/YandleControl.h"

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_update_script_test {

namespace fs = std::filesystem;
namespace ctl = cp::sdk::yandle;

namespace {

// Each test runs on a new fixture object with its own script environment, so nothing a script
// leaves in its globals reaches the next test. The scripts check themselves: a mismatch throws
// inside the script, and the C++ side asserts that Eval lets no exception out.
class UpdateScript : public ::testing::Test {
 protected:
  void SetUp() override {
    // The call journal outlives a single test, so it is cleared first. Two tests compare their
    // VKRAN entries in full and would otherwise fail on calls left by an earlier one.
    ctl::Reset();
    cp::assets::BuiltinResources::Instance().SetRoot(std::string(CP_SOURCE_DIR) + "/content");
    // Makes root and archive along with cards. The streams below create files but no folders, so
    // this has to come before them.
    fs::create_directories(archive / "cards");
    // Thirteen bytes, which the archive test relies on: it expects size 13, and its read of 4
    // bytes at offset 4 gives OF-S. The temporary stream closes at the end of the statement, so
    // the content is written out before a script looks at it.
    std::ofstream(archive / "cards/ace.txt", std::ios::binary) << "ACE-OF-SPADES";
    // The three leading bytes are the UTF-8 byte order mark, which ReadAllText must drop to give
    // plain hand. The last escape ends before h only because h is no hex digit; a text starting
    // with a to f would be drawn into it.
    std::ofstream(root / "bom.txt", std::ios::binary) << "\xEF\xBB\xBFhand";
    cp::engine::Application::SetPersistentDataPath((root / "persistent").string());
    fs::create_directories(root / "persistent");
    env = std::make_unique<Jaspel::JsEnv>(std::make_shared<VozIrarozari::JsLoader>(), -1);
    // The paths go unescaped into single-quoted script literals, so they must hold no quote and no
    // backslash. Being set on globalThis, they are visible to the later Eval of the test body.
    env->Eval("globalThis.archive = '" + archive.string() + "'; globalThis.root = '" + root.string() + "';", "paths");
  }
  // The environment is released before its folder is deleted, so no script object outlives the
  // files it works on. The error code overload keeps a failed removal from throwing out of the
  // teardown.
  void TearDown() override {
    env.reset();
    std::error_code ec;
    fs::remove_all(root, ec);
  }

  // The process id keeps test processes running side by side apart. Tests within one process share
  // the name and depend on TearDown to remove the folder between them.
  fs::path root = fs::temp_directory_path() / ("cp-upscript-" + std::to_string(::getpid()));
  // Must stay declared below root, since members are initialised in declaration order and this one
  // is built from it.
  fs::path archive = root / "archive";
  std::unique_ptr<Jaspel::JsEnv> env;
};

}  // namespace

// With size 1000 and an old baseline of 400, the first sample is 1000 only if the start has set
// the baseline to 0; a kept baseline would give 600. The comparison is strict, so a bigint
// returned where a number is expected fails too.
TEST_F(UpdateScript, SpeedCountersSampleAsTheirKindsDo) {
  EXPECT_NO_THROW(env->Eval(std::string(R"({
    const M = hostside.Nubrex.Marlovo;
    const expect = (what, got, want) => { if (got !== want) throw new Error(what + ' is ' + got + ', not ' + want); };
    // The former kind forgets the last size at a start: its first step samples the whole size at once.
    const q = new M.QuadrinUpdateSpeedCounter();
    q.SetSize(1000); q.lastCurrentSize = 400; q.StartSpeedCounter();
    expect('quadrin baseline', q.lastCurrentSize, 0);
    expect('quadrin timer', q.timer, 0);
    q.SpeedCounter();
    expect('quadrin sample', q.GetCurrentSpeed(), 1000);
    expect('quadrin speed', q.GetSpeed(), 1000);
    q.StopSpeedCounter();
    expect('stopped', q.doTimer, false);
    expect('stopped speed', q.GetSpeed(), 0);
    const m = new M.MarlovoSpeedCounter();
    m.lastCurrentSize = 400; m.StartSpeedCounter();
    expect('marlovo baseline kept', m.lastCurrentSize, 400);
    const v = new M.VantorMarlovoSpeedCounter();
    expect('first reading', v.GetDownloadSpeed(1000n), 0);
    expect('interval', v.GetTimeInterval(), 'null');
    expect('average', v.GetAverageSpeed(), 0);
    v.ResetSpeedCounter();
  })"),
                            "counters"));
}

// 4294967295 is the largest 32-bit unsigned value and stands for no file: it comes back before
// Init, and again as the size after Uninit although the id was valid before. Read takes its buffer
// and length as reference cells, and the script looks at both cells after the call to find the
// result.
TEST_F(UpdateScript, TheArchiveAccessReadsAFolderArchive) {
  EXPECT_NO_THROW(env->Eval(std::string(R"({
    const M = hostside.Nubrex.Marlovo;
    const expect = (what, got, want) => { if (got !== want) throw new Error(what + ' is ' + got + ', not ' + want); };
    const factory = new M.MarlovoIFSDataFactory();
    const access = factory.CreateMarlovoDataMgr();
    if (factory.mMarlovoDataIfsMgr !== access) throw new Error('the latest is not kept');
    expect('before init', access.GetFileId('cards/ace.txt'), 4294967295);
    const info = new M.DataIFSInitInfo();
    info.ifspath = archive; info.ifsname = 'first_source.ifs'; info.isHasPwd = false;
    expect('init', access.Init(info), true);
    const ace = access.GetFileId('cards/ace.txt');
    expect('name', access.GetFileName(ace), 'cards/ace.txt');
    expect('size', access.GetFileSize(ace), 13);
    expect('directory', access.IsDirectory(access.GetFileId('cards')), true);
    expect('newest', access.IsFileNewestInIFS('x'), true);
    expect('error', access.GetLastError(), 0);
    const path = access.GetIFSPath(false);
    if (path !== null && typeof path !== 'string') throw new Error('path is ' + typeof path);
    const buff = jaspel.$ref(new ArrayBuffer(4));
    const length = jaspel.$ref(4);
    expect('read', access.Read(ace, 4n, buff, length), true);
    expect('read length', jaspel.$unref(length), 4);
    expect('read bytes', String.fromCharCode(...new Uint8Array(jaspel.$unref(buff))), 'OF-S');
    expect('uninit', access.Uninit(), true);
    expect('after uninit', access.GetFileSize(ace), 4294967295);
  })"),
                            "archive"));
}

// The package given to the version object leaves no entry in the expected journal; only the one
// added through the manager, with id 9, does. The manager calls must lie between
// CreateCppVersionManager and DeleteCppVersionManager.
TEST_F(UpdateScript, TheFormerBridgeKeepsPackagesAndSetsTheBackgroundAttribute) {
  EXPECT_NO_THROW(env->Eval(std::string(R"({
    const Y = hostside.Quadrin.YandleMobile;
    const expect = (what, got, want) => { if (got !== want) throw new Error(what + ' is ' + got + ', not ' + want); };
    const version = new Y.YandleMobileVersion();
    version.AddPackageInfo(1, 7n, '1.0.0');
    version.Reset();
    expect('last error', version.GetLastErr(), 0);
    const mgr = new Y.VersionMgr();
    mgr.CreateCppVersionManager();
    mgr.MgrSetIOSBGDownloadAttribute(true, false, 30, 3);
    expect('add package', mgr.MgrAddPackageInfo(1, 9n, '2.0.0'), true);
    mgr.MgrDynamicAdjustMarlovoSystemParameter(Y.SystemParameterKey.MaxDownloadSpeed, '1024');
    const size = jaspel.$ref(0n);
    mgr.MgrGetSubpatchNewVesion(1, '1.0.0', size);
    mgr.DeleteCppVersionManager();
    expect('plug-in', Y.YandlePluginName.pluginName, 'nubrex');
    const info = new Y.YandleMobileErrorCodeCheck().CheckYandleErrorCode(0);
    expect('decoded', typeof info.m_nErrorType, 'number');
    expect('stage', Y.VERSIONSTAGE.VS_SourceDownload, 95);
    expect('second module', Y.second_module.second_module_filelist_check_action, 11);
    const F = Y.YandleFileManager;
    const bom = F.CombinePath(root, 'bom.txt');
    expect('exists', F.IsFileExist(bom), true);
    expect('text', F.ReadAllText(bom), 'hand');
    expect('missing', F.ReadAllText(F.CombinePath(root, 'none.txt')), '');
  })"),
                            "former"));
  std::vector<std::string> entries;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  // Entries with other names are left out of the comparison.
  for (const auto& c : ctl::Calls().All())
    if (c.entry.rfind("VKRAN", 0) == 0) {
      std::string line = c.entry;
      for (std::size_t i = 1; i < c.args.size(); ++i) line += " " + c.args[i];  // past the manager handle
      entries.push_back(line);
    }
  // The comparison covers order and number, so one extra, missing or swapped VKRAN call fails the
  // test. Booleans are recorded as 1 and 0.
  const std::vector<std::string> want = {
      "VKRANCreateVersionManager",         "VKRANVersionManagerSetIOSBGDownloadAttribute 1 0 30 3",
      "VKRANAddPackageInfo 1 9 2.0.0",     "VKRANDynamicAdjustMarlovoSystemParameter 3 4",
      "VKRANGetSubpatchNewVesion 1 1.0.0", "VKRANReleaseVersionManager"};
  std::string all;
  for (const auto& e : entries) all += "\n  " + e;
  EXPECT_EQ(entries, want) << all;
}

// The version object's packages are a list scripts grow in place; the manager's reset takes a script array of
// records; the interval counter tells the time as a script Date.
TEST_F(UpdateScript, PackageListsAndTheCountersTime) {
  // The list handed out is the version object's own, so an Add through it shows in
  // packageInfoList. Reset accepts null as an empty set, but a null or a number inside the array
  // is refused with its index.
  EXPECT_NO_THROW(env->Eval(std::string(R"({
    const Y = hostside.Quadrin.YandleMobile, M = hostside.Nubrex.Marlovo;
    const expect = (what, got, want) => { if (got !== want) throw new Error(what + ' is ' + got + ', not ' + want); };
    const fails = (f) => { try { f(); return 'no error'; } catch (e) { return String(e.message); } };
    const version = new Y.YandleMobileVersion();
    version.AddPackageInfo(1, 7n, '1.0.0');
    const list = version.packageInfoList;
    expect('count', list.Count, 1);
    expect('first', list.get_Item(0).version, '1.0.0');
    const p = new Y.PackageInfo(); p.enable = 0; p.id = 8n; p.version = '2.0.0';
    list.Add(p);
    expect('grown in place', version.packageInfoList.Count, 2);
    expect('same list', version.packageInfoList === list, true);
    const mgr = new Y.VersionMgr();
    mgr.CreateCppVersionManager();
    mgr.Reset([p, list.get_Item(0)]);
    mgr.Reset(null);
    const refused = fails(() => mgr.Reset([p, null]));
    if (!refused.includes('packageInfoList holds no record at index 1')) throw new Error(refused);
    const wrong = fails(() => mgr.Reset([5]));
    if (!wrong.includes('invalid cast from script number to Quadrin.YandleMobile.PackageInfo at index 0 of packageInfoList'))
      throw new Error(wrong);
    mgr.DeleteCppVersionManager();
    list.Clear();
    expect('cleared', version.packageInfoList.Count, 0);
    const now = new M.VantorMarlovoSpeedCounter().getCurrentTime();
    expect('a date', now instanceof Date, true);
    if (Math.abs(now.getTime() - Date.now()) > 60000) throw new Error('the time is ' + now);
  })"),
                            "packages"));
  std::vector<std::string> entries;
  for (const auto& c : ctl::Calls().All())
    if (c.entry.rfind("VKRAN", 0) == 0) {
      std::string line = c.entry;
      for (std::size_t i = 1; i < c.args.size(); ++i) line += " " + c.args[i];
      entries.push_back(line);
    }
  // The first Reset clears, adds both records in array order and reinitialises; Reset(null) clears
  // and reinitialises only. The two refused resets leave no entry at all, which shows that the
  // array is checked before the native list is cleared.
  const std::vector<std::string> want = {"VKRANCreateVersionManager",
                                         "VKRANClearPackageInfo",
                                         "VKRANAddPackageInfo 0 8 2.0.0",
                                         "VKRANAddPackageInfo 1 7 1.0.0",
                                         "VKRANReInit",
                                         "VKRANClearPackageInfo",
                                         "VKRANReInit",
                                         "VKRANReleaseVersionManager"};
  std::string all;
  for (const auto& e : entries) all += "\n  " + e;
  EXPECT_EQ(entries, want) << all;
}

}  // namespace cloud_update_script_test
