// Damaged stores lose nothing silently: each kind of damage to the wallet and the settings either
// leaves the last acknowledged values or says (in the log and in the store's notices, which the
// front end shows) what was recovered. Also: a payment and the progress it records survive a
// crash together, the game's files are private, and atomic writes refuse what is not a file.
#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/paths.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"

namespace fs = std::filesystem;
using pw::SettingsStore;
using pw::WalletStore;

namespace {

// Gives each test an empty folder of its own and a clear log. The folder's name joins the test's
// name and the process id, so tests running in parallel do not touch each other's stores.
class StoreDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              (std::string("pawprint-damage-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        pw::log::clear();
    }
    void TearDown() override {
        // Some tests point the data directory at this folder, so the override goes before the
        // folder does.
        pw::DataDir::set({});
        fs::remove_all(dir);
    }
    fs::path dir;
};

// A file that cannot be read gives an empty string, which the bounds check in flipBit then
// reports.
std::string bytesOf(const fs::path& p) { return pw::readFile(p).value_or(std::string()); }

// Removes the old file first, then writes a new one. An ASSERT in a helper like this leaves only
// the helper: the failure is recorded, but the calling test carries on.
void putBytes(const fs::path& p, const std::string& bytes) {
    fs::remove(p);
    ASSERT_TRUE(pw::writeFileAtomic(p, bytes));
}

// Flips one bit by XOR and writes the file back whole. For example, a page size of 4096 is stored
// at offset 16 as the bytes 10 00; flipping bit 0 there gives 11 00, or 4352, which is not a power
// of two and so no valid page size.
void flipBit(const fs::path& p, std::size_t offset, int bit = 0) {
    std::string b = bytesOf(p);
    ASSERT_LT(offset, b.size()) << p;
    b[offset] = char(b[offset] ^ (1 << bit));
    putBytes(p, b);
}

// Returns the offset of the first match, counted from the start of the file. A miss is recorded as
// a failure, but npos is still returned because the caller needs a value.
std::size_t find(const fs::path& p, std::string_view what) {
    std::size_t at = bytesOf(p).find(what);
    EXPECT_NE(at, std::string::npos) << what << " not in " << p;
    return at;
}

// Copies a store's files as they are at this moment: what a kill -9 would leave.
void copyStore(const fs::path& from, const fs::path& to) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        // A companion file that the source lacks is removed at the target too, so that an old WAL
        // never gets paired with a newer database.
        fs::path f = from.string() + suffix;
        if (fs::exists(f)) fs::copy_file(f, to.string() + suffix, fs::copy_options::overwrite_existing);
        else fs::remove(to.string() + suffix);
    }
}

// Commits that end where they started (an unchanged row is not written at all).
constexpr const char* kWalletChurn =
    "INSERT INTO wallet VALUES ('tmp', 1, 0); DELETE FROM wallet WHERE currency = 'tmp'";
// The two statements run as separate commits, so each pass adds frames to the WAL twice and leaves
// the table as it was. Losing some or all of these frames therefore cannot change what a test
// expects to read.
constexpr const char* kSettingsChurn =
    "INSERT INTO settings VALUES ('tmp', 0, 1); DELETE FROM settings WHERE key = 'tmp'";

// Writes commits into the WAL through a second connection that never folds them into the file,
// as a crash between commit and checkpoint would leave them.
void walFrames(const fs::path& db, const char* sql) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
    // The last connection to close normally folds the WAL into the database and deletes it, which
    // would leave nothing to damage.
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    ASSERT_EQ(sqlite3_exec(raw, "PRAGMA wal_autocheckpoint=0", nullptr, nullptr, nullptr), SQLITE_OK);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
    // A WAL with a single frame already takes 32 + 24 + 4096 = 4152 bytes, so this makes sure
    // there is something for the caller to flip or cut.
    ASSERT_GT(fs::file_size(db.string() + "-wal"), 1000u);
}

// All three conditions must hold for the same line; a matching text at another level or in another
// category does not count.
bool logHas(const char* category, pw::log::Level level, std::string_view text) {
    for (const pw::log::Line& l : pw::log::lines())
        if (l.category == category && l.level == level && l.text.find(text) != std::string::npos) return true;
    return false;
}

std::string joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += s + "\n";
    return out;
}

// ---- wallet ---------------------------------------------------------------------------------

TEST_F(StoreDamageTest, DamagedWalletKeepsOrRecoversTheLastAcknowledgedBalance) {
    // The wallet is always written under live and damaged only as a copy, so closing the original
    // cannot repair or overwrite the damage.
    const fs::path live = dir / "live" / "wallet.db";
    const fs::path file = dir / "wallet.db";
    // Acknowledged history: the last values are coins 613 and gems 7.
    auto history = [](WalletStore& w) {
        // Coins come to 6 * 100 + 13 = 613. A failing ASSERT in here leaves only this lambda.
        ASSERT_TRUE(w.set("gems", 7).ok);
        for (int i = 0; i < 6; ++i) ASSERT_TRUE(w.increase("coins", 100).ok);
        ASSERT_TRUE(w.increase("coins", 13).ok);
        ASSERT_EQ(w.get("coins"), 613);
    };

    enum class Outcome {
        Kept,        // 613 and 7, nothing to tell
        Recovered,   // 613 and 7 recovered from a damaged file, and said so
        CoinsLost,   // the coins entry is damaged: gems recovered, coins 0, and said so
        NothingRead  // nothing readable: 0 and said so
    };
    struct Case {
        const char* name;
        bool crashed;  // files copied while the wallet is open (kill -9), else after close
        std::function<void(const fs::path&)> damage;
        Outcome outcome;
    };
    // The first page holds the schema but no rows, so cutting the file there loses every balance.
    // For the coins row, SQLite stores 613 in two bytes, 02 65, right behind the name. Offset +5
    // is therefore the high byte of the balance, where flipping bit 3 gives 0a 65, or 2661, and
    // offset +9 falls in the seal after it. Either way the number can no longer be vouched for, so
    // the entry is dropped instead of being shown wrong.
    const std::vector<Case> cases = {
        {"killed while open", true, [](const fs::path&) {}, Outcome::Kept},
        {"0 bytes", false, [](const fs::path& p) { putBytes(p, ""); }, Outcome::NothingRead},
        {"truncated to its header", false, [](const fs::path& p) { fs::resize_file(p, 100); },
         Outcome::NothingRead},
        {"truncated to the first page", false, [](const fs::path& p) { fs::resize_file(p, 4096); },
         Outcome::NothingRead},
        {"bit flip in the magic string", false, [](const fs::path& p) { flipBit(p, 3, 5); },
         Outcome::Recovered},
        {"bit flip in the page size", false, [](const fs::path& p) { flipBit(p, 16, 0); },
         Outcome::Recovered},
        {"bit flip in the coins balance", false,
         [](const fs::path& p) { flipBit(p, find(p, "coins") + 5, 3); }, Outcome::CoinsLost},
        {"bit flip in the coins seal", false,
         [](const fs::path& p) { flipBit(p, find(p, "coins") + 9, 6); }, Outcome::CoinsLost},
        {"overwritten table page", false,
         [](const fs::path& p) {
             std::string b = bytesOf(p);
             // Dividing by the page size gives a page counted from 0: an offset of 8100 is on page
             // 1, bytes 4096 to 8191.
             const std::size_t page = find(p, "coins") / 4096;
             for (std::size_t i = page * 4096; i < (page + 1) * 4096 && i < b.size(); ++i) b[i] = '\x77';
             putBytes(p, b);
         },
         Outcome::NothingRead},
        {"overwritten index page (the table still reads)", false,
         [](const fs::path& p) {
             std::string b = bytesOf(p);
             const std::size_t first = find(p, "coins");
             // The search resumes at the start of the page after the table's, so a second copy of
             // the name within the table page is not mistaken for the index. With the first match
             // at 8100 it starts at 8192. The text primary key is what makes SQLite keep this
             // index, and the rows themselves can be read without it.
             const std::size_t second = b.find("coins", (first / 4096 + 1) * 4096);
             ASSERT_NE(second, std::string::npos) << "the index holds the name too";
             const std::size_t page = second / 4096;
             for (std::size_t i = page * 4096; i < (page + 1) * 4096; ++i) b[i] = '\x77';
             putBytes(p, b);
         },
         Outcome::Recovered},
        {"garbage WAL", false,
         [](const fs::path& p) { putBytes(p.string() + "-wal", std::string(8192, '\x5a')); },
         Outcome::Kept},
        {"WAL frames with flipped bits", false,
         [](const fs::path& p) {
             walFrames(p, kWalletChurn);
             const fs::path wal = p.string() + "-wal";
             // A WAL starts with a 32-byte header, and each frame has a 24-byte header before its
             // page. The offsets are 156, inside the first frame's page, 4183, inside the
             // second's, and 20, in the WAL header itself. SQLite stops at the first frame whose
             // checksum fails, and the balances do not depend on these frames.
             for (std::size_t off : {32u + 24u + 100u, 32u + 24u + 4096u + 24u + 7u, 20u})
                 flipBit(wal, off, 2);
         },
         Outcome::Kept},
        {"WAL of a crash, truncated", true,
         [](const fs::path& p) {
             walFrames(p, kWalletChurn);
             // 1056 bytes end inside the first frame, which needs 4152, so not one commit in this
             // WAL is complete.
             fs::resize_file(p.string() + "-wal", 32 + 24 + 1000);
         },
         Outcome::Kept},
        {"garbage shared memory", true,
         [](const fs::path& p) { putBytes(p.string() + "-shm", std::string(32768, '\x5a')); },
         Outcome::Kept},
        {"shared memory with flipped bits", true,
         [](const fs::path& p) {
             const fs::path shm = p.string() + "-shm";
             // The shared memory file is there only because the copy was made while the wallet was
             // open. SQLite can rebuild it from the WAL, so damage to it must cost nothing.
             ASSERT_TRUE(fs::exists(shm));
             for (std::size_t off : {0u, 16u, 48u, 120u, 200u}) flipBit(shm, off, 1);
         },
         Outcome::Kept},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Files set aside by the previous case would otherwise still be lying around in this one.
        fs::remove_all(dir);
        fs::create_directories(live.parent_path());
        {
            WalletStore w;
            ASSERT_TRUE(w.open(live));
            history(w);
            // A crash is imitated by copying while w is still open. The other cases copy after
            // this scope, when the destructor has closed the store.
            if (c.crashed) copyStore(live, file);
        }
        if (!c.crashed) copyStore(live, file);
        c.damage(file);
        // Cleared after the damage, so the log checks below see only what opening the damaged copy
        // wrote.
        pw::log::clear();

        WalletStore w;
        // Opening succeeds even when nothing can be read: a damaged wallet is replaced by a
        // working one, not refused.
        ASSERT_TRUE(w.open(file));
        const std::string notice = joined(w.notices());
        switch (c.outcome) {
            case Outcome::Kept:
                EXPECT_EQ(w.get("coins"), 613);
                EXPECT_EQ(w.get("gems"), 7);
                EXPECT_TRUE(w.notices().empty()) << notice;
                break;
            case Outcome::Recovered:
                EXPECT_EQ(w.get("coins"), 613);
                EXPECT_EQ(w.get("gems"), 7);
                EXPECT_NE(notice.find("recovered coins 613, gems 7"), std::string::npos) << notice;
                break;
            case Outcome::CoinsLost:
                EXPECT_EQ(w.get("coins"), 0);
                EXPECT_EQ(w.get("gems"), 7);
                // Entries are judged one by one, so a bad coins row does not take the gems down
                // with it.
                EXPECT_NE(notice.find("recovered gems 7; 1 damaged entries were left out"),
                          std::string::npos) << notice;
                break;
            case Outcome::NothingRead:
                EXPECT_EQ(w.get("coins"), 0);
                EXPECT_NE(notice.find("nothing could be recovered: coins start again from 0"),
                          std::string::npos) << notice;
                break;
        }
        // Whatever could be rescued, the damaged file must be kept under a new name and that name
        // given in the notice.
        if (c.outcome != Outcome::Kept) {
            EXPECT_TRUE(logHas("wallet", pw::log::Level::Warn, "is damaged")) << "said in the log too";
            EXPECT_NE(notice.find("wallet.db.damaged-"), std::string::npos) << notice;
        }
        // Whatever happened, the wallet works and the next start has nothing more to tell.
        const std::int64_t before = w.get("coins");
        ASSERT_TRUE(w.increase("coins", 5).ok);
        w.close();
        ASSERT_TRUE(w.open(file));
        EXPECT_EQ(w.get("coins"), before + 5);
        // Notices belong to the open that found the damage; reopening the same object must not
        // repeat them.
        EXPECT_TRUE(w.notices().empty()) << joined(w.notices());
    }
}

TEST_F(StoreDamageTest, KillsWhilePayingNeverLoseAnAcknowledgedCoin) {
    const fs::path file = dir / "wallet.db";
    // Carried from round to round along with the wallet file, so the balance keeps growing and
    // each round also checks what earlier ones left behind.
    std::int64_t acknowledged = 0;
    // The pause before the kill grows with the round, from 2 ms in the first to 2000 + 1500 * 23 =
    // 36500 microseconds in the last.
    for (int kill = 0; kill < 24; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Pays one coin at a time and reports each acknowledged balance.
            ::close(fds[0]);
            WalletStore w;
            // The child leaves through _exit so that it does not run the exit handlers and stream
            // flushes it inherited from the test process.
            if (!w.open(file)) ::_exit(1);
            for (;;) {
                auto r = w.increase("coins", 1, {{"CurrentQuest", 1}});
                // A balance goes into the pipe only after increase() has returned ok, so whatever
                // the parent reads was acknowledged before the kill. Writes this small to a pipe
                // are not split, so the parent never sees half a number.
                if (!r.ok || ::write(fds[1], &r.balance, sizeof r.balance) != sizeof r.balance) ::_exit(1);
            }
        }
        ::close(fds[1]);
        // Staggered so the kills land at different points of commit and checkpoint.
        ::usleep(useconds_t(2000 + 1500 * kill));
        ::kill(child, SIGKILL);
        // Reading goes on until end of file. That comes only because the parent closed its own
        // write end above and the child's went away with the child.
        std::int64_t b = 0;
        while (::read(fds[0], &b, sizeof b) == ssize_t(sizeof b)) acknowledged = std::max(acknowledged, b);
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // An ordinary exit would mean that a payment, or the report of one, failed before the kill
        // arrived.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << status;

        WalletStore w;
        ASSERT_TRUE(w.open(file));
        EXPECT_GE(w.get("coins"), acknowledged);
        // With 40 as the last balance reported, 40 and 41 are both right: the child may have
        // committed the next coin and died before writing it to the pipe.
        EXPECT_LE(w.get("coins"), acknowledged + 1) << "at most the one change in flight";
        EXPECT_TRUE(w.notices().empty()) << joined(w.notices());
        // The balance on disk becomes the new baseline. Without this, a coin committed but not
        // reported would be counted against the next round, which could then be two ahead.
        acknowledged = w.get("coins");
    }
    // Without a single payment the bounds above would hold trivially, so this shows that the
    // children got some work done.
    EXPECT_GT(acknowledged, 0);
}

TEST_F(StoreDamageTest, AcknowledgedChangesLeaveTheJournal) {
    const fs::path file = dir / "wallet.db";
    WalletStore w;
    ASSERT_TRUE(w.open(file));
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(w.increase("coins", 10).ok);
        // The database file alone holds the change: a lost or damaged WAL cannot take it back.
        EXPECT_EQ(fs::file_size(file.string() + "-wal"), 0u) << "after change " << i;
    }
    // Only the main file is copied, while the wallet is still open, so the 5 * 10 = 50 coins must
    // be in it without help from the WAL.
    fs::copy_file(file, dir / "alone.db");
    WalletStore other;
    ASSERT_TRUE(other.open(dir / "alone.db"));
    EXPECT_EQ(other.get("coins"), 50);
}

TEST_F(StoreDamageTest, OlderWalletFilesAreUpgradedNotSetAside) {
    const fs::path file = dir / "wallet.db";
    sqlite3* raw = nullptr;
    // Builds the file with plain SQLite because the store would write its present layout. This
    // table has only a name and a balance, while the present one has a third column.
    ASSERT_EQ(sqlite3_open(file.c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "PRAGMA journal_mode=WAL;"
                           "CREATE TABLE wallet (currency TEXT PRIMARY KEY NOT NULL, balance INTEGER NOT NULL) STRICT;"
                           "INSERT INTO wallet VALUES ('coins', 480);"
                           "PRAGMA application_id = 1347901260; PRAGMA user_version = 1;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);

    WalletStore w;
    ASSERT_TRUE(w.open(file));
    EXPECT_EQ(w.get("coins"), 480);
    // Rows from before that column existed must count as an older format and not as damaged
    // entries, so there is nothing to tell the player.
    EXPECT_TRUE(w.notices().empty()) << joined(w.notices());
    ASSERT_TRUE(w.increase("coins", 20).ok);
    w.close();
    ASSERT_TRUE(w.open(file));
    // 480 + 20, read after closing and reopening, shows that the upgraded file can be written and
    // read again.
    EXPECT_EQ(w.get("coins"), 500);
    // Notices alone would not reveal a file moved aside quietly, so the folder is searched as
    // well.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();
}

// ---- settings -------------------------------------------------------------------------------

TEST_F(StoreDamageTest, DamagedSettingsKeepTheLastFlushOrSaySoAndStartAfresh) {
    const fs::path live = dir / "live" / "settings.db";
    const fs::path file = dir / "settings.db";
    struct Case {
        const char* name;
        bool crashed;
        std::function<void(const fs::path&)> damage;
        // Settings have no partial outcome as the wallet does: either every flushed key is back or
        // the store begins empty.
        bool kept;  // the flushed keys are all there; else the store says it started afresh
    };
    const std::vector<Case> cases = {
        {"killed while open", true, [](const fs::path&) {}, true},
        {"0 bytes", false, [](const fs::path& p) { putBytes(p, ""); }, false},
        {"truncated", false, [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }, false},
        {"bit flip in the header", false, [](const fs::path& p) { flipBit(p, 1, 0); }, false},
        {"bit flip in a page header", false, [](const fs::path& p) { flipBit(p, 4096 + 1, 4); }, false},
        {"garbage WAL", false, [](const fs::path& p) { putBytes(p.string() + "-wal", std::string(9000, '\x33')); },
         true},
        {"WAL frames with flipped bits", true,
         [](const fs::path& p) {
             walFrames(p, kSettingsChurn);
             // Offset 106 lies in the first frame's page and offset 24 in the WAL header's own
             // checksum. A header that fails its check makes SQLite ignore the whole WAL, so the
             // flushed keys have to be in the database file already.
             for (std::size_t off : {32u + 24u + 50u, 24u}) flipBit(p.string() + "-wal", off, 3);
         },
         true},
        {"garbage shared memory", true,
         [](const fs::path& p) { putBytes(p.string() + "-shm", std::string(32768, '\x11')); }, true},
        {"shared memory with flipped bits", true,
         [](const fs::path& p) {
             for (std::size_t off : {0u, 12u, 40u, 96u}) flipBit(p.string() + "-shm", off, 2);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(live.parent_path());
        {
            SettingsStore s;
            ASSERT_TRUE(s.open(live));
            // 300 values of 40 bytes are 12000 bytes before any overhead, enough to fill several
            // pages. This gives the table a second page to damage and makes cutting the file in
            // half lose data.
            for (int i = 0; i < 300; ++i) s.setString("k" + std::to_string(i), std::string(40, 'v'));
            s.setInt("CurrentQuest", 4);
            // The promise starts here: only what was set before a successful flush has to survive
            // the damage.
            ASSERT_TRUE(s.flushAndWait());  // acknowledged
            if (c.crashed) copyStore(live, file);
        }
        if (!c.crashed) copyStore(live, file);
        c.damage(file);
        pw::log::clear();

        SettingsStore s;
        ASSERT_TRUE(s.open(file));
        if (c.kept) {
            EXPECT_EQ(s.getInt("CurrentQuest"), 4);
            // The 300 filler keys and CurrentQuest; a smaller count would mean keys had gone
            // missing without a word.
            EXPECT_EQ(s.snapshot().size(), 301u);
            EXPECT_TRUE(s.notices().empty()) << joined(s.notices());
        } else {
            EXPECT_TRUE(s.snapshot().empty());
            // Exactly one notice for one damaged file, and an ASSERT because the lines below read
            // the first element.
            ASSERT_EQ(s.notices().size(), 1u);
            EXPECT_NE(s.notices()[0].find("start again from their defaults"), std::string::npos);
            EXPECT_NE(s.notices()[0].find("settings.db.damaged-"), std::string::npos);
            EXPECT_TRUE(logHas("settings", pw::log::Level::Warn, "is damaged"));
        }
    }
}

// ---- a payment and its progress -------------------------------------------------------------

TEST_F(StoreDamageTest, AKillBetweenPaymentAndProgressIsFinishedAtTheNextStart) {
    // The engine further down finds its stores through this setting, so it opens the same files
    // the child wrote.
    pw::DataDir::set(dir);
    // The child pays with the progress recorded and dies before the settings see the key: the
    // moment a crash would leave the score paid and the quest not reached.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        WalletStore w;
        SettingsStore s;
        // The progress is handed to the wallet only; s is opened but never given the key. The
        // chain stops at the first failure, which ends the child with exit code 1 instead of a
        // signal.
        bool ok = s.open(dir / "settings.db") && w.open(dir / "wallet.db") &&
                  w.increase("coins", 250, {{"CurrentQuest", 3}}).ok;
        if (!ok) ::_exit(1);
        ::kill(::getpid(), SIGKILL);
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells the intended death from a failed setup, in which the child exits normally.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    {
        // The scope closes this store before the engine opens the same file.
        SettingsStore s;
        ASSERT_TRUE(s.open(dir / "settings.db"));
        EXPECT_FALSE(s.hasKey("CurrentQuest")) << "the crash came before the settings saw it";
    }
    {
        // Constructing the engine is enough to finish the payment: it carries the progress
        // recorded in the wallet over to the settings, and the coins are not added a second time.
        pw::Engine engine;  // the next start
        EXPECT_EQ(pw::Wallet::get("coins"), 250);
        EXPECT_EQ(pw::Settings::getInt("CurrentQuest"), 3);
        EXPECT_TRUE(engine.wallet().pendingProgress().empty()) << "settled once durable";
    }
    // The engine is gone by now, so this value comes from the file and not from its memory.
    SettingsStore s;
    ASSERT_TRUE(s.open(dir / "settings.db"));
    EXPECT_EQ(s.getInt("CurrentQuest"), 3);
}

TEST_F(StoreDamageTest, AFailedProgressWriteStaysWithThePaymentUntilItSucceeds) {
    WalletStore w;
    ASSERT_TRUE(w.open(dir / "wallet.db"));
    {
        // Settings that cannot reach their file: the second write of the pair fails.
        ASSERT_TRUE(pw::writeFileAtomic(dir / "blocker", "file"));
        SettingsStore broken;
        // The parent of this path is a regular file, so opening fails. The object still takes
        // values in memory, which the read further down relies on.
        EXPECT_FALSE(broken.open(dir / "blocker" / "settings.db"));
        // The result speaks for the payment alone: it is ok although the progress could not reach
        // the settings file.
        auto r = pw::payWithProgress(w, broken, "coins", 120, {{"CurrentQuest", 2}});
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(broken.getInt("CurrentQuest"), 2);  // the running game sees it at once
    }
    // The wallet keeps the key for as long as the settings have not stored it, which is what makes
    // a later retry possible.
    ASSERT_EQ(w.pendingProgress(), (std::vector<WalletStore::ProgressKey>{{"CurrentQuest", 2}}));
    w.close();
    ASSERT_TRUE(w.open(dir / "wallet.db"));
    ASSERT_EQ(w.pendingProgress().size(), 1u) << "kept durably with the payment";

    SettingsStore s;
    ASSERT_TRUE(s.open(dir / "settings.db"));
    // Copies the pending keys into the settings and then clears them from the wallet. The balance
    // stays at 120, because settling repeats the progress and not the payment.
    pw::settlePayments(w, s);
    EXPECT_EQ(s.getInt("CurrentQuest"), 2);
    EXPECT_TRUE(w.pendingProgress().empty());
    EXPECT_EQ(w.get("coins"), 120);

    // A later payment with the store working settles at once, and a refused one still records.
    auto r = pw::payWithProgress(w, s, "coins", 30, {{"CurrentQuest", 3}});
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(w.pendingProgress().empty());
    // The balance is 120 + 30 = 150, so taking 1000 is refused. The progress goes into the
    // settings all the same, and the coins stay as they are.
    r = pw::payWithProgress(w, s, "coins", -1000, {{"CurrentQuest", 4}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(s.getInt("CurrentQuest"), 4);
    EXPECT_EQ(w.get("coins"), 150);
    w.close();
    ASSERT_TRUE(w.open(dir / "wallet.db"));
    // Reopened to show that neither the settled payment nor the refused one left a pending key on
    // disk.
    EXPECT_TRUE(w.pendingProgress().empty());
}

// ---- files the game creates -----------------------------------------------------------------

TEST_F(StoreDamageTest, FoldersAndFilesTheGameCreatesArePrivate) {
    // With no mask, a file created with the usual default mode would come out as 0666, so 0600
    // below proves that the mode was asked for.
    const mode_t oldMask = ::umask(0);  // the modes come from the game, not from the umask
    // Neither a nor b exists yet, so both levels have to be created by the game and both are
    // checked.
    pw::DataDir::set(dir / "a" / "b");
    {
        // The engine stays alive during the checks, because the -wal and -shm files are normally
        // there only while a database is open.
        pw::Engine engine;
        pw::Settings::setInt("Level", 2);
        ASSERT_TRUE(pw::Settings::flushAndWait());
        ASSERT_TRUE(pw::Wallet::increase("coins", 1).ok);
        ASSERT_TRUE(pw::writeFileAtomic(pw::DataDir::file("progress.dat"), "save"));
        // Two new levels in one call; the outer one must be as private as the inner one.
        ASSERT_TRUE(pw::createPrivateDirectories(pw::DataDir::file("cache/nav")));
        auto modeOf = [](const fs::path& p) {
            struct stat st;
            EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
            // Masks off the file type and keeps the nine permission bits, so folders and files can
            // be compared with plain octal modes.
            return st.st_mode & 0777;
        };
        const fs::path d = dir / "a" / "b";
        for (const fs::path& folder : {dir / "a", d, d / "cache", d / "cache" / "nav"})
            EXPECT_EQ(modeOf(folder), 0700u) << folder;
        for (const char* name : {"settings.db", "settings.db-wal", "settings.db-shm", "wallet.db",
                                 "wallet.db-wal", "wallet.db-shm", "progress.dat"})
            EXPECT_EQ(modeOf(d / name), 0600u) << name;
    }
    ::umask(oldMask);
}

TEST_F(StoreDamageTest, AtomicWritesReplaceOnlyRegularFiles) {
    const fs::path real = dir / "real.txt";
    ASSERT_TRUE(pw::writeFileAtomic(real, "keep me"));
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink(real, dir / "link");
    // A link to nothing must be refused as a link; a check that followed it would find no file and
    // take the name for free.
    fs::create_symlink(dir / "nowhere", dir / "dangling");
    fs::create_directory(dir / "folder");
    struct Case {
        fs::path target;
        const char* kind;
    };
    std::vector<Case> cases = {{dir / "link", "a symbolic link"},
                               {dir / "dangling", "a symbolic link"},
                               {dir / "pipe", "a pipe"},
                               {dir / "folder", "a folder"}};
    // This target lies outside the test's folder and is added only where it exists.
    if (fs::exists("/dev/null")) cases.push_back({"/dev/null", "a device"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target.string());
        struct stat before, after;
        // lstat describes the link itself and not its target. It also does not open anything,
        // which matters for the pipe, where opening could block.
        ASSERT_EQ(::lstat(c.target.c_str(), &before), 0);
        std::string err;
        EXPECT_FALSE(pw::writeFileAtomic(c.target, "state dump", &err));
        EXPECT_NE(err.find("refusing to replace"), std::string::npos) << err;
        EXPECT_NE(err.find(c.kind), std::string::npos) << err;
        ASSERT_EQ(::lstat(c.target.c_str(), &after), 0);
        EXPECT_EQ(before.st_mode, after.st_mode) << "left as it was";
        // The same inode means the entry was not swapped for a new file, which mode alone could
        // not show.
        EXPECT_EQ(before.st_ino, after.st_ino);
    }
    EXPECT_EQ(pw::readFile(real), "keep me") << "a link's target is not written through";
    // No temporary was left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    // real.txt, pipe, link, dangling and folder; a sixth entry would be a temporary file from one
    // of the refused writes.
    EXPECT_EQ(entries, 5u);
}

}  // namespace
