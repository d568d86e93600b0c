// Scrambled bundles: descrambling 64 MiB in place against memcpy of the same bytes, and recognising, descrambling
// and loading a 64 MiB bundle file through the provider against reading the file.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/Ratios.h"
#include "cloud/crypt/CryptAssetBundleProvider.h"
#include "cloud/crypt/CryptUtility.h"
#include "platform/assets/Bundle.h"
#include "platform/assets/Fetchables.h"

namespace fs = std::filesystem;
using ZyQuillet::Crypt::Bytes;
using ZyQuillet::Crypt::CryptUtility;

namespace {
// Times four bodies over 64 MiB of data and reports two ratios: descrambling against memcpy, and a
// full bundle load against reading the same file. The file bodies share one scrambled bundle in
// the temporary directory, which main creates before registering anything. Buffers and provider
// setup are made in each body's outer lambda, so the inner lambda holds only the timed work.
constexpr std::size_t kSize = 64u << 20;

Bytes Payload() {
  Bytes b(kSize);
  // The product is 64-bit and its bits 13 to 20 are kept, giving repeatable, varied bytes: i = 1
  // yields 187.
  for (std::size_t i = 0; i < kSize; ++i) b[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  return b;
}

struct BundleFile {
  // The process id keeps simultaneous runs from sharing, or deleting, each other's directory.
  fs::path path = fs::temp_directory_path() / ("cp-bench-" + std::to_string(::getpid())) / "bench.bundle";
  BundleFile() {
    fs::create_directories(path.parent_path());
    Bytes payload = Payload();
    std::string data(payload.begin(), payload.end());
    const std::string plain = cp::assets::AssetBundle::Pack({{cp::assets::BundleEntry::Kind::Asset, "big.bytes", {}, data}});
    const Bytes scrambled = CryptUtility::Encrypt(Bytes(plain.begin(), plain.end()), "bench.bundle");
    // The temporary stream closes at the end of this statement, so the file is flushed before
    // anything reads it.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(scrambled.data()), static_cast<std::streamsize>(scrambled.size()));
  }
  ~BundleFile() { fs::remove_all(path.parent_path()); }
};

BundleFile& File() {
  static BundleFile f;
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  File();  // made once, outside every timing
  bench::Add("Memcpy", [] {
    auto src = std::make_shared<Bytes>(Payload());
    auto dst = std::make_shared<Bytes>(src->size());
    return [src, dst] {
      // Skips 8 bytes as Descramble does, but writes to a separate buffer.
      std::memcpy(dst->data(), src->data() + 8, src->size() - 8);
      benchmark::ClobberMemory();
    };
  });
  bench::Add("Descramble", [] {
    auto data = std::make_shared<Bytes>(CryptUtility::Encrypt(Payload(), "bench.bundle"));
    const auto key = CryptUtility::ccHash("bench.bundle");
    // The same in-place pass Decrypt makes: the payload descrambled to the front of its own storage.
    return [data, key] {
      // The buffer is not refilled between steps, since that would add a copy to the timing; later
      // steps work on the previous step's output.
      CryptUtility::ccDecrypt(data.get(), static_cast<std::int32_t>(data->size() - 8), key, 8);
      benchmark::ClobberMemory();
    };
  });
  bench::Add("ReadFile", [] {
    return [] {
      ZyQuillet::Crypt::FileStream f(File().path.string());
      auto bytes = ZyQuillet::Crypt::StreamProcessor::ReadAll(f);
      benchmark::DoNotOptimize(bytes.data());
    };
  });
  bench::Add("LoadBundle", [] {
    cp::assets::Fetchables::Reset();
    cp::assets::Fetchables::AddResourceProvider(
        std::make_shared<ResourceManagement::ResourceProviders::CryptAssetBundleProvider>());
    cp::assets::ResourceLocation loc;
    loc.InternalId = File().path.string();
    loc.ProviderId = ResourceManagement::ResourceProviders::CryptAssetBundleProvider::kProviderId;
    loc.Data = cp::assets::AssetBundleRequestOptions{};
    return [loc] {
      auto h = cp::assets::Fetchables::LoadBundle(loc);
      // Stops the program so that a failed load is never timed as a fast one.
      if (!h.Succeeded()) std::abort();
      // Unloading happens inside the step, so its cost counts towards LoadBundle.
      cp::assets::Fetchables::UnloadAllAssetBundles(true);
    };
  });
  bench::Ratio("descramble_64mib", "Descramble", "Memcpy");
  bench::Ratio("bundle_load_64mib", "LoadBundle", "ReadFile");
  return bench::Main(argc, argv);
}
