/*
 * Checks where the game's files go and how they are written, read and set aside, using the real
 * file system and environment. DataDir::set and the environment variables are state of the whole
 * process, so the fixture clears the first and EnvGuard restores the second. Path resolution is
 * checked on made-up folders under /x, while the file tests work in a folder of their own. There
 * they count the entries left behind, which is how a forgotten temporary file shows.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/storage/paths.h"

namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed afterwards.
class PathsTest : public ::testing::Test {
protected:
    // The process id keeps test runs at the same time apart. The folder is removed first because
    // an aborted run with the same id may have left one behind.
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() /
              (std::string("pawprint-paths-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        pw::DataDir::set({});
        fs::remove_all(dir);
    }
    fs::path dir;
};

// Sets or clears an environment variable for one scope.
class EnvGuard {
public:
    // The old value is copied into a string because a later setenv may invalidate the pointer from
    // getenv. The name is kept as a bare pointer, so it has to outlive the guard; the callers pass
    // string literals.
    EnvGuard(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    // The optional tells a variable that was unset from one that was empty, and each is put back
    // as it was.
    ~EnvGuard() {
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

// Counts direct entries only; a subfolder counts as one.
std::size_t entriesIn(const fs::path& d) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d)) ++n;
    return n;
}

// The first four rows take away the strongest source one at a time. In the table nullptr leaves a
// variable unset, while "" sets it to an empty value.
TEST_F(PathsTest, DataDirPrecedence) {
    struct Case {
        const char* name;
        const char* explicitDir;
        const char* pawprintEnv;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"explicit beats everything", "/x/flag", "/x/env", "/x/xdg", "/x/home", "/x/flag"},
        {"PAWPRINT_DATA_DIR beats XDG", nullptr, "/x/env", "/x/xdg", "/x/home", "/x/env"},
        {"XDG_DATA_HOME beats HOME", nullptr, nullptr, "/x/xdg", "/x/home", "/x/xdg/pawprint"},
        {"HOME last", nullptr, nullptr, nullptr, "/x/home", "/x/home/.local/share/pawprint"},
        {"empty values count as unset", "", "", "", "/x/home", "/x/home/.local/share/pawprint"},
        {"relative XDG_DATA_HOME is ignored", nullptr, nullptr, "rel/xdg", "/x/home",
         "/x/home/.local/share/pawprint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All three variables are set or cleared for each row, so the environment of whoever runs
        // the tests has no influence.
        EnvGuard e1("PAWPRINT_DATA_DIR", c.pawprintEnv);
        EnvGuard e2("XDG_DATA_HOME", c.xdg);
        EnvGuard e3("HOME", c.home);
        // A row without an explicit folder still calls set with an empty path, which drops the
        // folder left by the row before.
        pw::DataDir::set(c.explicitDir ? fs::path(c.explicitDir) : fs::path());
        EXPECT_EQ(pw::DataDir::resolve(), fs::path(c.expected));
    }
}

TEST_F(PathsTest, EachKindHasItsXdgFolderUnlessOneFolderIsNamed) {
    struct Case {
        pw::DataKind kind;
        const char* variable;
        const char* underHome;
    };
    const Case cases[] = {{pw::DataKind::Data, "XDG_DATA_HOME", "/x/home/.local/share/pawprint"},
                          {pw::DataKind::Config, "XDG_CONFIG_HOME", "/x/home/.config/pawprint"},
                          {pw::DataKind::Cache, "XDG_CACHE_HOME", "/x/home/.cache/pawprint"},
                          {pw::DataKind::State, "XDG_STATE_HOME", "/x/home/.local/state/pawprint"}};
    // This variable beats the XDG ones, so it has to be out of the way.
    EnvGuard e0("PAWPRINT_DATA_DIR", nullptr);
    EnvGuard e1("HOME", "/x/home");
    pw::DataDir::set({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        {
            // The inner scope ends this guard before the next one is made on the same variable, so
            // each saves and restores the right value.
            EnvGuard unset(c.variable, nullptr);
            EXPECT_EQ(pw::DataDir::resolve(c.kind), fs::path(c.underHome));
        }
        EnvGuard set(c.variable, "/x/xdg");
        EXPECT_EQ(pw::DataDir::resolve(c.kind), fs::path("/x/xdg/pawprint"));
        // One named folder serves each kind as it stands, with no "pawprint" added.
        pw::DataDir::set("/x/flag");
        EXPECT_EQ(pw::DataDir::resolve(c.kind), fs::path("/x/flag"));
        pw::DataDir::set({});
    }
}

TEST_F(PathsTest, DataDirIsCreatedAndFileNamesCannotEscapeIt) {
    // Neither level exists yet, so path() has to create both.
    fs::path data = dir / "nested" / "data";
    pw::DataDir::set(data);
    EXPECT_EQ(pw::DataDir::path(), data);
    EXPECT_TRUE(fs::is_directory(data));

    EXPECT_EQ(pw::DataDir::file("settings.db"), data / "settings.db");
    EXPECT_EQ(pw::DataDir::file("nav/cache.bin"), data / "nav" / "cache.bin");
    // "nav/../../x" starts inside and still climbs out. "a/.." is refused too, although it leads
    // only back to the folder itself.
    for (const char* bad : {"", "..", "../wallet.db", "nav/../../x", "a/..", "/etc/passwd"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(pw::DataDir::file(bad).empty());
    }
    // The length is given because the view would otherwise end at the zero byte and hold just "a".
    EXPECT_TRUE(pw::DataDir::file(std::string_view("a\0/../../b", 10)).empty());
}

TEST_F(PathsTest, AtomicWriteReplacesContentKeepsModeAndLeavesNoTemporary) {
    fs::path f = dir / "progress.dat";
    ASSERT_TRUE(pw::writeFileAtomic(f, "first"));
    ::chmod(f.c_str(), 0600);
    std::string err;
    // 12 bytes with a zero byte in the middle: content that is cut at the zero would be only 6
    // long.
    ASSERT_TRUE(pw::writeFileAtomic(f, std::string("second\0bytes", 12), &err)) << err;
    EXPECT_EQ(pw::readFile(f), std::string("second\0bytes", 12));
    struct stat st;
    ASSERT_EQ(::stat(f.c_str(), &st), 0);
    // The mask leaves the permission bits and drops the file type.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(entriesIn(dir), 1u);
}

TEST_F(PathsTest, FailedAtomicWriteLeavesTheOldFileWhole) {
    fs::path f = dir / "progress.dat";
    ASSERT_TRUE(pw::writeFileAtomic(f, "old save"));

    // A file-size limit makes the kernel refuse the temporary file's write part-way, as a full
    // disk would (and it stops root too, unlike a read-only folder).
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    // Only the soft limit is lowered, so it can be raised again afterwards. The 4096 bytes below
    // run into it after 16, and with SIGXFSZ ignored the write returns an error instead of ending
    // the process.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string err;
    bool ok = pw::writeFileAtomic(f, std::string(4096, 'n'), &err);
    ::setrlimit(RLIMIT_FSIZE, &old);

    // The old limit is back before the first check, because it holds for the whole process,
    // including anything gtest writes to a file.
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
    EXPECT_EQ(pw::readFile(f), "old save");
    EXPECT_EQ(entriesIn(dir), 1u) << "the temporary file must be removed";

    EXPECT_FALSE(pw::writeFileAtomic(dir / "missing" / "x.dat", "data", &err));
    EXPECT_FALSE(err.empty());
}

TEST_F(PathsTest, ReadFile) {
    EXPECT_EQ(pw::readFile(dir / "missing"), std::nullopt);
    EXPECT_EQ(pw::readFile(dir), std::nullopt);
    // An empty file gives an empty string, which differs from nullopt for a file that cannot be
    // read.
    ASSERT_TRUE(pw::writeFileAtomic(dir / "empty", ""));
    EXPECT_EQ(pw::readFile(dir / "empty"), std::string());
}

TEST_F(PathsTest, SetAsideRenamesWithoutOverwritingOrDeleting) {
    fs::path f = dir / "settings.db";
    ASSERT_TRUE(pw::writeFileAtomic(f, "one"));
    fs::path a = pw::setAside(f);
    ASSERT_FALSE(a.empty());
    EXPECT_FALSE(fs::exists(f));
    EXPECT_EQ(pw::readFile(a), "one");
    EXPECT_EQ(a.parent_path(), dir);
    const std::string name = a.filename().string();
    // Fatal because the substr below needs the whole prefix to be there.
    ASSERT_EQ(name.rfind("settings.db.damaged-", 0), 0u) << name;
    std::string stamp = name.substr(std::string("settings.db.damaged-").size(), 16);
    EXPECT_EQ(stamp.size(), 16u);
    EXPECT_EQ(stamp[8], 'T');
    EXPECT_EQ(stamp[15], 'Z');

    // The name is taken (a second damaged file within the same second): a numbered name.
    ASSERT_TRUE(pw::writeFileAtomic(f, "two"));
    // Takes the names for this second and the next two, so a clock tick before setAside cannot
    // land on a free name. A name that exists already is left alone, since it may be the first
    // file, whose content is checked again below.
    std::time_t now = std::time(nullptr);
    for (std::time_t t = now; t < now + 3; ++t) {
        std::tm tm{};
        ::gmtime_r(&t, &tm);
        char buf[32];
        std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &tm);
        fs::path taken = dir / (std::string("settings.db.damaged-") + buf);
        if (!fs::exists(taken)) {
            ASSERT_TRUE(pw::writeFileAtomic(taken, "taken"));
        }
    }
    fs::path b = pw::setAside(f);
    ASSERT_FALSE(b.empty());
    EXPECT_EQ(b.string().substr(b.string().size() - 2), "-1");
    EXPECT_EQ(pw::readFile(b), "two");
    EXPECT_EQ(pw::readFile(a), "one");

    std::string err;
    EXPECT_TRUE(pw::setAside(dir / "missing", &err).empty());
    EXPECT_FALSE(err.empty());
}

}  // namespace
