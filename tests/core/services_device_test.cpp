// Device facts as scripts read them: the texts, the battery rule, the identifiers and the network-kind poll.
#include <cmath>
#include <fstream>
#include <limits>

#include "core/services/DeviceInfoManager.h"
#include "platform/engine/Device.h"
#include "platform/engine/SystemInfo.h"
#include "services_fixture.h"

using cp::engine::Application;
using cp::engine::NetworkReachability;
using VozIrarozari::DeviceInfoManager;

namespace {

// Drives the device singleton from script. The base provides the script globals used below, among
// them V for the bound classes and the array seen for recorded calls.
class DeviceTest : public servicetest::ServiceTest {
protected:
    // Takes a plain number so that a test can pass a value such as 7, which stands for no known
    // reachability.
    void SetReach(int value) { Application::SetInternetReachability(static_cast<NetworkReachability>(value)); }
    // Calls the poll's Update directly instead of running engine frames, so n here is exactly the
    // number of counted updates.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) DeviceInfoManager::Instance().Update();
    }
};

// Inputs in the engine's numbering. Scripts see another one: 2 becomes kind 1, 1 becomes 2, 0
// stays 0 and 7 becomes 4.
constexpr int kLan = 2, kCarrier = 1, kNone = 0, kOther = 7;

TEST_F(DeviceTest, FactsTextsFromTheWrapperAndTheSingleton) {
    cp::engine::DeviceFacts facts;
    facts.processorType = "ARMv8 Kryo";
    facts.processorFrequency = 2400;
    facts.processorCount = 8;
    facts.systemMemorySize = 7680;
    facts.deviceModel = "Pixel Stand";
    facts.operatingSystem = "Linux 6.1";
    cp::engine::Device::SetFacts(facts);
    cp::engine::Screen::SetResolution(1080, 2340);
    // The screen's own facts, which the login layer and the screen adapters read too.
    cp::engine::Screen::SetDpi(440.5f);
    cp::engine::Screen::SetSafeArea({0, 96, 1080, 2196});
    auto graphics = cp::engine::SystemInfo::Graphics();
    graphics.deviceVersion = "OpenGL ES 3.2";
    cp::engine::SystemInfo::SetGraphics(graphics);
    // One expression for both access paths. W is bound first to the static wrapper and then to the
    // singleton, and the same text must come out.
    const std::string facade = "[W.GetCPUInfo(), W.GetOS(), W.GetOSVersion(), W.GetModel(), W.GetMemorySize(),"
                               " W.GetScreenWidth(), W.GetScreenHeight(), W.GetScreenDensity(), W.GetOpenGLVersion(),"
                               " '[' + W.GetOpenGLRenderInfo() + ']', typeof W.GetSafeArea()].join('; ')";
    // The CPU text joins type, frequency and count with bars. The OS name does not follow the
    // operatingSystem fact, which appears as the version instead. The brackets make an empty
    // render info visible.
    const std::string expected =
        "ARMv8 Kryo|2400MHz|8; Android; Linux 6.1; Pixel Stand; 7680; 1080; 2340; 440.5; OpenGL ES 3.2; []; object";
    Run("globalThis.W = V.DeviceInfoManagerWrapper;");
    EXPECT_EQ(Text(facade), expected);
    Run("globalThis.W = V.DeviceInfoManager.Instance;");
    EXPECT_EQ(Text(facade), expected);
    EXPECT_EQ(Text("typeof new V.DeviceInfoManagerWrapper()"), "object");
    EXPECT_EQ(DeviceInfoManager::Instance().GetSafeArea(), (cp::engine::Rect{0, 96, 1080, 2196}));
}

TEST_F(DeviceTest, MachineFactsComeFromLinux) {
    // Reads the real machine, so the checks are ranges and not exact values.
    auto f = cp::engine::Device::ReadMachineFacts();
    EXPECT_GE(f.processorCount, 1);
    EXPECT_GT(f.systemMemorySize, 0);
    EXPECT_FALSE(f.operatingSystem.empty());
    // The distribution's name from os-release ("KEY=value" lines), where the machine has one.
    std::ifstream release("/etc/os-release");
    // Without the file the loop body does not run and nothing is checked.
    for (std::string line; std::getline(release, line);)
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            // 12 is the length of "PRETTY_NAME=". The value may be quoted, so the quotes are
            // removed before the name is looked for in parentheses.
            std::string name = line.substr(12);
            std::erase(name, '"');
            EXPECT_NE(f.operatingSystem.find(" (" + name + ")"), std::string::npos) << f.operatingSystem;
        }
    EXPECT_FALSE(f.deviceModel.empty());
    // Besides the range 0 to 1, -1 is accepted as a level.
    EXPECT_TRUE(f.batteryLevel == -1 || (f.batteryLevel >= 0 && f.batteryLevel <= 1));
}

TEST_F(DeviceTest, BatteryLevelIsAPercentTruncatedInSinglePrecision) {
    const float inf = std::numeric_limits<float>::infinity();
    // The level times 100 is cut toward zero: 0.456 gives 45.6 and then 45. There is no clamp to
    // 0..100, so 1.5 gives 150. NaN becomes 0 and both infinities the smallest integer, while the
    // finite 3e7 gives 3e9, too large for 32 bits, and ends at the largest.
    struct Case {
        float level;
        int32_t percent;
    } cases[] = {{0.456f, 45}, {1.0f, 100}, {0.0f, 0}, {-0.5f, -50}, {-1.0f, -100}, {1.5f, 150},
                 {std::nanf(""), 0}, {inf, INT32_MIN}, {-inf, INT32_MIN}, {3e7f, INT32_MAX}};
    for (const auto& c : cases) {
        cp::engine::DeviceFacts facts;
        facts.batteryLevel = c.level;
        cp::engine::Device::SetFacts(facts);
        EXPECT_EQ(Text("V.DeviceInfoManagerWrapper.GetBatteryLevel()"), std::to_string(c.percent)) << c.level;
    }
}

TEST_F(DeviceTest, IdentifiersAreStoredAsGivenAndNeverLogged) {
    Run("globalThis.D = V.DeviceInfoManager.Instance;");
    // Six empty strings joined by five bars: an identifier that was not set reads as empty, not as
    // null.
    EXPECT_EQ(Text("[D.GetDeviceID(), D.GetOAID(), D.GetNewCAID(), D.GetOldCAID(), D.GetASA(), D.GetUserAgent()].join('|')"),
              "|||||");
    // SetCAID takes the new value first and the old one second.
    Run("D.SetDeviceID('dev-4711'); D.SetOAID('oaid-0815'); D.SetCAID('caid-new', 'caid-old'); D.SetASA('asa-1');"
        " D.SetUserAgent('ua/2');");
    const std::string all = "[W.GetDeviceID(), W.GetOAID(), W.GetNewCAID(), W.GetOldCAID(), W.GetASA(), W.GetUserAgent()].join('|')";
    Run("globalThis.W = V.DeviceInfoManagerWrapper;");
    EXPECT_EQ(Text(all), "dev-4711|oaid-0815|caid-new|caid-old|asa-1|ua/2");
    // An empty string is stored like any other and replaces the earlier value.
    Run("D.SetDeviceID('');");
    EXPECT_EQ(Text("W.GetDeviceID()"), "");
    // Looks for the device, OAID and CAID values; the other two texts are not part of this search.
    for (const auto& e : log.Entries())
        for (const char* secret : {"dev-4711", "oaid-0815", "caid-new", "caid-old"})
            EXPECT_EQ(e.text.find(secret), std::string::npos) << e.text;
}

TEST_F(DeviceTest, NetworkPollSequence) {
    SetReach(kLan);
    EXPECT_EQ(Text("V.DeviceInfoManagerWrapper.GetNetworkType()"), "1");  // created here: polled at once
    Run("globalThis.ob = (a, b) => seen.push(a + '>' + b);");
    // The steps build on each other: kind, observer and frame count carry over, and seen holds the
    // calls since the start. Without an observer a change is not stored, so it can still be
    // reported later; that is why the removed observer's step keeps kind 1 and the next one
    // reports 1>0.
    struct Step {
        const char* what;
        int reach;
        const char* observer;  // script to run first, or null
        // Installing an observer does not restart the count: 89 frames and then 1 complete a
        // period of 90, and 180 cover two polls.
        int frames;
        const char* seen;  // calls so far
        int kind;          // GetNetworkType afterwards
    } steps[] = {
        {"switch without observer: kind kept", kCarrier, nullptr, 90, "", 1},
        {"observer installed: 89th frame polls nothing", kCarrier, "V.DeviceInfoManager.Instance.SetNetworkChangeOb(ob)", 89, "", 1},
        {"90th frame: the change reported once", kCarrier, nullptr, 1, "1>2", 2},
        {"same kind: no call", kCarrier, nullptr, 90, "1>2", 2},
        {"back to the LAN", kLan, nullptr, 90, "1>2,2>1", 1},
        {"observer removed: kind kept", kNone, "V.DeviceInfoManagerWrapper.SetNetworkChangeOb(null)", 180, "1>2,2>1", 1},
        {"observer again: unreachable reported", kNone, "V.DeviceInfoManagerWrapper.SetNetworkChangeOb(ob)", 90, "1>2,2>1,1>0", 0},
        {"an unknown reachability is reported as 4", kOther, nullptr, 90, "1>2,2>1,1>0,0>4", 4},
        {"from unknown: stored without a call", kLan, nullptr, 90, "1>2,2>1,1>0,0>4", 1},
    };
    // Reachability is set before the observer and the frames, so the poll within a step already
    // sees the new value.
    for (const auto& s : steps) {
        SetReach(s.reach);
        if (s.observer) Run(s.observer);
        Frames(s.frames);
        EXPECT_EQ(Text("seen.join()"), s.seen) << s.what;
        EXPECT_EQ(Text("V.DeviceInfoManager.Instance.GetNetworkType()"), std::to_string(s.kind)) << s.what;
    }
    EXPECT_EQ(Text("V.CSNetworkType.NET_TYPE_UNKWON + ',' + V.CSNetworkType.NET_TYPE_3G"), "4,3");
}

// The kind is stored after the observer returns. When it throws, the change stays pending and the
// next poll reports the same 1>2 again.
TEST_F(DeviceTest, AFailingObserverLeavesTheKindForTheNextPoll) {
    SetReach(kLan);
    Run("let calls = 0; V.DeviceInfoManagerWrapper.SetNetworkChangeOb((a, b) => { if (++calls === 1) throw new Error('ob'); seen.push(a + '>' + b); });");
    SetReach(kCarrier);
    Frames(89);
    // The script error leaves Update as a C++ exception on the ninetieth call.
    EXPECT_ANY_THROW(Frames(1));
    EXPECT_EQ(Text("V.DeviceInfoManagerWrapper.GetNetworkType()"), "1");
    Frames(90);
    EXPECT_EQ(Text("seen.join()"), "1>2");
}

TEST_F(DeviceTest, UnknownReachabilityAtCreationStaysUnknownUntilThePoll) {
    SetReach(kOther);
    EXPECT_EQ(Text("V.DeviceInfoManagerWrapper.GetNetworkType()"), "4");
    SetReach(kCarrier);
    Run("V.DeviceInfoManagerWrapper.SetNetworkChangeOb((a, b) => seen.push(a + '>' + b));");
    Frames(90);
    // Nothing stands before the colon: leaving the unknown kind 4 is stored as 2 without telling
    // the observer.
    EXPECT_EQ(Text("seen.join() + ':' + V.DeviceInfoManagerWrapper.GetNetworkType()"), ":2");
}

TEST_F(DeviceTest, AnObserverOfADisposedEnvironmentIsNotCalled) {
    SetReach(kLan);
    Run("V.DeviceInfoManagerWrapper.SetNetworkChangeOb((a, b) => { globalThis.hostside.VozIrarozari.FaultreyEngine.Stop(); });");
    auto old = mgr().GetJSEnv();
    mgr().ResetJSEnv(std::nullopt);
    ASSERT_NE(mgr().GetJSEnv(), old);
    // The new environment has none of the old globals, so V and seen must be set up again.
    Start();
    SetReach(kCarrier);
    Frames(90);  // the old environment's observer counts as none: nothing called, the kind kept
    EXPECT_EQ(Text("V.DeviceInfoManagerWrapper.GetNetworkType()"), "1");
    Run("V.DeviceInfoManagerWrapper.SetNetworkChangeOb((a, b) => seen.push(a + '>' + b));");
    Frames(90);
    // The kind kept at 1 during the earlier poll is what makes this report possible.
    EXPECT_EQ(Text("seen.join()"), "1>2");
}

// Empty and filled arguments give the same result, and a call without a value reads as null in
// script.
TEST_F(DeviceTest, CrashEngineEntriesDoNothing) {
    EXPECT_EQ(Text("[V.FaultreyEngine.StartEngine('', ''), V.FaultreyEngine.StartEngine('id', 'https://r'),"
                   " V.FaultreyEngine.Stop(), V.FaultreyEngine.SetUserId(''), V.FaultreyEngine.SetAppVersion('1'),"
                   " V.FaultreyEngine.SetKRAppIdentify('k')].map(String).join()"),
              "null,null,null,null,null,null");
}

}  // namespace
