// The game-cloud folders form layers, codec below bridge below core: a lower folder never includes a
// higher one, so the folders of the one target never include each other both ways.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>
#include <string>

namespace {

TEST(Layers, LowerCloudFoldersNeverIncludeHigherOnes) {
  const std::filesystem::path cloud = std::filesystem::path(CP_SOURCE_DIR) / "cloud";
  const std::vector<std::string> order = {"codec", "bridge", "core"};
  const std::string include = "#include \"cloud/";
  int files = 0;
  for (std::size_t level = 0; level < order.size(); ++level) {
    for (const auto& e : std::filesystem::recursive_directory_iterator(cloud / order[level])) {
      if (!e.is_regular_file()) continue;
      ++files;
      std::ifstream in(e.path());
      std::string line;
      for (int n = 1; std::getline(in, line); ++n) {
        const auto at = line.find(include);
        if (at == std::string::npos || line.find_first_not_of(" \t") != at) continue;
        const std::size_t from = at + include.size();
        const auto to = std::find(order.begin(), order.end(), line.substr(from, line.find('/', from) - from));
        EXPECT_FALSE(to != order.end() && static_cast<std::size_t>(to - order.begin()) > level)
            << e.path().string() << ":" << n << " includes a higher folder: " << line;
      }
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
