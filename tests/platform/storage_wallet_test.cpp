/*
 * Runs WalletStore against a real database file and checks that each accepted change is committed
 * before the call returns, while a refused one changes neither the balance nor the commit count.
 * Results carry a success flag, the balance after the call and an error text. Balances are read
 * back through the same store, a second connection or a reopened file, depending on what has to be
 * proved. The remaining tests cover a damaged file, a path that cannot be opened, and the engine's
 * own wallet across two launches.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/paths.h"
#include "platform/storage/wallet.h"

namespace fs = std::filesystem;
using pw::WalletStore;

namespace {

// Gives each test an empty directory of its own and an empty log, since the damage test counts
// warnings in the shared log.
class WalletTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              (std::string("pawprint-wallet-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "wallet.db";
        pw::log::clear();
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    fs::path file;
};

TEST_F(WalletTest, GetSetIncreaseEachCommitAndSurviveReopen) {
    {
        WalletStore w;
        ASSERT_TRUE(w.open(file));
        EXPECT_EQ(w.get("coins"), 0);  // unknown currency
        // Read after open, so only the changes below are counted.
        const auto base = w.committedTransactions();

        auto r = w.increase("coins", 150);
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(r.balance, 150);
        r = w.increase("coins", -50);
        EXPECT_TRUE(r) << r.error;
        EXPECT_EQ(r.balance, 100);
        EXPECT_TRUE(w.set("gems", 7).ok);
        EXPECT_TRUE(w.increase("coins", 0).ok);
        EXPECT_EQ(w.get("coins"), 100);
        EXPECT_EQ(w.get("Coins"), 0);  // names are case-sensitive
        // The four are +150, -50, the set of "gems" and the increase by 0. A zero increase still
        // commits, and reads add nothing.
        EXPECT_EQ(w.committedTransactions() - base, 4u);

        // Acknowledged means committed: a second connection sees it while this one is open.
        WalletStore other;
        ASSERT_TRUE(other.open(file));
        EXPECT_EQ(other.get("coins"), 100);
        EXPECT_EQ(other.get("gems"), 7);
    }
    WalletStore w;
    ASSERT_TRUE(w.open(file));
    EXPECT_EQ(w.get("coins"), 100);
    auto snap = w.snapshot();
    ASSERT_EQ(snap.size(), 2u);
    EXPECT_EQ(snap[0], (std::pair<std::string, std::int64_t>{"coins", 100}));
    EXPECT_EQ(snap[1], (std::pair<std::string, std::int64_t>{"gems", 7}));
}

TEST_F(WalletTest, RefusedChangesLeaveTheBalanceAlone) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* name;
        std::int64_t start;
        // Chooses how arg is read: as the new balance for set, or as the change for increase.
        bool useSet;
        std::int64_t arg;
        const char* error;
    };
    // The overflow row starts one below the maximum, so adding 5 would pass it by 4. The last
    // row's delta has no positive counterpart in 64 bits, so it cannot simply be negated to get
    // the amount to spend, and the row checks only the words, not a number.
    const Case cases[] = {
        {"spend more than held", 40, false, -100, "insufficient funds: coins 40 < 100"},
        {"spend from nothing", 0, false, -1, "insufficient funds: coins 0 < 1"},
        {"set below zero", 40, true, -5, "negative balance refused: coins -5"},
        {"overflow", max - 1, false, 5, "balance overflow"},
        {"lowest delta", 40, false, std::numeric_limits<std::int64_t>::min(),
         "insufficient funds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stores of the previous case are closed by now, so each case starts from a new
        // wallet.
        fs::remove(file);
        {
            WalletStore w;
            ASSERT_TRUE(w.open(file));
            ASSERT_TRUE(w.set("coins", c.start).ok);
            const auto commits = w.committedTransactions();
            WalletStore::Result r = c.useSet ? w.set("coins", c.arg) : w.increase("coins", c.arg);
            EXPECT_FALSE(r.ok);
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
            // A refused change reports the balance still held, not the one asked for.
            EXPECT_EQ(r.balance, c.start);
            EXPECT_EQ(w.get("coins"), c.start);
            EXPECT_EQ(w.committedTransactions(), commits);
        }
        // A new store reads the balance from the file, so a refused amount that had been written
        // anyway would show up here.
        WalletStore w;
        ASSERT_TRUE(w.open(file));
        EXPECT_EQ(w.get("coins"), c.start);
    }
}

TEST_F(WalletTest, DamagedFileIsSetAsideAndReplaced) {
    ASSERT_TRUE(pw::writeFileAtomic(file, std::string(3000, '\x13')));
    WalletStore w;
    ASSERT_TRUE(w.open(file));
    std::size_t warnings = 0;
    for (const pw::log::Line& l : pw::log::lines())
        if (l.category == "wallet" && l.level == pw::log::Level::Warn &&
            l.text.find("damaged") != std::string::npos)
            ++warnings;
    EXPECT_EQ(warnings, 1u);
    std::size_t aside = 0;
    // The rfind with position 0 tests for a prefix. Every file with that prefix is counted and
    // must hold the original 3000 bytes.
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("wallet.db.damaged-", 0) == 0) {
            ++aside;
            EXPECT_TRUE(pw::readFile(e.path()) == std::string(3000, '\x13'));
        }
    EXPECT_EQ(aside, 1u);
    EXPECT_EQ(w.get("coins"), 0);
    EXPECT_TRUE(w.increase("coins", 25).ok);
}

TEST_F(WalletTest, UnusableFileRefusesChanges) {
    ASSERT_TRUE(pw::writeFileAtomic(dir / "blocker", "file"));
    WalletStore w;
    EXPECT_FALSE(w.open(dir / "blocker" / "wallet.db"));
    // Unlike the settings, which carry on in memory, a wallet without its file refuses the change,
    // so no coins are acknowledged that could not be saved.
    auto r = w.increase("coins", 10);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("wallet unavailable"), std::string::npos);
    EXPECT_EQ(w.get("coins"), 0);
}

TEST_F(WalletTest, TheEnginesWalletUsesTheDataDirectory) {
    // Has to come before the engine, whose wallet opens below this directory, and is reset at the
    // end because it outlives the test.
    pw::DataDir::set(dir / "data");
    {
        pw::Engine engine;
        EXPECT_TRUE(pw::Wallet::increase("coins", 30).ok);
    }  // the engine ends: the wallet is closed
    EXPECT_TRUE(fs::exists(dir / "data" / "wallet.db"));
    {
        pw::Engine engine;  // the next launch opens the same file
        EXPECT_EQ(pw::Wallet::get("coins"), 30);
    }
    pw::DataDir::set({});
}

}  // namespace
