// Sections: schema | in-memory map and dirty list | writer thread | SettingsStore | Settings.
#include "platform/storage/settings.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>

#include "platform/core/log.h"
#include "platform/storage/crash_point.h"
#include "platform/storage/paths.h"
#include "platform/storage/save_notices.h"
#include "platform/storage/sqlite_db.h"

namespace pw {
namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------------------------
// Schema

constexpr const char* kCategory = "settings";
// The type column holds the variant index of SettingsStore::Value, so reordering that variant
// would change the meaning of rows already on disk. ANY in a STRICT table keeps each value in the
// form it was bound.
constexpr const char* kCreate =
    "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL CHECK (type IN (0, 1, 2)), value ANY) STRICT, WITHOUT ROWID";
constexpr const char* kSelectAll = "SELECT key, type, value FROM settings";
constexpr const char* kUpsert =
    "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
constexpr const char* kDelete = "DELETE FROM settings WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM settings";

const sqlite::Schema& schema() {
    static const sqlite::Schema s{kCategory, 0x50575354 /* "PWST" */, 1, kCreate,
                                  {kSelectAll, kUpsert, kDelete, kDeleteAll}, "NORMAL",
                                  {}, {}, {}};  // settings are not salvaged: a damaged file starts afresh
    return s;
}

// ---------------------------------------------------------------------------------------------
// In-memory map and dirty list

using StoredValue = SettingsStore::Value;

// Together with std::equal_to<> this lets the map be searched with a string_view, without building
// a std::string for each read. Stored keys convert to string_view too, so both forms hash alike.
struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept {
        return std::hash<std::string_view>{}(s);
    }
};

// A deleted key stays as a tombstone (present == false) until the flush that carries the
// deletion, so the dirty list can point at map nodes (their addresses survive rehashing).
struct Slot {
    StoredValue value;
    bool present = true;
    bool dirty = false;
};
using Map = std::unordered_map<std::string, Slot, KeyHash, std::equal_to<>>;

// Decides whether a write is a change at all. Different types are never equal, so int 1 over float
// 1.0 is saved and changes the key's type.
bool sameValue(const StoredValue& a, const StoredValue& b) {
    if (a.index() != b.index()) return false;
    if (const float* f = std::get_if<float>(&a))  // bitwise: NaN equals itself, -0 differs from 0
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

struct Change {
    std::string key;
    std::optional<StoredValue> value;  // nullopt: deleted
};

// Holds copies of keys and values rather than pointers into the map, because the writer thread
// works on it while the main thread goes on changing the map.
struct Batch {
    std::uint64_t seq = 0;
    bool clearAll = false;  // the whole table is emptied before the changes
    std::vector<Change> changes;
};

// `older` then `newer` as one batch; the newer value of a key wins.
Batch merge(Batch older, Batch newer) {
    // A newer batch that empties the table makes all the older changes pointless. An older
    // clearAll, by contrast, survives below, since it must still run before the merged changes.
    if (newer.clearAll) return newer;
    // The views in this index point at keys inside older.changes. New keys are therefore gathered
    // in `extra` and appended only after the last lookup, as growing the vector earlier could move
    // the strings and leave the views dangling.
    std::unordered_map<std::string_view, std::size_t> at;
    for (std::size_t i = 0; i < older.changes.size(); ++i) at[older.changes[i].key] = i;
    std::vector<Change> extra;
    for (Change& c : newer.changes) {
        if (auto it = at.find(c.key); it != at.end()) older.changes[it->second].value = std::move(c.value);
        else extra.push_back(std::move(c));
    }
    for (Change& c : extra) older.changes.push_back(std::move(c));
    // The merged batch takes the newer number, so committing it also accounts for the older one.
    older.seq = newer.seq;
    return older;
}

// ---------------------------------------------------------------------------------------------
// Writer thread: owns the connection after open and applies one batch per transaction.

struct Writer {
    sqlite::Db db;  // declared first: the statements are finalized before the connection closes
    sqlite::Statement upsert, del, delAll, begin, commit, rollback;
    std::thread thread;

    std::mutex mutex;
    std::condition_variable wake;  // a batch arrived, or stop
    std::condition_variable done;  // a batch finished
    std::deque<Batch> queue;       // guarded by mutex
    bool stop = false;             // guarded by mutex
    std::uint64_t completed = 0;   // last batch handled; guarded by mutex
    // Trails `completed` while saving fails. Because a failed batch is merged into the next one, a
    // successful commit covers all earlier numbers and this can jump, for example from 3 straight
    // to 5.
    std::uint64_t durable = 0;     // last batch committed with everything before it; guarded

    // Atomic because the main thread reads it in somethingToFlush without taking the mutex.
    std::atomic<bool> retryNeeded{false};  // changes failed to save and wait in `retained`
    std::atomic<std::uint64_t> commits{0};
    std::atomic<std::uint64_t> statements{0};

    // Writer thread only.
    Batch retained;
    bool hasRetained = false;
    bool failing = false;  // one log line per run of failures

    // Runs a statement that returns no rows of interest and resets it at once, whatever the
    // result, since SQLite refuses new bindings on a statement that has been stepped but not
    // reset.
    bool step(sqlite3_stmt* st, std::string& err) {
        int rc = sqlite3_step(st);
        sqlite3_reset(st);
        if (rc == SQLITE_DONE || rc == SQLITE_ROW) return true;
        err = sqlite3_errmsg(db.get());
        return false;
    }

    bool bindValue(sqlite3_stmt* st, int index, const StoredValue& v) {
        switch (v.index()) {
            case 0: return sqlite3_bind_int(st, index, std::get<0>(v)) == SQLITE_OK;
            case 1: {
                float f = std::get<1>(v);
                // SQLite stores NaN as NULL; the type column still says float and NULL reads as NaN.
                if (f != f) return sqlite3_bind_null(st, index) == SQLITE_OK;
                return sqlite3_bind_double(st, index, f) == SQLITE_OK;
            }
            default: {
                const std::string& s = std::get<2>(v);
                // SQLITE_STATIC makes SQLite use the string's own memory without copying. That
                // holds because the batch stays unchanged until the statement has been stepped and
                // its bindings cleared.
                return sqlite3_bind_text64(st, index, s.data(), s.size(), SQLITE_STATIC,
                                           SQLITE_UTF8) == SQLITE_OK;
            }
        }
    }

    // Writes the whole batch in one transaction, so either all of it is saved or none. BEGIN
    // IMMEDIATE takes the write lock up front, and when that fails there is no transaction to
    // undo.
    bool apply(const Batch& b, std::string& err) {
        if (!step(begin.get(), err)) return false;
        bool ok = true;
        if (b.clearAll) ok = step(delAll.get(), err);
        for (const Change& c : b.changes) {
            if (!ok) break;
            sqlite3_stmt* st = c.value ? upsert.get() : del.get();
            ok = sqlite3_bind_text64(st, 1, c.key.data(), c.key.size(), SQLITE_STATIC,
                                     SQLITE_UTF8) == SQLITE_OK;
            if (ok && c.value)
                ok = sqlite3_bind_int(st, 2, static_cast<int>(c.value->index())) == SQLITE_OK &&
                     bindValue(st, 3, *c.value);
            if (!ok) err = sqlite3_errmsg(db.get());
            else ok = step(st, err);
            // Drops the pointers into this change before the next one is bound, on failure as well
            // as success.
            sqlite3_clear_bindings(st);
        }
        if (ok) crashPoint("settings.written");
        if (ok) ok = step(commit.get(), err);
        if (ok) crashPoint("settings.committed");
        // Some errors, such as a full disk, can make SQLite roll back by itself, and autocommit is
        // then on again. ROLLBACK runs only while a transaction is still open, as a leftover one
        // would make the next BEGIN fail. Its own error goes to `ignored` so that `err` keeps the
        // first cause.
        if (!ok && !sqlite3_get_autocommit(db.get())) {
            std::string ignored;
            step(rollback.get(), ignored);
        }
        // The batch leaves the WAL for the database file (synced there), so a damaged WAL cannot
        // take back a flush that was reported durable. A failed fold keeps it in the WAL.
        if (ok) {
            // A failed fold does not change `ok`: the commit has already succeeded, and retrying
            // the batch would gain nothing.
            if (int rc = sqlite::checkpoint(db.get()); rc != SQLITE_OK && !failing)
                log::warn(kCategory, "cannot fold the journal into the file: {}", sqlite3_errstr(rc));
            crashPoint("settings.folded");
        }
        return ok;
    }

    // Takes batches in the order they were queued and holds the mutex only to pop one and to
    // publish the result. The disk work runs unlocked, so flush() on the main thread does not wait
    // for it.
    void run() {
        for (;;) {
            Batch b;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [&] { return stop || !queue.empty(); });
                // The wait also ends on `stop`, but the thread leaves only once the queue is
                // empty, so batches queued before the stop are still handled.
                if (queue.empty()) return;
                b = std::move(queue.front());
                queue.pop_front();
            }
            if (hasRetained) {
                // Changes that failed earlier go out with the new batch. If batch 4 set a=1 and
                // b=2 and failed, and batch 5 sets a=3, the result is a=3 and b=2 under number 5.
                b = merge(std::move(retained), std::move(b));
                hasRetained = false;
            }
            std::string err;
            bool ok = apply(b, err);
            std::uint64_t seq = b.seq;
            if (!ok) {
                if (!failing)
                    log::error(kCategory, "saving {} changed keys failed: {}; kept for the next flush",
                               b.changes.size(), err);
                failing = true;
                save_notices::report(kCategory, fmt::format("Settings could not be saved ({}); they are "
                                                            "kept and saved again at the next chance.", err));
                retained = std::move(b);
                hasRetained = true;
                // Makes somethingToFlush true even when no key is dirty. The next flush then sends
                // a batch that may be empty, whose only job is to wake this thread and carry
                // `retained` along.
                retryNeeded = true;
            } else {
                if (failing) {
                    log::info(kCategory, "saving works again");
                    save_notices::clear(kCategory);
                }
                failing = false;
                retryNeeded = false;
            }
            {
                std::lock_guard lock(mutex);
                // Advances on failure too, otherwise flushAndWait would wait forever on a full
                // disk. Only `durable` tells whether the data was saved. `retryNeeded` is already
                // set by now, so a woken caller sees it.
                completed = seq;
                if (ok) durable = seq;
            }
            done.notify_all();
        }
    }
};

// One row's value column as its type column says; false when they disagree.
bool readValue(sqlite3_stmt* st, StoredValue& out) {
    const int type = sqlite3_column_int(st, 1);
    // Must be read before the value is fetched as text, because SQLite leaves the column type
    // undefined after a conversion.
    const int stored = sqlite3_column_type(st, 2);
    if (type == 0 && stored == SQLITE_INTEGER) {
        std::int64_t i = sqlite3_column_int64(st, 2);
        // A stored integer can have 64 bits. 3000000000 is rejected here instead of wrapping round
        // to a negative setting.
        if (i < std::numeric_limits<std::int32_t>::min() || i > std::numeric_limits<std::int32_t>::max())
            return false;
        out = static_cast<std::int32_t>(i);
        return true;
    }
    if (type == 1 && (stored == SQLITE_FLOAT || stored == SQLITE_INTEGER)) {
        out = static_cast<float>(sqlite3_column_double(st, 2));
        return true;
    }
    if (type == 1 && stored == SQLITE_NULL) {  // NaN, which SQLite keeps as NULL
        out = std::numeric_limits<float>::quiet_NaN();
        return true;
    }
    if (type == 2 && stored == SQLITE_TEXT) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
        // The length comes from SQLite rather than from a terminator, so text with embedded zero
        // bytes is read back whole. The byte count is asked for after column_text, when it matches
        // the text form.
        out = std::string(t ? t : "", static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
        return true;
    }
    return false;
}

// Runs on the writer thread inside SQLite's commit, while the main thread may read the counter,
// hence the atomic.
int countCommit(void* writer) {
    ++static_cast<Writer*>(writer)->commits;
    return 0;  // 0: let the commit proceed
}

// Counts BEGIN and COMMIT as well as the changes: a flush of three keys adds at least five.
int countStatement(unsigned, void* writer, void*, void*) {
    ++static_cast<Writer*>(writer)->statements;
    return 0;
}

// Every row of the file into `values` (rows whose value does not match their type are skipped).
void loadRows(sqlite3* db, Map& values, const fs::path& file) {
    sqlite::Statement sel(db, kSelectAll);
    int rc = SQLITE_DONE;
    std::size_t skipped = 0;
    while (sel && (rc = sqlite3_step(sel.get())) == SQLITE_ROW) {
        sqlite3_stmt* st = sel.get();
        std::string key(reinterpret_cast<const char*>(sqlite3_column_blob(st, 0)),
                        static_cast<std::size_t>(sqlite3_column_bytes(st, 0)));
        StoredValue v;
        // Loaded slots start out present and not dirty, so opening a file does not cause its rows
        // to be written back.
        if (readValue(st, v)) values.emplace(std::move(key), Slot{std::move(v)});
        else ++skipped;
    }
    if (rc != SQLITE_DONE)
        log::error(kCategory, "{}: reading stopped early: {}", file.string(), sqlite3_errmsg(db));
    if (skipped)
        log::warn(kCategory, "{}: ignored {} rows whose value does not match their type",
                  file.string(), skipped);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SettingsStore

struct SettingsStore::Impl {
    // Markers in `dirty` point at nodes of this map, so a node may be erased only when it is not
    // on that list or the list is dropped with it.
    Map values;
    std::vector<std::string> notices;
    std::vector<Map::value_type*> dirty;  // each node at most once (Slot::dirty)
    bool clearAll = false;
    fs::path file;
    std::unique_ptr<Writer> writer;  // null: memory only
    // Number of the last batch handed over, used by the main thread only. It starts at 0 like the
    // writer's counters, so the first batch is 1.
    std::uint64_t submitted = 0;
    // Minus infinity makes any first frame time look more than a second after the last flush, so
    // the first change is not held back.
    double lastFrameTime = -std::numeric_limits<double>::infinity();
    double lastFlush = -std::numeric_limits<double>::infinity();

    // Hides tombstones, so a deleted key reads as missing at once, even though its node waits for
    // the flush.
    const Slot* find(std::string_view key) const {
        auto it = values.find(key);
        return it == values.end() || !it->second.present ? nullptr : &it->second;
    }

    // Without a writer nothing would ever empty the list, so a memory-only store records no dirty
    // nodes.
    void markDirty(Map::value_type& node) {
        if (!writer || node.second.dirty) return;
        node.second.dirty = true;
        dirty.push_back(&node);
    }

    // A tombstone is revived in place. Its `present` is false, so even writing back the value the
    // key had before deletion counts as a change. If the node is already dirty it stays listed
    // once, and the flush reads its final state and sends an update, not a deletion.
    template <class T>
    void put(std::string_view key, T&& v) {
        auto it = values.find(key);
        if (it == values.end()) {
            it = values.emplace(std::string(key), Slot{StoredValue(std::forward<T>(v))}).first;
        } else {
            Slot& s = it->second;
            StoredValue candidate(std::forward<T>(v));
            if (s.present && sameValue(s.value, candidate)) return;  // nothing changed
            s.value = std::move(candidate);
            s.present = true;
        }
        markDirty(*it);
    }

    // Spares the allocation of a new string when the key already holds one: an equal text changes
    // nothing and a different one is copied into the existing buffer. A missing key, another type
    // or a tombstone (which holds int 0) goes through put.
    void putString(std::string_view key, std::string_view v) {
        auto it = values.find(key);
        if (it != values.end()) {
            Slot& s = it->second;
            if (std::string* cur = std::get_if<std::string>(&s.value)) {
                if (s.present && *cur == v) return;
                cur->assign(v);  // reuses the string's storage
                s.present = true;
                markDirty(*it);
                return;
            }
        }
        put(key, std::string(v));
    }

    // An emptied table needs a flush even with no dirty keys, and so does a batch that failed
    // earlier.
    bool somethingToFlush() const {
        return !dirty.empty() || clearAll || (writer && writer->retryNeeded.load());
    }
};

SettingsStore::SettingsStore() : m(std::make_unique<Impl>()) {}

SettingsStore::~SettingsStore() { close(); }

bool SettingsStore::open(const fs::path& file) {
    close();
    save_notices::clear(kCategory);
    m->file = file;
    if (file.has_parent_path()) createPrivateDirectories(file.parent_path());

    sqlite::OpenResult r = sqlite::openStore(file, schema());
    if (!r.setAsidePath.empty())
        m->notices.push_back(fmt::format(
            "The settings file was damaged ({}); settings and progress start again from their "
            "defaults. The damaged file was kept as {}.",
            r.damage, r.setAsidePath.filename().string()));
    if (!r.db || r.readOnly) {
        // A file that only reads still gives the settings saved before.
        if (r.db) loadRows(r.db.get(), m->values, file);
        log::warn(kCategory, "keeping settings in memory only; they will not survive a restart");
        m->notices.push_back(fmt::format(
            "Settings cannot be saved ({}): changes last only until the game closes.", r.error));
        return false;
    }
    // From here the connection belongs to the Writer. This thread uses it for preparing and
    // loading only until the writer thread starts, after which only that thread runs statements on
    // it.
    auto w = std::make_unique<Writer>();
    w->db = std::move(r.db);
    sqlite3* db = w->db.get();
    w->upsert = sqlite::Statement(db, kUpsert);
    w->del = sqlite::Statement(db, kDelete);
    w->delAll = sqlite::Statement(db, kDeleteAll);
    w->begin = sqlite::Statement(db, "BEGIN IMMEDIATE");
    w->commit = sqlite::Statement(db, "COMMIT");
    w->rollback = sqlite::Statement(db, "ROLLBACK");
    if (!w->upsert || !w->del || !w->delAll || !w->begin || !w->commit || !w->rollback) {
        log::error(kCategory, "{}: cannot prepare statements: {}; keeping settings in memory only",
                   file.string(), sqlite3_errmsg(db));
        return false;
    }

    // Load everything: from here on reads never touch the file.
    loadRows(db, m->values, file);

    // The hooks go in after loading, so the counters leave out the initial read. They keep a raw
    // pointer to the Writer, which stays valid because moving the unique_ptr does not move the
    // object.
    sqlite3_commit_hook(db, countCommit, w.get());
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, countStatement, w.get());
    Writer* raw = w.get();
    w->thread = std::thread([raw] { raw->run(); });
    m->writer = std::move(w);
    return true;
}

// The order matters: flush first, while the writer still runs, then stop and join it, and only
// then destroy the statements and the connection it uses. With no writer this just empties the
// memory. Calling it twice is harmless, which open() and the destructor rely on.
void SettingsStore::close() {
    if (m->writer) {
        if (!flushAndWait())
            log::error(kCategory, "{}: closing with changes that could not be saved",
                       m->file.string());
        {
            // Setting `stop` under the mutex keeps the writer from missing the wake-up between
            // testing its condition and going to sleep.
            std::lock_guard lock(m->writer->mutex);
            m->writer->stop = true;
        }
        m->writer->wake.notify_all();
        m->writer->thread.join();
        m->writer.reset();
    }
    m->values.clear();
    m->dirty.clear();
    m->notices.clear();
    m->clearAll = false;
    m->submitted = 0;
    m->file.clear();
    m->lastFrameTime = m->lastFlush = -std::numeric_limits<double>::infinity();
}

bool SettingsStore::isOpen() const { return m->writer != nullptr; }

const std::vector<std::string>& SettingsStore::notices() const { return m->notices; }

fs::path SettingsStore::file() const { return m->file; }

// Types are not converted: a key holding float 2.0 gives `def` here, not 2.
std::int32_t SettingsStore::getInt(std::string_view key, std::int32_t def) const {
    const Slot* s = m->find(key);
    const std::int32_t* v = s ? std::get_if<std::int32_t>(&s->value) : nullptr;
    return v ? *v : def;
}

float SettingsStore::getFloat(std::string_view key, float def) const {
    const Slot* s = m->find(key);
    const float* v = s ? std::get_if<float>(&s->value) : nullptr;
    return v ? *v : def;
}

std::string SettingsStore::getString(std::string_view key, std::string_view def) const {
    const Slot* s = m->find(key);
    const std::string* v = s ? std::get_if<std::string>(&s->value) : nullptr;
    return v ? *v : std::string(def);
}

void SettingsStore::setInt(std::string_view key, std::int32_t value) { m->put(key, value); }
void SettingsStore::setFloat(std::string_view key, float value) { m->put(key, value); }
void SettingsStore::setString(std::string_view key, std::string_view value) {
    m->putString(key, value);
}

bool SettingsStore::hasKey(std::string_view key) const { return m->find(key) != nullptr; }

// With a file behind the store the key becomes a tombstone, so the next flush knows to delete its
// row. In memory only there is no row, and the node can go at once.
void SettingsStore::deleteKey(std::string_view key) {
    auto it = m->values.find(key);
    if (it == m->values.end() || !it->second.present) return;
    if (!m->writer) {
        m->values.erase(it);
        return;
    }
    it->second.present = false;
    it->second.value = std::int32_t{0};  // release a string's storage
    m->markDirty(*it);
}

// The dirty list holds pointers into the map and must be emptied with it. Keys set afterwards are
// marked dirty as usual and are written after the table is emptied, in the same transaction.
void SettingsStore::deleteAll() {
    m->values.clear();
    m->dirty.clear();
    if (m->writer) m->clearAll = true;
}

// Copies the current state of each dirty key into a batch, so a key written ten times since the
// last flush costs one statement. The dirty flags are reset here, before anything is saved. If
// saving fails, the writer's `retained` holds the changes.
void SettingsStore::flush() {
    Writer* w = m->writer.get();
    if (!w || !m->somethingToFlush()) return;
    // There is no clock here, so the time of the latest frame stands in. An explicit flush()
    // therefore also restarts the one-second wait of frameEnd.
    m->lastFlush = m->lastFrameTime;

    Batch b;
    b.seq = ++m->submitted;
    b.clearAll = m->clearAll;
    m->clearAll = false;
    b.changes.reserve(m->dirty.size());
    for (Map::value_type* node : m->dirty) {
        node->second.dirty = false;
        if (node->second.present) b.changes.push_back({node->first, node->second.value});
        else b.changes.push_back({node->first, std::nullopt});
    }
    m->dirty.clear();
    // Erasing comes after the dirty list is cleared, as the list pointed at these nodes. The batch
    // has its own copy of the key and carries the deletion from here on.
    for (const Change& c : b.changes)
        if (!c.value) m->values.erase(c.key);  // the tombstone has done its work
    {
        std::lock_guard lock(w->mutex);
        w->queue.push_back(std::move(b));
    }
    w->wake.notify_one();
}

// When nothing is pending, flush() sends no batch and the target is already completed, so this
// returns without waiting. After an earlier failure flush() sends a new batch, which makes this a
// real retry. A memory-only store gives false.
bool SettingsStore::flushAndWait() {
    Writer* w = m->writer.get();
    if (!w) return false;
    flush();
    std::uint64_t target = m->submitted;
    std::unique_lock lock(w->mutex);
    w->done.wait(lock, [&] { return w->completed >= target; });
    return w->durable >= target;
}

void SettingsStore::frameEnd(double realTimeNow) {
    m->lastFrameTime = realTimeNow;
    if (!m->writer || !m->somethingToFlush()) return;
    // After a flush at 10.25, a change made at 10.5 waits for the first frame at 11.25 or later. A
    // time below the last flush means the clock started over, and flushing at once avoids waiting
    // until it catches up.
    if (realTimeNow < m->lastFlush || realTimeNow - m->lastFlush >= 1.0) flush();
}

std::vector<SettingsStore::Entry> SettingsStore::snapshot() const {
    std::vector<Entry> out;
    out.reserve(m->values.size());
    for (const auto& [key, slot] : m->values)
        if (slot.present) out.push_back({key, slot.value});
    // The hash map has no useful order, so sorting is what makes two dumps of the same settings
    // come out alike.
    std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    return out;
}

// Counts belong to the Writer, so they start again from 0 with each open and read 0 in memory
// only.
std::uint64_t SettingsStore::committedTransactions() const {
    return m->writer ? m->writer->commits.load() : 0;
}

std::uint64_t SettingsStore::statementsRun() const {
    return m->writer ? m->writer->statements.load() : 0;
}

}  // namespace pw
