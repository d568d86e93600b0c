// The folders of one library form layers: a lower folder never includes a higher one, and folders of one
// level never include each other, so no two folders of a target include each other both ways. Every folder
// of the library must have its level here, so a new folder cannot slip past the check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

// The unit's own names, apart from those of the other units it is compiled with in a batch.
namespace cloud_layers_test {

namespace {

struct Library {
  const char* root;
  std::vector<std::vector<std::string>> levels;  // lowest first
};

const Library kLibraries[] = {
    {"core", {{"binding"}, {"host"}, {"services"}}},
    {"cloud", {{"codec"}, {"bridge"}, {"connector", "crypt"}, {"dns", "services", "core"}, {"update"}}},
};

TEST(Layers, EveryFolderOfALibraryIncludesOnlyItselfAndLowerLevels) {
  for (const Library& lib : kLibraries) {
    const std::filesystem::path root = std::filesystem::path(CP_SOURCE_DIR) / lib.root;
    std::map<std::string, std::size_t> level;
    for (std::size_t l = 0; l < lib.levels.size(); ++l)
      for (const auto& f : lib.levels[l]) level[f] = l;
    for (const auto& d : std::filesystem::directory_iterator(root)) {
      if (!d.is_directory()) continue;
      EXPECT_TRUE(level.count(d.path().filename().string()))
          << lib.root << "/" << d.path().filename().string() << " has no level in the layer table";
    }
    const std::string include = std::string("#include \"") + lib.root + "/";
    int files = 0;
    for (const auto& [folder, at] : level) {
      ASSERT_TRUE(std::filesystem::is_directory(root / folder)) << lib.root << "/" << folder;
      for (const auto& e : std::filesystem::recursive_directory_iterator(root / folder)) {
        if (!e.is_regular_file()) continue;
        ++files;
        std::ifstream in(e.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n) {
          const auto pos = line.find(include);
          if (pos == std::string::npos || line.find_first_not_of(" \t") != pos) continue;
          const std::size_t from = pos + include.size();
          const std::string target = line.substr(from, line.find('/', from) - from);
          if (target == folder || !level.count(target)) continue;
          EXPECT_LT(level[target], at) << e.path().string() << ":" << n << " includes a folder of the same or a higher "
                                       << "level: " << line;
        }
      }
    }
    EXPECT_GT(files, 0) << lib.root;
  }
}

}  // namespace

}  // namespace cloud_layers_test
