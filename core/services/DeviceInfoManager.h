#pragma once
// Device facts for scripts: screen, battery, processor, memory, model, operating system, graphics and safe area,
// the identifier texts that the account layer or scripts hand in (kept in memory only and never logged), and
// the network kind, polled every 90th frame, with one script observer of its changes.
#include <cstdint>
#include <string>

#include "core/binding/Delegate.h"
#include "core/binding/HostType.h"
#include "core/host/Singleton.h"
#include "core/services/EnvGeneration.h"
#include "platform/engine/Math.h"
#include "platform/secrets/Secrets.h"

namespace VozIrarozari {

enum class CSNetworkType : int32_t {
    NET_TYPE_UNREACH = 0,
    NET_TYPE_WIFI = 1,
    NET_TYPE_4G = 2,
    NET_TYPE_3G = 3,  // never produced
    NET_TYPE_UNKWON = 4,
};

using NetworkChangeCallback = Jaspel::Action<int32_t, int32_t>;

class DeviceInfoManager : public Singleton<DeviceInfoManager> {
public:
    static constexpr int kPollInterval = 90;

    // Once per frame (the application root): every 90th call polls the network kind.
    void Update();
    // Replaces the observer (an empty one removes it). It is called only while the environment it was set in
    // is alive; until a script replaces it, a dead environment's observer counts as none.
    void SetNetworkChangeOb(NetworkChangeCallback cb);

    int32_t GetScreenWidth();
    int32_t GetScreenHeight();
    float GetScreenDensity();
    int32_t GetBatteryLevel();
    std::string GetCPUInfo();
    int32_t GetMemorySize();
    std::string GetModel();
    CSNetworkType GetNetworkType() { return m_netWorkType; }
    std::string GetOS() { return "Android"; }
    std::string GetOSVersion();
    // Identifiers are registered with the masking service: scripts may read them, no log or report shows them.
    void SetDeviceID(const std::string& deviceId) {
        cp::secrets::Register(deviceId);
        m_DeviceId = deviceId;
    }
    std::string GetDeviceID() { return m_DeviceId; }
    void SetOAID(const std::string& oaid) {
        cp::secrets::Register(oaid);
        m_OAID = oaid;
    }
    std::string GetOAID() { return m_OAID; }
    void SetCAID(const std::string& newCaid, const std::string& oldCaid) {
        m_NewCAID = newCaid;
        m_OldCAID = oldCaid;
    }
    std::string GetNewCAID() { return m_NewCAID; }
    std::string GetOldCAID() { return m_OldCAID; }
    void SetASA(const std::string& asa) { m_ASA = asa; }
    std::string GetASA() { return m_ASA; }
    void SetUserAgent(const std::string& ua) { m_UserAgent = ua; }
    std::string GetUserAgent() { return m_UserAgent; }
    std::string GetOpenGLRenderInfo() { return ""; }
    std::string GetOpenGLVersion();
    cp::engine::Rect GetSafeArea();

    // The engine's battery level (a fraction) as a percentage, truncated in single precision.
    static int32_t BatteryPercent(float level);

private:
    friend class Singleton<DeviceInfoManager>;
    DeviceInfoManager();
    void PollNetwork();

    int32_t m_Count = 0;
    std::string m_DeviceId;
    std::string m_OAID;
    std::string m_NewCAID;
    std::string m_OldCAID;
    std::string m_ASA;
    std::string m_UserAgent;
    CSNetworkType m_netWorkType = CSNetworkType::NET_TYPE_UNKWON;
    NetworkChangeCallback m_networkChangeOb;
    EnvGeneration m_observerEnv;
};

// Static forwards to the singleton for scripts.
class DeviceInfoManagerWrapper {
public:
    static void SetNetworkChangeOb(NetworkChangeCallback cb) { DeviceInfoManager::Instance().SetNetworkChangeOb(std::move(cb)); }
    static int32_t GetScreenWidth() { return DeviceInfoManager::Instance().GetScreenWidth(); }
    static int32_t GetScreenHeight() { return DeviceInfoManager::Instance().GetScreenHeight(); }
    static float GetScreenDensity() { return DeviceInfoManager::Instance().GetScreenDensity(); }
    static std::string GetCPUInfo() { return DeviceInfoManager::Instance().GetCPUInfo(); }
    static CSNetworkType GetNetworkType() { return DeviceInfoManager::Instance().GetNetworkType(); }
    static int32_t GetBatteryLevel() { return DeviceInfoManager::Instance().GetBatteryLevel(); }
    static int32_t GetMemorySize() { return DeviceInfoManager::Instance().GetMemorySize(); }
    static std::string GetModel() { return DeviceInfoManager::Instance().GetModel(); }
    static std::string GetOS() { return DeviceInfoManager::Instance().GetOS(); }
    static std::string GetOSVersion() { return DeviceInfoManager::Instance().GetOSVersion(); }
    static std::string GetDeviceID() { return DeviceInfoManager::Instance().GetDeviceID(); }
    static std::string GetOAID() { return DeviceInfoManager::Instance().GetOAID(); }
    static std::string GetNewCAID() { return DeviceInfoManager::Instance().GetNewCAID(); }
    static std::string GetOldCAID() { return DeviceInfoManager::Instance().GetOldCAID(); }
    static std::string GetASA() { return DeviceInfoManager::Instance().GetASA(); }
    static std::string GetUserAgent() { return DeviceInfoManager::Instance().GetUserAgent(); }
    static std::string GetOpenGLRenderInfo() { return DeviceInfoManager::Instance().GetOpenGLRenderInfo(); }
    static std::string GetOpenGLVersion() { return DeviceInfoManager::Instance().GetOpenGLVersion(); }
    static cp::engine::Rect GetSafeArea() { return DeviceInfoManager::Instance().GetSafeArea(); }
};

// The crash engine's script entry points: nothing to start on this platform.
class FaultreyEngine {
public:
    static void StartEngine(const std::string&, const std::string&) {}
    static void Stop() {}
    static void SetUserId(const std::string&) {}
    static void SetAppVersion(const std::string&) {}
    static void SetKRAppIdentify(const std::string&) {}
};

}  // namespace VozIrarozari

JASPEL_ENUM(VozIrarozari::CSNetworkType, "VozIrarozari.CSNetworkType");
JASPEL_CLASS(VozIrarozari::DeviceInfoManager, "VozIrarozari.DeviceInfoManager");
JASPEL_CLASS(VozIrarozari::DeviceInfoManagerWrapper, "VozIrarozari.DeviceInfoManagerWrapper");
JASPEL_CLASS(VozIrarozari::FaultreyEngine, "VozIrarozari.FaultreyEngine");
