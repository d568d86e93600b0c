#pragma once
// The preference store: strings, ints and floats by key, kept in an SQLite file (WAL journal, one transaction per
// write, bound parameters). A write returns once committed, so it survives a crash of the process; Save() also
// checkpoints the journal into the main file. A value has one type: reading it as another type gives the default.
// A file that is not a sound database is moved aside (with a warning line) and a fresh store is started.
// The store opens on first use at <host folder>/prefs.sqlite3 (Application::HostDataPath; in memory when unset).
// Any thread may call; calls are serialised. A store locked by another process is waited for only briefly, so a
// write made in a frame never stalls it: such a write fails, is logged as an error, and returns false.
#include <string>

namespace cp::engine {

class Prefs {
 public:
  static bool SetString(const std::string& key, const std::string& value);
  static std::string GetString(const std::string& key, const std::string& fallback = "");
  static bool SetInt(const std::string& key, int value);
  static int GetInt(const std::string& key, int fallback = 0);
  static bool SetFloat(const std::string& key, float value);
  static float GetFloat(const std::string& key, float fallback = 0);
  static bool HasKey(const std::string& key);
  static bool DeleteKey(const std::string& key);
  static void DeleteAll();
  static void Save();

  // Opens the store at `path` (closing the current one); returns false (with an error line) when it cannot.
  static bool Open(const std::string& path);
  static void Close();
  // The file in use, empty when in memory or closed.
  static std::string Path();
};

}  // namespace cp::engine
