// Stored settings: the key-value store every game component uses for lasting state. Text keys
// (case-sensitive) hold one int32, float32 or string each. Reads and writes work on memory, so a
// write is visible to the next read at once; changed keys reach SQLite (WAL, synchronous=NORMAL)
// in one transaction per flush, written on a background thread so the frame never waits on disk;
// each flush is then folded from the WAL into the file, so a damaged WAL loses nothing flushed.
//
// Each engine owns one store: it calls frameEnd(now) after every frame (flushes at most once a
// second, and only when something changed) and flush() at pause, scene load and quit.
//
// Threads: like all game code, the store is used from the main thread only; its writer thread
// never touches the in-memory map.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pw {

class SettingsStore {
public:
    enum class Type { Int = 0, Float = 1, String = 2 };
    using Value = std::variant<std::int32_t, float, std::string>;  // index == Type
    struct Entry {
        std::string key;
        Value value;
        Type type() const { return static_cast<Type>(value.index()); }
    };

    // A store that lives in memory until open() is called.
    SettingsStore();
    ~SettingsStore();  // close()
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Loads `file` (created if missing) and backs the store with it, replacing what memory held.
    // A damaged file is set aside and a fresh one started (still true). False when no file can be
    // used at all: the store then keeps working in memory only and says so in the log.
    bool open(const std::filesystem::path& file);
    // Flushes, waits until durable, stops the writer and empties the store.
    void close();
    bool isOpen() const;
    std::filesystem::path file() const;
    // What the player should be told about this store's file since open(): a damaged file set
    // aside (settings back to their defaults), or no file usable at all. Empty when all is well.
    const std::vector<std::string>& notices() const;

    // A read of a missing key, or of a key holding another type, gives `def`.
    std::int32_t getInt(std::string_view key, std::int32_t def = 0) const;
    float getFloat(std::string_view key, float def = 0.0f) const;
    std::string getString(std::string_view key, std::string_view def = {}) const;
    // A write of another type replaces the key and its type.
    void setInt(std::string_view key, std::int32_t value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    bool hasKey(std::string_view key) const;
    void deleteKey(std::string_view key);
    void deleteAll();

    // Hands the keys changed since the last flush to the writer and returns at once.
    void flush();
    // flush(), then waits until every change made so far is durable. False when the writer could
    // not save them (they stay pending and are retried at the next flush).
    bool flushAndWait();
    // End of a frame: flushes when something changed and at least a second of real time passed
    // since the last flush. A frame with nothing changed does no SQLite work.
    void frameEnd(double realTimeNow);

    // Every key with its value, sorted by key (for --dump-state).
    std::vector<Entry> snapshot() const;

    // Counted by SQLite's own commit and statement hooks on this store's connection since open();
    // for tests and benchmarks.
    std::uint64_t committedTransactions() const;
    std::uint64_t statementsRun() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

// The current engine's store (Engine::settings(), opened from DataDir::file("settings.db") when
// the engine starts), for game code. With no engine alive there is no store: a read gives its
// default and a write is dropped, each with an error in the log naming the key.
class Settings {
public:
    static std::int32_t getInt(std::string_view key, std::int32_t def = 0);
    static float getFloat(std::string_view key, float def = 0.0f);
    static std::string getString(std::string_view key, std::string_view def = {});
    static void setInt(std::string_view key, std::int32_t value);
    static void setFloat(std::string_view key, float value);
    static void setString(std::string_view key, std::string_view value);
    static bool hasKey(std::string_view key);
    static void deleteKey(std::string_view key);
    static void deleteAll();
    static void flush();
    static bool flushAndWait();
    static std::vector<SettingsStore::Entry> snapshot();
};

}  // namespace pw
