// Recorded runs played back: a scripted headless run and a run fed as a window feeds the input
// kit both replay to the same state dump, byte for byte, every time; a damaged recording is a
// clear error.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <SDL2/SDL.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/core/scene_object.h"
#include "platform/input/input.h"
#include "platform/input/input_recording.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "test_data_dir.h"
#include "scenarios/pawprint_run.h"

namespace fs = std::filesystem;
using namespace pw;

namespace {

using pw::test::Outcome;
using pw::test::pawprint;
using pw::test::slurp;

// The dump without its wall-clock line: the part two runs of the same input must share.
std::string comparable(const fs::path& f) {
    std::string text = slurp(f), out;
    std::istringstream in(text);
    // getline drops the newline, so it is put back on each kept line. The prefix test includes the
    // two-space indent, so only a key at the top level of the dump is left out; a deeper one with
    // the same name would still be compared.
    for (std::string line; std::getline(in, line);)
        if (line.rfind("  \"wallClock\":", 0) != 0) out += line + "\n";
    return out;
}

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// Fixture whose directory holds the recordings, dumps and data directories of a test. replay
// derives its file names from `name`, so two replays in one test need different names, or the
// second would start on the data of the first.
class RecordReplay : public ::testing::Test {
protected:
    void SetUp() override { dir = test::dataDir(); }
    // Replays `rec` in a fresh data directory and returns the comparable dump.
    std::string replay(const fs::path& rec, const std::string& name) {
        // No scene, seed or script is passed: the recording has to supply them.
        Outcome r = pawprint("--replay " + q(rec) + " --data-dir " + q(dir / ("data-" + name)) + " --dump-state " +
                             q(dir / (name + ".json")));
        // An EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns a string.
        EXPECT_EQ(r.code, 0) << r.output;
        return comparable(dir / (name + ".json"));
    }
    fs::path dir;
};

TEST_F(RecordReplay, AScriptedRunAndItsReplaysDumpTheSameStateByteForByte) {
    const fs::path script = fs::path(PAWPRINT_SOURCE_DIR) / "tests" / "scenarios" / "player_park.json";
    Outcome r = pawprint("--headless --scene PlayerPark --seed 4242 --data-dir " + q(dir / "data-rec") + " --script " +
                         q(script) + " --record " + q(dir / "run.rec") + " --dump-state " + q(dir / "run.json"));
    ASSERT_EQ(r.code, 0) << r.output;
    const std::string recorded = comparable(dir / "run.json");
    // slurp gives an empty string for a file that cannot be read, and empty dumps would all
    // compare equal; this makes sure there is real content to compare.
    ASSERT_NE(recorded.find("\"wallet\""), std::string::npos);
    // Shows that the line comparable leaves out is really written with that indent, so the filter
    // has something to remove.
    EXPECT_NE(slurp(dir / "run.json").find("\n  \"wallClock\": "), std::string::npos);

    const std::string first = replay(dir / "run.rec", "replay1");
    const std::string second = replay(dir / "run.rec", "replay2");
    EXPECT_EQ(first, recorded);
    EXPECT_EQ(second, first);
    auto doc = nlohmann::json::parse(first);
    // The replays were started without --seed, so 4242 can only have come through the recording.
    EXPECT_EQ(doc["random"]["seed"], 4242);
    EXPECT_EQ(doc["state"]["GamePlay"]["drinks"], 1);  // the script's presses played again
}

// A run fed as the window feeds the kit (SDL events, uneven real-time steps), recorded in this
// process without a window, then replayed headless by the game twice.
TEST_F(RecordReplay, AWindowStyleRunReplaysTwiceToTheSameDump) {
    const fs::path rec = dir / "hands.rec";
    // Both outlive the engine's block: okCentre is needed after the click has removed the button,
    // and startPos is compared with the replayed dump at the end.
    Vec2 startPos(0), okCentre(0);
    {
        Engine e;
        const char* content = std::getenv("PAWPRINT_CONTENT");
        e.setContentDir(content ? fs::path(content) : fs::path(PAWPRINT_SOURCE_DIR) / "content");
        // Seeded before the scene loads, so that random draws made during loading already follow
        // from 777.
        Random::seed(777);
        RecordingHeader h = captureRecordingHeader(e, "PlayerPark", 1.0 / 60);
        std::vector<std::string> errors;
        ASSERT_TRUE(e.loadSceneNow("PlayerPark", &errors)) << (errors.empty() ? "" : errors.front());
        InputService& in = e.service<InputService>();
        InputRecorder recorder;
        std::string why;
        ASSERT_TRUE(recorder.open(rec, h, why)) << why;
        // Attached after the load but before the first frame, so the recording covers all 420
        // frames and each event sent below.
        in.startRecording(&recorder);
        SceneObject* ok = e.find("HUD/InstructionPanel/OkButton");
        ASSERT_NE(ok, nullptr);
        okCentre = ok->get<UiRect>()->screenRect().center();
        auto send = [&](SDL_Event ev) { in.handleSdlEvent(ev); };
        auto key = [&](SDL_Scancode c, bool down) {
            SDL_Event ev{};
            ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            ev.key.keysym.scancode = c;
            send(ev);
        };
        auto click = [&](Vec2 p, bool down) {
            SDL_Event ev{};
            ev.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            ev.button.button = SDL_BUTTON_LEFT;
            ev.button.x = int(p.x);
            ev.button.y = int(float(Screen::height()) - p.y);  // SDL counts from the top
            send(ev);
        };
        auto look = [&](int dx) {
            SDL_Event ev{};
            ev.type = SDL_MOUSEMOTION;
            ev.motion.x = 900;
            ev.motion.y = 500;
            ev.motion.xrel = dx;
            send(ev);
        };
        // Events are sent before e.frame, so a frame runs with the input of its own number. Press
        // and release of the click are two frames apart, and the start position is read at frame
        // 60 just before W goes down, which is then held for 270 frames.
        for (int f = 0; f < 420; ++f) {
            if (f == 30) click(okCentre, true);
            if (f == 32) click(okCentre, false);
            if (f == 60) startPos = Vec2(e.find("Dog")->transform().position().x, e.find("Dog")->transform().position().z);
            if (f == 60) key(SDL_SCANCODE_W, true);
            if (f == 150) key(SDL_SCANCODE_SPACE, true);
            if (f == 156) key(SDL_SCANCODE_SPACE, false);
            // Thirty uneven mouse steps, 3 on even and 6 on odd frames: 15 * 3 + 15 * 6 = 135
            // units in all.
            if (f >= 200 && f < 230) look(f % 2 ? 6 : 3);
            if (f == 240) key(SDL_SCANCODE_A, true);
            if (f == 270) key(SDL_SCANCODE_A, false);
            if (f == 330) key(SDL_SCANCODE_W, false);
            // The steps repeat as 0.02, 0.0111, 0.0161, 0.0161 s, and none equals the 1/60 given
            // to the header, so a replay that ignored the recorded steps would drift away from
            // this run.
            e.frame(f % 4 == 0 ? 1.0f / 50 : (f % 4 == 1 ? 1.0f / 90 : 0.0161f));  // a real clock's steps
        }
        // Detached before closing, so the input kit no longer holds a recorder whose file is
        // finished.
        in.startRecording(nullptr);
        ASSERT_TRUE(recorder.close(why)) << why;
        EXPECT_FALSE(e.find("HUD/InstructionPanel"));  // the click reached the button
    }
    const std::string first = replay(rec, "hands1");
    const std::string second = replay(rec, "hands2");
    // The recording process wrote no dump, so the replays are compared with each other here and
    // with the played run through the checks below.
    EXPECT_EQ(second, first);

    // The replay played the hands: the panel went and the dog walked off.
    auto doc = nlohmann::json::parse(first);
    // Starts as true, so a dump that does not list the panel at all fails the test as well.
    bool panelShown = true;
    Vec3 dog(0);
    for (const auto& o : doc["objects"]) {
        if (o["path"] == "HUD/InstructionPanel") panelShown = o["activeInHierarchy"].get<bool>();
        if (o["path"] == "Dog") dog = Vec3(o["position"][0].get<float>(), o["position"][1].get<float>(), o["position"][2].get<float>());
    }
    EXPECT_FALSE(panelShown);
    // Measured on the ground plane, x and z, so that a change in height does not count as walking.
    EXPECT_GT(glm::length(Vec2(dog.x, dog.z) - startPos), 3.0f) << dog.x << " " << dog.z;
    EXPECT_EQ(doc["clock"]["frame"], 420);
}

TEST_F(RecordReplay, ADamagedOrMismatchedRecordingExitsTwoWithAReason) {
    Outcome r = pawprint("--headless --scene EngineTest --frames 30 --data-dir " + q(dir / "d0") + " --record " + q(dir / "ok.rec"));
    ASSERT_EQ(r.code, 0) << r.output;
    const std::string ok = slurp(dir / "ok.rec");
    // The temporary stream closes at the end of its statement, so the file is complete before its
    // path is returned for the command line.
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / name, std::ios::binary) << text;
        return dir / name;
    };
    // `says` need only occur somewhere in the output. The cases naming ok.rec use the intact
    // recording and must fail on the extra option alone.
    struct Case {
        std::string args;
        std::string says;
    } cases[] = {
        {"--replay " + q(write("cut.rec", ok.substr(0, ok.size() / 2))), "cannot replay"},
        {"--replay " + q(write("png.rec", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR")), "not"},
        {"--replay " + q(write("empty.rec", "")), "empty"},
        {"--replay " + q(dir / "ok.rec") + " --scene PlayerPark", "--scene comes from the recording"},
        {"--replay " + q(dir / "ok.rec") + " --frames 5", "--frames comes from the recording"},
        {"--replay " + q(dir / "missing.rec"), "missing.rec"},
    };
    for (const auto& c : cases) {
        Outcome o = pawprint("--data-dir " + q(dir / "d1") + " " + c.args);
        // A crash would come back from pawprint as -1, so 2 means the program itself refused the
        // recording.
        EXPECT_EQ(o.code, 2) << c.args << "\n" << o.output;
        EXPECT_NE(o.output.find(c.says), std::string::npos) << c.args << "\n" << o.output;
    }
}

}  // namespace
