#include "platform/storage/sqlite_db.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/core/log.h"
#include "platform/storage/paths.h"

namespace pw::sqlite {
namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Handles

Statement::Statement(sqlite3* db, std::string_view sql) {
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &m_stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
}

Statement::~Statement() { sqlite3_finalize(m_stmt); }

Statement& Statement::operator=(Statement&& o) noexcept {
    if (this != &o) {
        sqlite3_finalize(m_stmt);
        m_stmt = o.m_stmt;
        o.m_stmt = nullptr;
    }
    return *this;
}

void Statement::reset() {
    if (!m_stmt) return;
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
}

Db& Db::operator=(Db&& o) noexcept {
    if (this != &o) {
        close();
        m_db = o.m_db;
        o.m_db = nullptr;
    }
    return *this;
}

void Db::close() {
    if (m_db) sqlite3_close_v2(m_db);
    m_db = nullptr;
}

int Db::exec(const char* sql, std::string* error) {
    char* msg = nullptr;
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK && error) *error = msg ? msg : sqlite3_errstr(rc);
    sqlite3_free(msg);
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Opening a store file

namespace {

enum class Verdict { Good, Damaged, Unusable };

struct Attempt {
    Verdict verdict = Verdict::Good;
    Db db;
    std::string reason;
};

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// One integer result of a query such as "PRAGMA application_id"; returns the result code.
int queryInt(sqlite3* db, const char* sql, std::int64_t& out) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            out = sqlite3_column_int64(st, 0);
            rc = SQLITE_OK;
        } else if (rc == SQLITE_DONE) {
            out = 0;
            rc = SQLITE_OK;
        }
    }
    if (rc != SQLITE_OK) rc = sqlite3_errcode(db);
    sqlite3_finalize(st);
    return rc;
}

Attempt fail(Attempt a, int rc, sqlite3* db, std::string_view what) {
    a.verdict = isDamageCode(rc) ? Verdict::Damaged : Verdict::Unusable;
    a.reason = fmt::format("{}: {}", what, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    return a;
}

Attempt damaged(Attempt a, std::string reason) {
    a.verdict = Verdict::Damaged;
    a.reason = std::move(reason);
    return a;
}

// The store's own statements compile against the file's tables.
bool statementsPrepare(sqlite3* db, const Schema& schema, std::string& why) {
    for (const char* sql : schema.querySql) {
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_finalize(st);
        if (rc != SQLITE_OK) {
            why = fmt::format("wrong schema: {}", sqlite3_errmsg(db));
            return false;
        }
    }
    return true;
}

Attempt tryOpen(const fs::path& path, const Schema& schema) {
    Attempt a;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    a.db = Db(raw);
    if (rc != SQLITE_OK) return fail(std::move(a), rc, raw, "cannot open");
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 5000);
    // Until the file passes the checks, closing must not fold a WAL into it (or drop the WAL):
    // a damaged file and its journal are set aside as they were found.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    // The first read of the header tells a database from anything else.
    std::int64_t appId = 0;
    if ((rc = queryInt(raw, "PRAGMA application_id", appId)) != SQLITE_OK)
        return fail(std::move(a), rc, raw, "cannot read the header");
    std::int64_t tables = 0;
    if ((rc = queryInt(raw, "SELECT count(*) FROM sqlite_schema", tables)) != SQLITE_OK)
        return fail(std::move(a), rc, raw, "cannot read the schema");

    bool fresh = appId == 0 && tables == 0;
    if (!fresh && appId != schema.applicationId)
        return damaged(std::move(a), fmt::format("not a {} database (application id {})",
                                                 schema.category, appId));
    if (!fresh) {
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(raw, "PRAGMA integrity_check(1)", -1, &st, nullptr);
        std::string verdict;
        if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            verdict = t ? reinterpret_cast<const char*>(t) : "";
            rc = SQLITE_OK;
        } else {
            rc = sqlite3_errcode(raw);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_OK) return fail(std::move(a), rc, raw, "integrity check failed");
        if (verdict != "ok") {
            std::replace(verdict.begin(), verdict.end(), '\n', ' ');  // one log line
            return damaged(std::move(a), "integrity check failed: " + verdict);
        }

        std::int64_t version = 0;
        if ((rc = queryInt(raw, "PRAGMA user_version", version)) != SQLITE_OK)
            return fail(std::move(a), rc, raw, "cannot read the version");
        if (version != schema.version)
            return damaged(std::move(a), fmt::format("schema version {} (expected {})", version,
                                                     schema.version));
        // Checked before anything writes to the file: a file set aside stays as it was found.
        std::string why;
        if (!statementsPrepare(raw, schema, why)) return damaged(std::move(a), why);
    }

    std::string err;
    std::string journal;
    {
        sqlite3_stmt* st = nullptr;
        rc = sqlite3_prepare_v2(raw, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
        if (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(st, 0);
            journal = t ? reinterpret_cast<const char*>(t) : "";
        }
        rc = sqlite3_errcode(raw);
        sqlite3_finalize(st);
    }
    if (journal != "wal") {
        if (isDamageCode(rc)) return fail(std::move(a), rc, raw, "cannot switch to WAL");
        // Some file systems cannot hold the WAL index; the rollback journal still works.
        log::warn(schema.category, "{}: WAL not available, using the rollback journal", path.string());
    }
    std::string sync = fmt::format("PRAGMA synchronous={}", schema.synchronous);
    if ((rc = a.db.exec(sync.c_str(), &err)) != SQLITE_OK)
        return fail(std::move(a), rc, raw, "cannot set synchronous");

    if (fresh) {
        std::string create = fmt::format(
            "BEGIN IMMEDIATE; {}; PRAGMA application_id={}; PRAGMA user_version={}; COMMIT;",
            schema.createSql, schema.applicationId, schema.version);
        if ((rc = a.db.exec(create.c_str(), &err)) != SQLITE_OK) {
            a.db.exec("ROLLBACK");
            return fail(std::move(a), rc, raw, "cannot create the tables");
        }
    }
    if (fresh) {
        std::string why;
        if (!statementsPrepare(raw, schema, why)) {
            a.verdict = Verdict::Unusable;
            a.reason = why;
            return a;
        }
    }
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return a;
}

bool fileExists(const fs::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

}  // namespace

OpenResult openStore(const fs::path& path, const Schema& schema) {
    OpenResult out;
    Attempt a = tryOpen(path, schema);
    if (a.verdict == Verdict::Damaged) {
        a.db.close();
        std::string err;
        fs::path aside = setAside(path, &err);
        if (aside.empty()) {
            out.error = fmt::format("{} is damaged ({}) and could not be set aside: {}",
                                    path.string(), a.reason, err);
            log::error(schema.category, "{}", out.error);
            return out;
        }
        // Companions follow the main file under its new name, so the set-aside copy still opens
        // with whatever its journal held.
        std::string moved;
        for (const char* suffix : {"-wal", "-shm", "-journal"}) {
            fs::path from = path.string() + suffix;
            if (!fileExists(from)) continue;
            fs::path to = aside.string() + suffix;
            if (::rename(from.c_str(), to.c_str()) != 0) to = setAside(from);
            moved += to.empty() ? fmt::format(", {} could not be moved", from.string())
                                : fmt::format(", {}", to.filename().string());
        }
        log::warn(schema.category, "{} is damaged ({}); set aside as {}{}; starting a fresh one",
                  path.string(), a.reason, aside.filename().string(), moved);
        out.setAsidePath = aside;
        a = tryOpen(path, schema);
        if (a.verdict != Verdict::Good) {
            out.error = fmt::format("{}: cannot start a fresh database: {}", path.string(), a.reason);
            log::error(schema.category, "{}", out.error);
            return out;
        }
    } else if (a.verdict == Verdict::Unusable) {
        out.error = fmt::format("{}: {}", path.string(), a.reason);
        log::error(schema.category, "{}", out.error);
        return out;
    }
    out.db = std::move(a.db);
    return out;
}

}  // namespace pw::sqlite
