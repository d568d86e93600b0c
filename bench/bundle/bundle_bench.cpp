// Scrambled bundles: descrambling 64 MiB in place against memcpy of the same bytes, and recognising, descrambling
// and loading a 64 MiB bundle file through the provider against reading the file.
#include <benchmark/benchmark.h>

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
constexpr std::size_t kSize = 64u << 20;

Bytes Payload() {
  Bytes b(kSize);
  for (std::size_t i = 0; i < kSize; ++i) b[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
  return b;
}

void Memcpy(benchmark::State& state) {
  const Bytes src = Payload();
  Bytes dst(src.size() + 8);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data() + 8, src.size() - 8);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void Descramble(benchmark::State& state) {
  Bytes data = CryptUtility::Encrypt(Payload(), "bench.bundle");
  const auto len = static_cast<std::int32_t>(data.size() - 8);
  const auto key = CryptUtility::ccHash("bench.bundle");
  for (auto _ : state) {
    // The same in-place pass Decrypt makes: the payload descrambled to the front of its own storage.
    CryptUtility::ccDecrypt(&data, len, key, 8);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

struct BundleFile {
  fs::path path = fs::temp_directory_path() / ("cp-bench-" + std::to_string(::getpid())) / "bench.bundle";
  BundleFile() {
    fs::create_directories(path.parent_path());
    Bytes payload = Payload();
    std::string data(payload.begin(), payload.end());
    const std::string plain = cp::assets::AssetBundle::Pack({{cp::assets::BundleEntry::Kind::Asset, "big.bytes", {}, data}});
    const Bytes scrambled = CryptUtility::Encrypt(Bytes(plain.begin(), plain.end()), "bench.bundle");
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(scrambled.data()), static_cast<std::streamsize>(scrambled.size()));
  }
  ~BundleFile() { fs::remove_all(path.parent_path()); }
};

BundleFile& File() {
  static BundleFile f;
  return f;
}

void ReadFile(benchmark::State& state) {
  for (auto _ : state) {
    ZyQuillet::Crypt::FileStream f(File().path.string());
    auto bytes = ZyQuillet::Crypt::StreamProcessor::ReadAll(f);
    benchmark::DoNotOptimize(bytes.data());
  }
}

void LoadBundle(benchmark::State& state) {
  cp::assets::Fetchables::Reset();
  cp::assets::Fetchables::AddResourceProvider(
      std::make_shared<ResourceManagement::ResourceProviders::CryptAssetBundleProvider>());
  cp::assets::ResourceLocation loc;
  loc.InternalId = File().path.string();
  loc.ProviderId = ResourceManagement::ResourceProviders::CryptAssetBundleProvider::kProviderId;
  loc.Data = cp::assets::AssetBundleRequestOptions{};
  for (auto _ : state) {
    auto h = cp::assets::Fetchables::LoadBundle(loc);
    if (!h.Succeeded()) state.SkipWithError("bundle load failed");
    cp::assets::Fetchables::UnloadAllAssetBundles(true);
  }
}
}  // namespace

BENCHMARK(Memcpy)->Unit(benchmark::kMillisecond);
BENCHMARK(Descramble)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadBundle)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  File();  // made once, outside every timing
  bench::Collector collector;
  bench::RunAll(argc, argv, collector);
  collector.Ratio("descramble_64mib", "Descramble", "Memcpy");
  collector.Ratio("bundle_load_64mib", "LoadBundle", "ReadFile");
  return 0;
}
