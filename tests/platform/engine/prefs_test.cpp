/*
 * Tests the key-value store kept in an SQLite file, and the move of the host's files out of the
 * persistent folder. The store is static and holds one open file, so a test closes it before
 * touching that file by other means, and TearDown closes it before deleting the folder. Several
 * tests damage, lock or remove files between two opens, then check which values survive.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <sqlite3.h>

#include "platform/engine/Application.h"
#include "platform/engine/HostFiles.h"
#include "platform/engine/Log.h"
#include "platform/engine/Prefs.h"

using namespace cp::engine;
namespace fs = std::filesystem;

namespace {
class PrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps parallel runs apart; a leftover folder with the same id is removed
    // before use.
    dir = fs::temp_directory_path() / ("cp-prefs-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    path = (dir / "prefs.sqlite3").string();
  }
  void TearDown() override {
    Prefs::Close();
    fs::remove_all(dir);
  }
  fs::path dir;
  std::string path;
};
}  // namespace

TEST_F(PrefsTest, TypedValuesByKey) {
  ASSERT_TRUE(Prefs::Open(path));
  // Quotes and SQL in a value must come back unchanged, as data and not as part of a statement.
  Prefs::SetString("name", "it's \"quoted\"; DROP TABLE prefs; --");
  Prefs::SetInt("count", -7);
  Prefs::SetFloat("ratio", 0.25f);
  EXPECT_EQ(Prefs::GetString("name"), "it's \"quoted\"; DROP TABLE prefs; --");
  EXPECT_EQ(Prefs::GetInt("count"), -7);
  EXPECT_FLOAT_EQ(Prefs::GetFloat("ratio"), 0.25f);
  EXPECT_EQ(Prefs::GetInt("name", 5), 5);  // wrong type: the default
  EXPECT_EQ(Prefs::GetString("missing", "dflt"), "dflt");
  EXPECT_TRUE(Prefs::HasKey("count"));
  Prefs::DeleteKey("count");
  EXPECT_FALSE(Prefs::HasKey("count"));
  // The explicit length keeps the zero byte and the "b" behind it; built from the literal alone,
  // the string would end after "a".
  Prefs::SetString("", std::string("a\0b", 3));
  EXPECT_EQ(Prefs::GetString(""), std::string("a\0b", 3));
  Prefs::DeleteAll();
  EXPECT_FALSE(Prefs::HasKey("name"));
}

TEST_F(PrefsTest, CommittedWriteSurvivesAKilledProcess) {
  // The child writes one byte here once its Prefs calls have returned, so the parent does not kill
  // it before the writes are done.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened only after the fork, because an SQLite connection must not be carried over into a
    // child process.
    Prefs::Open(path);
    Prefs::SetString("token", "kept");
    Prefs::SetInt("level", 12);
    char ok = 1;
    // _exit() skips the exit handlers and buffered output that the child inherited from the test
    // program.
    if (write(ready[1], &ok, 1) != 1) _exit(3);
    pause();  // killed here, without any clean shutdown
    _exit(0);
  }
  char ok = 0;
  ASSERT_EQ(read(ready[0], &ok, 1), 1);
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  // Confirms that the signal ended the child, and not one of its _exit() calls.
  ASSERT_TRUE(WIFSIGNALED(status));
  close(ready[0]);
  close(ready[1]);
  ASSERT_TRUE(Prefs::Open(path));
  EXPECT_EQ(Prefs::GetString("token"), "kept");
  EXPECT_EQ(Prefs::GetInt("level"), 12);
}

TEST_F(PrefsTest, CorruptFileIsMovedAsideAndAFreshStoreStarts) {
  {
    std::ofstream bad(path, std::ios::binary);
    // 4096 bytes of "Z" carry no SQLite header, so the file cannot be read as a database.
    bad << std::string(4096, 'Z');
  }
  LogCapture log;
  ASSERT_TRUE(Prefs::Open(path));
  EXPECT_TRUE(log.Contains(LogType::Warning, "moved aside"));
  Prefs::SetInt("fresh", 1);
  EXPECT_EQ(Prefs::GetInt("fresh"), 1);
  int aside = 0;
  for (auto& f : fs::directory_iterator(dir))
    if (f.path().filename().string().find(".corrupt-") != std::string::npos) ++aside;
  EXPECT_GE(aside, 1);
}

TEST_F(PrefsTest, SaveCheckpointsIntoTheMainFile) {
  ASSERT_TRUE(Prefs::Open(path));
  Prefs::SetString("k", "v");
  Prefs::Save();
  Prefs::Close();
  // Without the write-ahead log and its index, the value can come only from the main file, so
  // Save() must have copied it there.
  fs::remove(path + "-wal");
  fs::remove(path + "-shm");
  ASSERT_TRUE(Prefs::Open(path));
  EXPECT_EQ(Prefs::GetString("k"), "v");
}

TEST_F(PrefsTest, BusyFileIsLeftAloneNotMovedAside) {
  ASSERT_TRUE(Prefs::Open(path));
  Prefs::SetString("kept", "yes");
  Prefs::Close();
  // Another writer holds the file locked (rollback journal, exclusive lock) for longer than the open waits.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // Leaving write-ahead logging needs the file to itself, which is why the store was closed first.
  // The open transaction then keeps the lock until the COMMIT below.
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=DELETE; PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  LogCapture log;
  EXPECT_FALSE(Prefs::Open(path));
  // A locked file is not a damaged one: moving it aside would lose good values, so Open() just
  // fails and can be tried again.
  EXPECT_FALSE(log.Contains(LogType::Warning, "moved aside"));
  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  for (auto& f : fs::directory_iterator(dir)) EXPECT_EQ(f.path().filename().string().find(".corrupt-"), std::string::npos);
  ASSERT_TRUE(Prefs::Open(path));
  EXPECT_EQ(Prefs::GetString("kept"), "yes");
}

namespace {
// Creates missing parent folders and replaces any earlier content.
void Put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}
// A missing file reads as an empty string.
std::string Get(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
}  // namespace

// A data folder of the older layout keeps the host's files in the persistent folder: they move to the host
// folder once, the store keeps its values, and a later copy planted in the old place never replaces them.
TEST_F(PrefsTest, TheHostsFilesMoveOutOfThePersistentFolderOnce) {
  const fs::path persistent = dir / "persistent", host = dir / "host";
  fs::create_directories(persistent);
  ASSERT_TRUE(Prefs::Open((persistent / "prefs.sqlite3").string()));
  Prefs::SetString("SOURCEVERSION_KEY", "1.0.1.0");
  Prefs::Close();
  Put(persistent / "prefs.sqlite3-journal", "j");
  Put(persistent / "Plexa_ResourceVerUpdate.pb.json", "{}");
  Put(persistent / "packages" / "game.apk", "apk");
  Put(persistent / "game" / "main.js", "game");

  EXPECT_TRUE(MoveHostFiles(persistent.string(), host.string()));
  for (const char* name : {"prefs.sqlite3", "prefs.sqlite3-journal", "Plexa_ResourceVerUpdate.pb.json", "packages"})
    EXPECT_FALSE(fs::exists(persistent / name)) << name;
  EXPECT_EQ(Get(host / "Plexa_ResourceVerUpdate.pb.json"), "{}");
  EXPECT_EQ(Get(host / "packages" / "game.apk"), "apk");
  EXPECT_EQ(Get(persistent / "game" / "main.js"), "game");  // not the host's

  Application::SetPersistentDataPath(persistent.string());
  Application::SetHostDataPath(host.string());
  // SQLite takes a file of this name for the store's rollback journal, so the dummy text goes
  // before the store is opened.
  fs::remove(host / "prefs.sqlite3-journal");
  // No Open() comes before this read: the store opens itself at the default path, so both data
  // paths must be set by now.
  EXPECT_EQ(Prefs::GetString("SOURCEVERSION_KEY"), "1.0.1.0");  // the default store is the host folder's
  EXPECT_EQ(Prefs::Path(), (host / "prefs.sqlite3").string());
  Prefs::Close();

  Put(persistent / "prefs.sqlite3", "planted");
  Put(persistent / "prefs.sqlite3-wal", "planted");
  Put(persistent / "Plexa_ResourceVerUpdate.pb.json", "planted");
  // The move still reports success when the host folder already has these files, and the host's
  // copies win.
  EXPECT_TRUE(MoveHostFiles(persistent.string(), host.string()));
  EXPECT_EQ(Get(host / "Plexa_ResourceVerUpdate.pb.json"), "{}");
  // A foreign write-ahead log beside the store could be taken by SQLite as part of it, so it must
  // not be carried over, even though the host folder had none.
  EXPECT_FALSE(fs::exists(host / "prefs.sqlite3-wal"));
  EXPECT_EQ(Prefs::GetString("SOURCEVERSION_KEY"), "1.0.1.0");
  // The data paths are process-wide; clearing them keeps later tests from using a folder that
  // TearDown deletes.
  Application::SetHostDataPath("");
  Application::SetPersistentDataPath("");
}
