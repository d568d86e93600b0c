/*
 * Reads facts about the host from text files under /proc, /sys and /etc, and keeps a clipboard
 * string inside the process. One mutex-guarded state holds the facts set by a test, the cached
 * machine facts and the clipboard. A lookup returns the test's facts if there are any; otherwise
 * the first lookup fills the cache and later ones refresh only the battery. A source that can't be
 * opened yields empty text, which turns into a fallback value or a zero.
 */
#include "platform/engine/Device.h"

#include <sys/utsname.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

namespace cp::engine {
namespace {

namespace fs = std::filesystem;

struct State {
  std::mutex mu;
  std::optional<DeviceFacts> test;
  std::optional<DeviceFacts> machine;  // read once; the battery is read on each call
  std::string clipboard;
};
State& S() {
  static State* s = new State;  // read by any thread until exit
  return *s;
}

// A file that can't be opened gives the same empty string as a blank first line, so callers test
// for empty text.
std::string FirstLine(const fs::path& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == ' ' || line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// The value after "key<spaces>:" of the first line that starts with `key` in a "key : value" file.
std::string FieldOf(const fs::path& path, const std::string& key) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(key, 0) != 0) continue;
    auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    // If the value is only blanks, the search gives npos and the erase empties the string.
    value.erase(0, value.find_first_not_of(" \t"));
    return value;
  }
  return {};
}

// The value of `key` in a "KEY=value" file (os-release).
std::string ValueOf(const fs::path& path, const std::string& key) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  return {};
}

// Parses the leading number and ignores what follows: "16384256 kB" gives 16384256 and "2400.000"
// gives 2400. Text without a number makes stol throw, which becomes 0.
long ToLong(const std::string& s) {
  try {
    return std::stol(s);
  } catch (...) {
    return 0;
  }
}

float ReadBattery() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/sys/class/power_supply", ec)) {
    if (FirstLine(entry.path() / "type") != "Battery") continue;
    std::string capacity = FirstLine(entry.path() / "capacity");
    // The file holds a percentage, so "87" becomes 0.87. A battery without a readable capacity is
    // passed over and the next entry is tried.
    if (!capacity.empty()) return static_cast<float>(ToLong(capacity)) / 100.0f;
  }
  return -1;
}

}  // namespace

DeviceFacts Device::ReadMachineFacts() {
  DeviceFacts f;
  f.processorType = FieldOf("/proc/cpuinfo", "model name");
  if (f.processorType.empty()) f.processorType = FieldOf("/proc/cpuinfo", "Hardware");
  long khz = ToLong(FirstLine("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"));
  // The sysfs value is in kHz, so 3600000 gives 3600 MHz; if it is missing, the "cpu MHz" field
  // stands in.
  f.processorFrequency = khz > 0 ? static_cast<int>(khz / 1000) : static_cast<int>(ToLong(FieldOf("/proc/cpuinfo", "cpu MHz")));
  // hardware_concurrency may return 0 when the count is unknown.
  f.processorCount = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  f.systemMemorySize = static_cast<int>(ToLong(FieldOf("/proc/meminfo", "MemTotal")) / 1024);  // kB
  f.deviceModel = FirstLine("/sys/class/dmi/id/product_name");
  if (f.deviceModel.empty()) f.deviceModel = "Linux PC";
  utsname u{};
  std::string pretty = ValueOf("/etc/os-release", "PRETTY_NAME");
  pretty.erase(std::remove(pretty.begin(), pretty.end(), '"'), pretty.end());
  f.operatingSystem = uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : std::string("Linux");
  if (!pretty.empty()) f.operatingSystem += " (" + pretty + ")";
  f.batteryLevel = ReadBattery();
  return f;
}

DeviceFacts Device::Facts() {
  std::lock_guard lock(S().mu);
  if (S().test) return *S().test;
  if (!S().machine) S().machine = ReadMachineFacts();
  DeviceFacts f = *S().machine;
  f.batteryLevel = ReadBattery();
  return f;
}

void Device::SetFacts(DeviceFacts facts) {
  std::lock_guard lock(S().mu);
  S().test = std::move(facts);
}

void Device::ResetFacts() {
  std::lock_guard lock(S().mu);
  S().test.reset();
}

void Clipboard::SetText(std::string text) {
  std::lock_guard lock(S().mu);
  S().clipboard = std::move(text);
}

std::string Clipboard::Text() {
  std::lock_guard lock(S().mu);
  return S().clipboard;
}

}  // namespace cp::engine
