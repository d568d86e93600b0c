#include "account/PravikTools.h"

#include <exception>
#include <mutex>

#include "core/host/Log.h"
#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace VozIrarozari {

namespace {

std::mutex g_mutex;
PravikTools::NativeConfigChannel g_native;

std::string DesktopConfigChannel() {
  static const std::string prefix = "CHANNELID=";
  for (const auto& arg : cp::engine::Application::CommandLineArgs())
    if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
  return "";
}

void BridgeLog(const std::string& line) { cp::engine::EngineLog::Info(line); }

}  // namespace

void PravikTools::SetNativeConfigChannel(NativeConfigChannel entry) {
  std::lock_guard lock(g_mutex);
  g_native = std::move(entry);
}

std::string PravikTools::GetConfigChannel() {
  try {
    NativeConfigChannel native;
    {
      std::lock_guard lock(g_mutex);
      native = g_native;
    }
    std::string channel = native ? native() : DesktopConfigChannel();
    BridgeLog("GetConfigChannel =" + channel);
    return channel;
  } catch (const std::exception& e) {
    cp::engine::EngineLog::Error(std::string("GetConfigChannel with unknown error = \n") + e.what() + "\n");
  } catch (...) {
    cp::engine::EngineLog::Error("GetConfigChannel with unknown error = \nunknown exception\n");
  }
  return "";
}

}  // namespace VozIrarozari
