// Stored settings against plain SQLite and plain file syncs, in the same directory and run:
//   1. 1,000 writes in one frame, then flushAndWait: must be one transaction, and cost at most
//      2x inserting the same 1,000 rows into an empty table in one transaction (same pragmas).
//   2. One settings write on the frame thread against one 4 KiB write + fdatasync: at most 0.01.
//   3. Reads of existing keys allocate nothing (counted by this program's operator new).
// Each prints its ratio. PAWPRINT_BENCH_SMOKE=1 keeps the runs minimal.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/storage/settings.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every allocation of this program is counted.
// (Out-of-line helpers, so the compiler does not pair the inlined malloc/free against new/delete.)
static std::atomic<std::uint64_t> g_allocations{0};
// The counter is program-wide: an allocation on any thread counts, not just one made by the thread
// running a benchmark.
[[gnu::noinline]] static void* countedAlloc(std::size_t n) {
    ++g_allocations;
    // malloc(0) may return null, which operator new below would take for exhausted memory and
    // throw, so an empty request asks for one byte.
    return std::malloc(n ? n : 1);
}
[[gnu::noinline]] static void countedFree(void* p) { std::free(p); }
// The standard library's default new[] forwards here, so arrays are counted without a replacement
// of their own.
void* operator new(std::size_t n) {
    if (void* p = countedAlloc(n)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { countedFree(p); }
// The compiler may pick the sized form; both forms must end in free, because the memory came from
// malloc.
void operator delete(void* p, std::size_t) noexcept { countedFree(p); }

namespace {

constexpr int kRows = 1000;

// Only the variable's presence counts, so setting it to 0 also selects the short run.
bool smoke() { return std::getenv("PAWPRINT_BENCH_SMOKE") != nullptr; }

// The process id keeps simultaneous runs apart. The directory is made on the first call, and main
// removes it with everything in it at the end.
fs::path benchDir() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("pawprint-bench-" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// In WAL mode SQLite keeps two side files next to the database, so all three go together. Removing
// a file that does not exist is no error, so this also works before the first run.
void removeDb(const fs::path& p) {
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(p.string() + suffix);
}

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Key0 to Key999, built on first use and kept until the program ends. Callers may hold references
// into it, and the SQLite binding below relies on that.
const std::vector<std::string>& keys() {
    static std::vector<std::string> k = [] {
        std::vector<std::string> v;
        for (int i = 0; i < kRows; ++i) v.push_back("Key" + std::to_string(i));
        return v;
    }();
    return k;
}

// Baseline: the same rows, the same table and pragmas, one transaction, no store in between.
double plainSqliteInsert(const fs::path& file) {
    // CREATE TABLE and the inserts need a fresh file; rows left from an earlier iteration would
    // clash with the primary key.
    removeDb(file);
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                 "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL,"
                 " type INTEGER NOT NULL CHECK (type IN (0, 1, 2)), value ANY) STRICT, WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO settings (key, type, value) VALUES (?1, ?2, ?3)", -1, &ins,
                       nullptr);
    // Opening the file, creating the table and preparing the statement stay outside the time;
    // BEGIN, the rows and COMMIT are inside it.
    auto t0 = Clock::now();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
        const std::string& k = keys()[static_cast<std::size_t>(i)];
        // SQLITE_STATIC makes SQLite use the text in place without a copy, so the key must outlive
        // the step.
        sqlite3_bind_text(ins, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
        sqlite3_bind_int(ins, 2, 0);
        sqlite3_bind_int(ins, 3, i);
        sqlite3_step(ins);
        // A stepped statement must be reset before it can be bound and run again for the next row.
        sqlite3_reset(ins);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    double t = seconds(Clock::now() - t0);
    sqlite3_finalize(ins);
    sqlite3_close(db);
    return t;
}

struct Figures {
    double flushRatio = 0, flushUs = 0, sqliteUs = 0;
    std::uint64_t transactions = 0;
    double writeNs = 0, stringWriteNs = 0, syncNs = 0;
    // -1 means the read benchmark never ran, since 0 is a real result here and the one hoped for.
    double readNs = 0, allocationsPerRead = -1;
};
// Each benchmark writes its own fields and main reads them after the run. The library may call a
// benchmark several times while settling its iteration count; the last call's figures stay.
Figures g_figures;

void BM_FlushOf1000Writes(benchmark::State& state) {
    const fs::path plain = benchDir() / "plain.db";
    const fs::path store = benchDir() / "settings.db";
    double settingsTotal = 0, sqliteTotal = 0;
    std::uint64_t maxTransactions = 0;
    for (auto _ : state) {
        sqliteTotal += plainSqliteInsert(plain);

        // The file is removed and the store opened anew in each iteration, so the writes always
        // add 1,000 new keys, as the baseline's inserts do.
        removeDb(store);
        pw::SettingsStore s;
        s.open(store);
        // Taken after open, so any transaction that opening commits is not charged to the flush.
        const auto before = s.committedTransactions();
        auto t0 = Clock::now();
        for (int i = 0; i < kRows; ++i) s.setInt(keys()[static_cast<std::size_t>(i)], i);
        bool ok = s.flushAndWait();
        double t = seconds(Clock::now() - t0);
        const auto transactions = s.committedTransactions() - before;
        // The maximum is kept rather than the last value, so one iteration with too many
        // transactions cannot be hidden by later good ones.
        maxTransactions = std::max(maxTransactions, transactions);
        if (!ok || transactions != 1) {
            state.SkipWithError("a flush of one frame's writes must be exactly one transaction");
            break;
        }
        settingsTotal += t;
        state.SetIterationTime(t);
    }
    const double n = static_cast<double>(state.iterations());
    // Seconds to microseconds per iteration: 0.004 s in total over 2 iterations gives 2,000 us.
    g_figures.flushUs = settingsTotal / n * 1e6;
    g_figures.sqliteUs = sqliteTotal / n * 1e6;
    g_figures.flushRatio = sqliteTotal > 0 ? settingsTotal / sqliteTotal : 0;
    g_figures.transactions = maxTransactions;
    state.counters["transactions_per_flush"] = static_cast<double>(maxTransactions);
    state.counters["ratio_vs_plain_insert"] = g_figures.flushRatio;
}

// Frame-thread cost of a write: a batch of writes to keys that exist, timed together. The flush
// between batches (so keys get marked dirty again) is outside the timing.
template <bool kString>
void BM_SettingsWrite(benchmark::State& state) {
    const fs::path store = benchDir() / "frame.db";
    removeDb(store);
    pw::SettingsStore s;
    s.open(store);
    for (int i = 0; i < kRows; ++i) s.setInt(keys()[static_cast<std::size_t>(i)], i);
    s.flushAndWait();
    // Both values are 16 characters long, so switching between them never changes the stored
    // length.
    const std::string values[2] = {"Village-mode-000", "City-mode-000001"};
    std::int32_t v = 0;
    double total = 0;
    std::uint64_t writes = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kRows; ++i) {
            const std::string& k = keys()[static_cast<std::size_t>(i)];
            if constexpr (kString) s.setString(k, values[v & 1]);
            else s.setInt(k, v);
        }
        double t = seconds(Clock::now() - t0);
        // The value changes between batches, not within one. From the second batch on, each write
        // therefore differs from what its key holds: strings alternate on the low bit of v, ints
        // go up by one.
        ++v;
        total += t;
        writes += kRows;
        state.SetIterationTime(t);
        s.flush();
    }
    s.flushAndWait();
    double perWrite = total / static_cast<double>(writes) * 1e9;
    (kString ? g_figures.stringWriteNs : g_figures.writeNs) = perWrite;
    state.counters["ns_per_write"] = perWrite;
}

// Reads of keys that exist: int, float, presence and a short string, from the map in memory.
void BM_SettingsRead(benchmark::State& state) {
    const fs::path store = benchDir() / "read.db";
    removeDb(store);
    pw::SettingsStore s;
    s.open(store);
    for (int i = 0; i < kRows; ++i) {
        const std::string& k = keys()[static_cast<std::size_t>(i)];
        // The key's index fixes its type: Key0 is an int, Key1 a float, Key2 a string, Key3 an int
        // again. The timed loop must use the same rule to read each key as the type it was stored
        // with.
        if (i % 3 == 0) s.setInt(k, i);
        else if (i % 3 == 1) s.setFloat(k, static_cast<float>(i));
        else s.setString(k, "Village");
    }
    s.flushAndWait();
    std::int64_t sum = 0;
    std::uint64_t reads = 0;
    // The keys and the store are complete by now. Whatever allocates between here and the second
    // load counts against the reads, so the loop body must not allocate for itself.
    const std::uint64_t before = g_allocations.load();
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kRows; ++i) {
            const std::string& k = keys()[static_cast<std::size_t>(i)];
            if (i % 3 == 0) sum += s.getInt(k, -1);
            else if (i % 3 == 1) sum += static_cast<std::int64_t>(s.getFloat(k, -1.0f));
            else sum += static_cast<std::int64_t>(s.getString(k).size());
            sum += s.hasKey(k);
        }
        state.SetIterationTime(seconds(Clock::now() - t0));
        // One read here is one key visited: its typed get together with its hasKey.
        reads += kRows;
    }
    const std::uint64_t allocations = g_allocations.load() - before;
    // The sum has no other use; this keeps the compiler from dropping the reads that feed it.
    benchmark::DoNotOptimize(sum);
    g_figures.allocationsPerRead = static_cast<double>(allocations) / static_cast<double>(reads);
    state.counters["allocations_per_read"] = g_figures.allocationsPerRead;
    if (allocations != 0) state.SkipWithError("a read of an existing key allocated");
}

void BM_FileWriteAndSync(benchmark::State& state) {
    const fs::path file = benchDir() / "sync.bin";
    // A failed open gives -1, on which pwrite fails as well, so the check in the loop reports it.
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::string block(4096, 's');
    double total = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // Each pass overwrites the same 4 KiB at offset 0, so the file does not grow. A short
        // write counts as failure and skips the sync.
        bool ok = ::pwrite(fd, block.data(), block.size(), 0) == static_cast<ssize_t>(block.size()) &&
                  ::fdatasync(fd) == 0;
        double t = seconds(Clock::now() - t0);
        if (!ok) {
            state.SkipWithError("write or fdatasync failed");
            break;
        }
        block[0] = static_cast<char>(block[0] + 1);
        total += t;
        state.SetIterationTime(t);
    }
    ::close(fd);
    g_figures.syncNs = total / static_cast<double>(state.iterations()) * 1e9;
    state.counters["ns_per_sync"] = g_figures.syncNs;
}

}  // namespace

int main(int argc, char** argv) {
    pw::log::setQuiet(true);
    const bool quick = smoke();
    auto* flush = benchmark::RegisterBenchmark("settings/flush_1000_writes", BM_FlushOf1000Writes);
    auto* writeInt = benchmark::RegisterBenchmark("settings/frame_write_int", BM_SettingsWrite<false>);
    auto* writeStr = benchmark::RegisterBenchmark("settings/frame_write_string", BM_SettingsWrite<true>);
    auto* read = benchmark::RegisterBenchmark("settings/read_existing_keys", BM_SettingsRead);
    auto* sync = benchmark::RegisterBenchmark("file/write_4k_fdatasync", BM_FileWriteAndSync);
    for (auto* b : {flush, writeInt, writeStr, read, sync}) {
        // With manual time the library uses only what SetIterationTime reports, which keeps the
        // baseline insert, the flushes between batches and other setup out of the results.
        b->UseManualTime()->Unit(benchmark::kMicrosecond);
        // The flush and sync benchmarks get 2 iterations and the others 5, which for those is
        // 5,000 keys written or read.
        if (quick) b->Iterations(b == flush || b == sync ? 2 : 5);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    const Figures& f = g_figures;
    int rc = 0;  // the counted facts (not the timings) fail the run
    // A benchmark filtered out on the command line leaves its figures at their defaults. Without
    // this test, a run without the flush benchmark would fail on its zero transactions.
    if (f.sqliteUs > 0) {
        if (f.transactions != 1) rc = 1;
        std::printf("settings flush of %d writes: %.1f us, %llu transaction(s); plain SQLite insert "
                    "of %d rows: %.1f us; ratio %.2f (goal <= 2)\n",
                    kRows, f.flushUs, static_cast<unsigned long long>(f.transactions), kRows,
                    f.sqliteUs, f.flushRatio);
    }
    // syncNs is the divisor of both ratios, so nothing is printed unless the sync benchmark has
    // produced a time.
    if (f.syncNs > 0)
        std::printf("settings write on the frame thread: int %.1f ns, string %.1f ns; 4 KiB write + "
                    "fdatasync: %.0f ns; ratio int %.5f, string %.5f (goal <= 0.01)\n",
                    f.writeNs, f.stringWriteNs, f.syncNs, f.writeNs / f.syncNs,
                    f.stringWriteNs / f.syncNs);
    if (f.allocationsPerRead >= 0) {
        // Compared before rounding: one allocation in 5,000 reads is 0.0002, which prints as 0.000
        // but still fails the run.
        if (f.allocationsPerRead > 0) rc = 1;
        std::printf("reads of existing keys: %.3f allocations per read (goal 0)\n",
                    f.allocationsPerRead);
    }
    // With an error code, a failed cleanup neither throws nor changes the exit status.
    std::error_code ec;
    fs::remove_all(benchDir(), ec);
    return rc;
}
