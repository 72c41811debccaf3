// The worlds' progress files and the level select: first visits, completions, damaged files,
// short records, atomic saves, the grid of buttons, and the play scene's record of a success.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>

#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/storage/paths.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/scroll_view.h"
#include "platform/ui/widgets.h"
#include "quest/level_data.h"
#include "quest/level_manger.h"
#include "quest/level_progress.h"
#include "quest/levels.h"
#include "quest_fixture.h"
#include "test_data_dir.h"

namespace fs = std::filesystem;

// GoogleTest finds PrintTo by argument-dependent lookup, so this overload has to stand in
// LevelData's own namespace. Inside the unnamed namespace below it would not be found, and a
// failed comparison of two records would show something less readable than these fields.
void PrintTo(const LevelData& d, std::ostream* os) {
    *os << "{Stars";
    for (auto v : d.Stars) *os << ' ' << v;
    *os << ", Levels ";
    // The unlocked levels print as a row of digits, so five levels with two open read 11000.
    for (bool v : d.Levels) *os << (v ? '1' : '0');
    *os << ", highScore " << d.highScore << ", first " << d.IsGameStartedFirstTime << "}";
}

namespace {

fs::path dataFile(const char* name) { return pw::DataDir::file(name); }

// When the file cannot be read the result is the text "<missing>", so a comparison with real bytes
// fails with a readable message. Two unreadable files would compare equal, though, so a "before"
// value is worth taking only once the file has been written.
std::string bytesOf(const char* name) { return pw::readFile(dataFile(name)).value_or("<missing>"); }

// Builds a record with the first `unlocked` levels open and the given stars from level 1 on. For
// example, record(20, 4, {3, 2, 1}) has levels 1 to 4 open, stars 3, 2, 1 and then seventeen
// zeros. Both loops stop at `levels`, so a larger unlocked count or a longer star list is cut
// rather than written out of range.
LevelData record(int levels, int unlocked, std::vector<std::int32_t> stars = {}) {
    LevelData d;
    d.Stars.assign(std::size_t(levels), 0);
    d.Levels.assign(std::size_t(levels), false);
    for (int i = 0; i < unlocked && i < levels; ++i) d.Levels[std::size_t(i)] = true;
    for (std::size_t i = 0; i < stars.size() && i < d.Stars.size(); ++i) d.Stars[i] = stars[i];
    return d;
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves this helper alone: the
// calling test runs on with the failure already noted.
void writeRecord(const char* name, const LevelData& d) {
    ASSERT_TRUE(pw::writeFileAtomic(dataFile(name), level_data::write(d)));
}

// Returns a value, so it can use EXPECT but not ASSERT. A file that does not parse is reported
// with the reader's error, and a default record is returned so that the caller can carry on.
LevelData readRecord(const char* name) {
    level_data::ReadResult r = level_data::read(bytesOf(name));
    EXPECT_TRUE(r.data) << name << ": " << r.error;
    return r.data.value_or(LevelData{});
}

// Lists the files whose names start with the prefix followed by ".damaged-". Calling rfind with
// position 0 tests the start of the name alone, so the live file itself and names that merely
// contain the text are left out.
std::vector<fs::path> setAsideFiles(const std::string& prefix) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(pw::DataDir::path()))
        if (e.path().filename().string().rfind(prefix + ".damaged-", 0) == 0) out.push_back(e.path());
    return out;
}

class LevelProgressTest : public ::testing::Test {
protected:
    // The log is shared by the whole process. Tests that count or rule out warnings need it empty,
    // or lines from an earlier test would be counted too.
    void SetUp() override { pw::log::clear(); }
    pw::Engine e;
};

}  // namespace

// ---- The progress service -------------------------------------------------------------------

TEST_F(LevelProgressTest, AFirstVisitWritesLevelOneUnlockedForThatWorldOnly) {
    LevelProgress& p = LevelProgress::get();
    // Opening is enough to put the file on disk: no level is completed before the file is read
    // back below.
    p.open("Village", 20);
    EXPECT_EQ(p.filename(), "Village");
    EXPECT_EQ(p.totalLevels(), 20);
    EXPECT_EQ(p.currentLevel(), 1);
    EXPECT_EQ(readRecord("Village.dat"), record(20, 1));
    EXPECT_FALSE(fs::exists(dataFile("City.dat")));
    // Nothing to report on a first visit.
    for (const auto& line : pw::log::lines()) EXPECT_NE(line.level, pw::log::Level::Warn) << line.text;
}

// The comparison is exact, including case and trailing space. An empty or unknown mode falls back
// to the village, so there is no mode without a world.
TEST_F(LevelProgressTest, TheWorldIsTheCityOnlyForCity) {
    for (const char* mode : {"", "Village", "city", "CITY", "Town", "City "})
        EXPECT_EQ(LevelProgress::worldOf(mode), "Village") << '"' << mode << '"';
    EXPECT_EQ(LevelProgress::worldOf("City"), "City");
}

TEST_F(LevelProgressTest, CompletingALevelUnlocksTheNextAndGivesItsStars) {
    struct Case {
        const char* what;
        int unlocked;           // levels unlocked in the file (of 20), level 1 with 3 stars when > 1
        int level;              // the stored "Complete"
        bool recorded;
        int expectUnlocked;     // highest unlocked level afterwards
        int starredLevel;       // level expected with 3 stars (0: none besides the file's)
    };
    // A replay is still reported as recorded, although level 1 already has its 3 stars and level 2
    // is already open. The last level has nothing after it to unlock, so the count stays at 20 and
    // the stars are the one change.
    const Case cases[] = {
        {"level 1 of a fresh world", 1, 1, true, 2, 1},
        {"a replay of level 1 with level 3 open", 3, 1, true, 3, 1},
        {"level 3, the highest unlocked", 3, 3, true, 4, 3},
        {"Complete 0", 3, 0, false, 3, 0},
        {"a negative level", 3, -4, false, 3, 0},
        {"a level beyond the world", 3, 21, false, 3, 0},
        {"the last level", 20, 20, true, 20, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own data directory and engine, so nothing saved by one row reaches the
        // next. Locals are destroyed in reverse order, so the engine goes before the install it
        // was made on.
        pw::test::FreshInstall install;
        pw::Engine engine;
        std::vector<std::int32_t> stars;
        // With level 1 already at 3 stars, the replay row has nothing left to change, which the
        // byte comparison at the end of the loop relies on.
        if (c.unlocked > 1) stars = {3};
        writeRecord("Village.dat", record(20, c.unlocked, stars));
        const std::string before = bytesOf("Village.dat");

        LevelProgress& p = LevelProgress::get();
        p.open("Village", 20);
        EXPECT_EQ(p.completeLevel(c.level, 3), c.recorded);

        LevelData expect = record(20, c.expectUnlocked, stars);
        // Levels count from 1 and the arrays from 0, so level 3 is Stars[2].
        if (c.starredLevel) expect.Stars[std::size_t(c.starredLevel - 1)] = 3;
        EXPECT_EQ(readRecord("Village.dat"), expect);
        // The record in memory is checked as well as the one on disk, since a completion has to
        // change both alike.
        EXPECT_EQ(p.record(), expect);
        // Refused completions and the replay must leave the file as it was. Comparing bytes is
        // stricter than comparing records, because a rewrite with the same meaning but other bytes
        // would show up here.
        if (!c.recorded || (c.unlocked == 3 && c.level == 1)) {
            EXPECT_EQ(bytesOf("Village.dat"), before);
        }
    }
}

// Opening a record of another length fits it to the world without losing progress: missing levels
// are added locked with no stars, level 1 is always opened, and entries beyond the world's size
// stay.
TEST_F(LevelProgressTest, ShortRecordsAreExtendedLockedAndLongOnesKept) {
    struct Case {
        const char* what;
        LevelData file;
        LevelData expect;  // with 6 levels in the world
    };
    // Two stars on a locked level 1: opening the world must unlock the level and still keep the
    // stars.
    LevelData noneUnlocked = record(6, 0, {2});
    // Seven open levels in a world of 6 show that the extra entries survive both the opening and
    // the save after it.
    LevelData longer = record(8, 7, {3, 3, 3, 3, 3, 3, 1});
    const Case cases[] = {
        {"3 of 6 levels", record(3, 2, {3}), record(6, 2, {3})},
        {"an empty record", LevelData{}, record(6, 1)},
        {"level 1 locked in the file", noneUnlocked, record(6, 1, {2})},
        {"8 levels in a world of 6", longer, longer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pw::test::FreshInstall install;
        pw::Engine engine;
        writeRecord("City.dat", c.file);
        LevelProgress& p = LevelProgress::get();
        p.open("City", 6);
        EXPECT_EQ(p.record(), c.expect);
        // The next save writes the extended record.
        EXPECT_TRUE(p.completeLevel(1, 3));
        // Completing level 1 gives it 3 stars and opens level 2. For the empty record that turns
        // record(6, 1) into record(6, 2, {3}). For the longer record both values are already
        // there, so the expectation does not change.
        LevelData after = c.expect;
        after.Stars[0] = 3;
        after.Levels[1] = true;
        EXPECT_EQ(readRecord("City.dat"), after);
    }
}

// A reset works in two steps. It first saves a record with just level 1 open and the first-time
// flag set. The next opening meets that flag, starts the world afresh and saves the result without
// the flag, so the mark is used up once.
TEST_F(LevelProgressTest, AResetStartsTheWorldOverAtItsNextOpening) {
    writeRecord("Village.dat", record(5, 4, {3, 3, 3}));
    LevelProgress& p = LevelProgress::get();
    p.open("Village", 5);
    EXPECT_EQ(p.currentLevel(), 4);
    p.reset();
    LevelData marked = record(5, 1);
    marked.IsGameStartedFirstTime = true;
    EXPECT_EQ(readRecord("Village.dat"), marked);
    p.open("Village", 5);
    EXPECT_EQ(p.record(), record(5, 1));
    EXPECT_EQ(readRecord("Village.dat"), record(5, 1));
}

TEST_F(LevelProgressTest, ADamagedCityFileStartsTheCityOverAndLeavesTheVillageAlone) {
    LevelData city = record(10, 4, {3, 3, 3});
    std::string lengthMax = level_data::write(city);
    // In little-endian order these four bytes are 0x7FFFFFFF, or 2147483647. They are replaced in
    // place, so the file keeps its size and the rest of its content. The offset depends on the
    // layout that level_data::write produces and has to move with it.
    lengthMax.replace(0xB7, 4, "\xFF\xFF\xFF\x7F", 4);  // the Stars array's length field
    std::string random(300, '\0');
    // The seed is fixed and the output of mt19937 is set by the C++ standard, so the same 300
    // bytes are tested on each run.
    std::mt19937 rng(7);
    for (char& ch : random) ch = char(rng() & 0xFF);
    struct Case {
        const char* what;
        std::string bytes;
    };
    // The cut at 150 bytes falls before the Stars length at 0xB7, which is 183. The last row
    // starts with a well-formed record and goes over the size limit by exactly that record's
    // length, so its size is what makes it damaged.
    const Case cases[] = {
        {"truncated", level_data::write(city).substr(0, 150)},
        {"random bytes", random},
        {"an array length of 2^31-1", lengthMax},
        {"an empty file", ""},
        {"above 1 MiB", level_data::write(city) + std::string(level_data::kMaxFileSize, '\0')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pw::test::FreshInstall install;
        pw::Engine engine;
        // Cleared for each row, because the warning count below has to be one per damaged file and
        // not a running total.
        pw::log::clear();
        writeRecord("Village.dat", record(10, 2, {3}));
        // Taken before the city is opened, to show that repairing one world does not touch the
        // other world's file.
        const std::string village = bytesOf("Village.dat");
        ASSERT_TRUE(pw::writeFileAtomic(dataFile("City.dat"), c.bytes));

        LevelProgress& p = LevelProgress::get();
        p.open("City", 10);
        EXPECT_EQ(p.record(), record(10, 1));
        EXPECT_EQ(readRecord("City.dat"), record(10, 1));
        EXPECT_EQ(bytesOf("Village.dat"), village);

        // The damaged file is kept beside, byte for byte, and reported once.
        const auto aside = setAsideFiles("City.dat");
        // An assertion that stops the test, because the next line reads aside[0].
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(pw::readFile(aside[0]), c.bytes);
        int warnings = 0;
        for (const auto& line : pw::log::lines())
            if (line.level == pw::log::Level::Warn && line.text.find("City.dat") != std::string::npos &&
                line.text.find("damaged") != std::string::npos)
                ++warnings;
        EXPECT_EQ(warnings, 1);

        // The same service now moves from the repaired city to the village, whose level 2 and
        // stars must come from its own file, with nothing carried over from the city.
        p.open("Village", 10);
        EXPECT_EQ(p.record(), record(10, 2, {3}));
    }
}

// Saving has to be atomic: whenever the process dies, the name Village.dat must lead to a complete
// record, old or new. Child processes do the saving and are killed, while the parent inspects the
// file they leave behind.
TEST_F(LevelProgressTest, ASaveKilledMidwayLeavesTheOldOrTheNewFile) {
    LevelProgress& p = LevelProgress::get();
    // With 200 levels the record is larger than the 600-byte limit set in the child below; the
    // check for SIGXFSZ would fail if it were not.
    p.open("Village", 200);
    // This is the first-visit record that open has just saved, equal to record(200, 1). The
    // repeated saves further down write that same record in turn with the new one, so two contents
    // are allowed in total.
    const std::string oldFile = bytesOf("Village.dat");
    LevelData next = record(200, 200, std::vector<std::int32_t>(200, 3));
    const std::string newFile = level_data::write(next);

    // Killed inside the write: a file-size limit below the new file's size kills the writer
    // (SIGXFSZ) part-way through the temporary file.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Soft and hard limit are both 600 bytes and apply to the child alone. Growing a file past
        // the limit raises SIGXFSZ, whose default action ends the process. Were the signal
        // ignored, the write would merely fail and the child would reach _exit.
        rlimit small{600, 600};
        ::setrlimit(RLIMIT_FSIZE, &small);
        ::signal(SIGXFSZ, SIG_DFL);
        // If the save did finish, _exit would end the child without running exit handlers or
        // flushing the output buffers inherited from the parent, so the test program's closing
        // work would not run twice. The parent would then see a normal exit and fail.
        p.setRecord(next);
        ::_exit(0);
    }
    int status = 0;
    // The child must be collected before the file is read; otherwise it might still be writing
    // during the comparison.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was meant to be cut short";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    // The writer died in the temporary file, so the real name still leads to the old bytes.
    EXPECT_EQ(bytesOf("Village.dat"), oldFile);

    // Killed at any moment of repeated saves: the file is always one of the two whole records.
    for (int delay = 0; delay < 2000; delay += 100) {
        child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The loop has no end, so the child never gets back into the test code; SIGKILL from
            // the parent is what stops it. Even rounds save the old record and odd rounds the new
            // one.
            for (int i = 0;; ++i) p.setRecord(i % 2 ? next : record(200, 1));
        }
        ::usleep(useconds_t(delay));
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const std::string now = bytesOf("Village.dat");
        EXPECT_TRUE(now == oldFile || now == newFile) << "after " << delay << " us: " << now.size() << " bytes";
    }
    // The children changed their own copies of memory, so the parent has to open the world again
    // to see what is on disk. What the killed saves left behind must not get in the way of that.
    p.open("Village", 200);
    EXPECT_TRUE(p.record() == record(200, 1) || p.record() == next);
}

// ---- The level select -----------------------------------------------------------------------

namespace {

// The level-select scene: the manager with its scroll view and the grid built from the game's
// own button template.
std::string levelSelectScene(int village, int city, const std::string& extra = {}) {
    return R"({"objects": [
        {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}], "children": [
          {"id": "view", "name": "LevelView", "components": [
            {"type": "UiRect", "size": [1200, 400]},
            {"type": "ScrollView", "content": "@grid", "vertical": false},
            {"type": "LevelManger", "parentFirst": "@grid", "IconPrefab": "level_button", "zigzag": true,
             "Home_scene_name": "MainMenu", "villagelevels": )" +
           std::to_string(village) + R"(, "citylevels": )" + std::to_string(city) + extra + R"(}],
            "children": [{"id": "grid", "name": "Grid", "components": [{"type": "UiRect", "size": [4000, 400]}]}]}]}
    ]})";
}

// What a button shows.
struct Look {
    // The defaulted comparison covers these flags and the star count, so one EXPECT_EQ checks
    // everything a button shows.
    bool lock, clickable, marker;
    int stars;
    bool operator==(const Look&) const = default;
};
void PrintTo(const Look& l, std::ostream* os) {
    *os << "{lock " << l.lock << ", clickable " << l.clickable << ", marker " << l.marker << ", stars " << l.stars << "}";
}

// A level-select scene in an engine of its own; `mode` is stored in that engine's settings first,
// then `setup` runs.
struct Grid {
    // The engine owns the scene, and `manager` merely points into it, so the pointer is good for
    // as long as this Grid lives.
    pw::Engine e;
    LevelManger* manager = nullptr;

    // The order matters. The content folder must be set before the scene asks for the button
    // template, and the stored mode and the setup must be in place before the manager chooses its
    // world. GoogleTest's ASSERT macros cannot be used in a constructor, so failures are added by
    // hand and `manager` stays null; callers assert it before using it.
    Grid(const std::string& json, const char* mode, const std::function<void()>& setup = {}) {
        const char* content = std::getenv("PAWPRINT_CONTENT");  // the button template
        EXPECT_NE(content, nullptr);
        if (content) e.setContentDir(content);
        keys::Mode.set(mode);
        if (setup) setup();
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(json), "level select test scene");
        if (!staged) {
            ADD_FAILURE() << (loader.errorTexts().empty() ? "scene does not load" : loader.errorTexts().front());
            return;
        }
        e.activateLoaded(loader.commit(*staged, e.sceneId()));
        // One frame runs before the manager is read, so the tests look at a grid that has had its
        // first update.
        e.frame(1.0f / 60);
        manager = LevelManger::ins;
    }
    // Buttons are found by name, which is the plain level number. Destroyed objects may still be
    // listed and are passed over, as is an object with a matching name but no Levels component.
    // Null means that there is no such button, which tests use to check where the grid ends.
    Levels* button(int n) {
        for (const auto& o : e.objects())
            if (!o->destroyed() && o->name() == std::to_string(n))
                if (Levels* l = o->get<Levels>()) return l;
        return nullptr;
    }
    Look look(int n) {
        Levels* l = button(n);
        // A missing button gives a look with every flag false and no stars. That matches none of
        // the looks the tests expect, since an open button is clickable and a locked one shows its
        // lock.
        if (!l) return {};
        int stars = 0;
        // Counts the star pictures on display, not the number stored in the record.
        for (const auto& s : l->Stars) stars += pw::widget::shown(s) ? 1 : 0;
        return {pw::widget::shown(l->LockIcon), pw::widget::clickable(l->btn), pw::widget::shown(l->CurrentLevel), stars};
    }
};

}  // namespace

TEST_F(LevelProgressTest, TheGridShowsLocksStarsAndTheMarkerAndScrollsToTheLastUnlocked) {
    pw::test::FreshInstall install;  // the grid's engine has the data directory to itself
    writeRecord("Village.dat", record(20, 4, {3, 2, 1}));
    Grid g(levelSelectScene(20, 12), "Village");
    LevelManger* m = g.manager;
    ASSERT_TRUE(m);
    EXPECT_EQ(m->filename, "Village");
    EXPECT_EQ(m->TotalLevels, 20);
    EXPECT_EQ(m->currentLevel, 4);
    ASSERT_TRUE(m->scrollRect);
    // Level 4 is current, and three of the 20 levels lie before it, so the view scrolls to 3 / 20
    // = 0.15 of its range.
    EXPECT_FLOAT_EQ(m->scrollRect->horizontalNormalizedPosition, 0.15f);  // 3 / 20
    // All 20 are asserted first because the lines below use the buttons without checking for null.
    for (int n = 1; n <= 20; ++n) ASSERT_TRUE(g.button(n)) << n;
    EXPECT_FALSE(g.button(21));
    EXPECT_EQ(g.look(1), (Look{false, true, false, 3}));
    EXPECT_EQ(g.look(2), (Look{false, true, false, 2}));
    EXPECT_EQ(g.look(3), (Look{false, true, false, 1}));
    // Level 4 is open but has no stars yet, so it carries the marker; level 5 is the first locked
    // one.
    EXPECT_EQ(g.look(4), (Look{false, true, true, 0}));
    EXPECT_EQ(g.look(5), (Look{true, false, false, 0}));
    EXPECT_EQ(g.look(20), (Look{true, false, false, 0}));
    // Level 7 is locked, yet its number is already filled in. Locking hides the number, as level 5
    // shows below, and does not leave it empty.
    EXPECT_EQ(pw::widget::text(g.button(7)->LevelNo), "7");
    EXPECT_TRUE(pw::widget::shown(g.button(4)->LevelNo));
    EXPECT_FALSE(pw::widget::shown(g.button(5)->LevelNo));
}

TEST_F(LevelProgressTest, TheWorldOfTheGridFollowsTheStoredMode) {
    struct Case {
        const char* mode;
        const char* world;
        int levels;
    };
    // The worlds differ in size, 5 against 8, so the number of buttons alone tells which one was
    // opened. Both the empty mode and the unknown one must end in the village.
    for (const Case& c : {Case{"City", "City", 5}, Case{"Village", "Village", 8}, Case{"", "Village", 8},
                          Case{"Stunts", "Village", 8}}) {
        SCOPED_TRACE(c.mode);
        pw::test::FreshInstall install;
        Grid g(levelSelectScene(8, 5), c.mode);
        ASSERT_TRUE(g.manager);
        EXPECT_EQ(g.manager->filename, c.world);
        EXPECT_EQ(g.manager->TotalLevels, c.levels);
        EXPECT_TRUE(g.button(c.levels));
        EXPECT_FALSE(g.button(c.levels + 1));
        EXPECT_TRUE(fs::exists(dataFile((std::string(c.world) + ".dat").c_str())));
        // Checks both directions at once: the city's file exists when the city was opened, and
        // opening the village does not create it.
        EXPECT_EQ(fs::exists(dataFile("City.dat")), std::string(c.world) == "City");
    }
}

// After the last level there is nothing to unlock, so the current level stays 5 before and after
// it is won. Its stars decide instead: with none the marker shows, and with 3 the stars replace
// it.
TEST_F(LevelProgressTest, TheLastLevelShowsItsStarsOnceCompleted) {
    for (int lastStars : {0, 3}) {
        SCOPED_TRACE(lastStars);
        pw::test::FreshInstall install;
        writeRecord("City.dat", record(5, 5, {3, 3, 3, 3, lastStars}));
        Grid g(levelSelectScene(20, 5), "City");
        ASSERT_TRUE(g.manager);
        EXPECT_EQ(g.manager->currentLevel, 5);
        EXPECT_EQ(g.look(5), lastStars ? (Look{false, true, false, 3}) : (Look{false, true, true, 0}));
    }
}

// ButtonIcon points at the button's own object. The picture names are compared as text, and a mode
// that is neither world takes the village pictures.
TEST_F(LevelProgressTest, TheWorldPicturesFollowTheMode) {
    for (const char* mode : {"Village", "City", "Other"}) {
        SCOPED_TRACE(mode);
        pw::test::FreshInstall install;
        // A button placed in the scene (not built by the manager): only the pictures are set.
        Grid g(R"({"objects": [
            {"name": "Manager", "components": [{"type": "LevelManger", "villagelevels": 3, "citylevels": 3}]},
            {"id": "b", "name": "1", "components": [{"type": "Image"}, {"type": "Levels", "ButtonIcon": "@b",
              "LockIcon": "@lock", "Village": "v", "City": "c", "LockVillage": "lv", "LockCity": "lc"}],
             "children": [{"id": "lock", "name": "Lock", "components": [{"type": "Image"}]}]}]})",
               mode);
        Levels* l = g.button(1);
        ASSERT_TRUE(l);
        const bool city = std::string(mode) == "City";
        EXPECT_EQ(l->ButtonIcon->get<pw::Image>()->sprite, city ? "c" : "v");
        EXPECT_EQ(l->LockIcon->get<pw::Image>()->sprite, city ? "lc" : "lv");
    }
}

TEST_F(LevelProgressTest, APressPlaysTheLevelOutsideDailyMissionsAndFreeMode) {
    struct Case {
        int dmBefore, dmAfter;
    };
    // A press turns a progress of 1 into 0 but leaves 0 and 2 as they are, so a finished daily
    // mission is not forgotten.
    for (const Case& c : {Case{0, 0}, Case{1, 0}, Case{2, 2}}) {
        SCOPED_TRACE(c.dmBefore);
        pw::test::FreshInstall install;
        writeRecord("Village.dat", record(10, 7));
        // Settings belong to the engine inside the Grid, so these keys are written through the
        // setup call, once that engine exists and before the scene loads.
        Grid g(levelSelectScene(10, 10), "Village", [&] {
            keys::DM_Progress.set(c.dmBefore);
            keys::FreeMode.set(1);
        });
        ASSERT_TRUE(g.button(7));
        pw::Button* b = g.button(7)->btn->get<pw::Button>();
        ASSERT_TRUE(b);
        EXPECT_TRUE(b->press());
        EXPECT_EQ(keys::CurrentLevel.get(), 7);
        EXPECT_EQ(keys::Complete.get(), 7);
        EXPECT_EQ(keys::DM_Progress.get(), c.dmAfter);
        EXPECT_EQ(keys::FreeMode.get(), 0);
        // A locked button does not react.
        EXPECT_FALSE(g.button(8)->btn->get<pw::Button>()->press());
        // Still 7: the refused press on level 8 stored nothing.
        EXPECT_EQ(keys::CurrentLevel.get(), 7);
    }
}

// Accepted names run from 1 to 10000 with no sign, space, leading zero or trailing letter. The
// eleven-digit name does not fit in 32 bits and has to be refused, not wrapped into some valid
// level.
TEST_F(LevelProgressTest, LevelNumbersComeFromPlainDecimalNames) {
    for (const char* bad : {"", "0", "-1", "+1", "01", "1a", " 1", "10001", "99999999999", "Level1"})
        EXPECT_FALSE(Levels::levelNumber(bad)) << '"' << bad << '"';
    EXPECT_EQ(Levels::levelNumber("1"), 1);
    EXPECT_EQ(Levels::levelNumber("20"), 20);
    EXPECT_EQ(Levels::levelNumber("10000"), 10000);
}

TEST_F(LevelProgressTest, TheManagerRecordsAndResetsThroughTheProgress) {
    pw::test::FreshInstall install;
    Grid g(levelSelectScene(6, 6), "Village");
    ASSERT_TRUE(g.manager);
    keys::Complete.set(1);
    // The argument is the number of stars; the level itself comes from the stored Complete key,
    // here 1.
    g.manager->LevelCompleted(3);
    EXPECT_EQ(readRecord("Village.dat"), record(6, 2, {3}));
    // The highest unlocked level as the grid was built (currentLevel is worked out at the next visit).
    g.manager->Completed(2);
    EXPECT_EQ(g.manager->currentLevel, 1);
    // The later result replaces the earlier one even though it is lower: level 1 goes from 3 stars
    // to 2.
    EXPECT_EQ(readRecord("Village.dat"), record(6, 2, {2}));
    g.manager->Reset();
    LevelData marked = record(6, 1);
    marked.IsGameStartedFirstTime = true;
    EXPECT_EQ(readRecord("Village.dat"), marked);
    EXPECT_EQ(g.manager->currentLevel, 1);
}

// ---- The play scene's record of a success ----------------------------------------------------

namespace {

class QuestProgressTest : public quest_test::QuestTest {
protected:
    // Plays the current quest to its success panel.
    void succeed(QuestManager* q) {
        // Success is forced by setting the achieved count to the quest's target and asking for a
        // check. The panel may come up some frames later, so up to 400 frames are run, and the
        // assertion after the loop turns a timeout into a failure.
        q->StartGame();
        q->TargetsAchieved = q->Quest[std::size_t(q->currentQuest)].Targets;
        q->CheckQuestProgress();
        for (int i = 0; i < 400 && !pw::widget::shown(q->SuccessPanel); ++i) frames(1);
        ASSERT_TRUE(pw::widget::shown(q->SuccessPanel));
    }
    void leaveAndCheck(bool home) {
        keys::Mode.set("City");
        keys::CurrentLevel.set(1);
        keys::Complete.set(1);
        // The scene is loaded after the keys are stored, so the quest manager starts with the mode
        // and level already chosen.
        QuestManager* q = load(threeQuests());
        ASSERT_TRUE(q);
        succeed(q);
        if (home) q->GotoHome();
        else q->NextQuest();
        // The city has as many levels as the play scene has quests.
        EXPECT_EQ(readRecord("City.dat"), record(3, 2, {3}));
        EXPECT_FALSE(fs::exists(dataFile("Village.dat")));
        // Leaving again (home after next, or home twice) records nothing more.
        keys::Complete.set(2);
        // Complete now names level 2, so a second recording could not go unnoticed: it would give
        // level 2 stars and open level 3.
        q->GotoHome();
        EXPECT_EQ(readRecord("City.dat"), record(3, 2, {3}));
    }
    quest_test::SceneSetup threeQuests() {
        quest_test::SceneSetup s;
        s.quests = "[" + quest_test::quest("None", 0) + ", " + quest_test::quest("None", 0) + ", " +
                   quest_test::quest("None", 0) + "]";
        return s;
    }
};

}  // namespace

// Next or home leaves the success panel: either records the won level, once.
TEST_F(QuestProgressTest, NextRecordsTheLevelOnceWithoutVisitingTheGrid) { leaveAndCheck(false); }
TEST_F(QuestProgressTest, HomeRecordsTheLevelOnceWithoutVisitingTheGrid) { leaveAndCheck(true); }

TEST_F(QuestProgressTest, NextUsesTheWorldTheGridOpened) {
    keys::Mode.set("Village");
    writeRecord("Village.dat", record(20, 5, {3, 3, 3, 3}));
    // The world is opened with 20 levels, as the grid would do it, before the play scene with its
    // 3 quests loads. Opening it again with 3 levels would put level 5 out of range.
    LevelProgress::get().open("Village", 20);
    keys::CurrentLevel.set(1);
    keys::Complete.set(5);  // beyond the play scene's 3 quests, inside the world's 20 levels
    QuestManager* q = load(threeQuests());
    ASSERT_TRUE(q);
    succeed(q);
    q->NextQuest();
    // The record follows Complete, which is 5, and not CurrentLevel, which is 1: level 5 gets its
    // stars and level 6 opens.
    EXPECT_EQ(readRecord("Village.dat"), record(20, 6, {3, 3, 3, 3, 3}));
}

TEST_F(QuestProgressTest, NothingIsRecordedWithoutASuccessOrALevel) {
    struct Case {
        const char* what;
        int complete;
        bool success;
        bool daily;
    };
    // Each row takes away one condition and leaves the others met, so an unchanged file points to
    // that condition.
    for (const Case& c : {Case{"Complete 0", 0, true, false}, Case{"no success yet", 1, false, false},
                          Case{"a daily mission", 1, true, true}}) {
        SCOPED_TRACE(c.what);
        pw::test::FreshInstall install;
        pw::Engine engine;
        keys::Mode.set("Village");
        writeRecord("Village.dat", record(3, 1));
        const std::string before = bytesOf("Village.dat");
        keys::Complete.set(c.complete);
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(quest_test::sceneJson(threeQuests())), c.what);
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        engine.frame(1.0f / 60);
        QuestManager* q = QuestManager::ins;
        ASSERT_TRUE(q);
        if (c.success) {
            q->StartGame();
            q->CheckQuestProgress();
            for (int i = 0; i < 400 && !pw::widget::shown(q->SuccessPanel); ++i) engine.frame(1.0f / 60);
            ASSERT_TRUE(pw::widget::shown(q->SuccessPanel));
        }
        // Set after the success, so the quest is won in the usual way and the flag bears on the
        // recording alone.
        q->isInDailyMission = c.daily;
        q->NextQuest();
        EXPECT_EQ(bytesOf("Village.dat"), before);
    }
}
