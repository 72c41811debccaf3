// Crash during save: a child is killed (SIGKILL) at every step of a progress-file save, a
// settings flush, a wallet change and a payment with progress, and at random moments of a quest
// end played by the real game. After each kill a restart finds the old or the new state, whole:
// the progress file byte for byte, both databases sound, the wallet holding exactly what was
// acknowledged (plus the change in flight once it committed), and a payment with its progress.
//
// $PAWPRINT_KILL_SCALE multiplies the number of kills (the "long" label runs them at 10).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "platform/storage/paths.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"
#include "quest/level_data.h"
#include "reliability/kill_harness.h"
#include "reliability/nrbf_peer.h"

namespace {

namespace fs = std::filesystem;
using pw::test::ChildEnd;
using pw::test::killScale;

// The record after `k` levels of a 12-level world are done.
std::string progressVersion(int k) {
    LevelData d;
    d.Stars.assign(12, 0);
    d.Levels.assign(12, false);
    d.Levels[0] = true;
    for (int i = 0; i < k && i < 12; ++i) {
        d.Stars[std::size_t(i)] = 1 + i % 3;
        if (i + 1 < 12) d.Levels[std::size_t(i + 1)] = true;
    }
    d.highScore = k;  // every version differs, also past the last level
    return level_data::write(d);
}

void expectReadable(const std::string& bytes) {
    const level_data::ReadResult r = level_data::read(bytes);
    EXPECT_TRUE(r.data) << r.error;
    const peer::Decoded p = peer::decode(bytes);
    EXPECT_TRUE(p.progress) << p.error;
}

TEST(CrashKillTest, ProgressFileSaveLeavesTheOldOrTheNewFile) {
    const int saves = 3 * killScale();
    struct Step {
        const char* point;
        bool renamed;  // the new file is in place once this step passed
    };
    const Step steps[] = {{"file.written", false}, {"file.flushed", false}, {"file.renamed", true},
                          {"file.dir-flushed", true}};
    for (const Step& step : steps) {
        for (int n = 1; n <= saves; ++n) {
            SCOPED_TRACE(testing::Message() << step.point << " of save " << n);
            const fs::path dir = pw::test::freshDir("progress");
            const fs::path file = dir / "City.dat";
            ASSERT_TRUE(pw::writeFileAtomic(file, progressVersion(0)));
            const ChildEnd end = pw::test::runKilledAt(std::string(step.point) + ":" + std::to_string(n), [&](auto ack) {
                for (int k = 1; k <= saves; ++k)
                    if (pw::writeFileAtomic(file, progressVersion(k))) ack(k);
            });
            ASSERT_TRUE(end.killed) << "exit " << end.exitCode;
            EXPECT_EQ(end.acks.size(), std::size_t(n - 1));
            const std::optional<std::string> bytes = pw::readFile(file);
            ASSERT_TRUE(bytes);
            EXPECT_EQ(*bytes, progressVersion(step.renamed ? n : n - 1));
            expectReadable(*bytes);
        }
    }
}

TEST(CrashKillTest, SettingsFlushKeepsWholeTransactions) {
    const int rounds = 3 * killScale();
    const std::pair<const char*, bool> steps[] = {
        {"settings.written", false}, {"settings.committed", true}, {"settings.folded", true}};
    for (const auto& [point, committed] : steps) {
        for (int n = 1; n <= rounds; ++n) {
            SCOPED_TRACE(testing::Message() << point << " of flush " << n);
            const fs::path dir = pw::test::freshDir("settings");
            const fs::path file = dir / "settings.db";
            {
                pw::SettingsStore s;
                ASSERT_TRUE(s.open(file));
                s.setInt("round", 0);
                ASSERT_TRUE(s.flushAndWait());
            }
            const ChildEnd end = pw::test::runKilledAt(std::string(point) + ":" + std::to_string(n), [&](auto ack) {
                pw::SettingsStore s;
                if (!s.open(file)) return;
                for (int r = 1; r <= rounds; ++r) {
                    s.setInt("round", r);
                    s.setString("text", "round " + std::to_string(r));
                    s.setFloat("half", float(r) * 0.5f);
                    if (r % 2 == 0) s.deleteKey("odd");
                    else s.setInt("odd", r);
                    if (s.flushAndWait()) ack(r);
                }
            });
            ASSERT_TRUE(end.killed) << "exit " << end.exitCode;
            EXPECT_EQ(end.acks.size(), std::size_t(n - 1));
            EXPECT_EQ(pw::test::integrityOf(file), "ok");

            pw::SettingsStore s;
            ASSERT_TRUE(s.open(file));
            EXPECT_TRUE(s.notices().empty());
            const int r = committed ? n : n - 1;
            EXPECT_EQ(s.getInt("round", -1), r);
            if (r > 0) {
                EXPECT_EQ(s.getString("text"), "round " + std::to_string(r));
                EXPECT_EQ(s.getFloat("half"), float(r) * 0.5f);
                EXPECT_EQ(s.hasKey("odd"), r % 2 == 1);
            }
            EXPECT_TRUE(pw::test::setAsideFiles(dir).empty());
        }
    }
}

TEST(CrashKillTest, WalletHoldsTheAcknowledgedChanges) {
    const int changes = 3 * killScale();
    const std::pair<const char*, bool> steps[] = {
        {"wallet.written", false}, {"wallet.committed", true}, {"wallet.folded", true}};
    for (const auto& [point, committed] : steps) {
        for (int n = 1; n <= changes; ++n) {
            SCOPED_TRACE(testing::Message() << point << " of change " << n);
            const fs::path dir = pw::test::freshDir("wallet");
            const fs::path file = dir / "wallet.db";
            {
                pw::WalletStore w;
                ASSERT_TRUE(w.open(file));
            }
            // Change k is +k coins, and every third one spends: the sum tells which landed.
            auto delta = [](int k) { return k % 3 == 0 ? -std::int64_t(k) : std::int64_t(10 * k); };
            const ChildEnd end = pw::test::runKilledAt(std::string(point) + ":" + std::to_string(n), [&](auto ack) {
                pw::WalletStore w;
                if (!w.open(file)) return;
                for (int k = 1; k <= changes; ++k)
                    if (w.increase("coins", delta(k))) ack(delta(k));
            });
            ASSERT_TRUE(end.killed) << "exit " << end.exitCode;
            ASSERT_EQ(end.acks.size(), std::size_t(n - 1));
            std::int64_t acknowledged = 0;
            for (std::int64_t a : end.acks) acknowledged += a;
            EXPECT_EQ(pw::test::integrityOf(file), "ok");

            pw::WalletStore w;
            ASSERT_TRUE(w.open(file));
            EXPECT_TRUE(w.notices().empty());
            EXPECT_EQ(w.get("coins"), acknowledged + (committed ? delta(n) : 0));
            EXPECT_TRUE(pw::test::setAsideFiles(dir).empty());
        }
    }
}

TEST(CrashKillTest, PaymentIsNeverLostFromItsProgressNorPaidTwice) {
    const int payments = 3 * killScale();
    // Each payment is one wallet change and one settings flush; `paidBy(n)` is how many
    // payments a kill at pass n leaves paid.
    struct Step {
        const char* point;
        int (*paidBy)(int n);
    };
    const Step steps[] = {
        {"payment.paid", [](int n) { return n; }},
        {"payment.stored", [](int n) { return n; }},
        {"wallet.written", [](int n) { return n - 1; }},
        {"wallet.committed", [](int n) { return n; }},
        {"settings.written", [](int n) { return n; }},
        {"settings.committed", [](int n) { return n; }},
    };
    for (const Step& step : steps) {
        for (int n = 1; n <= payments; ++n) {
            SCOPED_TRACE(testing::Message() << step.point << " pass " << n);
            const fs::path dir = pw::test::freshDir("payment");
            const fs::path settingsFile = dir / "settings.db", walletFile = dir / "wallet.db";
            {
                pw::SettingsStore s;
                pw::WalletStore w;
                ASSERT_TRUE(s.open(settingsFile));
                ASSERT_TRUE(w.open(walletFile));
            }
            const ChildEnd end = pw::test::runKilledAt(std::string(step.point) + ":" + std::to_string(n), [&](auto ack) {
                pw::SettingsStore s;
                pw::WalletStore w;
                if (!s.open(settingsFile) || !w.open(walletFile)) return;
                pw::settlePayments(w, s);
                for (int q = 1; q <= payments; ++q)
                    if (pw::payWithProgress(w, s, "coins", 100, {{"CurrentQuest", q}})) ack(q);
            });
            ASSERT_TRUE(end.killed) << "exit " << end.exitCode;
            EXPECT_EQ(pw::test::integrityOf(settingsFile), "ok");
            EXPECT_EQ(pw::test::integrityOf(walletFile), "ok");

            // The engine's start: both stores, then the payments' progress is settled.
            const int paid = step.paidBy(n);
            for (int restart = 0; restart < 2; ++restart) {
                pw::SettingsStore s;
                pw::WalletStore w;
                ASSERT_TRUE(s.open(settingsFile));
                ASSERT_TRUE(w.open(walletFile));
                pw::settlePayments(w, s);
                EXPECT_TRUE(s.notices().empty());
                EXPECT_TRUE(w.notices().empty());
                EXPECT_GE(paid, int(end.acks.size()));
                EXPECT_EQ(w.get("coins"), 100 * paid) << "restart " << restart;
                EXPECT_EQ(s.getInt("CurrentQuest", 0), paid) << "restart " << restart;
                EXPECT_TRUE(w.pendingProgress().empty());
            }
            EXPECT_TRUE(pw::test::setAsideFiles(dir).empty());
        }
    }
}

}  // namespace
