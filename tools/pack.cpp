// cardplexa-pack SOURCE OUT [NAME]: packs every file beneath SOURCE (keys are the paths below it, script modules
// "*.js.txt" labelled "JSModule") into OUT/NAME.bundle, scrambled with the key of that file name, and writes
// OUT/catalog.json naming the descrambling provider. NAME defaults to "game".
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "cloud/crypt/CryptAssetBundleProvider.h"
#include "cloud/crypt/CryptUtility.h"
#include "platform/assets/Bundle.h"
#include "platform/secrets/Json.h"

namespace fs = std::filesystem;

// Returns 2 for wrong arguments, 1 when the source can't be listed or the bundle can't be written,
// and 0 on success.
int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: cardplexa-pack SOURCE OUT [NAME]\n");
    return 2;
  }
  const fs::path source = argv[1], out = argv[2];
  const std::string name = argc == 4 ? argv[3] : "game";
  // The name becomes a single file name beneath OUT. With a slash, as in "a/b", the bundle would
  // land in a subdirectory that is not created below.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
    std::fprintf(stderr, "cardplexa-pack: the bundle name must be a plain file name\n");
    return 2;
  }
  std::error_code ec;
  std::vector<fs::path> files;
  // The error code keeps listing errors from throwing. It ends the loop and is tested afterwards,
  // so a partly read tree is never packed.
  for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file()) files.push_back(it->path());
  if (ec) {
    std::fprintf(stderr, "cardplexa-pack: cannot read %s: %s\n", source.c_str(), ec.message().c_str());
    return 1;
  }
  // Directory order is unspecified; sorting gives the same tree the same entry order on each run.
  std::sort(files.begin(), files.end());
  std::vector<cp::assets::BundleEntry> entries;
  for (const auto& f : files) {
    std::ifstream in(f, std::ios::binary);
    cp::assets::BundleEntry e;
    // Keys use forward slashes on every platform: "assets/ui/a.js.txt" under "assets" becomes
    // "ui/a.js.txt".
    e.key = fs::relative(f, source).generic_string();
    e.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The suffix is 7 characters long, so a key that consists of nothing else gets no label.
    if (e.key.size() > 7 && e.key.ends_with(".js.txt")) e.labels.push_back("JSModule");
    entries.push_back(std::move(e));
  }
  const std::string plain = cp::assets::AssetBundle::Pack(entries);
  // This string is both the scrambling key and the catalog's internalId, suffix included, for
  // example "game.bundle". The two must stay identical.
  const std::string file = name + ".bundle";
  const auto scrambled =
      ZyQuillet::Crypt::CryptUtility::Encrypt(ZyQuillet::Crypt::Bytes(plain.begin(), plain.end()), file);
  // The error code is not read here: without the directory the bundle fails to open, and the check
  // after closing reports that.
  fs::create_directories(out, ec);
  std::ofstream bundle(out / file, std::ios::binary | std::ios::trunc);
  bundle.write(reinterpret_cast<const char*>(scrambled.data()), static_cast<std::streamsize>(scrambled.size()));
  // The additional braces make "bundles" an array holding one object.
  nlohmann::json index = {
      {"bundles",
       {{{"internalId", file},
         {"providerId", ResourceManagement::ResourceProviders::CryptAssetBundleProvider::kProviderId},
         {"primaryKey", name},
         {"bundleName", name}}}}};
  std::ofstream(out / "catalog.json") << cp::secrets::DumpJson(index, 2) << '\n';
  // Closing flushes the buffer first, so the one check below covers opening, writing and flushing.
  bundle.close();
  if (!bundle) {
    std::fprintf(stderr, "cardplexa-pack: cannot write %s\n", (out / file).c_str());
    return 1;
  }
  std::printf("%s: %zu assets, %zu bytes\n", (out / file).c_str(), entries.size(), scrambled.size());
  return 0;
}
