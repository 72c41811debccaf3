// The windowed front end run as a player would start it: under a virtual display with Mesa's
// software OpenGL it renders the test scene into a PNG that shows what the scene holds; without a
// display it says what is missing and how to run headless.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/render/render_world.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace pw;

namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;
};

// Runs a program with arguments as given (no shell), with some variables set and some removed.
RunResult run(const std::vector<std::string>& args, const std::vector<std::string>& setEnv,
              const std::vector<std::string>& dropEnv, const fs::path& outFile) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        std::string key = kv.substr(0, kv.find('='));
        bool drop = false;
        for (auto& d : dropEnv) drop |= key == d;
        for (auto& s : setEnv) drop |= key == s.substr(0, s.find('='));
        if (!drop) env.push_back(kv);
    }
    env.insert(env.end(), setEnv.begin(), setEnv.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    RunResult r;
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], &fa, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&fa);
    std::ifstream in(outFile);
    std::stringstream ss;
    ss << in.rdbuf();
    r.output = ss.str();
    return r;
}

fs::path tempDir(const char* what) {
    fs::path d = fs::temp_directory_path() / (std::string("pawprint-") + what + "-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
}

// Child processes of a sanitizer build would report the GL driver's own leaks.
std::vector<std::string> childEnv(std::vector<std::string> env) {
#ifdef PAWPRINT_SANITIZE
    env.push_back("ASAN_OPTIONS=detect_leaks=0");
#endif
    return env;
}

struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> px;
    bool load(const fs::path& p) {
        int n = 0;
        unsigned char* d = stbi_load(p.c_str(), &w, &h, &n, 3);
        if (!d) return false;
        px.assign(d, d + std::size_t(w) * std::size_t(h) * 3);
        stbi_image_free(d);
        return true;
    }
    const unsigned char* at(int x, int y) const { return &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 3]; }
};

// No display: none named, a display server that is not there, or an SDL video driver that draws
// nowhere (even with DISPLAY set). Each exits 3 at once with the hint, instead of running a window
// no one sees.
TEST(FrontEnd, WithoutADisplayItSaysWhatIsMissingAndHowToRunHeadless) {
    struct Case {
        const char* name;
        std::vector<std::string> set;
    };
    const Case cases[] = {
        {"nothing set", {}},
        {"x11 driver, no DISPLAY", {"SDL_VIDEODRIVER=x11"}},
        {"offscreen driver", {"SDL_VIDEODRIVER=offscreen"}},
        {"dummy driver", {"SDL_VIDEODRIVER=dummy"}},
        {"offscreen driver with DISPLAY set", {"SDL_VIDEODRIVER=offscreen", "DISPLAY=:0"}},
    };
    fs::path dir = tempDir("nodisplay");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunResult r = run({PAWPRINT_EXE_PATH, "--scene", "RenderTest", "--frames", "5", "--data-dir", (dir / "data").string()},
                          childEnv(c.set), {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}, dir / "out.txt");
        EXPECT_EQ(r.exitCode, 3) << r.output;
        EXPECT_NE(r.output.find("no display"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
        EXPECT_EQ(r.output.find("XDG_RUNTIME_DIR"), std::string::npos) << r.output;
    }
    fs::remove_all(dir);
}

TEST(FrontEnd, ScreenshotOfTheTestSceneShowsItsObjectsAndPanels) {
#ifndef PAWPRINT_XVFB_RUN
    GTEST_SKIP() << "xvfb-run is not installed (scripts/test installs xvfb)";
#else
    fs::path dir = tempDir("screenshot");
    fs::path png = dir / "out.png";
    RunResult r = run({PAWPRINT_XVFB_RUN, "-a", "-s", "-screen 0 1280x720x24", PAWPRINT_EXE_PATH, "--screenshot",
                       png.string(), "--frames", "30", "--scene", "RenderTest", "--size", "1280x720", "--data-dir",
                       (dir / "data").string()},
                      childEnv({"LIBGL_ALWAYS_SOFTWARE=1"}), {}, dir / "out.txt");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    Image img;
    ASSERT_TRUE(img.load(png)) << "no readable PNG at " << png << "\n" << r.output;
    ASSERT_EQ(img.w, 1280);
    ASSERT_EQ(img.h, 720);

    // Not one flat colour: many distinct colours across the picture.
    std::vector<int> seen;
    for (int y = 0; y < img.h; y += 7)
        for (int x = 0; x < img.w; x += 7) {
            const unsigned char* p = img.at(x, y);
            int key = (p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3);
            if (std::find(seen.begin(), seen.end(), key) == seen.end()) seen.push_back(key);
        }
    EXPECT_GT(seen.size(), 50u);

    // Where the scene puts things, computed with the same camera and layout headless.
    Engine e;
    e.setContentDir(PAWPRINT_SOURCE_DIR "/content");
    Screen::setSize(1280, 720);
    ASSERT_TRUE(e.loadSceneNow("RenderTest"));
    e.frame(1.0f / 60);
    RenderWorld& world = e.service<RenderWorld>();
    CameraView cam = world.activeCamera();
    SceneObject* marker = e.find("Marker");
    ASSERT_TRUE(marker);
    Vec4 clip = projectionMatrix(cam, 1280.0f / 720.0f) * viewMatrix(cam) * Vec4(marker->transform().position(), 1);
    int mx = int((clip.x / clip.w * 0.5f + 0.5f) * 1280), my = int((0.5f - clip.y / clip.w * 0.5f) * 720);
    ASSERT_TRUE(mx > 0 && mx < 1280 && my > 0 && my < 720) << mx << "," << my;
    const unsigned char* red = img.at(mx, my);
    EXPECT_GT(red[0], 150) << "marker at " << mx << "," << my;
    EXPECT_LT(red[1], 70);
    EXPECT_LT(red[2], 70);

    // The status panel's colour (#203040) fills its rectangle where no label covers it.
    SceneObject* panel = e.find("HUD/StatusPanel");
    ASSERT_TRUE(panel);
    Rect pr = panel->get<UiRect>()->screenRect();
    int match = 0, total = 0;
    for (int y = int(720 - pr.yMax()) + 2; y < int(720 - pr.y) - 2; y += 3)
        for (int x = int(pr.x) + 2; x < int(pr.xMax()) - 2; x += 3) {
            const unsigned char* p = img.at(x, y);
            ++total;
            match += std::abs(p[0] - 0x20) <= 2 && std::abs(p[1] - 0x30) <= 2 && std::abs(p[2] - 0x40) <= 2;
        }
    ASSERT_GT(total, 100);
    EXPECT_GT(match, total / 2) << match << " of " << total << " pixels in the panel have its colour";
    // And outside the panel, just below it, the world shows instead.
    const unsigned char* below = img.at(int(pr.x) + 20, int(720 - pr.y) + 20);
    EXPECT_FALSE(std::abs(below[0] - 0x20) <= 2 && std::abs(below[1] - 0x30) <= 2 && std::abs(below[2] - 0x40) <= 2);
    fs::remove_all(dir);
#endif
}

}  // namespace
