// Quest ends played by the real game and killed at every save step they pass and at random
// moments: one quest end (tests/scenarios/level_progress.json: the quest is won, its score paid
// with its progress, the level recorded in the city's progress file) and the autoplay of the
// whole village (22 quest ends, each paying and recording). Each restart finds the wallet at a balance an
// uninterrupted run passes (every payment once or not at all), a payment only with its progress,
// the level recorded only once paid, and every file sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <thread>

#include "platform/storage/paths.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"
#include "quest/level_data.h"
#include "reliability/kill_harness.h"
#include "reliability/nrbf_peer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A play of quest ends by the real game: its command line (without the data directory), the
// progress file it records, and whether the default run kills it only at passes 1, 2, 4, 8, ...
// of each save step (a long play passes some steps a hundred times; the long run kills at every
// pass).
struct Play {
    std::string name;
    std::vector<std::string> args;
    std::string progressFile;
    bool sparse = false;
};

std::vector<Play> plays() {
    std::vector<Play> out = {{"LevelProgressScript",
                              {"--headless", "--script", std::string(PAWPRINT_SOURCE_TESTS) + "/scenarios/level_progress.json"},
                              "City.dat"}};
    // Some sixty runs of a few seconds each: the sanitizer build plays it only in the long run.
#ifdef PAWPRINT_SANITIZE
    const bool village = pw::test::killScale() > 1;
#else
    const bool village = true;
#endif
    if (village) {
        out.push_back({"VillageAutoplay", {"--headless", "--autoplay", "--scene", "GamePlay", "--seed", "3"}, "Village.dat", true});
    }
    return out;
}

// The pass of a save step killed after pass n.
int nextPass(const Play& play, int n) { return play.sparse && pw::test::killScale() == 1 ? 2 * n : n + 1; }

// Bounds the passes of one save step a run may make (the village's autoplay saves some fifty
// times); beyond it the count is a fault of its own.
constexpr int kMaxPasses = 400;

std::vector<std::string> gameArgs(const Play& play, const fs::path& dir) {
    std::vector<std::string> args = play.args;
    args.insert(args.end(), {"--data-dir", dir.string()});
    return args;
}

// One killed run: its folder and how it ended.
struct KilledRun {
    int pass = 0;
    fs::path dir;
    pw::test::GameEnd end;
};

// Plays `play` killed at `point` after each pass of the schedule from `first` on, several games at
// once (each in its own folder), until a run ends without being killed or `kMaxPasses` is passed.
// `each` sees the runs in pass order and may stop the sweep by returning false.
void sweepKills(const Play& play, const std::string& point, const std::string& folder, bool scheduled,
                const std::function<bool(const KilledRun&)>& each) {
    const int width = int(std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    int n = 1;
    for (;;) {
        std::vector<KilledRun> batch;
        std::vector<pid_t> pids;
        for (int i = 0; i < width && n <= kMaxPasses; ++i) {
            KilledRun r{n, pw::test::freshDir(folder), {}};
            pids.push_back(pw::test::startGame(gameArgs(play, r.dir), point + ":" + std::to_string(n)));
            batch.push_back(std::move(r));
            n = scheduled ? nextPass(play, n) : n + 1;
        }
        if (batch.empty()) return;
        for (std::size_t i = 0; i < batch.size(); ++i) batch[i].end = pw::test::waitGame(pids[i]);
        for (const KilledRun& r : batch) {
            if (!each(r) || !r.end.killed) return;
        }
    }
}

std::int64_t coinsIn(const fs::path& dir) {
    pw::WalletStore w;
    return w.open(dir / "wallet.db") ? w.get("coins") : -1;
}

// What an uninterrupted run leaves, every balance it passes (after each wallet change) and every
// progress file it writes on its way.
struct Reference {
    std::int64_t finalCoins = 0;
    std::vector<std::int64_t> balances;
    std::string finalProgress;
    std::vector<std::string> progressVersions;
    Clock::duration runTime{};
};

class QuestEndKillTest : public testing::TestWithParam<Play> {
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
            EXPECT_NE(std::find(ref.balances.begin(), ref.balances.end(), coins), ref.balances.end())
                << "coins " << coins << ": a balance no run passes";
            if (coins > 0) {
                EXPECT_TRUE(s.hasKey("CurrentQuest")) << "paid without its progress";
            }
            if (restart == 0) {
                coinsFirst = coins;
            } else {
                EXPECT_EQ(coins, coinsFirst) << "a restart changed the wallet";
            }

            const fs::path progress = dir / GetParam().progressFile;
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
                EXPECT_EQ(coins, ref.finalCoins) << "level recorded, score not paid";
            }
        }
    }

    // The play uninterrupted, then killed after each wallet change and after each save of the
    // progress file, which leaves every balance and every version of the file a run passes.
    void SetUp() override {
        static std::map<std::string, Reference> made;
        const Play& play = GetParam();
        if (made.count(play.name)) {
            m_ref = &made[play.name];
            return;
        }
        Reference ref;
        const fs::path dir = pw::test::freshDir("reference");
        const auto t0 = Clock::now();
        const pw::test::GameEnd end = pw::test::waitGame(pw::test::startGame(gameArgs(play, dir), ""));
        ref.runTime = Clock::now() - t0;
        ASSERT_EQ(end.exitCode, 0) << "the play fails without any kill";
        ref.finalCoins = coinsIn(dir);
        ASSERT_GT(ref.finalCoins, 0);
        ref.finalProgress = pw::readFile(dir / play.progressFile).value_or("");
        ASSERT_FALSE(ref.finalProgress.empty());
        ref.balances.push_back(0);
        sweepKills(play, "wallet.committed", "balances", false, [&](const KilledRun& r) {
            if (r.end.killed) ref.balances.push_back(coinsIn(r.dir));
            return true;
        });
        ASSERT_EQ(ref.balances.back(), ref.finalCoins);
        sweepKills(play, "file.renamed", "versions", false, [&](const KilledRun& r) {
            if (r.end.killed) ref.progressVersions.push_back(pw::readFile(r.dir / play.progressFile).value_or(""));
            return true;
        });
        ASSERT_EQ(ref.progressVersions.empty() ? "" : ref.progressVersions.back(), ref.finalProgress);
        m_ref = &(made[play.name] = std::move(ref));
    }

    const Reference& reference() const { return *m_ref; }

private:
    const Reference* m_ref = nullptr;
};

TEST_P(QuestEndKillTest, KilledAtEverySaveStep) {
    const char* points[] = {"file.written",     "file.flushed",     "file.renamed",  "file.dir-flushed",
                            "settings.written", "settings.committed", "settings.folded", "wallet.written",
                            "wallet.committed", "wallet.folded",    "payment.paid",  "payment.stored"};
    int kills = 0;
    for (const char* point : points) {
        int last = 0;
        sweepKills(GetParam(), point, "step", true, [&](const KilledRun& r) {
            SCOPED_TRACE(testing::Message() << point << ":" << r.pass);
            last = r.pass;
            if (!r.end.killed) {
                EXPECT_EQ(r.end.exitCode, 0);
                return false;
            }
            ++kills;
            checkRestart(r.dir, reference());
            return !HasFatalFailure();
        });
        EXPECT_GT(last, 1) << point << " is never passed by a quest end";
    }
    RecordProperty("kills", kills);
}

TEST_P(QuestEndKillTest, KilledAtRandomMoments) {
    const int runs = 10 * pw::test::killScale();
    std::mt19937 rng(24);
    // Moments within the first half of the uninterrupted run's time: a machine less loaded than
    // when the reference ran plays faster, and a moment after the end kills nothing.
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(reference().runTime).count() / 2;
    std::uniform_int_distribution<long long> at(1, std::max<long long>(2, span));
    int kills = 0;
    for (int i = 0; i < runs; ++i) {
        const long long us = at(rng);
        SCOPED_TRACE(testing::Message() << "killed after " << us << " us");
        const fs::path dir = pw::test::freshDir("random");
        const auto end = pw::test::waitGame(pw::test::startGame(gameArgs(GetParam(), dir), ""), std::chrono::microseconds(us));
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

INSTANTIATE_TEST_SUITE_P(Plays, QuestEndKillTest, testing::ValuesIn(plays()),
                         [](const testing::TestParamInfo<Play>& p) { return p.param.name; });

}  // namespace
