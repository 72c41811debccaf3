#include "platform/storage/wallet.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/storage/paths.h"
#include "platform/storage/sqlite_db.h"

namespace pw {
namespace fs = std::filesystem;

namespace {

constexpr const char* kCategory = "wallet";
constexpr const char* kCreate =
    "CREATE TABLE wallet (currency TEXT PRIMARY KEY NOT NULL, balance INTEGER NOT NULL) STRICT";
constexpr const char* kSelectAll = "SELECT currency, balance FROM wallet";
constexpr const char* kSelectOne = "SELECT balance FROM wallet WHERE currency = ?1";
constexpr const char* kUpsert =
    "INSERT INTO wallet (currency, balance) VALUES (?1, ?2)"
    " ON CONFLICT (currency) DO UPDATE SET balance = excluded.balance";

const sqlite::Schema& schema() {
    // Full durability: a commit is on disk before the call returns.
    static const sqlite::Schema s{kCategory, 0x5057574c /* "PWWL" */, 1, kCreate,
                                  {kSelectAll, kSelectOne, kUpsert}, "FULL"};
    return s;
}

struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

int countCommit(void* counter) {
    ++*static_cast<std::atomic<std::uint64_t>*>(counter);
    return 0;
}

}  // namespace

struct WalletStore::Impl {
    sqlite::Db db;  // declared first: statements are finalized before it closes
    sqlite::Statement selectOne, upsert, begin, commit, rollback;
    std::unordered_map<std::string, std::int64_t, NameHash, std::equal_to<>> balances;
    std::atomic<std::uint64_t> commits{0};
    fs::path file;

    Result refuse(std::string_view currency, std::string error) {
        Result r;
        auto it = balances.find(currency);
        r.balance = it == balances.end() ? 0 : it->second;
        r.error = std::move(error);
        return r;
    }

    void finalize() {
        for (sqlite::Statement* st : {&selectOne, &upsert, &begin, &commit, &rollback})
            *st = sqlite::Statement();
    }

    bool step(sqlite3_stmt* st) {
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }

    void rollbackIfOpen() {
        if (!sqlite3_get_autocommit(db.get())) step(rollback.get());
    }

    // One transaction: read the stored balance, let `next` compute the new one (or refuse with a
    // message), write it, commit. The cached balance changes only after the commit.
    template <class F>
    Result change(std::string_view currency, F next) {
        if (!db) return refuse(currency, "wallet unavailable: no usable wallet file");
        auto fail = [&](const char* what) {
            std::string err = fmt::format("{}: {}", what, sqlite3_errmsg(db.get()));
            rollbackIfOpen();
            log::error(kCategory, "{} {}: {}", currency, file.string(), err);
            return refuse(currency, err);
        };
        if (!step(begin.get())) return fail("cannot start a transaction");

        sqlite3_stmt* sel = selectOne.get();
        sqlite3_bind_text64(sel, 1, currency.data(), currency.size(), SQLITE_STATIC, SQLITE_UTF8);
        int rc = sqlite3_step(sel);
        std::int64_t current = rc == SQLITE_ROW ? sqlite3_column_int64(sel, 0) : 0;
        sqlite3_reset(sel);
        sqlite3_clear_bindings(sel);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return fail("cannot read the balance");

        std::string refusal;
        std::optional<std::int64_t> updated = next(current, refusal);
        if (!updated) {
            rollbackIfOpen();
            balances[std::string(currency)] = current;
            return refuse(currency, std::move(refusal));
        }

        sqlite3_stmt* up = upsert.get();
        sqlite3_bind_text64(up, 1, currency.data(), currency.size(), SQLITE_STATIC, SQLITE_UTF8);
        sqlite3_bind_int64(up, 2, *updated);
        bool ok = step(up);
        sqlite3_clear_bindings(up);
        if (!ok) return fail("cannot write the balance");
        if (!step(commit.get())) return fail("cannot commit");

        balances[std::string(currency)] = *updated;
        Result r;
        r.ok = true;
        r.balance = *updated;
        return r;
    }
};

WalletStore::WalletStore() : m(std::make_unique<Impl>()) {}

WalletStore::~WalletStore() { close(); }

bool WalletStore::open(const fs::path& file) {
    close();
    m->file = file;
    std::error_code ec;
    if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
    sqlite::OpenResult r = sqlite::openStore(file, schema());
    if (!r.db) {
        log::warn(kCategory, "no usable wallet file: coin changes are refused");
        return false;
    }
    sqlite3* db = r.db.get();
    m->selectOne = sqlite::Statement(db, kSelectOne);
    m->upsert = sqlite::Statement(db, kUpsert);
    m->begin = sqlite::Statement(db, "BEGIN IMMEDIATE");
    m->commit = sqlite::Statement(db, "COMMIT");
    m->rollback = sqlite::Statement(db, "ROLLBACK");
    if (!m->selectOne || !m->upsert || !m->begin || !m->commit || !m->rollback) {
        log::error(kCategory, "{}: cannot prepare statements: {}", file.string(), sqlite3_errmsg(db));
        m->finalize();
        return false;
    }
    sqlite::Statement all(db, kSelectAll);
    while (all && sqlite3_step(all.get()) == SQLITE_ROW) {
        sqlite3_stmt* st = all.get();
        std::string name(reinterpret_cast<const char*>(sqlite3_column_blob(st, 0)),
                         static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        m->balances[std::move(name)] = sqlite3_column_int64(st, 1);
    }
    sqlite3_commit_hook(db, countCommit, &m->commits);
    m->db = std::move(r.db);
    return true;
}

void WalletStore::close() {
    m->finalize();
    m->db.close();
    m->balances.clear();
    m->commits = 0;
    m->file.clear();
}

bool WalletStore::isOpen() const { return static_cast<bool>(m->db); }

std::int64_t WalletStore::get(std::string_view currency) const {
    auto it = m->balances.find(currency);
    return it == m->balances.end() ? 0 : it->second;
}

WalletStore::Result WalletStore::set(std::string_view currency, std::int64_t amount) {
    return m->change(currency, [&](std::int64_t, std::string& refusal) -> std::optional<std::int64_t> {
        if (amount < 0) {
            refusal = fmt::format("negative balance refused: {} {}", currency, amount);
            return std::nullopt;
        }
        return amount;
    });
}

WalletStore::Result WalletStore::increase(std::string_view currency, std::int64_t delta) {
    return m->change(currency, [&](std::int64_t current, std::string& refusal) -> std::optional<std::int64_t> {
        std::int64_t next = 0;
        if (__builtin_add_overflow(current, delta, &next)) {
            refusal = fmt::format("balance overflow: {} {} + {}", currency, current, delta);
            return std::nullopt;
        }
        if (next < 0) {
            // The amount asked for, as unsigned: -delta overflows for the lowest int64.
            std::uint64_t asked = 0 - static_cast<std::uint64_t>(delta);
            refusal = fmt::format("insufficient funds: {} {} < {}", currency, current, asked);
            return std::nullopt;
        }
        return next;
    });
}

std::vector<std::pair<std::string, std::int64_t>> WalletStore::snapshot() const {
    std::vector<std::pair<std::string, std::int64_t>> out(m->balances.begin(), m->balances.end());
    std::sort(out.begin(), out.end());
    return out;
}

std::uint64_t WalletStore::committedTransactions() const { return m->commits.load(); }

}  // namespace pw
