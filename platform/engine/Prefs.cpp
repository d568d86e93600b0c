/*
 * Keeps typed key-value rows in a single SQLite connection shared by the whole process and guarded
 * by one mutex. Public calls take the lock, and those that touch rows get the connection from Db,
 * which opens the default store on first use. Setters pass through Put and Write, getters through
 * Get, and the kind column ties a row to the type that wrote it. Db and the functions ending in
 * Locked expect the caller to hold the mutex, which is not recursive.
 */
#include "platform/engine/Prefs.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>
#include <mutex>

#include "platform/engine/Application.h"
#include "platform/engine/Log.h"

namespace cp::engine {

namespace {

// These values are saved in the kind column, so renumbering them would make rows in existing files
// unreadable or read as another type.
enum Kind { kInt = 0, kFloat = 1, kString = 2 };

// Long enough for another process's short transaction, short enough not to be seen in a frame.
constexpr int kBusyWaitMs = 50;

struct Store {
  std::mutex mu;
  sqlite3* db = nullptr;
  std::string path;
  bool opened = false;  // Open ran (or the lazy default did)
};

Store& S() {
  static Store* s = new Store;
  return *s;
}

// Leaves `opened` alone: OpenLocked sets it to true afterwards, Close to false.
void CloseLocked(Store& s) {
  if (s.db) sqlite3_close_v2(s.db);
  s.db = nullptr;
  s.path.clear();
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Opens and checks the file; null when it is not a usable database. `corrupt` tells a damaged file (which may be
// moved aside) from one that is only busy or unreadable now (which must be left alone).
sqlite3* TryOpen(const std::string& path, std::string& why, bool& corrupt) {
  corrupt = false;
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                           nullptr);
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, kBusyWaitMs);
    sqlite3_stmt* st = nullptr;
    bool ok = Exec(db, "PRAGMA journal_mode=WAL") && Exec(db, "PRAGMA synchronous=NORMAL") &&
              sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
      // A sound database answers quick_check with the single row "ok"; other text marks damage. A
      // step that yields no row proves nothing yet, so the error code below decides.
      ok = sqlite3_step(st) == SQLITE_ROW;
      auto* verdict = ok ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : nullptr;
      if (ok && !(verdict && std::string(verdict) == "ok")) {
        ok = false;
        corrupt = true;
      }
    }
    sqlite3_finalize(st);
    // The value column has no declared type, so SQLite keeps integers, floats and text as they
    // were bound.
    ok = ok && Exec(db,
                    "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, "
                    "value NOT NULL)");
    if (ok) return db;
  }
  if (db) {
    // The low byte is the primary result code, so extended codes match too: SQLITE_CORRUPT_VTAB is
    // 267, and 267 & 0xff is 11, SQLITE_CORRUPT.
    int code = sqlite3_errcode(db) & 0xff;
    corrupt = corrupt || code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
  }
  // The message belongs to the connection, so it is copied before the close. A failed open can
  // still return a handle that must be closed; closing null does nothing.
  why = db ? sqlite3_errmsg(db) : "cannot open";
  sqlite3_close_v2(db);
  return nullptr;
}

bool OpenLocked(Store& s, const std::string& path) {
  CloseLocked(s);
  // Set before the attempt, so a failed open is not repeated on every access: Db returns null
  // until Open or Close is called.
  s.opened = true;
  std::string why;
  bool corrupt = false;
  sqlite3* db = TryOpen(path, why, corrupt);
  if (!db && corrupt && path != ":memory:" && std::filesystem::exists(path)) {
    auto stamp = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    std::string aside = path + ".corrupt-" + std::to_string(stamp);
    std::error_code ec;
    std::filesystem::rename(path, aside, ec);
    // The journal files must move along with the main file, or a stale one would sit beside the
    // fresh database. They may not exist, so their errors are ignored.
    for (const char* extra : {"-wal", "-shm"}) {
      std::error_code ignore;
      std::filesystem::rename(path + extra, aside + extra, ignore);
    }
    if (ec) {
      EngineLog::Error("Preference store " + path + " is unusable (" + why + ") and could not be moved aside: " +
                       ec.message());
      return false;
    }
    EngineLog::Warning("Preference store " + path + " was unusable (" + why + "); moved aside to " + aside);
    // The path is free now, so this second attempt creates an empty database.
    db = TryOpen(path, why, corrupt);
  }
  if (!db) {
    EngineLog::Error("Preference store " + path + " cannot be opened: " + why);
    return false;
  }
  s.db = db;
  s.path = path == ":memory:" ? "" : path;
  return true;
}

// The open store, opening the default one on first use.
sqlite3* Db(Store& s) {
  if (!s.opened) {
    std::string dir = Application::HostDataPath();
    if (dir.empty()) {
      // Without a data folder the values last only until the store is closed.
      OpenLocked(s, ":memory:");
    } else {
      std::error_code ec;
      // A failure here is not reported on its own; the open that follows fails and logs it.
      std::filesystem::create_directories(dir, ec);
      OpenLocked(s, (std::filesystem::path(dir) / "prefs.sqlite3").string());
    }
  }
  return s.db;
}

// Owns a prepared statement. A null connection or a failed prepare leaves `st` null, which callers
// test through the bool conversion; finalizing null does nothing.
struct Stmt {
  sqlite3_stmt* st = nullptr;
  Stmt(sqlite3* db, const char* sql) {
    if (db) sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  }
  ~Stmt() { sqlite3_finalize(st); }
  explicit operator bool() const { return st != nullptr; }
};

// Runs one writing statement on `key`; `bind` binds the rest. A single statement in autocommit mode is its own
// transaction.
template <class B>
bool Write(const char* what, const std::string& key, const char* sql, B bind) {
  auto& s = S();
  std::lock_guard lock(s.mu);
  sqlite3* db = Db(s);
  // Declared after the lock, so the statement is finalized before the mutex is released.
  Stmt q(db, sql);
  if (!q) {
    EngineLog::Error(std::string("Preference store: ") + what + " '" + key + "' failed: " +
                     (db ? sqlite3_errmsg(db) : "the store is not open"));
    return false;
  }
  sqlite3_bind_text(q.st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  bind(q.st);
  if (sqlite3_step(q.st) == SQLITE_DONE) return true;
  EngineLog::Error(std::string("Preference store: ") + what + " '" + key + "' failed: " + sqlite3_errmsg(db));
  return false;
}

template <class B>
bool Put(const std::string& key, int kind, B bindValue) {
  // The conflict clause replaces the kind as well as the value. SetInt("a", 1) followed by
  // SetString("a", "x") leaves one row of kind 2, and GetInt("a") then returns its fallback. Write
  // binds ?1, the lambda the other two.
  return Write("writing", key,
               "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
               "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value",
               [&](sqlite3_stmt* st) {
                 sqlite3_bind_int(st, 2, kind);
                 bindValue(st);
               });
}

// Runs `read` on the row of `key` when it exists with `kind`.
template <class T, class R>
T Get(const std::string& key, int kind, T fallback, R read) {
  auto& s = S();
  std::lock_guard lock(s.mu);
  Stmt q(Db(s), "SELECT value FROM prefs WHERE key = ?1 AND kind = ?2");
  if (!q) return fallback;
  sqlite3_bind_text(q.st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  sqlite3_bind_int(q.st, 2, kind);
  // `read` runs while the statement is still live, so it must copy out any text before returning.
  // A missing key and a row of another kind both end in the fallback.
  return sqlite3_step(q.st) == SQLITE_ROW ? read(q.st) : fallback;
}

}  // namespace

bool Prefs::SetString(const std::string& key, const std::string& value) {
  return Put(key, kString, [&](sqlite3_stmt* st) {
    sqlite3_bind_text(st, 3, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  });
}

std::string Prefs::GetString(const std::string& key, const std::string& fallback) {
  return Get<std::string>(key, kString, fallback, [](sqlite3_stmt* st) {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    // Asked after sqlite3_column_text, so the count fits the UTF-8 text. Using the length rather
    // than the terminator keeps embedded zero bytes.
    return std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, 0)));
  });
}

bool Prefs::SetInt(const std::string& key, int value) {
  return Put(key, kInt, [&](sqlite3_stmt* st) { sqlite3_bind_int(st, 3, value); });
}

int Prefs::GetInt(const std::string& key, int fallback) {
  return Get<int>(key, kInt, fallback, [](sqlite3_stmt* st) { return sqlite3_column_int(st, 0); });
}

bool Prefs::SetFloat(const std::string& key, float value) {
  // Float to double is exact, so ordinary values come back unchanged. SQLite turns NaN into NULL,
  // which the NOT NULL column refuses, so writing NaN returns false.
  return Put(key, kFloat, [&](sqlite3_stmt* st) { sqlite3_bind_double(st, 3, value); });
}

float Prefs::GetFloat(const std::string& key, float fallback) {
  return Get<float>(key, kFloat, fallback,
                    [](sqlite3_stmt* st) { return static_cast<float>(sqlite3_column_double(st, 0)); });
}

// Ignores the kind: it can be true while a getter of another type still returns its fallback.
bool Prefs::HasKey(const std::string& key) {
  auto& s = S();
  std::lock_guard lock(s.mu);
  Stmt q(Db(s), "SELECT 1 FROM prefs WHERE key = ?1");
  if (!q) return false;
  sqlite3_bind_text(q.st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
  return sqlite3_step(q.st) == SQLITE_ROW;
}

bool Prefs::DeleteKey(const std::string& key) {
  // Deleting an absent key also finishes with SQLITE_DONE and returns true.
  return Write("deleting", key, "DELETE FROM prefs WHERE key = ?1", [](sqlite3_stmt*) {});
}

void Prefs::DeleteAll() {
  auto& s = S();
  std::lock_guard lock(s.mu);
  if (sqlite3* db = Db(s)) Exec(db, "DELETE FROM prefs");
}

void Prefs::Save() {
  auto& s = S();
  std::lock_guard lock(s.mu);
  // The result is dropped: if the checkpoint cannot finish, committed rows simply stay in the
  // journal.
  if (sqlite3* db = Db(s)) Exec(db, "PRAGMA wal_checkpoint(FULL)");
}

bool Prefs::Open(const std::string& path) {
  auto& s = S();
  std::lock_guard lock(s.mu);
  return OpenLocked(s, path);
}

void Prefs::Close() {
  auto& s = S();
  std::lock_guard lock(s.mu);
  CloseLocked(s);
  // The next access opens the default store, even if Open had chosen another path before.
  s.opened = false;
}

std::string Prefs::Path() {
  auto& s = S();
  std::lock_guard lock(s.mu);
  return s.path;
}

}  // namespace cp::engine
