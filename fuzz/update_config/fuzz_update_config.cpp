// The update configuration comes from the network: parsing, entry choice and the package-name rule
// must take any bytes without crashing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "startup/PackageFile.h"
#include "startup/UpdateConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  VozIrarozari::VersionStringToUint(text);
  VozIrarozari::PackageFileNameFromUrl(text);
  auto config = VozIrarozari::Plexa_VersionUpdate::Parse(text);
  if (!config) return 0;
  for (const char* version : {"1.0.0", "2.1.0", "255.255.255"}) {
    const auto key = VozIrarozari::VersionStringToUint(version);
    if (auto* v = VozIrarozari::SelectVersionInfo(*config, "android", key, "1001")) {
      (void)v->ToJson();
      VozIrarozari::PackageFileNameFromUrl(v->jumpaddress);
    }
    if (auto* r = VozIrarozari::SelectResourceUpdateInfo(*config, "android", key, "1001")) (void)r->ToJson();
  }
  return 0;
}
