#include "platform/storage/sqlite_db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <optional>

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

// An integrity verdict: "ok" or the first problem; a non-OK code when the check could not run.
int integrity(sqlite3* db, std::string& verdict) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        verdict = t ? reinterpret_cast<const char*>(t) : "";
        std::replace(verdict.begin(), verdict.end(), '\n', ' ');  // one log line
        rc = SQLITE_OK;
    } else {
        rc = sqlite3_errcode(db);
    }
    sqlite3_finalize(st);
    return rc;
}

// How a store file is opened: for the game's use, or only for reading when it cannot be
// written (a full or read-only disk). Immutable reads the file alone, without the WAL index that
// SQLite cannot create there; it is used only when no journal holds changes.
enum class Access { ReadWrite, ReadOnly, Immutable };

// `path` as an SQLite URI that opens it immutable.
std::string immutableUri(const fs::path& path) {
    std::string uri = "file:";
    for (unsigned char c : fs::absolute(path).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') uri += char(c);
        else uri += fmt::format("%{:02X}", c);
    }
    return uri + "?immutable=1";
}

Attempt tryOpen(const fs::path& path, const Schema& schema, Access access = Access::ReadWrite) {
    Attempt a;
    sqlite3* raw = nullptr;
    // No CREATE: a missing file is made by createFresh, so an empty one found here is damage.
    int rc = access == Access::ReadWrite ? sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr)
             : access == Access::ReadOnly
                 ? sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr)
                 : sqlite3_open_v2(immutableUri(path).c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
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

    if (appId == 0 && tables == 0) {
        struct stat st;
        std::uint64_t size = ::stat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_size) : 0;
        return damaged(std::move(a), fmt::format("empty ({} bytes, no {} tables)", size, schema.category));
    }
    if (appId != schema.applicationId)
        return damaged(std::move(a), fmt::format("not a {} database (application id {})",
                                                 schema.category, appId));
    std::string verdict;
    if ((rc = integrity(raw, verdict)) != SQLITE_OK)
        return fail(std::move(a), rc, raw, "integrity check failed");
    if (verdict != "ok") return damaged(std::move(a), "integrity check failed: " + verdict);

    std::int64_t version = 0;
    if ((rc = queryInt(raw, "PRAGMA user_version", version)) != SQLITE_OK)
        return fail(std::move(a), rc, raw, "cannot read the version");
    if (access != Access::ReadWrite) {
        // Only read: no upgrade, no journal mode, nothing written.
        std::string why;
        if (version != schema.version)
            return damaged(std::move(a), fmt::format("schema version {} (expected {})", version, schema.version));
        if (!statementsPrepare(raw, schema, why)) return damaged(std::move(a), why);
        if (schema.verify) {
            if (std::string bad = schema.verify(raw); !bad.empty()) return damaged(std::move(a), bad);
        }
        return a;
    }
    if (version < schema.version && version >= 1 && schema.upgrade) {
        // A good file of an older version: upgraded in one transaction, or left as it was.
        std::string err, why;
        if ((rc = a.db.exec("BEGIN IMMEDIATE", &err)) != SQLITE_OK)
            return fail(std::move(a), rc, raw, "cannot start the upgrade");
        bool ok = schema.upgrade(raw, version, why);
        std::string setVersion = fmt::format("PRAGMA user_version={}", schema.version);
        if (ok && (rc = a.db.exec(setVersion.c_str(), &err)) == SQLITE_OK &&
            (rc = a.db.exec("COMMIT", &err)) == SQLITE_OK) {
            log::info(schema.category, "{}: upgraded from version {} to {}", path.string(), version,
                      schema.version);
            version = schema.version;
        } else {
            a.db.exec("ROLLBACK");
            a.verdict = Verdict::Unusable;
            a.reason = fmt::format("cannot upgrade from version {}: {}", version, ok ? err : why);
            return a;
        }
    }
    if (version != schema.version)
        return damaged(std::move(a), fmt::format("schema version {} (expected {})", version,
                                                 schema.version));
    // Checked before anything writes to the file: a file set aside stays as it was found.
    std::string why;
    if (!statementsPrepare(raw, schema, why)) return damaged(std::move(a), why);
    if (schema.verify) {
        if (std::string bad = schema.verify(raw); !bad.empty()) return damaged(std::move(a), bad);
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
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return a;
}

bool fileExists(const fs::path& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

void syncDirectoryOf(const fs::path& file) {
    fs::path dir = file.parent_path();
    if (dir.empty()) dir = ".";
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

void removeWithCompanions(const fs::path& p) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((p.string() + suffix).c_str());
}

fs::path siblingName(const fs::path& path, const char* what) {
    static std::atomic<unsigned> counter{0};
    return path.parent_path() / fmt::format(".{}.{}-{}-{}", path.filename().string(), what,
                                            ::getpid(), counter.fetch_add(1));
}

// Writes `bytes` to a new 0600 file; false when it cannot.
bool writeNew(const fs::path& to, std::string_view bytes) {
    int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        p += n;
        left -= std::size_t(n);
    }
    return ::close(fd) == 0 && ok;
}

// A scratch copy of a damaged store (with its WAL) that SQLite can open: the header's magic
// string and page size, the fields a flipped bit makes "not a database", are put back.
fs::path scratchCopy(const fs::path& damagedPath) {
    fs::path scratch = siblingName(damagedPath, "salvage");
    std::optional<std::string> bytes = readFile(damagedPath);
    if (!bytes || bytes->size() < 100) return {};
    static const char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
    std::memcpy(bytes->data(), kMagic, 16);
    unsigned pageSize = (unsigned(std::uint8_t((*bytes)[16])) << 8) | std::uint8_t((*bytes)[17]);
    bool valid = pageSize == 1 || (pageSize >= 512 && (pageSize & (pageSize - 1)) == 0);
    if (!valid) {
        (*bytes)[16] = 0x10;  // 4096, SQLite's default and what these stores use
        (*bytes)[17] = 0x00;
    }
    bool ok = writeNew(scratch, *bytes);
    fs::path wal = damagedPath.string() + "-wal";
    if (ok && fileExists(wal)) {
        std::optional<std::string> journal = readFile(wal);
        ok = journal && writeNew(scratch.string() + "-wal", *journal);
    }
    if (!ok) {
        removeWithCompanions(scratch);
        return {};
    }
    return scratch;
}

// Builds a complete store file under a temporary name next to `path` (tables, ids and, for a
// replacement, what `salvageFrom` still holds), synced, ready to be renamed into place.
struct Fresh {
    fs::path file;       // empty on failure
    std::string error;
    std::string recovered;
};

Fresh createFresh(const fs::path& path, const Schema& schema, const fs::path& salvageFrom) {
    Fresh out;
    fs::path tmp = siblingName(path, "new");
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        out.error = fmt::format("cannot create {}: {}", tmp.string(), std::strerror(errno));
        return out;
    }
    ::close(fd);
    {
        sqlite3* raw = nullptr;
        int rc = sqlite3_open_v2(tmp.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
        Db db(raw);
        std::string err;
        if (rc == SQLITE_OK) {
            std::string create = fmt::format(
                "PRAGMA journal_mode=DELETE; PRAGMA synchronous=FULL; BEGIN IMMEDIATE; {};"
                " PRAGMA application_id={}; PRAGMA user_version={};",
                schema.createSql, schema.applicationId, schema.version);
            rc = db.exec(create.c_str(), &err);
        } else {
            err = raw ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
        }
        if (rc == SQLITE_OK && !salvageFrom.empty() && schema.salvage) {
            fs::path scratch = scratchCopy(salvageFrom);
            sqlite3* from = nullptr;
            if (!scratch.empty() &&
                sqlite3_open_v2(scratch.c_str(), &from, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
                sqlite3_extended_result_codes(from, 1);
                out.recovered = schema.salvage(from, db.get());
            } else {
                out.recovered = schema.salvage(nullptr, db.get());
            }
            sqlite3_close_v2(from);
            if (!scratch.empty()) removeWithCompanions(scratch);
        }
        if (rc == SQLITE_OK) rc = db.exec("COMMIT", &err);
        if (rc != SQLITE_OK) {
            db.close();
            removeWithCompanions(tmp);
            out.error = fmt::format("cannot create the tables: {}", err);
            return out;
        }
    }
    out.file = tmp;
    return out;
}

// Moves `path`'s journal files beside its set-aside copy, so that copy still opens with what its
// journal held and no stale journal is read into the fresh file. The names it moved, for the log.
std::string moveCompanions(const fs::path& path, const fs::path& aside) {
    std::string moved;
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        fs::path from = path.string() + suffix;
        if (!fileExists(from)) continue;
        fs::path to = aside.string() + suffix;
        if (::rename(from.c_str(), to.c_str()) != 0) to = setAside(from);
        if (to.empty()) {
            ::unlink(from.c_str());  // a journal left here would be read into the fresh file
            moved += fmt::format(", {} could not be moved and was removed", from.filename().string());
        } else {
            moved += fmt::format(", {}", to.filename().string());
        }
    }
    return moved;
}

}  // namespace

int checkpoint(sqlite3* db) {
    return sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

OpenResult openStore(const fs::path& path, const Schema& schema) {
    OpenResult out;
    if (!fileExists(path)) {
        // A stray journal of a file that is gone must not be read into the new one.
        for (const char* suffix : {"-wal", "-shm", "-journal"})
            if (fs::path j = path.string() + suffix; fileExists(j)) setAside(j);
        Fresh f = createFresh(path, schema, {});
        if (f.file.empty()) {
            out.error = fmt::format("{}: {}", path.string(), f.error);
            log::error(schema.category, "{}", out.error);
            return out;
        }
        // Never over a file another process created meanwhile: that one is opened instead.
        if (!moveNoReplace(f.file, path)) removeWithCompanions(f.file);
        syncDirectoryOf(path);
    } else {
        // Files of older builds were created 0644.
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) &&
            st.st_uid == ::getuid())
            for (const char* suffix : {"", "-wal", "-shm"})
                ::chmod((path.string() + suffix).c_str(), 0600);
    }

    Attempt a = tryOpen(path, schema);
    if (a.verdict == Verdict::Damaged) {
        a.db.close();
        // The replacement, salvage included, is complete before anything is moved.
        Fresh f = createFresh(path, schema, path);
        if (f.file.empty()) {
            out.error = fmt::format("{} is damaged ({}) and no fresh file can be made: {}",
                                    path.string(), a.reason, f.error);
            log::error(schema.category, "{}", out.error);
            return out;
        }
        std::string err;
        fs::path aside = keepAside(path, &err);
        if (aside.empty()) {
            removeWithCompanions(f.file);
            out.error = fmt::format("{} is damaged ({}) and could not be set aside: {}",
                                    path.string(), a.reason, err);
            log::error(schema.category, "{}", out.error);
            return out;
        }
        std::string moved = moveCompanions(path, aside);
        if (::rename(f.file.c_str(), path.c_str()) != 0) {
            // Still damaged in place (or already renamed away): the next start tries again.
            out.error = fmt::format("{} is damaged ({}); set aside as {} but cannot be replaced: {}",
                                    path.string(), a.reason, aside.filename().string(),
                                    std::strerror(errno));
            removeWithCompanions(f.file);
            log::error(schema.category, "{}", out.error);
            return out;
        }
        syncDirectoryOf(path);
        log::warn(schema.category, "{} is damaged ({}); set aside as {}{}; {}", path.string(),
                  a.reason, aside.filename().string(), moved,
                  f.recovered.empty() ? std::string("starting a fresh one")
                                      : "starting a fresh one: " + f.recovered);
        out.setAsidePath = aside;
        out.damage = a.reason;
        out.recovered = f.recovered;
        a = tryOpen(path, schema);
        if (a.verdict != Verdict::Good) {
            out.error = fmt::format("{}: cannot open the fresh database: {}", path.string(), a.reason);
            log::error(schema.category, "{}", out.error);
            return out;
        }
    } else if (a.verdict == Verdict::Unusable) {
        out.error = fmt::format("{}: {}", path.string(), a.reason);
        log::error(schema.category, "{}", out.error);
        // A file that cannot be written (a full or read-only disk) is still read, so the game
        // plays with what was saved; nothing is set aside for it.
        a.db.close();
        Attempt ro = tryOpen(path, schema, Access::ReadOnly);
        std::error_code ec;
        const fs::path wal = path.string() + "-wal";
        if (ro.verdict != Verdict::Good && (!fs::exists(wal, ec) || fs::file_size(wal, ec) == 0))
            ro = tryOpen(path, schema, Access::Immutable);
        if (ro.verdict == Verdict::Good) {
            log::warn(schema.category, "{}: opened for reading only; nothing can be saved", path.string());
            out.db = std::move(ro.db);
            out.readOnly = true;
        }
        return out;
    }
    out.db = std::move(a.db);
    return out;
}

}  // namespace pw::sqlite
