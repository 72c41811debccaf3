// Play speed: the game's own headless autoplay (`pawprint --headless --autoplay`) plays the
// village's quests and then the city's, with 0, 100 and 300 extra creatures of each world's own
// kinds kept round the dog (`--crowd N`). Each world's figure is the game time it played over
// the real time that took (its menus and loads included), against real time itself: the target
// is at least 30 times real time with 100 creatures and 20 times with 300 (none for 0, which is
// printed for comparison).
//
// The game runs as its own process, as a player starts it; its closing lines give the figures.
// In the suite's smoke run it plays 20 s of the village only.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_ratio.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct WorldSpeed {
    std::string scene;
    double gameSeconds = 0, realSeconds = 0, timesRealTime = 0;
};

// Runs the game with `args` and returns what it printed on standard output (its log and errors
// go nowhere); `ok` is false when it could not be started or was killed.
std::string runGame(const std::vector<std::string>& args, bool& ok, int& exitCode) {
    ok = false;
    exitCode = -1;
    int out[2];
    if (::pipe(out) != 0) return {};
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_adddup2(&io, out[1], 1);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclose(&io, out[0]);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &io, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&io);
    ::close(out[1]);
    std::string text;
    if (spawned == 0) {
        char buf[4096];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
        int status = 0;
        ::waitpid(pid, &status, 0);
        ok = WIFEXITED(status);
        if (ok) exitCode = WEXITSTATUS(status);
    }
    ::close(out[0]);
    return text;
}

// "pawprint: autoplay speed GamePlay: 812.3 s of game in 20.10 s real, 40.4x real time, crowd 100"
std::vector<WorldSpeed> readSpeeds(const std::string& text) {
    std::vector<WorldSpeed> out;
    std::size_t at = 0;
    while ((at = text.find("pawprint: autoplay speed ", at)) != std::string::npos) {
        const std::size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end;
        char scene[64] = {};
        WorldSpeed w;
        if (std::sscanf(line.c_str(), "pawprint: autoplay speed %63[^:]: %lf s of game in %lf s real, %lfx", scene, &w.gameSeconds,
                        &w.realSeconds, &w.timesRealTime) == 4) {
            w.scene = scene;
            out.push_back(w);
        }
    }
    return out;
}

const char* worldName(const std::string& scene) {
    if (scene == "GamePlay") return "village";
    if (scene == "CityMode") return "city";
    return scene.c_str();
}

void BM_Autoplay(benchmark::State& state) {
    const int crowd = int(state.range(0));
    const std::string data = (fs::temp_directory_path() / ("pawprint-bench-play-" + std::to_string(::getpid()))).string();
    std::vector<std::string> args = {PAWPRINT_EXE_PATH, "--headless", "--autoplay", "--crowd", std::to_string(crowd), "--seed", "1",
                                     "--data-dir", data, "--content", PAWPRINT_SOURCE_DIR "/content"};
    if (pw::bench::smoke()) args.insert(args.end(), {"--scene", "GamePlay", "--seconds", "20"});
    std::vector<WorldSpeed> speeds;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove_all(data, ec);
        bool ok = false;
        int rc = -1;
        const std::string text = runGame(args, ok, rc);
        // A full run must win every quest; the smoke run stops early on purpose.
        if (!ok || (!pw::bench::smoke() && rc != 0)) {
            std::fprintf(stderr, "play_speed_bench: the autoplay with %d creatures ended with %d:\n%s\n", crowd, rc, text.c_str());
            state.SkipWithError("the autoplay did not play to its end");
            break;
        }
        speeds = readSpeeds(text);
        if (speeds.empty()) {
            state.SkipWithError("the autoplay printed no play speed");
            break;
        }
    }
    std::error_code ec;
    fs::remove_all(data, ec);
    const double target = crowd >= 300 ? 20.0 : crowd >= 100 ? 30.0 : 0.0;
    for (const WorldSpeed& w : speeds) {
        state.counters[std::string(worldName(w.scene)) + "_x"] = w.timesRealTime;
        std::printf("autoplay %s, %d creatures: %.1f s of game in %.2f s real: %.1f times real time\n", worldName(w.scene), crowd,
                    w.gameSeconds, w.realSeconds, w.timesRealTime);
        if (target > 0)
            pw::bench::reportRatio(std::string("autoplay ") + worldName(w.scene) + " game time, " + std::to_string(crowd) + " creatures",
                                   "real time", w.timesRealTime, target, true);
    }
}

}  // namespace

int main(int argc, char** argv) {
    for (int crowd : {0, 100, 300})
        benchmark::RegisterBenchmark("BM_Autoplay", BM_Autoplay)->Arg(crowd)->Iterations(1)->Unit(benchmark::kSecond);
    return pw::bench::runWithRatios(argc, argv, {});
}
