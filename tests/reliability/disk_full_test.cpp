// Saving on a full disk and on a read-only one: the data directory on a small tmpfs that the test
// mounts (as root), filled up or remounted read-only after a first session saved there. Saving
// fails with a notice for the screen and a log line, the files of the first session stay as they
// were, the game keeps running, and nothing is set aside or started afresh because of it.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>

#include "platform/storage/paths.h"
#include "platform/storage/save_notices.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"
#include "quest/level_data.h"
#include "reliability/kill_harness.h"
#include "scenarios/pawprint_run.h"

namespace {

namespace fs = std::filesystem;

// A tmpfs of `kb` kilobytes mounted on a fresh folder for the test's life.
class TinyDisk {
public:
    explicit TinyDisk(int kb) : m_dir(pw::test::freshDir("disk")) {
        if (::geteuid() != 0) {
            m_why = "mounting a small file system needs root";
            return;
        }
        const std::string opts = "size=" + std::to_string(kb) + "k,mode=0700";
        if (::mount("tmpfs", m_dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, opts.c_str()) != 0) {
            m_why = std::string("mount of a tmpfs is not permitted here: ") + std::strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~TinyDisk() {
        if (m_mounted) ::umount2(m_dir.c_str(), MNT_DETACH);
    }
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const std::string& whyNot() const { return m_why; }
    const fs::path& dir() const { return m_dir; }

    // Takes every free byte with one file; true when the disk ended full.
    bool fill() {
        const fs::path filler = m_dir / "filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (fd < 0) return false;
        const std::string chunk(4096, 'x');
        int err = 0;
        for (std::size_t size = chunk.size(); size > 0;) {
            if (::write(fd, chunk.data(), size) < 0) {
                err = errno;
                if (err != ENOSPC) break;
                size /= 2;  // the last page may take less than a chunk
            }
        }
        ::close(fd);
        return err == ENOSPC;
    }
    void unfill() { fs::remove(m_dir / "filler"); }
    bool setReadOnly(bool readOnly) {
        const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
        return ::mount(nullptr, m_dir.c_str(), nullptr, flags, nullptr) == 0;
    }

private:
    fs::path m_dir;
    bool m_mounted = false;
    std::string m_why;
};

// Every store file with its bytes (not the filler, not SQLite's journals, which a store may
// create and remove as it opens and closes).
std::map<std::string, std::string> storeFiles(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const char* name : {"settings.db", "wallet.db", "City.dat"})
        if (auto bytes = pw::readFile(dir / name)) out[name] = *bytes;
    return out;
}

std::string progressFile(int stars) {
    LevelData d{{stars, 0, 0}, 0, {true, stars > 0, false}, false};
    return level_data::write(d);
}

bool anyNoticeStartsWith(const std::vector<std::string>& notices, std::string_view prefix) {
    return std::any_of(notices.begin(), notices.end(), [&](const std::string& n) { return n.rfind(prefix, 0) == 0; });
}

// The first session: settings, coins and progress saved while there is room.
void firstSession(const fs::path& dir) {
    pw::SettingsStore s;
    ASSERT_TRUE(s.open(dir / "settings.db"));
    pw::WalletStore w;
    ASSERT_TRUE(w.open(dir / "wallet.db"));
    s.setInt("Level", 3);
    s.setString("Mode", "City");
    ASSERT_TRUE(s.flushAndWait());
    ASSERT_TRUE(w.increase("coins", 500));
    ASSERT_TRUE(pw::writeFileAtomic(dir / "City.dat", progressFile(3)));
}

// A later start finds the first session's state, without a notice or a file set aside.
void expectFirstSessionKept(const fs::path& dir) {
    pw::SettingsStore s;
    ASSERT_TRUE(s.open(dir / "settings.db"));
    pw::WalletStore w;
    ASSERT_TRUE(w.open(dir / "wallet.db"));
    EXPECT_TRUE(s.notices().empty());
    EXPECT_TRUE(w.notices().empty());
    EXPECT_EQ(s.getInt("Level"), 3);
    EXPECT_EQ(s.getString("Mode"), "City");
    EXPECT_EQ(w.get("coins"), 500);
    EXPECT_EQ(pw::readFile(dir / "City.dat"), progressFile(3));
    EXPECT_EQ(pw::test::integrityOf(dir / "settings.db"), "ok");
    EXPECT_EQ(pw::test::integrityOf(dir / "wallet.db"), "ok");
    EXPECT_TRUE(pw::test::setAsideFiles(dir).empty());
}

TEST(DiskTest, AFullDiskRefusesSavesAndKeepsWhatWasSaved) {
    TinyDisk disk(256);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    ASSERT_NO_FATAL_FAILURE(firstSession(disk.dir()));
    const auto before = storeFiles(disk.dir());
    {
        // The game is running when the disk fills up.
        pw::SettingsStore s;
        ASSERT_TRUE(s.open(disk.dir() / "settings.db"));
        pw::WalletStore w;
        ASSERT_TRUE(w.open(disk.dir() / "wallet.db"));
        ASSERT_TRUE(disk.fill());

        s.setInt("Level", 4);
        EXPECT_FALSE(s.flushAndWait());
        EXPECT_EQ(s.getInt("Level"), 4);  // the running game still sees its change
        const pw::WalletStore::Result paid = w.increase("coins", 100);
        EXPECT_FALSE(paid);
        EXPECT_EQ(w.get("coins"), 500);
        std::string err;
        EXPECT_FALSE(pw::writeFileAtomic(disk.dir() / "City.dat", progressFile(1), &err));
        EXPECT_NE(err.find("No space left"), std::string::npos) << err;

        const auto notices = pw::save_notices::current();
        EXPECT_TRUE(anyNoticeStartsWith(notices, "Settings could not be saved")) << testing::PrintToString(notices);
        EXPECT_TRUE(anyNoticeStartsWith(notices, "Coins could not be saved")) << testing::PrintToString(notices);
        EXPECT_EQ(storeFiles(disk.dir()), before);
        EXPECT_TRUE(pw::test::setAsideFiles(disk.dir()).empty());

        // Room again: the kept settings go out at the next flush and the notices go away.
        disk.unfill();
        EXPECT_TRUE(s.flushAndWait());
        EXPECT_TRUE(w.increase("coins", 0));
        EXPECT_TRUE(pw::save_notices::current().empty()) << testing::PrintToString(pw::save_notices::current());
        s.setInt("Level", 3);
    }
    // A start on the full disk changes nothing either.
    ASSERT_TRUE(disk.fill());
    {
        pw::SettingsStore s;
        s.open(disk.dir() / "settings.db");
        pw::WalletStore w;
        w.open(disk.dir() / "wallet.db");
        EXPECT_EQ(s.getInt("Level"), 3);
        EXPECT_EQ(w.get("coins"), 500);
        EXPECT_TRUE(pw::test::setAsideFiles(disk.dir()).empty());
    }
    disk.unfill();
    expectFirstSessionKept(disk.dir());
}

TEST(DiskTest, AReadOnlyDiskRefusesSavesAndKeepsWhatWasSaved) {
    TinyDisk disk(256);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    ASSERT_NO_FATAL_FAILURE(firstSession(disk.dir()));
    const auto before = storeFiles(disk.dir());
    ASSERT_TRUE(disk.setReadOnly(true));
    {
        pw::SettingsStore s;
        s.open(disk.dir() / "settings.db");
        pw::WalletStore w;
        w.open(disk.dir() / "wallet.db");
        // What the first session saved is what this one plays with.
        EXPECT_EQ(s.getInt("Level"), 3);
        EXPECT_EQ(w.get("coins"), 500);

        s.setInt("Level", 4);
        EXPECT_FALSE(s.flushAndWait());
        EXPECT_EQ(s.getInt("Level"), 4);
        EXPECT_FALSE(w.increase("coins", 100));
        EXPECT_EQ(w.get("coins"), 500);
        EXPECT_FALSE(pw::writeFileAtomic(disk.dir() / "City.dat", progressFile(1)));

        std::vector<std::string> notices = pw::save_notices::current();
        for (const auto& n : s.notices()) notices.push_back(n);
        for (const auto& n : w.notices()) notices.push_back(n);
        EXPECT_TRUE(anyNoticeStartsWith(notices, "Settings")) << testing::PrintToString(notices);
        EXPECT_TRUE(anyNoticeStartsWith(notices, "Coins") || anyNoticeStartsWith(notices, "The wallet cannot"))
            << testing::PrintToString(notices);
        for (const auto& n : notices) EXPECT_EQ(n.find("damaged"), std::string::npos) << n;
    }
    EXPECT_EQ(storeFiles(disk.dir()), before);
    ASSERT_TRUE(disk.setReadOnly(false));
    expectFirstSessionKept(disk.dir());
}

// The real game on a data directory that fills up or turns read-only after a first session:
// the quest end plays through, its saves fail on screen and in the log, the files stay.
class GameDiskTest : public testing::TestWithParam<bool /* read-only */> {};

TEST_P(GameDiskTest, TheGameKeepsRunningAndTheFilesStay) {
    const bool readOnly = GetParam();
    TinyDisk disk(256);
    if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
    const std::string tests = PAWPRINT_SOURCE_TESTS;
    const std::string dataDir = "--data-dir '" + disk.dir().string() + "'";
    // The first session wins the quest: coins paid, the city's level 1 recorded.
    const auto first = pw::test::pawprint("--headless --script " + tests + "/scenarios/level_progress.json " + dataDir);
    ASSERT_EQ(first.code, 0) << first.output;
    const auto before = storeFiles(disk.dir());
    ASSERT_EQ(before.size(), 3u);
    std::int64_t coins = 0;
    {
        pw::WalletStore w;
        ASSERT_TRUE(w.open(disk.dir() / "wallet.db"));
        coins = w.get("coins");
    }
    ASSERT_GT(coins, 0);

    ASSERT_TRUE(readOnly ? disk.setReadOnly(true) : disk.fill());
    const fs::path dump = pw::test::freshDir("dump") / "state.json";
    const auto second = pw::test::pawprint("--headless --script " + tests +
                                           "/reliability/fixtures/quest_end_unsaved.json " + dataDir +
                                           " --dump-state '" + dump.string() + "'");
    EXPECT_EQ(second.code, 0) << second.output;
    const nlohmann::json state = nlohmann::json::parse(pw::test::slurp(dump), nullptr, false);
    ASSERT_TRUE(state.is_object()) << "no state dump";
    // It played with what the first session saved: its coins (the new score was refused).
    EXPECT_EQ(state["wallet"].value("coins", std::int64_t(-1)), coins);
    std::vector<std::string> notices;
    for (const auto& n : state["notices"]) notices.push_back(n.get<std::string>());
    EXPECT_TRUE(anyNoticeStartsWith(notices, "Settings")) << testing::PrintToString(notices);
    EXPECT_TRUE(anyNoticeStartsWith(notices, "Coins") || anyNoticeStartsWith(notices, "The wallet cannot"))
        << testing::PrintToString(notices);
    EXPECT_TRUE(anyNoticeStartsWith(notices, "Level progress could not be saved")) << testing::PrintToString(notices);
    for (const auto& n : notices) EXPECT_EQ(n.find("damaged"), std::string::npos) << n;
    int errorLines = 0;
    for (const auto& line : state["log"])
        if (line["level"] != "info" && line["level"] != "debug" &&
            (line["category"] == "settings" || line["category"] == "wallet" || line["category"] == "progress"))
            ++errorLines;
    EXPECT_GE(errorLines, 3) << second.output;
    EXPECT_EQ(storeFiles(disk.dir()), before);
    EXPECT_TRUE(pw::test::setAsideFiles(disk.dir()).empty());

    if (readOnly) {
        ASSERT_TRUE(disk.setReadOnly(false));
    } else {
        disk.unfill();
    }
    pw::WalletStore w;
    ASSERT_TRUE(w.open(disk.dir() / "wallet.db"));
    EXPECT_EQ(w.get("coins"), coins);
    EXPECT_TRUE(w.notices().empty());
}

INSTANTIATE_TEST_SUITE_P(FullOrReadOnly, GameDiskTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "ReadOnly" : "Full"; });

}  // namespace
