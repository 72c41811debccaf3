// Where a run leaves its files (the four XDG folders, or one --data-dir), the bounded log file,
// and the crash report: written with named frames when the process dies, mentioned by the next
// start.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/crash_report.h"
#include "platform/core/log.h"
#include "platform/storage/paths.h"

namespace fs = std::filesystem;

namespace {

fs::path tempDir(const char* what) {
    // The process id keeps test processes that run at the same time out of each other's folders.
    fs::path d = fs::temp_directory_path() / (std::string("pawprint-") + what + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

std::string slurp(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

int run(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    // Unpacks the wait status of system() into the plain exit code; a command that did not exit
    // normally gives -1, which no expected 0 can match.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FilesTest, ARunLandsInTheFourXdgFoldersOrInOneDataDir) {
    const fs::path dir = tempDir("xdg");
    // Drops an inherited PAWPRINT_DATA_DIR, which could steer the run away from the folders under
    // test. HOME points into the same folder so that stray files can be seen.
    const std::string env = "env -u PAWPRINT_DATA_DIR HOME=" + (dir / "home").string() +
                            " XDG_DATA_HOME=" + (dir / "data").string() + " XDG_CONFIG_HOME=" + (dir / "config").string() +
                            " XDG_CACHE_HOME=" + (dir / "cache").string() + " XDG_STATE_HOME=" + (dir / "state").string() +
                            " PAWPRINT_CONTENT=" PAWPRINT_SOURCE_DIR "/content ";
    ASSERT_EQ(run(env + "'" PAWPRINT_EXE_PATH "' --headless --scene TutorialLevel --frames 20 > " + (dir / "out.txt").string() +
                  " 2>&1"),
              0)
        << slurp(dir / "out.txt");
    EXPECT_TRUE(fs::exists(dir / "config/pawprint/settings.db"));
    EXPECT_TRUE(fs::exists(dir / "data/pawprint/wallet.db"));
    EXPECT_FALSE(fs::exists(dir / "data/pawprint/settings.db"));
    EXPECT_TRUE(fs::exists(dir / "state/pawprint/pawprint.log"));
    bool navCache = false;
    // The directory iterator would throw on a missing folder; with this check the test fails with
    // its own message instead.
    if (fs::is_directory(dir / "cache/pawprint/navmesh"))
        for (const auto& f : fs::directory_iterator(dir / "cache/pawprint/navmesh")) navCache |= f.path().extension() == ".navmesh";
    EXPECT_TRUE(navCache) << "no navigation mesh cache under XDG_CACHE_HOME";
    EXPECT_FALSE(fs::exists(dir / "home/.local")) << "something went to HOME although every XDG folder was given";
    struct stat st {};
    ASSERT_EQ(::stat((dir / "state/pawprint/pawprint.log").c_str(), &st), 0);
    // The mask leaves only the permission bits: the owner may read and write the log, and nobody
    // else has access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // --data-dir keeps everything in one folder, as tests rely on.
    const fs::path one = dir / "one";
    // The XDG folders are still set in env, so this also shows that --data-dir wins over them.
    ASSERT_EQ(run(env + "'" PAWPRINT_EXE_PATH "' --headless --scene QuestYard --frames 5 --data-dir " + one.string() +
                  " > /dev/null 2>&1"),
              0);
    for (const char* f : {"settings.db", "wallet.db", "pawprint.log"}) EXPECT_TRUE(fs::exists(one / f)) << f;
    fs::remove_all(dir);
}

TEST(FilesTest, TheLogFileStaysBounded) {
    const fs::path dir = tempDir("logfile");
    const fs::path file = dir / "game.log";
    ASSERT_TRUE(pw::log::openFile(file.string(), 4096));
    pw::log::setQuiet(true);
    // Each message has at least 39 characters, so the 2000 lines come to more than 78,000 bytes
    // against a limit of 4096.
    for (int i = 0; i < 2000; ++i) pw::log::info("test", "line {} of a long run that keeps logging", i);
    pw::log::closeFile();
    pw::log::setQuiet(false);
    EXPECT_LE(fs::file_size(file), 4096u);
    // Older lines move to the ".1" file. file_size() throws when a file is missing, so this line
    // also requires that the log was rotated.
    EXPECT_LE(fs::file_size(fs::path(file.string() + ".1")), 4096u);
    // The newest line has to be in the current file, not in the older one.
    EXPECT_NE(slurp(file).find("line 1999 of"), std::string::npos);
    std::string why;
    // A folder that does not exist must make the opening fail and give a reason.
    EXPECT_FALSE(pw::log::openFile((dir / "no/such/dir/x.log").string(), 4096, &why));
    EXPECT_FALSE(why.empty());
    fs::remove_all(dir);
}

// A bad memory access as the kernel reports it (raised, so the sanitizers' own checks of the
// access do not stop the run first).
// (Work after the raise keeps the frame: no tail call.)
[[gnu::noinline]] int crashInsideTheGame() {
    std::raise(SIGSEGV);
    return 3;
}

TEST(CrashTest, ACrashWritesANamedStackAndTheNextStartFindsIt) {
    const fs::path dir = tempDir("crash");
    const fs::path report = dir / "last-crash.txt";
    // The crash happens in a child process, so the test itself lives on to read the report.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Installed in the child only, which leaves the signal handling of the test process as it
        // was.
        pw::crash::install(report);
        ::_exit(crashInsideTheGame());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Writing the report must not turn the crash into a normal exit: the parent still has to see
    // the signal.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child should die of its signal";
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    const std::string text = slurp(report);
    EXPECT_NE(text.find("SIGSEGV"), std::string::npos) << text;
    EXPECT_NE(text.find("crashInsideTheGame"), std::string::npos) << "frames are not named:\n" << text;

    // Taking the report moves it: the old path is free, the text is unchanged under a name that
    // begins with "crash-", and a second call finds nothing.
    auto kept = pw::crash::takePreviousReport(report);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(fs::exists(report));
    EXPECT_EQ(slurp(*kept), text);
    EXPECT_EQ(kept->filename().string().rfind("crash-", 0), 0u);
    EXPECT_FALSE(pw::crash::takePreviousReport(report)) << "mentioned twice";
    fs::remove_all(dir);
}

}  // namespace
