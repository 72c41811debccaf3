/*
 * Runs SettingsStore against a real SQLite file in a temporary directory and checks what its
 * readers see, what reaches the disk and when. Writes show in memory at once and become durable in
 * batches, through a frame end, an explicit flush or the end of the store, so many tests close or
 * destroy a store and open the same file again to prove what was saved. Counters of commits and
 * statements show how much database work a step caused. Failure tests make saving or opening go
 * wrong and check that values stay readable and that damaged files are kept aside. The last test
 * goes through the engine's own store.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/paths.h"
#include "platform/storage/settings.h"

namespace fs = std::filesystem;
using pw::SettingsStore;

namespace {

// Each test works in a directory named after itself and the process id, so tests running in
// parallel processes do not share a database.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              (std::string("pawprint-settings-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "settings.db";
        // The log is shared by the whole process, so without this the warning counts would include
        // lines from earlier tests.
        pw::log::clear();
    }
    void TearDown() override { fs::remove_all(dir); }

    // Looks only at the top level of the test directory. The result can include the "-wal" and
    // "-shm" companions of a set-aside database, so a caller that counts databases has to filter
    // those out.
    std::vector<fs::path> setAsideFiles() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".damaged-") != std::string::npos)
                out.push_back(e.path());
        return out;
    }

    // Counts matching lines, not matches: a warning that holds the text twice adds one.
    static std::size_t warningsContaining(std::string_view text) {
        std::size_t n = 0;
        for (const pw::log::Line& l : pw::log::lines())
            if (l.category == "settings" && l.level == pw::log::Level::Warn &&
                l.text.find(text) != std::string::npos)
                ++n;
        return n;
    }

    fs::path dir;
    fs::path file;
};

bool sameBits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// What every reader sees for one key: each typed read with a default that no stored value equals.
struct Expect {
    const char* key;
    std::int32_t asInt;  // getInt(key, -7)
    float asFloat;       // getFloat(key, -7.5f)
    std::string asString;  // getString(key, "none")
    // Kept apart from the values because a read of the wrong type also gives the default: "Mode"
    // reads as -7 through getInt, yet the key exists.
    bool present;
};

// Puts each key through all three typed getters, so a row proves that the two wrong types fall
// back to the default as well as that the right one returns the value. The checks do not stop at a
// failure, so one run reports every bad row.
void checkAll(const SettingsStore& s, const std::vector<Expect>& table) {
    for (const Expect& e : table) {
        SCOPED_TRACE(std::string("key \"") + e.key + "\"");
        EXPECT_EQ(s.getInt(e.key, -7), e.asInt);
        EXPECT_TRUE(sameBits(s.getFloat(e.key, -7.5f), e.asFloat)) << s.getFloat(e.key, -7.5f);
        EXPECT_EQ(s.getString(e.key, "none"), e.asString);
        EXPECT_EQ(s.hasKey(e.key), e.present);
    }
}

TEST_F(SettingsTest, TypesDefaultsAndCaseSurviveReopen) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The explicit length is needed because construction from a plain C string would stop at the
    // zero byte and give just "a".
    const std::string withNul("a\0b", 3);
    {
        // No flush is called in this block, so the second store can find the values only if
        // destroying the first one saves them.
        SettingsStore s;
        ASSERT_TRUE(s.open(file));
        s.setInt("Level", 5);
        s.setInt("CurrentQuest", 3);  // "currentQuest" stays absent
        s.setInt("Min", std::numeric_limits<std::int32_t>::min());
        s.setInt("Max", std::numeric_limits<std::int32_t>::max());
        s.setFloat("DayNightTime", 0.28f);
        s.setFloat("NegZero", -0.0f);
        s.setFloat("NaN", nan);
        s.setFloat("Inf", std::numeric_limits<float>::infinity());
        s.setString("Mode", "Village");
        s.setString("Empty", "");
        s.setString("Nul", withNul);
        s.setString("ItemId12 3", "x");
        s.setString("Switch", "was a string");
        s.setInt("Switch", 9);  // another type replaces the key and its type
        s.setInt("Level2", 1);
        s.setFloat("Level2", 1.5f);
    }
    const std::vector<Expect> table = {
        {"Level", 5, -7.5f, "none", true},
        {"CurrentQuest", 3, -7.5f, "none", true},
        {"currentQuest", -7, -7.5f, "none", false},
        {"level", -7, -7.5f, "none", false},
        {"Min", std::numeric_limits<std::int32_t>::min(), -7.5f, "none", true},
        {"Max", std::numeric_limits<std::int32_t>::max(), -7.5f, "none", true},
        {"DayNightTime", -7, 0.28f, "none", true},
        {"NegZero", -7, -0.0f, "none", true},
        {"NaN", -7, nan, "none", true},
        {"Inf", -7, std::numeric_limits<float>::infinity(), "none", true},
        {"Mode", -7, -7.5f, "Village", true},
        {"Empty", -7, -7.5f, "", true},
        {"Nul", -7, -7.5f, withNul, true},
        {"ItemId12 3", -7, -7.5f, "x", true},
        {"ItemId123", -7, -7.5f, "none", false},
        {"Switch", 9, -7.5f, "none", true},
        {"Level2", -7, 1.5f, "none", true},
        {"", -7, -7.5f, "none", false},
    };
    SettingsStore s;
    ASSERT_TRUE(s.open(file));
    checkAll(s, table);
    // The 16 writes above hit "Switch" and "Level2" twice each, which leaves 14 keys. A replaced
    // type must not leave a second entry behind.
    EXPECT_EQ(s.snapshot().size(), 14u);
    // Reads without a default give 0, 0.0 and "".
    EXPECT_EQ(s.getInt("HP"), 0);
    EXPECT_EQ(s.getFloat("HP"), 0.0f);
    EXPECT_EQ(s.getString("HP"), "");
    // "Mode" holds a string, so the integer read gives the default and does not fail or convert.
    EXPECT_EQ(s.getInt("Mode"), 0);
}

TEST_F(SettingsTest, WritesAndDeletionsAreVisibleAtOnceAndPersist) {
    {
        SettingsStore s;
        ASSERT_TRUE(s.open(file));
        s.setInt("Gone", 1);
        s.setInt("Back", 1);
        s.setInt("Kept", 1);
        // Puts the three keys in the file first, so the deletions below have to remove stored rows
        // and not merely cancel pending writes.
        ASSERT_TRUE(s.flushAndWait());

        s.setInt("Kept", 2);
        EXPECT_EQ(s.getInt("Kept"), 2);  // no flush in between
        s.deleteKey("Gone");
        EXPECT_FALSE(s.hasKey("Gone"));
        EXPECT_EQ(s.getInt("Gone", 4), 4);
        s.deleteKey("Back");
        s.setString("Back", "again");  // deleted then written in the same frame
        EXPECT_EQ(s.getString("Back"), "again");
        s.deleteKey("Never");  // deleting a missing key is harmless
    }
    {
        SettingsStore s;
        ASSERT_TRUE(s.open(file));
        EXPECT_FALSE(s.hasKey("Gone"));
        EXPECT_EQ(s.getString("Back"), "again");
        EXPECT_EQ(s.getInt("Kept"), 2);

        // deleteAll, then new keys in the same flush: only the new keys remain.
        s.deleteAll();
        EXPECT_FALSE(s.hasKey("Kept"));
        s.setInt("After", 1);
        // "Kept" is still in the file as 2 at this point. The save has to apply deleteAll before
        // the new writes, or this value would be wiped along with the old ones.
        s.setInt("Kept", 3);
        EXPECT_EQ(s.snapshot().size(), 2u);
    }
    SettingsStore s;
    ASSERT_TRUE(s.open(file));
    auto snap = s.snapshot();
    ASSERT_EQ(snap.size(), 2u);
    EXPECT_EQ(snap[0].key, "After");
    EXPECT_EQ(snap[1].key, "Kept");
    EXPECT_EQ(snap[1].type(), SettingsStore::Type::Int);
    EXPECT_EQ(std::get<std::int32_t>(snap[1].value), 3);
}

TEST_F(SettingsTest, FlushCoalescesWritesIntoOneTransaction) {
    SettingsStore s;
    ASSERT_TRUE(s.open(file));
    // The count is taken after open, so transactions that opening may need are left out of the
    // difference.
    const auto before = s.committedTransactions();
    for (int i = 0; i < 1000; ++i) s.setFloat("DayNightTime", static_cast<float>(i));
    for (int i = 0; i < 50; ++i) s.setInt("Key" + std::to_string(i), i);
    ASSERT_TRUE(s.flushAndWait());
    // 1050 writes to 51 distinct keys end up as one commit, in which "DayNightTime" has only its
    // last value, 999.
    EXPECT_EQ(s.committedTransactions() - before, 1u);
    s.close();
    ASSERT_TRUE(s.open(file));
    EXPECT_EQ(s.getFloat("DayNightTime"), 999.0f);
    EXPECT_EQ(s.getInt("Key49"), 49);
}

TEST_F(SettingsTest, FrameEndFlushesAtMostOncePerSecond) {
    SettingsStore s;
    ASSERT_TRUE(s.open(file));
    const auto before = s.committedTransactions();
    // Two seconds at 60 frames a second, a key written every frame: flushes at t = 0 and t = 1.
    for (int frame = 0; frame < 120; ++frame) {
        s.setFloat("DayNightTime", static_cast<float>(frame));
        // The caller supplies the time in seconds, so the test needs no real waiting. Frame 60
        // gives exactly 1.0 and frame 119 about 1.98, which is short of a third flush.
        s.frameEnd(frame / 60.0);
    }
    ASSERT_TRUE(s.flushAndWait());  // the frames after t = 1
    // One commit each for t = 0 and t = 1, and one for the flush that picks up frames 61 to 119.
    EXPECT_EQ(s.committedTransactions() - before, 3u);
    EXPECT_TRUE(s.flushAndWait());  // nothing left: no transaction
    EXPECT_EQ(s.committedTransactions() - before, 3u);

    // A pause flush with nothing changed does not hold back the next change's frame-end flush.
    s.flush();
    // If this idle frame end counted as a flush, the change at 50.5 would come only half a second
    // later and would be held back.
    s.frameEnd(50.0);
    s.flush();
    s.setInt("Level", 2);
    s.frameEnd(50.5);  // 49 s after the last real flush: handed to the writer now
    // The frame end does not wait for the writer, so the test polls, for at most 10 seconds.
    // Calling flushAndWait here would force the commit itself and hide a frame end that did
    // nothing.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (s.committedTransactions() - before < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(s.committedTransactions() - before, 4u);
}

TEST_F(SettingsTest, FramesWithoutChangesDoNoSqliteWork) {
    SettingsStore s;
    ASSERT_TRUE(s.open(file));
    s.setInt("Level", 3);
    s.setString("Mode", "City");
    ASSERT_TRUE(s.flushAndWait());
    const auto statements = s.statementsRun();
    const auto commits = s.committedTransactions();

    // The times run from 10.0 to about 19.98, well past the one-second limit, so it is the lack of
    // changes and not the limit that keeps the store idle.
    for (int frame = 0; frame < 600; ++frame) {
        EXPECT_EQ(s.getInt("Level"), 3);
        s.setInt("Level", 3);         // same value: nothing changed
        s.setString("Mode", "City");
        s.frameEnd(10.0 + frame / 60.0);
    }
    s.flush();
    EXPECT_TRUE(s.flushAndWait());
    EXPECT_EQ(s.statementsRun(), statements);
    EXPECT_EQ(s.committedTransactions(), commits);

    s.setInt("Level", 4);  // a real change is counted
    s.frameEnd(30.0);
    EXPECT_TRUE(s.flushAndWait());
    EXPECT_EQ(s.committedTransactions(), commits + 1);
    // Shows that the statement counter does move, without which the equality above would prove
    // nothing.
    EXPECT_GT(s.statementsRun(), statements);
}

TEST_F(SettingsTest, FailedSaveKeepsChangesAndRetries) {
    SettingsStore s;
    ASSERT_TRUE(s.open(file));
    s.setInt("Level", 1);
    ASSERT_TRUE(s.flushAndWait());

    // The kernel refuses to grow any file of this process: the WAL append fails like a full disk.
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error that SQLite can report. The
    // default action of the signal would end the test process.
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered. The hard limit stays as it was, which lets an unprivileged
    // process raise the soft one again.
    rlimit small = old;
    // The limit is the present size of the write-ahead log, so the next append fails. The store
    // has to be open with that log on disk, since file_size throws for a missing file.
    small.rlim_cur = std::max<std::uintmax_t>(fs::file_size(file.string() + "-wal"), 1);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    s.setString("Big", std::string(200000, 'b'));
    s.setInt("Level", 2);
    // The result is held back until the old limit is restored, because the limit covers the whole
    // process and could also cut off test output that goes to a file.
    bool saved = s.flushAndWait();
    ::setrlimit(RLIMIT_FSIZE, &old);

    EXPECT_FALSE(saved);
    EXPECT_EQ(s.getInt("Level"), 2);  // memory still holds the changes
    EXPECT_TRUE(pw::log::contains("kept for the next flush"));
    s.frameEnd(100.0);  // nothing newly written, but the failed changes are retried
    EXPECT_TRUE(s.flushAndWait());
    // Reopening drops the copy in memory, so the checks below prove that both changes of the
    // failed batch reached the file.
    s.close();
    ASSERT_TRUE(s.open(file));
    EXPECT_EQ(s.getInt("Level"), 2);
    EXPECT_EQ(s.getString("Big").size(), 200000u);
}

// Damaged files of several kinds: each is set aside (never deleted), reported in exactly one
// warning, and a fresh store works in its place.
TEST_F(SettingsTest, DamagedFileIsSetAsideAndReplaced) {
    // Builds the file through plain SQLite, so the store meets a valid database that it did not
    // create. The connection is closed before the test reads the file or opens the store.
    auto rawDb = [](const fs::path& p, const char* sql) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(p.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        sqlite3_close(db);
    };
    struct Case {
        const char* name;
        // Has to leave the file complete and closed, because the test copies its bytes right
        // afterwards. An ASSERT inside ends only this function, not the test.
        std::function<void(const fs::path&)> damage;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"garbage bytes",
         [](const fs::path& p) {
             ASSERT_TRUE(pw::writeFileAtomic(p, std::string(5000, '\x5a')));
             // The journal has to move away together with its database. Left under the old name,
             // it would sit beside the fresh file as if it belonged to it.
             ASSERT_TRUE(pw::writeFileAtomic(p.string() + "-wal", "stale journal"));
         },
         "not a database"},
        {"another program's database",
         [&](const fs::path& p) { rawDb(p, "CREATE TABLE scores (name TEXT, points INTEGER)"); },
         "not a settings database"},
        {"wrong schema",
         [&](const fs::path& p) {
             rawDb(p, "CREATE TABLE settings (key TEXT); PRAGMA application_id = 1347900244;"
                      " PRAGMA user_version = 1;");
         },
         "wrong schema"},
        {"damaged pages",
         [](const fs::path& p) {
             {
                 SettingsStore s;
                 ASSERT_TRUE(s.open(p));
                 // 400 values of 300 bytes are 120000 bytes of text, far more than the four
                 // 4096-byte blocks the damage below needs.
                 for (int i = 0; i < 400; ++i) s.setString("k" + std::to_string(i), std::string(300, 'v'));
             }
             // Read only after the store above is gone, because while it is open the newest pages
             // may exist only in its write-ahead log.
             std::string bytes = *pw::readFile(p);
             ASSERT_GT(bytes.size(), 4 * 4096u);
             // Overwrites bytes 8192 to 16383 and leaves the start of the file intact, so it still
             // looks like a database and the damage lies deeper in.
             for (std::size_t i = 2 * 4096; i < 4 * 4096; ++i) bytes[i] = '\x77';
             ASSERT_TRUE(pw::writeFileAtomic(p, bytes));
         },
         "damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        c.damage(file);
        // Taken before open, which moves the file away, to compare with the set-aside copy later.
        const std::string original = *pw::readFile(file);
        // Building the damaged file may itself open a store, so its log lines are dropped before
        // counting.
        pw::log::clear();

        SettingsStore s;
        ASSERT_TRUE(s.open(file));
        EXPECT_EQ(warningsContaining("damaged"), 1u);
        EXPECT_EQ(warningsContaining(c.reason), 1u);
        std::vector<fs::path> aside;
        for (const fs::path& p : setAsideFiles()) {
            const std::string n = p.filename().string();
            if (!n.ends_with("-wal") && !n.ends_with("-shm")) aside.push_back(p);
        }
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(pw::readFile(aside[0]) == original) << "the set-aside file must be as found";
        if (std::string(c.name) == "garbage bytes") {
            // The journal keeps its database's new name plus "-wal", the pairing SQLite expects if
            // someone opens the old file.
            EXPECT_EQ(pw::readFile(aside[0].string() + "-wal"), "stale journal");
        }

        EXPECT_TRUE(s.snapshot().empty());
        s.setInt("Level", 7);
        s.close();
        ASSERT_TRUE(s.open(file));
        EXPECT_EQ(s.getInt("Level"), 7);
        EXPECT_EQ(warningsContaining("damaged"), 1u) << "a fresh file is not reported again";
    }
}

TEST_F(SettingsTest, UnreachableFileKeepsSettingsInMemory) {
    // A regular file in the place of a directory makes the path impossible for every user, whereas
    // missing permissions would not stop root.
    fs::path blocker = dir / "not-a-dir";
    ASSERT_TRUE(pw::writeFileAtomic(blocker, "file"));
    SettingsStore s;
    EXPECT_FALSE(s.open(blocker / "settings.db"));
    EXPECT_TRUE(fs::exists(blocker));  // nothing set aside: the file is not damaged
    EXPECT_TRUE(setAsideFiles().empty());
    s.setInt("Level", 2);
    EXPECT_EQ(s.getInt("Level"), 2);
    EXPECT_FALSE(s.flushAndWait());  // nothing was made durable, and it says so
}

TEST_F(SettingsTest, TheEnginesStoreUsesTheDataDirectory) {
    // Set before the engine exists, so that its store opens below this directory. The static
    // Settings calls need a living engine.
    pw::DataDir::set(dir / "data");
    {
        pw::Engine engine;
        pw::Settings::setString("Mode", "City");
        EXPECT_EQ(pw::Settings::getString("Mode"), "City");
        EXPECT_EQ(engine.settings().file(), dir / "data" / "settings.db");
    }  // the engine ends: flushed and waited
    {
        pw::Engine engine;  // the next launch opens the same file
        EXPECT_EQ(pw::Settings::getString("Mode"), "City");
    }
    // The setting outlives the engine, and the directory it names is about to be deleted.
    pw::DataDir::set({});
}

}  // namespace
