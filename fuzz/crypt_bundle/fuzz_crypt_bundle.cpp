// The scrambled-bundle reader over arbitrary bytes: recognition, descrambling and the bundle container must never
// read outside the input, and a recognised input must round-trip through the packing side.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "cloud/crypt/CryptUtility.h"
#include "platform/assets/Bundle.h"

using ZyQuillet::Crypt::Bytes;
using ZyQuillet::Crypt::CryptUtility;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string key = "fuzz.bundle";
  const Bytes input(data, data + size);
  const bool recognised = CryptUtility::isEncrypt(input);
  const Bytes plain = CryptUtility::Decrypt(input, key);
  if (!recognised && plain != input) std::abort();
  if (recognised) {
    if (plain.size() != size - 8) std::abort();
    if (CryptUtility::Encrypt(plain, key) != input) std::abort();
  }
  std::string error;
  auto bundle = cp::assets::AssetBundle::Parse(
      key, std::string_view(reinterpret_cast<const char*>(plain.data()), plain.size()), 0, error);
  if (!bundle && error.empty()) std::abort();
  if (bundle) {
    for (const auto& k : bundle->Keys()) (void)bundle->LoadAsset(k);
  }
  return 0;
}
