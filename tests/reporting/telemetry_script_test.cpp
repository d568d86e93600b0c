// The telemetry clients as a script reaches them by name: each member called, its effect read from the
// stand-in's journal or from the client's state, its result checked in the script.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/host/JsEnv.h"
#include "core/host/JsEnvManager.h"
#include "platform/android/AndroidBridge.h"
#include "platform/assets/BuiltinResources.h"
#include "platform/engine/Engine.h"
#include "platform/sdk/FaultreyControl.h"
#include "platform/sdk/FramonControl.h"
#include "platform/sdk/KinesaControl.h"
#include "platform/sdk/RavelogControl.h"
#include "ScriptEnv.h"
#include "reporting/Faultrey.h"
#include "reporting/Framon.h"

namespace {

using cp::android::Bridge;

using reportingtest::Env;

// Turns each call into its entry name followed by its arguments, each after one space. An empty
// argument still adds its space, so a call with OAID and an empty default reads
// "Kinesa_GetDataFromKinesa OAID " with a blank at the end, and the expected lines must keep that
// blank.
std::vector<std::string> Lines(const cp::sdk::Journal& journal) {
  std::vector<std::string> out;
  for (const auto& c : journal.All()) {
    std::string line = c.entry;
    // Nothing is quoted or escaped, so an argument that holds spaces looks like several: the log
    // text "hand 2 of 5" stands bare after its level.
    for (const auto& a : c.args) line += " " + a;
    out.push_back(line);
  }
  return out;
}

// The same for the Android bridge, whose one journal holds calls to various targets, hence the
// filter. ToText puts text in quotes and leaves numbers and booleans bare, as in initContext
// "currentActivity" "app" "enginex" false 4. The tests below do not clear this journal themselves.
std::vector<std::string> AndroidLines(const std::string& target) {
  std::vector<std::string> out;
  for (const auto& c : Bridge::Journal()) {
    if (c.target != target) continue;
    std::string line = c.method;
    for (const auto& a : c.args) line += " " + cp::android::ToText(a);
    out.push_back(line);
  }
  return out;
}

// `want` appears in `lines` in this order (other calls may come between: the start's own calls, or those of an
// earlier test in the same process).
void ExpectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& want) {
  // Index of the next call to look at. It only moves forward, and taking the earliest match leaves
  // the most calls for the remaining lines, so a valid order is found whenever there is one.
  std::size_t at = 0;
  for (const auto& w : want) {
    while (at < lines.size() && lines[at] != w) ++at;
    // A call that came too early ends here as well, since the search does not go back. The first
    // miss ends the check: the index is at the end, so each later line would fail too and only add
    // noise.
    if (at == lines.size()) {
      std::string all;
      for (const auto& l : lines) all += "\n  " + l;
      // Not fatal to the test: the return leaves this helper, and the caller goes on to its other
      // checks.
      ADD_FAILURE() << "missing, or out of order: " << w << "\ncalls:" << all;
      return;
    }
    // Steps past the matched call so that it is used once. Without this, two equal lines, such as
    // the two "rvg_report_login 1 open" below, would be met by a single call.
    ++at;
  }
}

}  // namespace

// The script checks results as it goes, by value where the value is fixed and by type where it is
// not. The journal then shows what crossed to the library, in the order of the script.
TEST(CrashAgentScript, EveryMemberReachesTheBridge) {
  auto env = Env();
  // Cleared after the environment exists and before the script runs, so that a call noted earlier
  // cannot stand in for one the script did not make.
  cp::sdk::faultrey::Calls().Clear();
  // The helper compares with ===, so a result of the wrong type fails as well as a wrong value.
  // Its throw leaves Eval as a host exception and fails the test. The outer braces make a block,
  // so F, A and expect do not stay behind as globals for a later script. BigInt literals reach the
  // library as plain decimals: 5n in ConfigDefault is the 5 that ends its journal line.
  env->Eval(R"({
    const F = hostside.Faultrey, A = F.FaultreyAgent;
    const expect = (what, got, want) => { if (got !== want) throw new Error(what + ' is ' + got + ', not ' + want); };
    A.ConfigDebugMode(false);
    A.ConfigCrashServerUrl('https://crash.example.invalid/pb/async');
    A.ConfigCrashReporter(0);
    A.ConfigCallbackType(1);
    A.ConfigDefault('ch', '1.0', 'u', 5n);
    A.SetAppVersion('1.2.3');
    A.InitWithAppId('0123456789');
    expect('IsInitialized', A.IsInitialized, true);
    A.InitContext('u', '1.0', 'k');
    A.Init('a', 'b', 'c');
    A.EnableExceptionHandler();
    A.ConfigAutoQuitApplication(false);
    expect('AutoQuitApplicationAfterReport', A.AutoQuitApplicationAfterReport, false);
    A.SetUserId('open-1');
    A.SetDeviceId('dev'); A.SetDeviceModel('model'); A.SetLogPath('/tmp/l'); A.SetCustomizedDeviceID('cd');
    A.SetCustomizedMatchID('m'); A.SetLogcatBufferSize(64); A.SetDumpType(2); A.AddValidExpCode(7n);
    A.UploadCrashWithGuid('g'); A.SetCrashUploadEnable(true); A.SetWorkSpace('ws'); A.SetEnvironmentName('test');
    expect('GetSDKDefinedDeviceID', typeof A.GetSDKDefinedDeviceID(), 'string');
    expect('GetSDKSessionID', typeof A.GetSDKSessionID(), 'string');
    expect('GetCrashUuid', typeof A.GetCrashUuid(), 'string');
    expect('GetCrashThreadId', typeof A.GetCrashThreadId(), 'bigint');
    expect('getExceptionType', typeof A.getExceptionType('java.lang.Error'), 'number');
    A.StartDumpRoutine(1, 0, 0n, 10n, 3, true, '/tmp/d');
    A.StartMonitorFdCount(10, 100, 1);
    A.ReRegistAllMonitors(); A.CloseAllMonitors(); A.SetVehEnable(true); A.ReportCrash(); A.ReportDump('/tmp/x', false);
    A.SetExtraHandler(true); A.UploadGivenPathDump('/tmp/d', false); A.SetErrorUploadInterval(5);
    A.SetErrorUploadEnable(true); A.SetRecordFileDir('/tmp/r');
    A.setEnableGetPackageInfo(true); A.setCatchMultiSignal(false); A.enableDetailedPageTracing(true);
    A.SetFaultreyStackTraceEnable(true);
    A.ReportLogInfo('type', 'message');
    A.SetScene('lobby', true); A.SetScene(7, false);
    A.AddSceneData('k', 'v'); A.SetUserValue('lvl', 3); A.SetUserValue('name', 'n');
    A.PrintLog(F.ZQLogSeverity.LogWarning, 'hand {0} of {1}', '2', '5');
    A.ReportException(1, 'MapError', 'with extras', 'at deal', { round: '3', seat: 'north' }, 0, '');
    A.ReportException(1, 'NoExtras', 'none', 'at deal', null, 0, '');
    A.ReportException('ScriptError', 'a reason', 'deal@game/deal.js:3\n');
    A.UnregisterCrashCallback();
    F.FaultreyStackTrace.setEnable(true);
    expect('stack switch', F.FaultreyStackTrace.enable, false);
    expect('stack trace', typeof F.FaultreyStackTrace.ExtractStackTrace(), 'string');
    expect('report type', F.ZQReportType.LogCallbackThreaded, 2);
  })",
            "crash");
  // Some members called above, such as InitWithAppId and ReportCrash, have no line here; the
  // helper ignores calls that are not listed. Booleans arrive as 1 and 0. SetUserValue marks the
  // kind of value in the key: the number 3 goes out under I#lvl and the text n under K#name.
  // PrintLog fills its placeholders before the call, so the library gets "hand 2 of 5" with 3 for
  // LogWarning. A line added here must stand where the script makes its call.
  ExpectInOrder(Lines(cp::sdk::faultrey::Calls()),
                {"zq_configDebugModeAdapter 0",
                 "zq_configCrashServerUrlAdapter https://crash.example.invalid/pb/async",
                 "zq_configAutoReportLogLevelAdapter 0",
                 "zq_configCallbackTypeAdapter 1",
                 "zq_configDefaultAdapter ch 1.0 u 5",
                 "zq_setAppVersionAdapter 1.2.3",
                 "zq_setUserIdAdapter open-1",
                 "zq_setDeviceIdAdapter dev",
                 "zq_setDeviceModelAdapter model",
                 "zq_setLogPathAdapter /tmp/l",
                 "zq_setCustomizedDeviceIDAdapter cd",
                 "zq_setCustomizedMatchIDAdapter m",
                 "zq_setLogcatBufferSize 64",
                 "zq_setServerEnv test",
                 "zq_getSDKDefinedDeviceIDAdapter",
                 "zq_getSDKSessionIDAdapter",
                 "zq_getCrashUuidAdapter",
                 "zq_getCrashThreadId",
                 "zq_getExceptionType java.lang.Error",
                 "zq_startDumpRoutine 1 0 0 10 3 1 /tmp/d",
                 "zq_startMonitorFdCount 10 100 1",
                 "zq_reRegistAllMonitorsAdapter",
                 "zq_closeAllMonitorsAdapter",
                 "zq_setEnableGetPackageInfo 1",
                 "zq_setCatchMultiSignal 0",
                 "zq_enableDetailedPageTracing 1",
                 "zq_reportLogInfo type message",
                 "zq_setSceneAdapter lobby 1",
                 "zq_setSceneAdapter 7 0",
                 "zq_addSceneDataAdapter k v",
                 "zq_addSceneDataAdapter I#lvl 3",
                 "zq_addSceneDataAdapter K#name n",
                 "zq_logRecordAdapter 3 hand 2 of 5",
                 "zq_unregisterEnginexCrashCallback"});
  // Read from the back, because the script's three reports are the last ones whatever came before
  // them.
  const auto reports = cp::sdk::faultrey::Calls().Calls("zq_reportExceptionAdapter");
  ASSERT_FALSE(reports.empty());
  // Must be fatal: the size is unsigned, so with two reports size() - 3 below would wrap round to
  // a huge index.
  ASSERT_GE(reports.size(), 3u);
  // The script's map reaches the report as the extras' JSON; null is no extras.
  const auto& withMap = reports[reports.size() - 3].args;
  // Argument 1 is the name, in the overload with a type and extras and in the one with three
  // strings alike.
  EXPECT_EQ(withMap.at(1), "MapError");
  // Searched among the arguments, so the check does not depend on the position of the extras.
  EXPECT_NE(std::find(withMap.begin(), withMap.end(), R"({"round":"3","seat":"north"})"), withMap.end());
  const auto& without = reports[reports.size() - 2].args;
  EXPECT_EQ(without.at(1), "NoExtras");
  // Also shows that the map of the call before did not carry over into this report.
  EXPECT_EQ(std::find(without.begin(), without.end(), R"({"round":"3","seat":"north"})"), without.end());
  EXPECT_EQ(reports.back().args.at(1), "ScriptError");
  EXPECT_EQ(reports.back().args.at(2), "a reason");
  // The colon before the line number has become a dot, deal.js:3 to deal.js.3, while the final
  // newline stays.
  EXPECT_EQ(reports.back().args.at(3), "deal@game/deal.js.3\n") << "the frame as cleaned";
  // The script's init calls have no line in the list above; their effect is read from the
  // library's state instead.
  EXPECT_TRUE(cp::sdk::faultrey::Initialized());
}

// Content is followed in two ways: the journal gives sizes and flags, and the uploads taken at the
// end give the bytes themselves.
TEST(DataReportingScript, EveryMemberReachesTheNativeLibrary) {
  auto env = Env();
  cp::sdk::ravelog::Calls().Clear();
  // Set before the script runs, which reads it back through GetStringDeviceInfo and expects
  // exactly dev-42.
  cp::sdk::ravelog::SetDeviceInfo("DeviceID", "dev-42");
  // Besides the plain calls, the script pins the refusals. Absent content gives -1 from
  // RealTimeReportEvent and ReportEventV2, as does a missing file or an empty name for the two BLB
  // uploads, and a CustomInfo built from a number value throws. SetStringDeviceInfo is called with
  // a string, a BigInt and a boolean, and each kind reaches its own library entry. ReleaseInstance
  // comes last, after the members that need the instance.
  env->Eval(R"({
    const R = hostside.RVG, I = R.IRavelog.Instance;
    const expect = (what, got, want) => { if (got !== want) throw new Error(what + ' is ' + got + ', not ' + want); };
    expect('same instance', I, R.IRavelog.Instance);
    I.SetRouterAddress(false, 'https://route.example.invalid:8013/rvg/v2/route');
    expect('Initialize', I.Initialize('0123456789', 'ch', false), true);
    I.InitializeV2('0123456789', 'ch', 'appkey', true);
    I.EnableReport(true); I.EnableDeviceInfo(true); I.EnableHTTPProxy(false);
    I.SetLogLevel(R.RvgLogPriority.Warning);
    expect('level', R.RvgLog.Level, R.RvgLogPriority.Warning);
    const info = new R.CustomInfo();
    const kv = new R.CustomInfo({ seat: 'north' });
    I.ReportEvent(1, 'kv', kv);
    let refused = '';
    try { new R.CustomInfo({ seat: 7 }); } catch (e) { refused = String(e); }
    if (!refused.includes('invalid')) throw new Error('a number value was taken: ' + refused);
    I.ReportEvent(1, 'ev', info); I.ReportEvent(1, 'none', null);
    I.ReportAppleASAEvent();
    expect('RealTimeReportEvent null', I.RealTimeReportEvent(1, 'ev', null, false), -1);
    I.RealTimeReportEvent(1, 'rt', info, false);
    const bytes = new Uint8Array([1, 2, 3]).buffer;
    I.ReportBinary(2, 'bin', bytes, 3);
    I.RealTimeReportBinary(2, 'rtbin', bytes, 3, true);
    I.UploadFile(3, 'up', bytes, 3, 'dst.bin', false);
    expect('UploadFileByBLB without file', I.UploadFileByBLB(4, 'blb', 'f', '/nonexistent/file', null), -1);
    expect('UploadBinaryByBLB empty name', I.UploadBinaryByBLB(4, 'blb', '', bytes, 3n, null), -1);
    expect('GetRVGUID', typeof I.GetRVGUID(), 'string');
    expect('GetSessionID', typeof I.GetSessionID(), 'string');
    expect('GetSDKVersion', typeof I.GetSDKVersion(), 'string');
    I.ReportLogin(1, 'open'); I.ReportLoginV2(1, 'open', null); I.ReportLoginV2(1, 'open', info);
    expect('DeviceID', I.GetStringDeviceInfo('DeviceID'), 'dev-42');
    expect('long', typeof I.GetLongDeviceInfo('n'), 'bigint');
    expect('bool', typeof I.GetBoolDeviceInfo('b'), 'boolean');
    I.SetStringDeviceInfo('s', 'v'); I.SetStringDeviceInfo('l', 5n); I.SetStringDeviceInfo('b', true);
    I.SetUserAgentInfo('ua'); I.EnableDeviceInfoCollect('OAID', false);
    expect('ReportEventV2 null', I.ReportEventV2(1, 'v2', null, 0, R.IRavelog.RVG_REPORT_DEVICE_INFO_ALL), -1);
    I.ReportEventV2(1, 'v2', info, 0, R.IRavelog.RVG_REPORT_DEVICE_INFO_OAID);
    I.FlushCacheData(); I.AgileReport(true);
    expect('IsEventEmpty', typeof I.IsEventEmpty(), 'boolean');
    const user = new R.UserInfo();
    user.Gender = R.UserGender.Female; user.Age = 30;
    expect('gender', user.Gender, 2);
    expect('lib', R.Ravelog.LibName, 'Ravelog');
    expect('no upload result', R.Ravelog.GetUploadFileResult(), null);
    I.ReleaseInstance();
  })",
            "ravelog");
  {
    // The script's map is the event's content: more than the four bytes of an empty one.
    const auto lines = Lines(cp::sdk::ravelog::Calls());
    // With position 0, rfind tests for a prefix. The rest of the line holds the encoded size,
    // which is left open so that the check does not depend on the encoding.
    auto kv = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("rvg_report_event 1 kv ", 0) == 0; });
    // Fatal, because the next line reads through the iterator, which must not be the end.
    ASSERT_NE(kv, lines.end());
    EXPECT_NE(*kv, "rvg_report_event 1 kv 4 0");
  }
  // In the event lines the size follows the name: an empty CustomInfo takes 4 bytes and the
  // script's buffer 3. The last number of rvg_report_event is 0 for key-value content and 1 for
  // binary. ReportLoginV2 without content falls back to the plain login entry, hence two equal
  // login lines before the V2 one. The key given to InitializeV2 appears as <key>, not as its
  // text.
  ExpectInOrder(Lines(cp::sdk::ravelog::Calls()),
                {"rvg_set_router_address 0 https://route.example.invalid:8013/rvg/v2/route",
                 "rvg_initialize 0123456789 ch 0",
                 "rvg_initialize_v2 0123456789 ch 1 <key>",
                 "rvg_enable_report 1",
                 "rvg_enable_device_info 1",
                 "rvg_enable_http_proxy 0",
                 "rvg_set_log 2",
                 "rvg_report_event 1 ev 4 0",
                 "rvg_report_apple_asa_event",
                 "rvg_real_time_report_kv_event 1 rt 4 1",
                 "rvg_report_event 2 bin 3 1",
                 "rvg_real_time_report_bin_event 2 rtbin 3 1",
                 "rvg_upload_file 3 up 3 dst.bin 0",
                 "rvg_get_uid",
                 "rvg_get_session_id",
                 "rvg_get_sdk_version",
                 "rvg_report_login 1 open",
                 "rvg_report_login 1 open",
                 "rvg_report_loginV2 1 open 4",
                 "rvg_get_string_device_info DeviceID",
                 "rvg_get_long_device_info n",
                 "rvg_get_bool_device_info b",
                 "rvg_set_string_device_info s v",
                 "rvg_set_long_device_info l 5",
                 "rvg_set_bool_device_info b 1",
                 "rvg_set_user_agent_info ua",
                 "rvg_enable_device_info_collect OAID 0",
                 "rvg_report_event_v2 1 v2 4 0 32",
                 "rvg_flush_cache_data",
                 "rvg_agile_report 1",
                 "rvg_is_event_empty",
                 "rvg_release_instance"});
  // The three are kv, ev and bin. The event named none had null content and must not add a fourth;
  // ReportEventV2 goes through an entry of its own and is not counted.
  EXPECT_EQ(cp::sdk::ravelog::Calls().Count("rvg_report_event"), 3u) << "an absent event sends nothing";
  const auto uploads = cp::sdk::ravelog::TakeUploads();
  // Starts as false, so a missing upload fails the same way as one with wrong bytes.
  bool binary = false;
  // The journal line for bin shows just the size 3; the content can be compared only here.
  for (const auto& u : uploads)
    if (u.eventName == "bin") binary = u.data == std::vector<uint8_t>{1, 2, 3};
  EXPECT_TRUE(binary) << "the script's bytes reach the library";
}

// Many helpers share a few library entries, so the test is chiefly about which entry and which key
// each one picks.
TEST(DeviceAdaptationScript, EveryMemberReachesTheNativeModule) {
  auto env = Env();
  cp::sdk::kinesa::Calls().Clear();
  // The answers must be in place before the script asks. RouterSupport is set as the text "1", and
  // CheckRouterIsSupported has to give it back as the number 1.
  cp::sdk::kinesa::SetAnswer("OAID", "oaid-1");
  cp::sdk::kinesa::SetAnswer("RouterSupport", "1");
  // The script compares this 1 with HapticSupportStatus.Support.
  cp::sdk::kinesa::SetHapticSupport(1);
  // UpdateGameInfo is called in its different shapes: an enumeration key or its bare number with
  // text, a number with a number, and text with text. HapticPlay and HapticPlayWithFile are each
  // called in full and with the first argument alone, to bring out their defaults. Results that
  // depend on the machine, such as the thread id, are checked by type.
  env->Eval(R"({
    const K = hostside.Nubrex.Kinesa, H = K.KinesaHelper;
    const expect = (what, got, want) => { if (got !== want) throw new Error(what + ' is ' + got + ', not ' + want); };
    expect('GetVersionCode', typeof H.GetVersionCode(), 'number');
    expect('GetVersionName', typeof H.GetVersionName(), 'string');
    H.EnableLog(true); H.EnableDebugMode(); H.Init();
    H.UpdateGameFps(30); H.UpdateGameLatency(12);
    H.UpdateGameInfo(K.GameDataKey.Scene, 'lobby');
    H.UpdateGameInfo(4, 'hall');
    H.UpdateGameInfo(8, 3);
    H.UpdateGameInfo('GPU', 'x');
    expect('OAID', H.GetDataFromKinesa('OAID', ''), 'oaid-1');
    expect('CheckDeviceIsReal', typeof H.CheckDeviceIsReal(), 'string');
    expect('GetCurrentThreadTid', typeof H.GetCurrentThreadTid(), 'number');
    expect('GetOptCfgStr', typeof H.GetOptCfgStr(), 'string');
    expect('haptic', H.CheckHapticPlayerSupport(K.HapticPlayerType.AndroidPatternPlayer), K.HapticSupportStatus.Support);
    expect('amplitude', typeof H.CheckHapticAmplitudeSupport(), 'number');
    H.SetCurrentHapticPlayerType(K.HapticPlayerType.AndroidPatternPlayer);
    H.HapticPlay('{}', 2, 40, 100); H.HapticPlay('{}');
    H.HapticPlayWithFile('/h.he', 1, 50, 255); H.HapticPlayWithFile('/h.he');
    H.HapticStop();
    const N = K.KinesaNetworkHelper;
    expect('router', N.CheckRouterIsSupported(), 1);
    expect('client ip', typeof N.GetClientIp(K.LocalIPType.WIFI_IPV4), 'string');
    const t = new K.RouterAccIpTuple('10.0.0.1', 8000, K.NetProtocolType.UDP);
    expect('client port', t.clientPort, 0);
    N.ReleaseRouterIpTuples(); N.UpdateGameLatency(20);
    N.FreshLatencyInMatchForRouter('d1'); N.ReportAllLatencyInMatch('d2');
    expect('loop', H.DefaultLoop, 1);
  })",
            "kinesa");
  // The suffix tells the kinds of key and value: II for two numbers, IS for a number and text, SS
  // for two texts. UpdateGameFps(30) is thus the II call with key 5. CheckDeviceIsReal,
  // GetCurrentThreadTid, GetOptCfgStr and the router check all ask Kinesa_GetDataFromKinesa under
  // a key of their own. The short HapticPlay shows the defaults 1, 50 and 255; the full file call
  // passes these same values, so its line appears twice.
  ExpectInOrder(Lines(cp::sdk::kinesa::Calls()), {"Kinesa_GetVersionCode",
                                                  "Kinesa_GetVersionName",
                                                  "Kinesa_EnableLog 1",
                                                  "Kinesa_EnableDebugMode",
                                                  "Kinesa_InitEnginex",
                                                  "Kinesa_UpdateGameInfoII 5 30",
                                                  "Kinesa_UpdateGameInfoIS 4 lobby",
                                                  "Kinesa_UpdateGameInfoIS 4 hall",
                                                  "Kinesa_UpdateGameInfoII 8 3",
                                                  "Kinesa_UpdateGameInfoSS GPU x",
                                                  "Kinesa_GetDataFromKinesa OAID ",
                                                  "Kinesa_GetDataFromKinesa CheckDevice ",
                                                  "Kinesa_GetDataFromKinesa GetTid ",
                                                  "Kinesa_GetDataFromKinesa GetOptCfg ",
                                                  "Kinesa_HapticSupport",
                                                  "Kinesa_HapticAmplitudeSupport",
                                                  "Kinesa_HapticPlay {} 2 40 100",
                                                  "Kinesa_HapticPlay {} 1 50 255",
                                                  "Kinesa_HapticPlayWithFile /h.he 1 50 255",
                                                  "Kinesa_HapticPlayWithFile /h.he 1 50 255",
                                                  "Kinesa_HapticStop",
                                                  "Kinesa_GetDataFromKinesa RouterSupport ",
                                                  "Kinesa_GetDataFromKinesa ClientIP WIFI_IPV4",
                                                  "Kinesa_UpdateGameInfoSS ReleaseIpTuples ",
                                                  "Kinesa_UpdateGameInfoSS FreshLatencyInMatch d1",
                                                  "Kinesa_UpdateGameInfoSS ReportAllLatencyInMatch d2"});
}

// Runs in three steps: a script starts the monitor and leaves callbacks behind, the engine runs
// frames, and a second script reads what the callbacks gathered.
TEST(PerformanceMonitorScript, AScriptStartsTheMonitorAndItReportsFrames) {
  auto env = Env();
  cp::sdk::framon::Calls().Clear();
  // Needs an agent that has not been started: GetSDKVersion must answer error first, then
  // InitContext gives 0 once and -1 the second time. The frame counter and the log array sit on
  // globalThis because the second script reads them after this block's constants are gone. The
  // observers are set before the Notify calls that trigger them; OnLogNotify(12, '', 'detail')
  // leaves "12:detail". IsInLevelState is true between MarkLevelLoad and MarkLevelFin.
  env->Eval(R"({
    const F = hostside.Nubrex.Framon, A = F.FramonAgent;
    const expect = (what, got, want) => { if (got !== want) throw new Error(what + ' is ' + got + ', not ' + want); };
    expect('not started', A.GetSDKVersion(), 'error');
    expect('InitContext', A.InitContext('app', false, 4), 0);
    expect('second', A.InitContext('app', false, 4), -1);
    globalThis.framonFrames = 0;
    A.SetPostFrameCallback(() => ++globalThis.framonFrames);
    globalThis.framonLog = [];
    A.SetOnLogObserver((code, msg, ext) => framonLog.push(code + ':' + ext));
    A.SetOnMarkLevelLoadObserver(id => framonLog.push('level ' + id));
    A.SetOnSetQualityObserver(q => framonLog.push('quality ' + q));
    A.OnLogNotify(12, '', 'detail'); A.OnMarkLevelLoadNotify('s1'); A.OnQualityNotify('high');
    A.SetOpenId('open'); A.SetServerInfo('z', '1.2.3.4'); A.SetResourceVersion('1.0.1.0');
    A.MarkLevelLoad('battle'); expect('level', A.IsInLevelState(), true);
    A.BeginTag('t'); A.EndTag(); A.BeginExtTag('e'); A.EndExtTag('e');
    A.SetSceneQuality(3); A.SetDefaultQuality(3);
    A.PostEvent(1, 'v'); A.PostValueF('c', 'k', 1.5, 0); A.PostValueI('c', 'k', 1, 2, 0); A.PostValueS('c', 'k', 's', 0);
    expect('GetCpuFreq', A.GetCpuFreq(33, true), -1);
    expect('apm', typeof A.GetApmInfo(jaspel.loadType('Nubrex.Framon.FramonAgent+ApmInfoType').Pss, false), 'number');
    A.MarkLevelFin(); expect('level', A.IsInLevelState(), false);
    expect('version', typeof A.GetSDKVersion(), 'string');
  })",
            "framon");
  auto& engine = cp::engine::Engine::Get();
  // The script only set the callback; it is these frames that call it. Their number is tied to the
  // last frame index checked at the end.
  for (int i = 0; i < 3; ++i) engine.RunFrame();
  // The joined text checks the content and the order of the three notifications at once, and on a
  // mismatch it becomes the error message.
  env->Eval(R"({
    if (!(framonFrames >= 3)) throw new Error('frame callback ran ' + framonFrames);
    const want = '12:detail | level s1 | quality high';
    if (framonLog.join(' | ') !== want) throw new Error(framonLog.join(' | '));
  })",
            "framon frames");
  EXPECT_GE(cp::sdk::framon::Frames().frames, 3);
  // SetSceneQuality(3) and SetDefaultQuality(3) reach the same Java method and differ in the last
  // argument, 0 and 1. Its spelling, setQulaity, is the name the bridge call uses and must stay as
  // it is. The activity and "enginex" in initContext are added on the host side; the script gave
  // just the name, the flag and the 4.
  ExpectInOrder(
      AndroidLines(Nubrex::Framon::FramonAgent::kAgentClass),
      {"<init>", "initContext \"currentActivity\" \"app\" \"enginex\" false 4", "setOpenId \"open\"",
       "setServerInfo \"z\" \"1.2.3.4\"", "markLevelLoad \"battle\"", "beginTag \"t\"", "endTag", "beginExtTag \"e\"",
       "endExtTag \"e\"", "setQulaity 3 0", "setQulaity 3 1", "getApmInfo 1 false", "markLevelFin", "getSDKVersion"});
  // These calls go to the native library, not over the Android bridge, so they are read from
  // another journal. The value entries have three slots, and unused ones are filled with zero:
  // PostValueF with 1.5 becomes 1.500000 0.000000 0.000000, and PostValueI with 1 and 2 becomes 1
  // 2 0.
  ExpectInOrder(Lines(cp::sdk::framon::Calls()), {"vexoNativeSetVersionIden 1.0.1.0", "vexoNativePostEvent 1 v",
                                                  "vexoNativePostVFloat 4 c k 1.500000 0.000000 0.000000 0",
                                                  "vexoNativePostVInt 2 c k 1 2 0 0", "vexoNativePostV1S c k s 0"});
  // The callback returns its own incremented counter, so three frames give 1, 2 and 3. Another
  // RunFrame above would change this number, while the checks with >= would still hold.
  EXPECT_EQ(cp::sdk::framon::Frames().lastFrameIndex, 3u) << "the frame index comes from the script's callback";
}

// No journal is read here: the script's own checks are the whole test.
TEST(PerformanceSightScript, EveryMemberAnswersItsFixedResult) {
  auto env = Env();
  // A member without a result must give null, not undefined, since the check uses !==. The calls
  // are gathered in one array so that a single test covers them, and its length, 35, has to be
  // changed together with the list. PostValueF and PostValueI appear with one, two and three
  // values, one call for each overload. The nested enumeration is reached by its full name with a
  // plus sign through loadType.
  env->Eval(R"({
    const T = hostside.Glimvar.Tempova, B = T.TempovaBridge;
    const expect = (what, got, want) => { if (got !== want) throw new Error(what + ' is ' + got + ', not ' + want); };
    expect('InitContext', B.InitContext('a', true), 0);
    expect('CheckDCLSByString', B.CheckDCLSByString('c', '{}'), 0);
    expect('CheckDCLSByZob', B.CheckDCLSByZob('c', '/p'), 0);
    expect('ISKVMsgQueueFull', B.ISKVMsgQueueFull(), false);
    expect('GetDeviceInfo', B.GetDeviceInfo(1), '');
    expect('GetDeviceRamInMb', B.GetDeviceRamInMb(), 0);
    const s = new T.Strategy();
    s.gpu_info_enable = true; s.cpu_info_interval = 5;
    B.SetStrategy(s);
    B.SetStrategyById(T.StrategyId.kPcETWEnable, 1);
    const nulls = [
      B.MarkLevelLoad('s'), B.MarkLevelLoadCompleted(), B.MarkLevelFin(), B.SetOpenId('o'), B.SetAppVersion('1'),
      B.SetQuality(1), B.SetDefinedDeviceClass(2), B.SetVersionName('v'), B.SetServerUrl('u'), B.BeginTupleWrap('t'),
      B.EndTupleWrap(), B.PostValueF('c', 'k', 1, 0), B.PostValueF('c', 'k', 1, 2, 0), B.PostValueF('c', 'k', 1, 2, 3, 0),
      B.PostValueI('c', 'k', 1, 0), B.PostValueI('c', 'k', 1, 2, 0), B.PostValueI('c', 'k', 1, 2, 3, 0),
      B.PostValueS('c', 'k', 'v', 0), B.PostEvent(1, 'v'), B.PostFrame(0.016, 1), B.PostNetworkLatency(5, 'c', 's'),
      B.PostStepEvent('c', 1, 0, 0, 'm', 'x', true, false), B.LinkLastSession(true), B.BeginTag('t'), B.EndTag(),
      B.BeginExtTag('t'), B.EndExtTag('t'), B.BeginExclude(), B.EndExclude(), B.SetMatchId('m'),
      B.SetTargetFrameRate(60), B.SetPostValueStrMaxLen(10), B.SetResourceVersion('r'),
      B.SetDeviceInfoInitSuccessCallBack(() => {}), B.SetDefaultQuality(1),
    ];
    if (nulls.length !== 35 || nulls.some(v => v !== null)) throw new Error('a void member gave a value');
    expect('value type', jaspel.loadType('Glimvar.Tempova.TempovaBridge+PostValueType').kFloatFloatFloat, 6);
  })",
            "tempova");
}

// The members that take a host map with nullable values or enumeration keys, or a host list: a script object, Map
// or array is read into a new host value, and the stand-ins see what it held.
TEST(TelemetryMapsAndListsScript, ScriptObjectsMapsAndArraysReachTheClients) {
  auto env = Env();
  // Both journals are emptied because the loop below also checks that something was not sent, and
  // an older line could upset that.
  cp::sdk::kinesa::Calls().Clear();
  cp::sdk::faultrey::Calls().Clear();
  // A computed key such as [K.GameDataKey.FPS] turns into the property name '5', so the
  // enumeration value has to be read back from text; a Map keeps the key as a number. The plain
  // key in { 5: '60' } works for the same reason. The two tuples use both constructors: the one
  // without a client must give an empty address and port 0 in the JSON. InitWithAppId and
  // InitContext come before the calls that go through their agents.
  env->Eval(R"({
    const K = hostside.Nubrex.Kinesa, H = K.KinesaHelper, N = K.KinesaNetworkHelper;
    const A = hostside.Nubrex.Framon.FramonAgent;
    const expect = (what, got, want) => { if (got !== want) throw new Error(what + ' is ' + got + ', not ' + want); };
    H.UpdateGameInfo({ [K.GameDataKey.NetDelay]: '40', [K.GameDataKey.FPS]: null });
    H.UpdateGameInfo(new Map([[K.GameDataKey.Scene, 'hall']]));
    H.UpdateGameInfo({});
    H.UpdateGameInfo('room', { seat: 'north', hand: null });
    H.ReportUserInfo(new Map([['uid', 'u1']]));
    H.ReportAllFPSInMatch([30, 59.5]);
    const t = new K.RouterAccIpTuple('10.0.0.1', 8000, K.NetProtocolType.UDP);
    const u = new K.RouterAccIpTuple('10.0.0.2', 9000, '192.168.0.2', 5000, K.NetProtocolType.TCP);
    expect('tuples', N.ConvertIpTuples2Json([t, u]),
           '{"tuples":[{"server_ip":"10.0.0.1","server_port":8000,"client_ip":"","client_port":0,"protocol":1,"mode":0},' +
           '{"server_ip":"10.0.0.2","server_port":9000,"client_ip":"192.168.0.2","client_port":5000,"protocol":0,"mode":0}]}');
    expect('no tuples', N.ConvertIpTuples2Json([]), '{"tuples":[]}');
    N.FreshRouterIpTuples([t]);
    hostside.Faultrey.FaultreyAgent.InitWithAppId('0123456789');
    hostside.Faultrey.FaultreyAgent.SetUserValue('seats', ['n', 's']);
    A.InitContext('app', false, 4);
    A.ReportEvent('deal', { round: '3', seat: null });
    A.addCustomParamsInGame(new Map([['mode', 'ranked']]));
    A.addCustomParamsInStepEvent('login', {});
    A.UpdateGameInfo({ 5: '60' });
    A.UpdateGameInfo('table', { t: '1' });
    A.ReportUserInfo({ uid: 'u2' });
    // A host text map has its members in a program without the bindings library too.
    const kv = new hostside.RVG.CustomInfo({ seat: 'north' }).KVInfo;
    expect('map count', kv.Count, 1);
    expect('map item', kv.get_Item('seat'), 'north');
  })",
            "maps and lists");
  // The JSON is in key order, not in the order of the script: hand comes before seat although seat
  // was written first, and 5 before 12, which is numeric order, as text would put 12 first. A null
  // value becomes an empty string. The last three lines come from calls on FramonAgent, whose
  // UpdateGameInfo and ReportUserInfo end in the Kinesa library.
  ExpectInOrder(
      Lines(cp::sdk::kinesa::Calls()),
      {R"(Kinesa_UpdateGameInfoSS MultiGameData {"5":"","12":"40"})",
       R"(Kinesa_UpdateGameInfoSS MultiGameData {"4":"hall"})",
       R"(Kinesa_UpdateGameInfoSS room {"hand":"","seat":"north"})",
       R"(Kinesa_UpdateGameInfoSS DeviceBind {"uid":"u1"})",
       R"(Kinesa_UpdateGameInfoSS FreshIpTuples {"tuples":[{"server_ip":"10.0.0.1","server_port":8000,"client_ip":"","client_port":0,"protocol":1,"mode":0}]})",
       R"(Kinesa_UpdateGameInfoSS MultiGameData {"5":"60"})", R"(Kinesa_UpdateGameInfoSS table {"t":"1"})",
       R"(Kinesa_UpdateGameInfoSS DeviceBind {"uid":"u2"})"});
  // The script passes {} between two maps that do send, and the ordered check above would skip
  // over an extra line, so its absence needs a check of its own.
  for (const auto& line : Lines(cp::sdk::kinesa::Calls()))
    EXPECT_NE(line, "Kinesa_UpdateGameInfoSS MultiGameData {}") << "an empty map sends nothing";
  // A list has a mark of its own, S#, beside the I# and K# of single values, and its elements are
  // joined with #.
  ExpectInOrder(Lines(cp::sdk::faultrey::Calls()), {"zq_addSceneDataAdapter S#seats n#s"});
  // Each map crosses as one JSON text, and its quotes are escaped because ToText quotes the whole
  // argument. Two results differ from the Kinesa side: a null value is written as the text "null"
  // rather than left empty, and an empty map is still sent, as {}.
  ExpectInOrder(AndroidLines(Nubrex::Framon::FramonAgent::kAgentClass),
                {R"(postEvent "deal" "{\"round\":\"3\",\"seat\":\"null\"}")",
                 R"(addCustomParamsInGame "{\"mode\":\"ranked\"}")", R"(addCustomParamsInStepEvent "login" "{}")"});
}

// Keys and values of another kind are refused with the parameter and the key or index, never coerced.
TEST(TelemetryMapsAndListsScript, KeysValuesAndElementsOfAnotherKindAreRefused) {
  auto env = Env();
  // The check at the end wants no map calls at all, so those of an earlier test must be gone
  // first.
  cp::sdk::kinesa::Calls().Clear();
  // Each case pairs a call with text its message must contain; a call that succeeds yields "no
  // error" and so fails its case. Mismatches are collected and thrown together, so one run shows
  // them all. The key '05' is refused although 5 is accepted: only the number's plain spelling
  // counts. A hole in an array reads as null. An array in place of a map, or an object in place of
  // a list, matches no overload and names no key. A null tuple gets a message of its own about the
  // missing tuple.
  env->Eval(R"({
    const K = hostside.Nubrex.Kinesa, H = K.KinesaHelper, N = K.KinesaNetworkHelper;
    const A = hostside.Nubrex.Framon.FramonAgent, F = hostside.Faultrey.FaultreyAgent;
    const fails = (f) => { try { f(); return 'no error'; } catch (e) { return String(e.message); } };
    const t = new K.RouterAccIpTuple('10.0.0.1', 8000, K.NetProtocolType.UDP);
    const cases = [
      [() => H.UpdateGameInfo({ FPS: '60' }),
       "invalid cast from script string key 'FPS' to Nubrex.Kinesa.GameDataKey in dict"],
      [() => H.UpdateGameInfo({ '05': '60' }),
       "invalid cast from script string key '05' to Nubrex.Kinesa.GameDataKey in dict"],
      [() => H.UpdateGameInfo(new Map([[1.5, 'x']])),
       "invalid cast from script number key '1.5' to Nubrex.Kinesa.GameDataKey in dict"],
      [() => H.UpdateGameInfo(new Map([[true, 'x']])),
       'invalid cast from script boolean key to Nubrex.Kinesa.GameDataKey in dict'],
      [() => H.UpdateGameInfo({ 5: 60 }), "invalid cast from script number to string at key '5' of dict"],
      [() => H.UpdateGameInfo('room', { seat: true }), "invalid cast from script boolean to string at key 'seat' of dict"],
      [() => H.ReportUserInfo(new Map([[1, 'u']])), "invalid cast from script number key '1' to string in dict"],
      [() => A.ReportEvent('e', { a: 1 }), "invalid cast from script number to string at key 'a' of eventList"],
      [() => A.addCustomParamsInGame({ a: {} }), "invalid cast from script object to string at key 'a' of paramsList"],
      [() => A.addCustomParamsInStepEvent('c', ['x']), 'invalid arguments to addCustomParamsInStepEvent'],
      [() => H.ReportAllFPSInMatch([1, '2']), 'invalid cast from script string to float at index 1 of fpsData'],
      [() => H.ReportAllFPSInMatch([1, , 3]), 'invalid cast from script null to float at index 1 of fpsData'],
      [() => H.ReportAllFPSInMatch({ 0: 1 }), 'invalid arguments to ReportAllFPSInMatch'],
      [() => N.ConvertIpTuples2Json([t, 5]),
       'invalid cast from script number to Nubrex.Kinesa.RouterAccIpTuple at index 1 of accTupleList'],
      [() => N.ConvertIpTuples2Json([new hostside.RVG.CustomInfo()]),
       'invalid cast from host object to Nubrex.Kinesa.RouterAccIpTuple at index 0 of accTupleList'],
      [() => N.FreshRouterIpTuples([null]), 'accTupleList holds no tuple at index 0'],
      [() => F.SetUserValue('seats', ['n', 2]), 'invalid cast from script number to string at index 1 of value'],
    ];
    const wrong = [];
    for (const [f, want] of cases) {
      const got = fails(f);
      if (!got.includes(want)) wrong.push(want + ' <- ' + got);
    }
    if (wrong.length) throw new Error(wrong.join('\n'));
  })",
            "refusals");
  // Several refused values are partly good, such as a list whose first tuple is valid. Conversion
  // has to finish before the library is called, so not even the good part may show up. The name is
  // searched anywhere in the line, whatever key or content follows.
  for (const auto& line : Lines(cp::sdk::kinesa::Calls()))
    EXPECT_EQ(line.find("Kinesa_UpdateGameInfoSS"), std::string::npos)
        << "nothing of a refused value is sent: " << line;
}
