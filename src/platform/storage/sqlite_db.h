// Small SQLite helpers shared by the settings store and the wallet: owning handles for a
// connection and a prepared statement, and opening a store file with the damage rule (a file that
// is not a database of this store, has the wrong schema or fails its integrity check is set aside,
// reported once, and replaced by a fresh one). Engine-internal: include from storage sources only.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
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
};

struct OpenResult {
    Db db;                               // empty when the file could not be used at all
    std::string error;                   // why not
    std::filesystem::path setAsidePath;  // where a damaged file went, if one did
};

// Opens (or creates) `path` as a store of `schema` in WAL mode. A damaged file, with its -wal,
// -shm and -journal companions, is renamed beside itself (never deleted), one warning names the
// file, the reason and the new name, and a fresh file takes its place. Other failures (no access,
// locked, I/O error) leave the file alone and return an empty db with the reason.
OpenResult openStore(const std::filesystem::path& path, const Schema& schema);

}  // namespace pw::sqlite
