// Analytics lines in the data directory, the update check against a local manifest, and the URL
// opener's refusals and single-argument hand-over.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/sdk/analytics.h"
#include "platform/sdk/update_service.h"
#include "platform/sdk/url_opener.h"
#include "platform/storage/paths.h"

using namespace pw;

namespace {

// A line that is not valid JSON makes parse throw, which fails the calling test. A file that is
// missing gives an empty vector, so callers check the size before they index.
std::vector<nlohmann::json> readLines(const std::filesystem::path& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
}

TEST(AnalyticsLog, EventsAreAppendedAsOneJsonLineEach) {
    Engine e;
    // Events are appended, so lines left by an earlier run would upset the count of five below.
    std::filesystem::remove(Analytics::logFile());
    EXPECT_TRUE(Analytics::logEvent("game_start"));
    EXPECT_TRUE(Analytics::logEvent("click_item", "click_item", "Coin Dog 2"));
    EXPECT_TRUE(Analytics::logEvent("game_complete", "number_of_correct_answers", 7));
    EXPECT_TRUE(Analytics::logEvent("level_failLevel3"));
    // Text that would break a line-per-event file stays inside its line.
    EXPECT_TRUE(Analytics::logEvent("Scene_start\nInjected", "p", "a\"b\n{}"));
    auto lines = readLines(Analytics::logFile());
    // ASSERT rather than EXPECT, because the checks below index up to lines[4].
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0]["event"], "game_start");
    EXPECT_TRUE(lines[0]["params"].empty());
    EXPECT_EQ(lines[1]["params"]["click_item"], "Coin Dog 2");
    EXPECT_EQ(lines[2]["params"]["number_of_correct_answers"], 7);
    // The JSON library compares 7 and 7.0 as equal, so the line above alone would not notice an
    // integer turned into a float.
    EXPECT_TRUE(lines[2]["params"]["number_of_correct_answers"].is_number_integer());
    EXPECT_EQ(lines[3]["event"], "level_failLevel3");
    // The newline comes back from parsing because it was stored as an escape, which is why getline
    // still counted five lines.
    EXPECT_EQ(lines[4]["event"], "Scene_start\nInjected");
    EXPECT_EQ(lines[4]["params"]["p"], "a\"b\n{}");
    std::string t = lines[0]["time"];
    // A fixed width keeps the stamps lined up from event to event, and the closing Z is the ISO
    // 8601 mark for UTC.
    EXPECT_EQ(t.size(), 24u);
    EXPECT_EQ(t.back(), 'Z');
}

TEST(AnalyticsLog, TheDependencyCheckAnswersNextFrame) {
    Engine e;
    Analytics& a = Analytics::get();
    EXPECT_EQ(a.dependencyStatus(), DependencyStatus::UnavailableOther);
    std::vector<DependencyStatus> got;
    // The callback runs inside a later frame() and writes to got by reference, so got has to
    // outlive that frame.
    a.checkDependencies([&](DependencyStatus s) { got.push_back(s); });
    EXPECT_TRUE(got.empty());
    e.frame(1.0f / 60);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], DependencyStatus::Available);
    EXPECT_EQ(dependencyStatusName(got[0]), "Available");
    // A data directory that cannot exist (its parent is a file): unavailable, and events fail.
    auto blocker = std::filesystem::temp_directory_path() / ("pawprint-blocker-" + std::to_string(::getpid()));
    std::ofstream(blocker) << "x";
    // The blocker is a regular file, so no directory can be created beneath it.
    DataDir::set(blocker / "data");
    a.checkDependencies([&](DependencyStatus s) { got.push_back(s); });
    e.frame(1.0f / 60);
    // The override is undone before the assertions: a failing ASSERT returns at once and would
    // leave later tests with an unusable data directory.
    DataDir::set({});
    std::filesystem::remove(blocker);
    ASSERT_EQ(got.size(), 2u);
    // Only the absence of Available is required, as which of the other statuses comes back is left
    // open.
    EXPECT_NE(got[1], DependencyStatus::Available);
}

// Fixture for tests that need a running engine and a manifest they can rewrite. The engine is a
// member, so it exists before SetUp asks for the manifest's path and stays until after TearDown.
class UpdateTest : public ::testing::Test {
protected:
    void SetUp() override {
        manifest = DataDir::file(UpdateService::kManifestFileName);
        // A run that died before TearDown may have left a manifest, and the first check of a test
        // may rely on there being none.
        std::filesystem::remove(manifest);
        // Pinned so that the expected results in the tables hold whatever version the program
        // itself carries.
        UpdateService::get().currentVersion = "1.4.2";
    }
    void TearDown() override { std::filesystem::remove(manifest); }
    // Runs one request from start to finish. The operation must still be open right after the call
    // and done after a single frame; the result is returned by value, so callers can compare
    // several checks.
    AppUpdateInfoOperation check() {
        auto op = UpdateService::get().requestInfo();
        EXPECT_FALSE(op->done);
        e.frame(1.0f / 60);
        EXPECT_TRUE(op->done);
        return *op;
    }
    Engine e;
    std::filesystem::path manifest;
};

TEST_F(UpdateTest, AvailabilityFollowsTheListedVersion) {
    // SetUp removed the manifest, and that counts as a successful check with nothing to offer, not
    // as an error.
    AppUpdateInfoOperation none = check();
    EXPECT_TRUE(none.success);
    EXPECT_EQ(none.info.availability, UpdateAvailability::UpdateNotAvailable);
    struct Case {
        const char* version;
        UpdateAvailability expect;
    };
    const Case cases[] = {
        {"1.4.3", UpdateAvailability::UpdateAvailable},
        {"1.10", UpdateAvailability::UpdateAvailable},  // numbers, not text: 10 > 4
        {"2", UpdateAvailability::UpdateAvailable},
        {"1.4.2", UpdateAvailability::UpdateNotAvailable},
        {"1.4.2.0", UpdateAvailability::UpdateNotAvailable},
        {"1.3.9", UpdateAvailability::UpdateNotAvailable},
    };
    for (const Case& c : cases) {
        // The unnamed stream closes at the end of the statement, so the text is on disk before
        // check() reads it. Opening it also truncates, so nothing of the previous case remains.
        std::ofstream(manifest) << R"({"version": ")" << c.version << R"(", "url": "https://example.org/get"})";
        AppUpdateInfoOperation r = check();
        EXPECT_TRUE(r.success) << c.version << ": " << r.error;
        EXPECT_EQ(r.info.availability, c.expect) << c.version;
        EXPECT_EQ(r.info.availableVersion, c.version);
    }
}

TEST_F(UpdateTest, AManifestThatDoesNotParseFailsTheRequestNamingFileAndReason) {
    struct Case {
        const char* text;
        const char* words;
    };
    // Each row pairs a manifest with words its error must contain. The rows cover broken syntax, a
    // missing version, versions with a non-number or an empty part, a URL scheme that is refused,
    // and a key that is not known although the rest is valid.
    const Case cases[] = {
        {R"({"version": "1.5")", "not valid JSON"},
        {R"({"url": "https://example.org"})", "/version: expected"},
        {R"({"version": "one.two"})", "is not a version"},
        {R"({"version": "1..2"})", "is not a version"},
        {R"({"version": "2.0", "url": "file:///etc/passwd"})", "/url: only http and https"},
        {R"({"version": "2.0", "size": 3})", "/size: unknown key"},
    };
    for (const Case& c : cases) {
        std::ofstream(manifest) << c.text;
        // Two rows share the same words, so a log line from the previous case could satisfy the
        // check for this one.
        log::clear();
        AppUpdateInfoOperation r = check();
        EXPECT_FALSE(r.success) << c.text;
        EXPECT_NE(r.error.find(manifest.string()), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.words), std::string::npos) << r.error;
        EXPECT_TRUE(log::contains(c.words)) << c.text;
    }
}

// A stand-in for the desktop's opener that writes down how many arguments it got and each one.
std::filesystem::path writeRecorder(const std::filesystem::path& dir) {
    auto script = dir / "record-opener.sh";
    std::ofstream(script) << "#!/bin/sh\nout=\"$(dirname \"$0\")/opened.txt\"\n"
                             "printf '%s\\n' \"$#\" >> \"$out\"\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"$out\"; done\n";
    ::chmod(script.c_str(), 0755);
    return script;
}

// Reads through a stream buffer iterator, which keeps whitespace and newlines. A file that is
// missing reads as an empty string and so shows up as a mismatch in the caller.
std::string readAll(const std::filesystem::path& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(UrlOpenerTest, RefusesAnythingButHttpAndHttps) {
    struct Case {
        const char* url;
        bool allowed;
    };
    const Case cases[] = {
        {"https://example.org/store/apps/details?id=io.pawprint", true},
        {"http://example.org", true},
        {"HTTPS://EXAMPLE.ORG/", true},
        {"ftp://example.org/file", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"market://details?id=io.pawprint", false},
        {"mailto:someone@example.org", false},
        {"--help", false},
        {" https://example.org", false},
        {"https://", false},
        {"https:///etc/passwd", false},
        {"https://example.org/\nrm", false},
        {"https://example.org/\x1b[2J", false},
        {"", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(UrlOpener::isAllowed(c.url, &why), c.allowed) << c.url;
        if (!c.allowed) {
            // Only refused rows go through open(); the allowed ones would start an opener on the
            // machine running the tests.
            UrlOpenResult r = UrlOpener::open(c.url);
            EXPECT_EQ(r.status, UrlOpenStatus::Refused) << c.url;
            EXPECT_FALSE(r.reason.empty());
        }
    }
}

TEST(UrlOpenerTest, TheAddressReachesTheOpenerAsOneArgumentWithoutAShell) {
    // The process id keeps test runs that happen at the same time out of each other's folder.
    auto dir = std::filesystem::temp_directory_path() / ("pawprint-url-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto script = writeRecorder(dir);
    ::setenv(UrlOpener::kOpenerEnv, script.c_str(), 1);
    // Shell syntax in the address stays text: no command runs, no file appears.
    std::string url = "https://example.org/a b?x=$(touch " + (dir / "pwned").string() + ");y=`id`&z='q'";
    UrlOpenResult r = UrlOpener::open(url);
    ASSERT_TRUE(r.ok()) << r.reason;
    // The opener is a separate process, so its output can be read only after it has ended.
    EXPECT_TRUE(UrlOpener::waitForOpeners(10));
    EXPECT_EQ(UrlOpener::lastExitStatus(), 0);
    // A shell would have split the address at the space and at the ampersand; a count of 1 with
    // the whole text in one pair of brackets shows that it did neither.
    EXPECT_EQ(readAll(dir / "opened.txt"), "1\n[" + url + "]\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "pwned"));
    // An opener that cannot start is a failure, not a success.
    ::setenv(UrlOpener::kOpenerEnv, (dir / "no-such-opener").c_str(), 1);
    // The address itself is allowed, so the result is Failed and not Refused.
    EXPECT_EQ(UrlOpener::open("https://example.org").status, UrlOpenStatus::Failed);
    ::unsetenv(UrlOpener::kOpenerEnv);
    std::filesystem::remove_all(dir);
}

TEST_F(UpdateTest, StartingTheUpdateOpensTheListedPageAndMarksItInProgress) {
    auto dir = std::filesystem::temp_directory_path() / ("pawprint-upd-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    ::setenv(UrlOpener::kOpenerEnv, writeRecorder(dir).c_str(), 1);
    std::ofstream(manifest) << R"({"version": "9.0", "url": "https://example.org/pawprint"})";
    AppUpdateInfoOperation info = check();
    // startUpdate is given this info, so going on without an available update would test the other
    // path.
    ASSERT_EQ(info.info.availability, UpdateAvailability::UpdateAvailable);
    bool called = false;
    // The callback fires in the next frame and sets called only when the request succeeded, so one
    // flag covers both facts.
    auto op = UpdateService::get().startUpdate(info.info, AppUpdateOptions::immediateUpdate(),
                                               [&](const AppUpdateRequestOperation& r) { called = r.success; });
    e.frame(1.0f / 60);
    EXPECT_TRUE(op->done);
    EXPECT_TRUE(called) << op->error;
    EXPECT_TRUE(UrlOpener::waitForOpeners(10));
    EXPECT_EQ(readAll(dir / "opened.txt"), "1\n[https://example.org/pawprint]\n");
    // The manifest still lists 9.0, yet a fresh check now answers from the update already started
    // instead of offering it again.
    EXPECT_EQ(check().info.availability, UpdateAvailability::DeveloperTriggeredUpdateInProgress);
    // Nothing to update: the request fails and opens nothing.
    AppUpdateInfo none;
    none.availability = UpdateAvailability::UpdateNotAvailable;
    // The callback may be left out, in which case the outcome is read from the returned operation.
    auto op2 = UpdateService::get().startUpdate(none, AppUpdateOptions::immediateUpdate());
    e.frame(1.0f / 60);
    EXPECT_TRUE(op2->done);
    EXPECT_FALSE(op2->success);
    ::unsetenv(UrlOpener::kOpenerEnv);
    std::filesystem::remove_all(dir);
}

}  // namespace
