#include "core/services/DeviceInfoManager.h"

#include "core/binding/NumberConvert.h"
#include "platform/engine/Application.h"
#include "platform/engine/Device.h"
#include "platform/engine/SystemInfo.h"

namespace VozIrarozari {

namespace engine = cp::engine;

namespace {

CSNetworkType CurrentNetworkKind() {
    switch (engine::Application::InternetReachability()) {
    case engine::NetworkReachability::NotReachable: return CSNetworkType::NET_TYPE_UNREACH;
    case engine::NetworkReachability::ReachableViaCarrierDataNetwork: return CSNetworkType::NET_TYPE_4G;
    case engine::NetworkReachability::ReachableViaLocalAreaNetwork: return CSNetworkType::NET_TYPE_WIFI;
    }
    return CSNetworkType::NET_TYPE_UNKWON;
}

}  // namespace

DeviceInfoManager::DeviceInfoManager() { PollNetwork(); }

void DeviceInfoManager::Update() {
    if (++m_Count % kPollInterval == 0) PollNetwork();
}

void DeviceInfoManager::SetNetworkChangeOb(NetworkChangeCallback cb) {
    m_networkChangeOb = std::move(cb);
    m_observerEnv = EnvGeneration::Current();
}

// The stored kind moves only while an observer hears of it (or while it is still unknown), so an observer
// installed later learns of the change at the next poll.
void DeviceInfoManager::PollNetwork() {
    CSNetworkType now = CurrentNetworkKind();
    if (m_netWorkType == CSNetworkType::NET_TYPE_UNKWON) {
        m_netWorkType = now;
        return;
    }
    if (now == m_netWorkType) return;
    if (!m_networkChangeOb || !m_observerEnv.Alive()) return;
    NetworkChangeCallback ob = m_networkChangeOb;  // a copy: the observer may replace itself
    ob(static_cast<int32_t>(m_netWorkType), static_cast<int32_t>(now));
    m_netWorkType = now;
}

int32_t DeviceInfoManager::GetScreenWidth() { return engine::Screen::Width(); }
int32_t DeviceInfoManager::GetScreenHeight() { return engine::Screen::Height(); }
float DeviceInfoManager::GetScreenDensity() { return engine::Screen::Dpi(); }

int32_t DeviceInfoManager::BatteryPercent(float level) {
    float percent = level * 100.0f;
    return Jaspel::ToInt32(static_cast<double>(percent));
}
int32_t DeviceInfoManager::GetBatteryLevel() { return BatteryPercent(engine::Device::Facts().batteryLevel); }

std::string DeviceInfoManager::GetCPUInfo() {
    auto f = engine::Device::Facts();
    return f.processorType + "|" + std::to_string(f.processorFrequency) + "MHz|" + std::to_string(f.processorCount);
}

int32_t DeviceInfoManager::GetMemorySize() { return engine::Device::Facts().systemMemorySize; }
std::string DeviceInfoManager::GetModel() { return engine::Device::Facts().deviceModel; }
std::string DeviceInfoManager::GetOSVersion() { return engine::Device::Facts().operatingSystem; }
std::string DeviceInfoManager::GetOpenGLVersion() { return engine::SystemInfo::Graphics().deviceVersion; }

// The screen as the player is configured; a notch-free desktop screen is safe everywhere.
engine::Rect DeviceInfoManager::GetSafeArea() { return engine::Screen::SafeArea(); }

}  // namespace VozIrarozari
