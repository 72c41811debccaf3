// The game as a desktop player meets it: in a real window under a virtual display, by keyboard
// alone and by game controller alone from the main menu into a level, pause, settings, the music
// lowered, quit, and the next start keeps the volume; the pictures taken on the way show every
// text inside its panel at the interface scales; the window carries the desktop entry's class and
// an icon; the desktop files agree with each other.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& f) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path tempDir(const char* what) {
    fs::path d = fs::temp_directory_path() / (std::string("pawprint-") + what + "-" + std::to_string(::getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

int shell(const std::string& cmd) {
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Child processes of a sanitizer build would report the GL driver's own leaks.
std::string childEnv() {
    std::string env = "env -u PAWPRINT_DATA_DIR LIBGL_ALWAYS_SOFTWARE=1 PAWPRINT_CONTENT=" PAWPRINT_SOURCE_DIR "/content ";
#ifdef PAWPRINT_SANITIZE
    env += "ASAN_OPTIONS=detect_leaks=0 ";
#endif
    return env;
}

// A data directory of a player who has seen the language panel and the tutorial, with more
// settings of the test's own (JSON members, e.g. "\"interface.scale\": 0.75").
void seasonedPlayer(const fs::path& dir, const fs::path& data, const std::string& moreSettings = "") {
    {
        std::ofstream init(dir / "init.json");
        init << R"({"scene": "MainMenu", "settings": {"Lang": 1, "Tutorial": 1, "CurrentLevel": 1, "Mode": "Village")"
             << (moreSettings.empty() ? "" : ", " + moreSettings) << R"(}, "actions": [{"frames": 1}]})";
    }
    ASSERT_EQ(shell(childEnv() + "'" PAWPRINT_EXE_PATH "' --headless --script " + (dir / "init.json").string() +
                    " --data-dir " + data.string() + " > /dev/null 2>&1"),
              0);
}

// The music volume the next start of the game reads from the store; negative when none is stored.
double storedMusicVolume(const fs::path& dir, const fs::path& data) {
    const fs::path dump = dir / "state.json";
    if (shell(childEnv() + "'" PAWPRINT_EXE_PATH "' --headless --scene MainMenu --frames 2 --data-dir " + data.string() +
              " --dump-state " + dump.string() + " > /dev/null 2>&1") != 0)
        return -1;
    const auto state = nlohmann::json::parse(slurp(dump), nullptr, false);
    if (state.is_discarded() || !state["settings"].contains("audio.music") || !state["settings"]["audio.music"].is_number())
        return -1;
    return state["settings"]["audio.music"].get<double>();
}

TEST(DesktopFiles, EntryIconsAndListingAgree) {
    const fs::path pkg = fs::path(PAWPRINT_SOURCE_DIR) / "packaging";
    const std::string meta = slurp(pkg / "io.pawprint.Pawprint.metainfo.xml");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(meta, m, std::regex("<id>([^<]+)</id>")));
    const std::string id = m[1];
    const fs::path entry = pkg / (id + ".desktop");
    ASSERT_TRUE(fs::exists(entry)) << "the desktop entry is named after the AppStream id " << id;
    EXPECT_NE(meta.find("<launchable type=\"desktop-id\">" + id + ".desktop</launchable>"), std::string::npos);
    const std::string desktop = slurp(entry);
    EXPECT_NE(desktop.find("StartupWMClass=Pawprint\n"), std::string::npos);
    EXPECT_NE(desktop.find("Icon=" + id + "\n"), std::string::npos);
    EXPECT_EQ(meta.find("LicenseRef-proprietary"), std::string::npos);
    EXPECT_NE(meta.find("<screenshots>"), std::string::npos);
    for (const char* size : {"64x64", "128x128", "256x256"}) EXPECT_TRUE(fs::exists(pkg / "icons" / size / (id + ".png"))) << size;
    EXPECT_TRUE(fs::exists(pkg / "icons" / (id + ".svg")));
    EXPECT_TRUE(fs::exists(fs::path(PAWPRINT_SOURCE_DIR) / "content/textures/app_icon.png"));
}

TEST(WindowFlow, KeyboardAloneLowersTheMusicAndTheNextStartKeepsIt) {
#if !defined(PAWPRINT_XVFB_RUN) || !defined(PAWPRINT_XDOTOOL)
    GTEST_SKIP() << "xvfb-run or xdotool is not installed (scripts/test installs both)";
#else
#if defined(PAWPRINT_SANITIZE)
    GTEST_SKIP() << "a flow timed by real keystrokes: the plain build runs it, the sanitizer build is too slow for it";
#endif
    const fs::path dir = tempDir("window-flow");
    const fs::path data = dir / "data";
    seasonedPlayer(dir, data);

    const fs::path out = dir / "flow.txt";
    const int rc = shell(childEnv() + "'" PAWPRINT_XVFB_RUN "' -a -s '-screen 0 1280x720x24' bash " PAWPRINT_SOURCE_DIR
                         "/tests/app/window_keyboard_flow.sh '" PAWPRINT_EXE_PATH "' " + data.string() + " > " +
                         out.string() + " 2>&1");
    const std::string flow = slurp(out);
    const std::string game = slurp(data / "window.log");
    ASSERT_EQ(rc, 0) << flow << game;
    EXPECT_NE(flow.find("game exit 0"), std::string::npos) << flow << game;
    EXPECT_NE(flow.find("WM_CLASS(STRING) = \"Pawprint\", \"Pawprint\""), std::string::npos) << flow;
    EXPECT_NE(flow.find("Icon (64 x 64)"), std::string::npos) << flow;
    EXPECT_NE(game.find("loaded scene \"GamePlay\""), std::string::npos) << "never reached the level:\n" << game;
    int shots = 0;
    if (fs::is_directory(data / "screenshots"))
        for ([[maybe_unused]] const auto& f : fs::directory_iterator(data / "screenshots")) ++shots;
    EXPECT_EQ(shots, 2) << game;

    // Start again: the lowered music volume is what the store holds.
    EXPECT_NEAR(storedMusicVolume(dir, data), 0.6, 1e-4);
    fs::remove_all(dir);
#endif
}

// The same by game controller: a virtual one that SDL announces and feeds through the window's
// event queue (--pad-script), read by the game as any pad is. Its pictures (the main menu, play,
// the pause menu and the settings) each come with the game's check of that frame's layout.
class PadFlow : public ::testing::TestWithParam<const char*> {};

TEST_P(PadFlow, ControllerAloneLowersTheMusicEveryTextInsideItsPanel) {
#if !defined(PAWPRINT_XVFB_RUN)
    GTEST_SKIP() << "xvfb-run is not installed (scripts/test installs it)";
#else
    const std::string scale = GetParam();
    const fs::path dir = tempDir(("pad-flow-" + scale).c_str());
    const fs::path data = dir / "data";
    seasonedPlayer(dir, data, "\"interface.scale\": " + scale);
    const fs::path log = dir / "window.log";
    const int rc = shell(childEnv() + "timeout 240 '" PAWPRINT_XVFB_RUN "' -a -s '-screen 0 1280x720x24' '" PAWPRINT_EXE_PATH
                         "' --scene MainMenu --size 1280x720 --data-dir " + data.string() +
                         " --pad-script " PAWPRINT_SOURCE_DIR "/tests/app/pad_scripts/window_flow.json > " + log.string() +
                         " 2>&1");
    const std::string game = slurp(log);
    ASSERT_EQ(rc, 0) << "the flow did not end by its own Quit:\n" << game;
    EXPECT_NE(game.find("game controller connected: Pawprint virtual controller"), std::string::npos) << game;
    EXPECT_NE(game.find("loaded scene \"GamePlay\""), std::string::npos) << "never reached the level:\n" << game;

    // Four pictures, each with its layout line at this scale and nothing crossing.
    const std::regex layout("layout of (\\S+): (\\d+) texts, (\\d+) crossing their panels, UI scale ([0-9.]+)");
    int pictures = 0;
    for (auto it = std::sregex_iterator(game.begin(), game.end(), layout); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        ++pictures;
        EXPECT_TRUE(fs::exists(m[1].str())) << m[1];
        EXPECT_GT(std::stoi(m[2]), 0) << m[0];
        EXPECT_EQ(m[3], "0") << m[0] << "\n" << game;
        EXPECT_DOUBLE_EQ(std::stod(m[4]), std::stod(scale)) << m[0];
    }
    EXPECT_EQ(pictures, 4) << game;
    // Start again: the lowered music volume is what the store holds.
    EXPECT_NEAR(storedMusicVolume(dir, data), 0.6, 1e-4);
    fs::remove_all(dir);
#endif
}

INSTANTIATE_TEST_SUITE_P(UiScales, PadFlow, ::testing::Values("0.75", "1.0", "2.0"), [](const auto& info) {
    // Scale075, Scale100, Scale200: the scale in hundredths
    std::string hundredths = std::to_string(std::lround(std::stod(info.param) * 100));
    return "Scale" + std::string(hundredths.size() < 3 ? 3 - hundredths.size() : 0, '0') + hundredths;
});

}  // namespace
