// Sections: schema and seals | checks and salvage | WalletStore | payments with progress.
#include "platform/storage/wallet.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <limits>
#include <map>
#include <optional>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/storage/crash_point.h"
#include "platform/storage/paths.h"
#include "platform/storage/save_notices.h"
#include "platform/storage/settings.h"
#include "platform/storage/sqlite_db.h"

namespace pw {
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Schema and seals

constexpr const char* kCategory = "wallet";
// Version 2: every row sealed; payments record their progress keys.
constexpr const char* kCreate =
    "CREATE TABLE wallet (currency TEXT PRIMARY KEY NOT NULL, balance INTEGER NOT NULL,"
    " seal INTEGER NOT NULL) STRICT;"
    " CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL, value INTEGER NOT NULL,"
    " seal INTEGER NOT NULL) STRICT";
// readRows reads columns by position: name, value, seal. A reordered select would still prepare
// but make every seal fail, and openStore would then set a good file aside as damaged.
constexpr const char* kSelectAll = "SELECT currency, balance, seal FROM wallet";
// change() reads through this inside its transaction. The seal is not selected because the rows
// were already checked when the file was opened.
constexpr const char* kSelectOne = "SELECT balance FROM wallet WHERE currency = ?1";
// putRow and writeRow bind the same three parameters for both upserts: 1 name, 2 value, 3 seal.
// The seal is replaced together with the balance, since the old one would no longer match.
constexpr const char* kUpsert =
    "INSERT INTO wallet (currency, balance, seal) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (currency) DO UPDATE SET balance = excluded.balance, seal = excluded.seal";
constexpr const char* kSelectProgress = "SELECT key, value, seal FROM progress";
// A key holds one pending value at a time: a later payment that records the same key overwrites
// the earlier one.
constexpr const char* kUpsertProgress =
    "INSERT INTO progress (key, value, seal) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET value = excluded.value, seal = excluded.seal";
// The value must match too, so settling an old value cannot drop a newer one. If a key was read as
// 3 and a payment has since recorded 4, deleting (key, 3) removes nothing and the 4 stays pending.
constexpr const char* kDeleteProgress = "DELETE FROM progress WHERE key = ?1 AND value = ?2";

// These numbers are mixed into every stored seal, so changing one makes the existing rows of that
// table fail verify().
enum class Table : std::uint8_t { Wallet = 1, Progress = 2 };

// A row's seal: FNV-1a over the table, the name and the value. SQLite's checks find damaged pages;
// the seal finds a flipped bit in a value, which SQLite cannot see.
std::int64_t seal(Table table, std::string_view name, std::int64_t value) {
    // The byte stream hashed below is part of the file format. Any change to the constants, the
    // prefix or the order invalidates the seals already on disk, and needs a new schema version
    // with an upgrade that seals the rows again.
    std::uint64_t h = 0xcbf29ce484222325ull;
    // The multiplier is odd, so each step maps different states to different states. Two inputs of
    // equal length that differ in a single byte therefore end in different seals.
    auto mix = [&](std::uint8_t b) { h = (h ^ b) * 0x100000001b3ull; };
    for (char c : std::string_view("pawprint wallet")) mix(std::uint8_t(c));
    // Keeps a row from passing in the other table: the same name and value get different seals in
    // wallet and progress.
    mix(std::uint8_t(table));
    for (char c : name) mix(std::uint8_t(c));
    // Marks the end of the name before the eight value bytes.
    mix(0);
    // Low byte first whatever the machine's byte order, so a file moved between machines still
    // verifies. The value 258 (0x0102) mixes 2, then 1, then six zeros.
    for (int i = 0; i < 8; ++i) mix(std::uint8_t(std::uint64_t(value) >> (8 * i)));
    // SQLite integers are signed 64-bit, so the bits are kept as they are and about half of all
    // seals are stored as negative numbers.
    return std::bit_cast<std::int64_t>(h);
}

std::string columnText(sqlite3_stmt* st, int col) {
    return std::string(reinterpret_cast<const char*>(sqlite3_column_blob(st, col)),
                       static_cast<std::size_t>(sqlite3_column_bytes(st, col)));
}

bool bindText(sqlite3_stmt* st, int index, std::string_view s) {
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the caller's string need not outlive the
    // call.
    return sqlite3_bind_text64(st, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8) == SQLITE_OK;
}

// Writes a sealed row with one of the upsert statements (text, integer, seal).
int putRow(sqlite3* db, const char* sql, Table table, std::string_view name, std::int64_t value) {
    // Prepares and finalizes its own statement because upgrade and salvage run on connections for
    // which the store has no prepared statements. It opens no transaction: both callers already
    // run inside one.
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        bindText(st, 1, name);
        sqlite3_bind_int64(st, 2, value);
        sqlite3_bind_int64(st, 3, seal(table, name, value));
        rc = sqlite3_step(st);
        if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(st);
    return rc;
}

// ---------------------------------------------------------------------------------------------
// Checks and salvage

struct Row {
    std::string name;
    std::int64_t value = 0;
};

struct ReadRows {
    std::vector<Row> good;
    // Also counts rows whose value is not stored as an integer, even in an unsealed table.
    std::size_t badSeal = 0;  // rows whose seal does not match
    bool stoppedEarly = false;  // the table could not be read to its end
};

// Every row of a sealed table (or an unsealed version-1 wallet table when `sealed` is false).
ReadRows readRows(sqlite3* db, const char* sql, Table table, bool sealed) {
    ReadRows out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        // A missing or unreadable table is reported like one that broke off at its first row:
        // nothing good, stopped early.
        out.stoppedEarly = true;
        return out;
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        Row r{columnText(st, 0), sqlite3_column_int64(st, 1)};
        // The type is tested as well because SQLite converts other types on reading: a text value
        // would come back as some number. For an unsealed table the third column is not touched,
        // as that query selects only two.
        if (sqlite3_column_type(st, 1) != SQLITE_INTEGER ||
            (sealed && sqlite3_column_int64(st, 2) != seal(table, r.name, r.value))) {
            ++out.badSeal;
            continue;
        }
        out.good.push_back(std::move(r));
    }
    // SQLITE_DONE is the one clean end. After any other code the rows read so far stay in `good`,
    // which lets salvage keep the readable part of a damaged table.
    out.stoppedEarly = rc != SQLITE_DONE;
    sqlite3_finalize(st);
    return out;
}

std::string verify(sqlite3* db) {
    // openStore treats a non-empty text as damage and replaces the file. One bad balance and two
    // bad progress rows give "3 rows fail their seal".
    std::size_t bad = readRows(db, kSelectAll, Table::Wallet, true).badSeal +
                      readRows(db, kSelectProgress, Table::Progress, true).badSeal;
    return bad ? fmt::format("{} rows fail their seal", bad) : std::string();
}

bool upgrade(sqlite3* db, std::int64_t from, std::string& why) {
    // Runs inside the transaction tryOpen has begun. tryOpen sets user_version and commits after a
    // true result, and rolls back after a false one, so a failure at any step here leaves the file
    // at version 1.
    if (from != 1) {
        why = "no upgrade from this version";
        return false;
    }
    // Version 1 had unsealed balances and no progress table.
    ReadRows rows = readRows(db, "SELECT currency, balance FROM wallet", Table::Wallet, false);
    // Stricter than salvage: a partial read must fail the upgrade, because committing it would
    // leave the unread balances with a seal that does not match.
    if (rows.stoppedEarly || rows.badSeal) {
        why = "cannot read the balances";
        return false;
    }
    // SQLite requires a non-null default to add a NOT NULL column to existing rows. The 0 is only
    // a placeholder, and the loop below writes each balance again with its real seal.
    int rc = sqlite3_exec(db,
                          "ALTER TABLE wallet ADD COLUMN seal INTEGER NOT NULL DEFAULT 0;"
                          " CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL,"
                          " value INTEGER NOT NULL, seal INTEGER NOT NULL) STRICT",
                          nullptr, nullptr, nullptr);
    for (const Row& r : rows.good)
        if (rc == SQLITE_OK) rc = putRow(db, kUpsert, Table::Wallet, r.name, r.value);
    if (rc != SQLITE_OK) why = sqlite3_errmsg(db);
    return rc == SQLITE_OK;
}

std::string joinRows(const std::vector<Row>& rows) {
    std::string out;
    // Two rows give "coins 613, gems 5".
    for (const Row& r : rows) out += fmt::format("{}{} {}", out.empty() ? "" : ", ", r.name, r.value);
    return out;
}

// What still reads in a damaged wallet goes into the fresh one: balances and pending progress
// whose seals hold. Says what it recovered, and what it could not.
std::string salvage(sqlite3* damaged, sqlite3* fresh) {
    // A null `damaged` means that not even the scratch copy could be opened. The fresh wallet then
    // starts empty, and openStore still commits it.
    if (!damaged) return "nothing could be recovered";
    std::int64_t version = 0;
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(damaged, "PRAGMA user_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    // Only an exact 1 means unsealed. If the version cannot be read it stays 0 and the rows must
    // pass their seals, so doubt never lets unchecked values through.
    const bool sealed = version != 1;
    ReadRows coins = readRows(damaged, sealed ? kSelectAll : "SELECT currency, balance FROM wallet",
                              Table::Wallet, sealed);
    // Version 1 had no progress table, so querying it would only report a failed read.
    ReadRows progress = sealed ? readRows(damaged, kSelectProgress, Table::Progress, true) : ReadRows{};
    // Sorted by name so that the recovered list in the log and the notice has a fixed order.
    std::sort(coins.good.begin(), coins.good.end(), [](const Row& a, const Row& b) { return a.name < b.name; });

    std::vector<Row> kept;
    // putRow computes a new seal, so balances from an unsealed version 1 file also pass verify()
    // when the fresh file is opened. A row that cannot be written is skipped and not listed as
    // recovered.
    for (const Row& r : coins.good)
        if (r.value >= 0 && putRow(fresh, kUpsert, Table::Wallet, r.name, r.value) == SQLITE_OK)
            kept.push_back(r);
    // The column holds 64 bits but pending values are 32-bit in memory. A value outside that range
    // would be cut to a different number when open() loads it, so it is left out.
    for (const Row& r : progress.good)
        if (r.value >= std::numeric_limits<std::int32_t>::min() &&
            r.value <= std::numeric_limits<std::int32_t>::max())
            putRow(fresh, kUpsertProgress, Table::Progress, r.name, r.value);

    // WalletStore::open tests for the prefix "recovered " to choose its notice, so the two
    // wordings must change together.
    std::string out = kept.empty() ? std::string("nothing could be recovered")
                                   : "recovered " + joinRows(kept);
    std::size_t lost = coins.badSeal + progress.badSeal;
    if (lost) out += fmt::format("; {} damaged entries were left out", lost);
    if (coins.stoppedEarly && !kept.empty()) out += "; the rest of the balances could not be read";
    return out;
}

const sqlite::Schema& schema() {
    // Full durability: a commit is on disk before the call returns.
    static const sqlite::Schema s{kCategory,
                                  0x5057574c /* "PWWL" */,
                                  2,
                                  kCreate,
                                  {kSelectAll, kSelectOne, kUpsert, kSelectProgress, kUpsertProgress,
                                   kDeleteProgress},
                                  "FULL",
                                  upgrade,
                                  verify,
                                  salvage};
    return s;
}

// With the transparent std::equal_to<> on the map, this lets find() take a string_view without
// building a std::string for each lookup.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

int countCommit(void* counter) {
    // SQLite calls this as a transaction commits. It must return 0: any other value turns the
    // commit into a rollback.
    ++*static_cast<std::atomic<std::uint64_t>*>(counter);
    return 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// WalletStore

struct WalletStore::Impl {
    sqlite::Db db;  // declared first: statements are finalized before it closes
    sqlite::Statement selectOne, upsert, upsertProgress, deleteProgress, begin, commit, rollback;
    // The balances as last read or committed by this process. get() and snapshot() answer from
    // here without touching the file.
    std::unordered_map<std::string, std::int64_t, NameHash, std::equal_to<>> balances;
    std::map<std::string, std::int32_t, std::less<>> pending;  // progress not yet settled
    std::vector<std::string> notices;
    std::atomic<std::uint64_t> commits{0};
    fs::path file;

    // Reports the balance held in memory, or 0 for an unknown currency, so the caller still has a
    // figure to show.
    Result refuse(std::string_view currency, std::string error) {
        Result r;
        auto it = balances.find(currency);
        r.balance = it == balances.end() ? 0 : it->second;
        r.error = std::move(error);
        return r;
    }

    void finalize() {
        // Assigning an empty Statement finalizes the old one. This has to come before the
        // connection is closed, because sqlite3_close_v2 keeps a connection alive until its last
        // statement is gone.
        for (sqlite::Statement* st :
             {&selectOne, &upsert, &upsertProgress, &deleteProgress, &begin, &commit, &rollback})
            *st = sqlite::Statement();
    }

    bool step(sqlite3_stmt* st) {
        int rc = sqlite3_step(st);
        // The reset ends the statement's run so that it can be used again. The code from the step
        // is kept first, as that is the one that tells success.
        sqlite3_reset(st);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }

    bool writeRow(sqlite::Statement& st, Table table, std::string_view name, std::int64_t value) {
        sqlite3_stmt* s = st.get();
        bindText(s, 1, name);
        sqlite3_bind_int64(s, 2, value);
        sqlite3_bind_int64(s, 3, seal(table, name, value));
        bool ok = step(s);
        sqlite3_clear_bindings(s);
        return ok;
    }

    void rollbackIfOpen() {
        // SQLite rolls back by itself after some errors, such as a full disk, and a ROLLBACK would
        // then fail. Autocommit is off only while a transaction is still open.
        if (!sqlite3_get_autocommit(db.get())) step(rollback.get());
    }

    // The committed change leaves the WAL for the database file, so a damaged WAL cannot take it
    // back. A failed checkpoint leaves it in the WAL, still durable; the next change tries again.
    void foldJournal() {
        if (int rc = sqlite::checkpoint(db.get()); rc != SQLITE_OK)
            log::warn(kCategory, "{}: cannot fold the journal into the file: {}", file.string(),
                      sqlite3_errstr(rc));
    }

    // One transaction: read the stored balance, let `next` compute the new one (or refuse with a
    // message), write it and the progress keys, commit. The cached values change only after the
    // commit.
    template <class F>
    Result change(std::string_view currency, const std::vector<ProgressKey>& progress, F next) {
        if (!db) return refuse(currency, "wallet unavailable: no usable wallet file");
        auto fail = [&](const char* what) {
            // The message is taken before the rollback, which would replace it with its own
            // result.
            std::string err = fmt::format("{}: {}", what, sqlite3_errmsg(db.get()));
            rollbackIfOpen();
            log::error(kCategory, "{} {}: {}", currency, file.string(), err);
            save_notices::report(kCategory, fmt::format("Coins could not be saved ({}); the wallet "
                                                        "did not change.", err));
            return refuse(currency, err);
        };
        // BEGIN IMMEDIATE takes the write lock before the balance is read. Two processes therefore
        // cannot both start from the same balance and lose one of the changes.
        if (!step(begin.get())) return fail("cannot start a transaction");

        sqlite3_stmt* sel = selectOne.get();
        // SQLITE_STATIC avoids a copy. It holds here because the binding is cleared before
        // `currency` can go away.
        sqlite3_bind_text64(sel, 1, currency.data(), currency.size(), SQLITE_STATIC, SQLITE_UTF8);
        int rc = sqlite3_step(sel);
        // A currency without a row counts as a balance of 0; the upsert below then creates its
        // row.
        std::int64_t current = rc == SQLITE_ROW ? sqlite3_column_int64(sel, 0) : 0;
        sqlite3_reset(sel);
        sqlite3_clear_bindings(sel);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail("cannot read the balance");

        std::string refusal;
        std::optional<std::int64_t> updated = next(current, refusal);
        if (!updated) {
            rollbackIfOpen();
            // The stored balance may have been changed by another process since it was cached, so
            // even a refusal brings memory up to date and reports the figure it was judged by.
            balances[std::string(currency)] = current;
            return refuse(currency, std::move(refusal));
        }

        if (!writeRow(upsert, Table::Wallet, currency, *updated)) return fail("cannot write the balance");
        // Written in the same transaction as the balance: after a crash the file holds both the
        // payment and its progress, or neither.
        for (const ProgressKey& k : progress)
            if (!writeRow(upsertProgress, Table::Progress, k.key, k.value))
                return fail("cannot record the progress");
        crashPoint("wallet.written");
        if (!step(commit.get())) return fail("cannot commit");
        crashPoint("wallet.committed");
        // Its failure does not fail the change, which is already committed at this point.
        foldJournal();
        crashPoint("wallet.folded");

        save_notices::clear(kCategory);
        balances[std::string(currency)] = *updated;
        for (const ProgressKey& k : progress) pending[k.key] = k.value;
        Result r;
        r.ok = true;
        r.balance = *updated;
        return r;
    }
};

WalletStore::WalletStore() : m(std::make_unique<Impl>()) {}

WalletStore::~WalletStore() { close(); }

bool WalletStore::open(const fs::path& file) {
    // Drops the state of an earlier open, so balances and notices of two files never mix. It also
    // clears m->file, which is why the new path is stored afterwards.
    close();
    save_notices::clear(kCategory);
    m->file = file;
    if (file.has_parent_path()) createPrivateDirectories(file.parent_path());
    sqlite::OpenResult r = sqlite::openStore(file, schema());
    if (!r.setAsidePath.empty()) {
        const std::string kept = r.setAsidePath.filename().string();
        // rfind with position 0 is a prefix test. Otherwise the text is "nothing could be
        // recovered", which has to read as part of the second sentence.
        if (r.recovered.rfind("recovered ", 0) == 0)
            m->notices.push_back(fmt::format(
                "The wallet file was damaged ({}); {}. The damaged file was kept as {}.", r.damage,
                r.recovered, kept));
        else
            m->notices.push_back(fmt::format(
                "The wallet file was damaged ({}) and {}: coins start again from 0. The damaged file "
                "was kept as {}.",
                r.damage, r.recovered, kept));
    }
    // In both cases m->db stays empty, so isOpen() is false and change() refuses. The read-only
    // connection belongs to `r` and closes on return, once its rows are in memory.
    if (!r.db || r.readOnly) {
        // A file that only reads still shows the balances saved before; changes are refused.
        if (r.db) {
            for (Row& row : readRows(r.db.get(), kSelectAll, Table::Wallet, true).good)
                m->balances[std::move(row.name)] = row.value;
            for (Row& row : readRows(r.db.get(), kSelectProgress, Table::Progress, true).good)
                m->pending[std::move(row.name)] = static_cast<std::int32_t>(row.value);
            log::warn(kCategory, "the wallet file only reads: coin changes are refused");
            m->notices.push_back(fmt::format("The wallet cannot be saved ({}): coins cannot change.", r.error));
        } else {
            log::warn(kCategory, "no usable wallet file: coin changes are refused");
            m->notices.push_back(fmt::format("The wallet cannot be used ({}): coins cannot change.", r.error));
        }
        return false;
    }
    sqlite3* db = r.db.get();
    m->selectOne = sqlite::Statement(db, kSelectOne);
    m->upsert = sqlite::Statement(db, kUpsert);
    m->upsertProgress = sqlite::Statement(db, kUpsertProgress);
    m->deleteProgress = sqlite::Statement(db, kDeleteProgress);
    m->begin = sqlite::Statement(db, "BEGIN IMMEDIATE");
    m->commit = sqlite::Statement(db, "COMMIT");
    m->rollback = sqlite::Statement(db, "ROLLBACK");
    // One missing statement fails the whole open, because the other methods use the statements
    // without testing them.
    if (!m->selectOne || !m->upsert || !m->upsertProgress || !m->deleteProgress || !m->begin ||
        !m->commit || !m->rollback) {
        log::error(kCategory, "{}: cannot prepare statements: {}", file.string(), sqlite3_errmsg(db));
        // The connection is still owned by `r` and closes on return, so the statements must be
        // gone first.
        m->finalize();
        return false;
    }
    // The seals were checked on open; read again here to fill memory.
    for (Row& row : readRows(db, kSelectAll, Table::Wallet, true).good)
        m->balances[std::move(row.name)] = row.value;
    for (Row& row : readRows(db, kSelectProgress, Table::Progress, true).good)
        m->pending[std::move(row.name)] = static_cast<std::int32_t>(row.value);
    // Installed after openStore, so an upgrade or the creation of tables is not counted. The
    // counter lives in Impl, which stays at one address for as long as the store exists.
    sqlite3_commit_hook(db, countCommit, &m->commits);
    // Handed over only after every step that can fail, so a non-empty m->db means that the
    // statements are ready and the memory is filled.
    m->db = std::move(r.db);
    m->foldJournal();  // a change a crash left in the WAL goes into the file now
    return true;
}

void WalletStore::close() {
    // Also works on a store that was never opened: the statements and the connection are then
    // null, and finalizing or closing them does nothing.
    m->finalize();
    m->db.close();
    m->balances.clear();
    m->pending.clear();
    m->notices.clear();
    m->commits = 0;
    m->file.clear();
}

bool WalletStore::isOpen() const { return static_cast<bool>(m->db); }

std::int64_t WalletStore::get(std::string_view currency) const {
    // Reads memory only. A change made by another process shows after the next change() to that
    // currency or the next open().
    auto it = m->balances.find(currency);
    return it == m->balances.end() ? 0 : it->second;
}

WalletStore::Result WalletStore::set(std::string_view currency, std::int64_t amount) {
    // The stored balance is ignored, but the write still goes through change() and gets the same
    // transaction, seal and checkpoint.
    return m->change(currency, {}, [&](std::int64_t, std::string& refusal) -> std::optional<std::int64_t> {
        if (amount < 0) {
            refusal = fmt::format("negative balance refused: {} {}", currency, amount);
            return std::nullopt;
        }
        return amount;
    });
}

WalletStore::Result WalletStore::increase(std::string_view currency, std::int64_t delta,
                                          const std::vector<ProgressKey>& progress) {
    return m->change(currency, progress, [&](std::int64_t current, std::string& refusal) -> std::optional<std::int64_t> {
        std::int64_t next = 0;
        // The sum is checked as it is made, because signed overflow is undefined in C++ and could
        // not be tested for afterwards.
        if (__builtin_add_overflow(current, delta, &next)) {
            refusal = fmt::format("balance overflow: {} {} + {}", currency, current, delta);
            return std::nullopt;
        }
        // A payment is a negative delta. With 5 coins and a delta of -8, `next` is -3 and the
        // refusal reads "insufficient funds: coins 5 < 8".
        if (next < 0) {
            // The amount asked for, as unsigned: -delta overflows for the lowest int64.
            std::uint64_t asked = 0 - static_cast<std::uint64_t>(delta);
            refusal = fmt::format("insufficient funds: {} {} < {}", currency, current, asked);
            return std::nullopt;
        }
        return next;
    });
}

std::vector<WalletStore::ProgressKey> WalletStore::pendingProgress() const {
    // A copy in key order, so a caller can go on using it while settleProgress erases entries from
    // the map.
    std::vector<ProgressKey> out;
    for (const auto& [key, value] : m->pending) out.push_back({key, value});
    return out;
}

bool WalletStore::settleProgress(const std::vector<ProgressKey>& keys) {
    if (!m->db || keys.empty()) return false;
    // All keys go in one transaction: either every matching row is forgotten or none is.
    if (!m->step(m->begin.get())) return false;
    bool ok = true;
    for (const ProgressKey& k : keys) {
        sqlite3_stmt* st = m->deleteProgress.get();
        bindText(st, 1, k.key);
        sqlite3_bind_int(st, 2, k.value);
        // After a first failure the remaining deletes are skipped. A delete that matches no row
        // still succeeds, so settling a key twice is no error.
        ok = ok && m->step(st);
        sqlite3_clear_bindings(st);
    }
    if (!ok || !m->step(m->commit.get())) {
        log::error(kCategory, "{}: cannot settle the recorded progress: {}", m->file.string(),
                   sqlite3_errmsg(m->db.get()));
        m->rollbackIfOpen();
        return false;
    }
    m->foldJournal();
    // The same rule as the DELETE: an entry goes only if it still holds the settled value. It runs
    // after the commit, so a failed settle leaves the keys pending in memory as in the file.
    for (const ProgressKey& k : keys)
        if (auto it = m->pending.find(k.key); it != m->pending.end() && it->second == k.value)
            m->pending.erase(it);
    return true;
}

const std::vector<std::string>& WalletStore::notices() const { return m->notices; }

std::vector<std::pair<std::string, std::int64_t>> WalletStore::snapshot() const {
    std::vector<std::pair<std::string, std::int64_t>> out(m->balances.begin(), m->balances.end());
    // The hash map has no fixed order; sorting the pairs orders them by currency name.
    std::sort(out.begin(), out.end());
    return out;
}

// Counts commits on this connection since the last open(), including those of settleProgress. A
// refused change rolls back and adds nothing.
std::uint64_t WalletStore::committedTransactions() const { return m->commits.load(); }

// ---------------------------------------------------------------------------------------------
// Payments with progress

namespace {

void applyAndSettle(WalletStore& wallet, SettingsStore& settings,
                    const std::vector<WalletStore::ProgressKey>& keys) {
    // The order is what protects the progress: settings first, then the wait for the disk, then
    // the wallet forgets. A crash before the last step leaves the keys in the wallet, and
    // settlePayments writes the same values again, which changes nothing.
    for (const auto& k : keys) settings.setInt(k.key, k.value);
    // Only keys the settings hold durably may be forgotten by the wallet.
    if (!settings.flushAndWait()) return;
    crashPoint("payment.stored");
    wallet.settleProgress(keys);
}

}  // namespace

WalletStore::Result payWithProgress(WalletStore& wallet, SettingsStore& settings,
                                    std::string_view currency, std::int64_t delta,
                                    const std::vector<WalletStore::ProgressKey>& progress) {
    WalletStore::Result r = wallet.increase(currency, delta, progress);
    if (!r) {
        for (const auto& k : progress) settings.setInt(k.key, k.value);
        return r;
    }
    crashPoint("payment.paid");
    // The result stays that of the payment, even if the settings cannot be flushed. The coins are
    // already spent and the keys stay pending for a later settlePayments.
    if (!progress.empty()) applyAndSettle(wallet, settings, progress);
    return r;
}

void settlePayments(WalletStore& wallet, SettingsStore& settings) {
    // Needs an opened wallet, since open() loads the pending keys. With a wallet that only reads,
    // the settings still receive the values, but the rows stay and are applied again at the next
    // call.
    std::vector<WalletStore::ProgressKey> keys = wallet.pendingProgress();
    if (keys.empty()) return;
    std::string list;
    for (const auto& k : keys)
        list += fmt::format("{}{}={}", list.empty() ? "" : ", ", k.key, k.value);
    log::info(kCategory, "restoring progress recorded with a payment: {}", list);
    applyAndSettle(wallet, settings, keys);
}

}  // namespace pw
