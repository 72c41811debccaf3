// A quest end played by the real game (tests/scenarios/level_progress.json: the quest is won, its
// score paid with its progress, the level recorded in the city's progress file) and killed at
// every save step it passes and at random moments. Each restart finds the score paid once or not
// at all, paid only with its progress, the level recorded only once paid, every file sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>

#include "platform/storage/paths.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"
#include "quest/level_data.h"
#include "reliability/kill_harness.h"
#include "reliability/nrbf_peer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kScript = std::string(PAWPRINT_SOURCE_TESTS) + "/scenarios/level_progress.json";

std::vector<std::string> gameArgs(const fs::path& dir) {
    return {"--headless", "--script", kScript, "--data-dir", dir.string()};
}

// What an uninterrupted run leaves, and every progress file a run writes on its way.
struct Reference {
    std::int64_t score = 0;
    std::string finalProgress;
    std::vector<std::string> progressVersions;
    Clock::duration runTime{};
};

class QuestEndKillTest : public testing::Test {
protected:
    // A restart after the kill: what the engine does at start, twice, and the checks of it.
    void checkRestart(const fs::path& dir, const Reference& ref) {
        EXPECT_TRUE(pw::test::setAsideFiles(dir).empty());
        for (const char* db : {"settings.db", "wallet.db"}) {
            const std::string verdict = pw::test::integrityOf(dir / db);
            EXPECT_TRUE(verdict == "ok" || verdict == "missing") << db << ": " << verdict;
        }
        std::int64_t coinsFirst = -1;
        for (int restart = 0; restart < 2; ++restart) {
            pw::SettingsStore s;
            pw::WalletStore w;
            ASSERT_TRUE(s.open(dir / "settings.db"));
            ASSERT_TRUE(w.open(dir / "wallet.db"));
            pw::settlePayments(w, s);
            EXPECT_TRUE(s.notices().empty());
            EXPECT_TRUE(w.notices().empty());
            EXPECT_TRUE(w.pendingProgress().empty());
            const std::int64_t coins = w.get("coins");
            EXPECT_TRUE(coins == 0 || coins == ref.score) << "coins " << coins << ", score " << ref.score;
            if (coins == ref.score) {
                EXPECT_TRUE(s.hasKey("CurrentQuest")) << "paid without its progress";
            }
            if (restart == 0) {
                coinsFirst = coins;
            } else {
                EXPECT_EQ(coins, coinsFirst) << "a restart changed the wallet";
            }

            const fs::path progress = dir / "City.dat";
            if (!fs::exists(progress)) continue;
            const std::optional<std::string> bytes = pw::readFile(progress);
            ASSERT_TRUE(bytes);
            EXPECT_NE(std::find(ref.progressVersions.begin(), ref.progressVersions.end(), *bytes),
                      ref.progressVersions.end())
                << "a progress file no run writes";
            EXPECT_TRUE(level_data::read(*bytes).data);
            const peer::Decoded p = peer::decode(*bytes);
            EXPECT_TRUE(p.progress) << p.error;
            if (*bytes == ref.finalProgress) {
                EXPECT_EQ(coins, ref.score) << "level recorded, score not paid";
            }
        }
    }

    static Reference& reference() {
        static Reference ref;
        return ref;
    }

    // Runs the script uninterrupted, then killed after each save of the progress file, which
    // leaves every version of it that a run writes.
    static void SetUpTestSuite() {
        Reference& ref = reference();
        const fs::path dir = pw::test::freshDir("reference");
        const auto t0 = Clock::now();
        const pw::test::GameEnd end = pw::test::waitGame(pw::test::startGame(gameArgs(dir), ""));
        ref.runTime = Clock::now() - t0;
        ASSERT_EQ(end.exitCode, 0) << "the script fails without any kill";
        pw::WalletStore w;
        ASSERT_TRUE(w.open(dir / "wallet.db"));
        ref.score = w.get("coins");
        ASSERT_GT(ref.score, 0);
        ref.finalProgress = pw::readFile(dir / "City.dat").value_or("");
        ASSERT_FALSE(ref.finalProgress.empty());
        for (int n = 1; n < 20; ++n) {
            const fs::path d = pw::test::freshDir("versions");
            const auto e = pw::test::waitGame(pw::test::startGame(gameArgs(d), "file.renamed:" + std::to_string(n)));
            if (!e.killed) break;
            ref.progressVersions.push_back(pw::readFile(d / "City.dat").value_or(""));
        }
        ASSERT_EQ(ref.progressVersions.empty() ? "" : ref.progressVersions.back(), ref.finalProgress);
    }
};

TEST_F(QuestEndKillTest, KilledAtEverySaveStep) {
    const char* points[] = {"file.written",     "file.flushed",     "file.renamed",  "file.dir-flushed",
                            "settings.written", "settings.committed", "settings.folded", "wallet.written",
                            "wallet.committed", "wallet.folded",    "payment.paid",  "payment.stored"};
    int kills = 0;
    for (const char* point : points) {
        int n = 1;
        for (;; ++n) {
            SCOPED_TRACE(testing::Message() << point << ":" << n);
            const fs::path dir = pw::test::freshDir("step");
            const auto end = pw::test::waitGame(
                pw::test::startGame(gameArgs(dir), std::string(point) + ":" + std::to_string(n)));
            if (!end.killed) {
                EXPECT_EQ(end.exitCode, 0);
                break;
            }
            ++kills;
            checkRestart(dir, reference());
            if (HasFatalFailure() || n > 50) break;
        }
        EXPECT_GT(n, 1) << point << " is never passed by a quest end";
    }
    RecordProperty("kills", kills);
}

TEST_F(QuestEndKillTest, KilledAtRandomMoments) {
    const int runs = 10 * pw::test::killScale();
    std::mt19937 rng(24);
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(reference().runTime).count();
    std::uniform_int_distribution<long long> at(1, std::max<long long>(2, span));
    int kills = 0;
    for (int i = 0; i < runs; ++i) {
        const long long us = at(rng);
        SCOPED_TRACE(testing::Message() << "killed after " << us << " us");
        const fs::path dir = pw::test::freshDir("random");
        const auto end = pw::test::waitGame(pw::test::startGame(gameArgs(dir), ""), std::chrono::microseconds(us));
        if (end.killed) {
            ++kills;
        } else {
            EXPECT_EQ(end.exitCode, 0);
        }
        checkRestart(dir, reference());
        if (HasFatalFailure()) break;
    }
    // Most moments fall inside the run.
    EXPECT_GE(kills, runs / 2);
    RecordProperty("kills", kills);
}

}  // namespace
