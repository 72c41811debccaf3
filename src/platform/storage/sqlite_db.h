// Small SQLite helpers shared by the settings store and the wallet: owning handles for a
// connection and a prepared statement, and opening a store file with the damage rule (a file that
// is not a database of this store, has the wrong schema, fails its integrity check or the store's
// own content check is set aside, reported once, and replaced by a fresh one holding whatever the
// store could salvage from it). Engine-internal: include from storage sources only.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pw::sqlite {

class Statement {
public:
    Statement() = default;
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(Statement&& o) noexcept : m_stmt(o.m_stmt) { o.m_stmt = nullptr; }
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    explicit operator bool() const { return m_stmt != nullptr; }
    sqlite3_stmt* get() const { return m_stmt; }
    // Ready for the next use: reset and bindings cleared.
    void reset();

private:
    sqlite3_stmt* m_stmt = nullptr;
};

class Db {
public:
    Db() = default;
    explicit Db(sqlite3* db) : m_db(db) {}
    ~Db() { close(); }
    Db(Db&& o) noexcept : m_db(o.m_db) { o.m_db = nullptr; }
    Db& operator=(Db&& o) noexcept;
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    explicit operator bool() const { return m_db != nullptr; }
    sqlite3* get() const { return m_db; }
    void close();

    // Runs SQL without results; returns the SQLite result code, `error` gets the message.
    int exec(const char* sql, std::string* error = nullptr);

private:
    sqlite3* m_db = nullptr;
};

// What a store file must look like.
struct Schema {
    const char* category;               // log category, e.g. "settings"
    std::int32_t applicationId;         // marks the file as this store's
    std::int32_t version;               // schema version (user_version)
    const char* createSql;              // tables of a fresh file
    std::vector<const char*> querySql;  // the store's statements: each must prepare on a good file
    const char* synchronous;            // "NORMAL" or "FULL"

    // Optional. Brings a good file of an older version (1 <= from < version) up to `version`,
    // inside a transaction that then sets user_version; false with `why` when it cannot.
    std::function<bool(sqlite3* db, std::int64_t from, std::string& why)> upgrade;
    // Optional. Checks the content of a file that passed SQLite's own checks (the store's row
    // seals); a non-empty reason marks the file damaged.
    std::function<std::string(sqlite3* db)> verify;
    // Optional. Copies what still reads from a damaged store into the fresh file that replaces
    // it (inside the transaction that creates its tables) and says what it recovered, e.g.
    // "recovered coins 613". `damaged` is a scratch copy of the damaged file with its WAL and a
    // repaired header, opened read-write (it is thrown away afterwards); null when even the copy
    // cannot be opened.
    std::function<std::string(sqlite3* damaged, sqlite3* fresh)> salvage;
};

struct OpenResult {
    Db db;                               // empty when the file could not be used at all
    std::string error;                   // why not, or why it is only read
    bool readOnly = false;               // `db` could only be opened for reading: nothing can be saved
    std::filesystem::path setAsidePath;  // where a damaged file went, if one did
    std::string damage;                  // why it was set aside
    std::string recovered;               // what the salvage says it recovered
};

// Opens (or creates) `path` as a store of `schema` in WAL mode. A new file is built under a
// temporary name and renamed into place, so a store file that exists but is empty (or is no
// database) is damage, never a new install. A damaged file, with its -wal, -shm and -journal
// companions, is set aside beside itself (never deleted) and a fresh file with whatever the salvage
// recovered replaces it in one rename, so no crash leaves the store missing; one warning names the
// file, the reason, the new name and what was recovered. Other failures (no access, locked, I/O
// error, a full or read-only disk) leave the file alone; when the file still reads it comes back
// opened read-only (`readOnly`, `error` says why it cannot be written), otherwise an empty db
// with the reason. Files created are 0600.
OpenResult openStore(const std::filesystem::path& path, const Schema& schema);

// Folds the WAL into the database file and empties it, so that no acknowledged change lives only
// in the journal (a damaged journal then cannot take it back). Returns the SQLite result code.
int checkpoint(sqlite3* db);

}  // namespace pw::sqlite
