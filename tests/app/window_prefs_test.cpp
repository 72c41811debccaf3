// The game as a desktop player meets it: in a real window under a virtual display, by keyboard
// alone from the main menu into a level, pause, settings, the music lowered, quit, and the next
// start keeps the volume; the window carries the desktop entry's class and an icon; the desktop
// files agree with each other.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
    // A player who has seen the language panel and the tutorial.
    {
        std::ofstream init(dir / "init.json");
        init << R"({"scene": "MainMenu", "settings": {"Lang": 1, "Tutorial": 1, "CurrentLevel": 1, "Mode": "Village"},
                    "actions": [{"frames": 1}]})";
    }
    ASSERT_EQ(shell(childEnv() + "'" PAWPRINT_EXE_PATH "' --headless --script " + (dir / "init.json").string() +
                    " --data-dir " + data.string() + " > /dev/null 2>&1"),
              0);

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
    const fs::path dump = dir / "state.json";
    ASSERT_EQ(shell(childEnv() + "'" PAWPRINT_EXE_PATH "' --headless --scene MainMenu --frames 2 --data-dir " +
                    data.string() + " --dump-state " + dump.string() + " > /dev/null 2>&1"),
              0);
    const auto state = nlohmann::json::parse(slurp(dump), nullptr, false);
    ASSERT_FALSE(state.is_discarded());
    ASSERT_TRUE(state["settings"].contains("audio.music")) << state["settings"].dump();
    EXPECT_NEAR(state["settings"]["audio.music"].get<double>(), 0.6, 1e-4);
    fs::remove_all(dir);
#endif
}

}  // namespace
