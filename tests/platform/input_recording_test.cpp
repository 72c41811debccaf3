// Recorded input: what the kit takes in from every source is written frame by frame and, played
// back into a fresh engine, gives the game the same readings every frame; a damaged or foreign
// file is refused with its line and reason.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <sstream>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/input/input.h"
#include "platform/input/input_recording.h"
#include "platform/input/joystick.h"
#include "platform/input/touch_button.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_rect.h"
#include "test_data_dir.h"

using namespace pw;
namespace fs = std::filesystem;

namespace {

// An on-screen stick at the left bottom and a "Jump" button at the right bottom.
void addControls() {
    SceneObject* canvas = createObject("Controls");
    canvas->add<Canvas>();
    SceneObject* stick = createObject("Stick", canvas);
    auto* r = stick->add<UiRect>();
    // Equal anchors pin the rectangle to one point, so position is an offset from that corner and
    // size is the full size.
    r->anchorMin = r->anchorMax = Vec2(0, 0);
    r->position = Vec2(200, 200);
    r->size = Vec2(200, 200);
    stick->add<Joystick>()->radius = 80;
    SceneObject* jump = createObject("Jump", canvas);
    auto* jr = jump->add<UiRect>();
    jr->anchorMin = jr->anchorMax = Vec2(1, 0);
    // On a 1920 wide screen this centre is at x = 1770, the spot handsAt() presses for Jump.
    jr->position = Vec2(-150, 150);
    jr->size = Vec2(120, 120);
    jump->add<TouchButton>()->buttonName = "Jump";
}

// Everything the game can read from the kit in one frame, as text.
std::string readings() {
    std::ostringstream s;
    // Nine significant digits tell any two different floats apart, so comparing these texts is as
    // strict as comparing the values.
    s.precision(9);
    // The eased value depends on earlier frames and their steps, so a wrong step in a replay shows
    // here even when the raw value agrees.
    for (const char* a : {"Horizontal", "Vertical", "Mouse X", "Mouse Y", "Mouse ScrollWheel"})
        s << a << '=' << Input::getAxis(a) << '/' << Input::getAxisRaw(a) << ' ';
    // Three digits follow each name: held, went down, went up. The first frame of a press reads
    // 110 and the frame after its release 001.
    for (const char* b : {"Jump", "Fire1", "Fire2", "Submit"})
        s << b << '=' << Input::getButton(b) << Input::getButtonDown(b) << Input::getButtonUp(b) << ' ';
    for (Key k : {Key::W, Key::Space, Key::A, Key::Mouse0}) s << Input::getKey(k) << Input::getKeyDown(k);
    s << " mouse=" << Input::mousePosition().x << ',' << Input::mousePosition().y;
    for (int i = 0; i < Input::touchCount(); ++i) {
        Touch t = Input::getTouch(i);
        s << " touch" << t.fingerId << '@' << t.position.x << ',' << t.position.y << ':' << int(t.phase);
    }
    // Pause and screen size are part of the text because the recording carries them as events too.
    s << " paused=" << Engine::current().paused() << " screen=" << Screen::width() << 'x' << Screen::height();
    return s.str();
}

SDL_Event key(SDL_Scancode code, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = code;
    return e;
}
// SDL counts y from the top of the window, and a positive dy is a downward move.
SDL_Event mouseMove(int x, int y, int dx, int dy) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = dx;
    e.motion.yrel = dy;
    return e;
}
SDL_Event mouseButton(int x, int y, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}
// SDL gives finger positions as fractions of the window from its top left, so callers write 1 - y
// / 1080 for a height measured from the bottom.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}
SDL_Event padAxis(SDL_GameControllerAxis a, Sint16 v) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = Uint8(a);
    e.caxis.value = v;
    return e;
}
SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// The events a player's hands give in frame `f` of the played run.
std::vector<SDL_Event> handsAt(int f) {
    // Frames without a case return an empty list, which leaves stretches where the recording has
    // no device event to store.
    std::vector<SDL_Event> ev;
    switch (f) {
        case 1: ev = {key(SDL_SCANCODE_W, true), mouseMove(300, 400, 12, -7)}; break;
        case 3: ev = {mouseMove(310, 390, 10, 10), key(SDL_SCANCODE_SPACE, true)}; break;
        // The pad axis stays at about -0.92 until frame 12 sets it to 0, so it is held along with
        // the on-screen stick from frame 6 to 10.
        case 4: ev = {key(SDL_SCANCODE_SPACE, false), padAxis(SDL_CONTROLLER_AXIS_LEFTX, -30000)}; break;
        case 6: ev = {finger(SDL_FINGERDOWN, 77, 200.0f / 1920, 1.0f - 200.0f / 1080)}; break;  // on the stick
        case 7: ev = {finger(SDL_FINGERMOTION, 77, 260.0f / 1920, 1.0f - 230.0f / 1080)}; break;
        // As fractions, these positions keep their place relative to the window after frame 5 has
        // shrunk it to 1280 by 720.
        case 8: ev = {finger(SDL_FINGERDOWN, 78, (1920.0f - 150) / 1920, 1.0f - 150.0f / 1080)}; break;  // on Jump
        // The finger moves by (60, 30) in 1920 by 1080 units, about 67 long and under the stick's
        // radius of 80, so the axes take in-between values and not just full deflection.
        case 10: ev = {finger(SDL_FINGERUP, 78, (1920.0f - 150) / 1920, 1.0f - 150.0f / 1080),
                       finger(SDL_FINGERUP, 77, 260.0f / 1920, 1.0f - 230.0f / 1080)}; break;
        case 12: ev = {mouseButton(640, 360, true), padAxis(SDL_CONTROLLER_AXIS_LEFTX, 0)}; break;
        case 13: ev = {mouseButton(650, 350, false), key(SDL_SCANCODE_W, false)}; break;
        // The key goes down and the focus is lost before the same frame runs, so the order of
        // events inside one frame has to survive the recording.
        case 15: ev = {key(SDL_SCANCODE_A, true), windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}; break;
        default: break;
    }
    return ev;
}

TEST(InputRecording, ARunFedAsTheWindowFeedsItReplaysToTheSameReadingsEveryFrame) {
    const fs::path file = test::dataDir() / "hands.rec";
    // Steps as a window's real clock gives them: uneven.
    auto stepOf = [](int f) { return f % 3 == 0 ? 1.0f / 30 : (f % 3 == 1 ? 1.0f / 75 : 0.013f); };
    // The last scripted change comes at frame 18, so frame 19 checks one more frame after the
    // resume.
    const int kFrames = 20;
    std::vector<std::string> played;
    {
        // The scope ends this engine before a replay engine is created, so the two never exist
        // side by side.
        Engine e;
        Random::seed(99);
        e.settings().setInt("Level", 3);
        e.settings().setFloat("Volume", 0.3f);
        e.wallet().set("coins", 250);
        addControls();
        // The header is taken after the seed, settings and wallet are set and before the first
        // frame, so it holds the state the run starts from. The 1/60 is only a nominal frame time;
        // the real steps are stored with the frames.
        RecordingHeader h = captureRecordingHeader(e, "Controls", 1.0 / 60);
        InputRecorder rec;
        std::string why;
        ASSERT_TRUE(rec.open(file, h, why)) << why;
        InputService& in = e.service<InputService>();
        in.startRecording(&rec);
        for (int f = 0; f < kFrames; ++f) {
            // Input goes in before e.frame(), so it belongs to frame f. The replay loop keeps the
            // same order.
            for (const SDL_Event& ev : handsAt(f)) in.handleSdlEvent(ev);
            if (f == 5) Screen::setSize(1280, 720);   // the window resized
            // Half a tenth of a second outlasts frames 9 and 10 (1/30 + 1/75 = 0.047 s) and runs
            // out with frame 11's 0.013 s. The end of the hold thus depends on the uneven steps
            // being replayed exactly.
            if (f == 9) in.holdAxis("Horizontal", 0.5f, 0.05f);  // automation mixes in
            if (f == 11) in.touchAt(Vec2(100, 100));
            // Frames 16 and 17 run paused; frame 18 is the first to run again.
            if (f == 16) e.setPaused(true);
            if (f == 18) e.setPaused(false);
            e.frame(stepOf(f));
            played.push_back(readings());
        }
        // The service was given a plain pointer to the recorder, so it is detached before the
        // recorder is closed and goes out of scope.
        in.startRecording(nullptr);
        ASSERT_TRUE(rec.close(why)) << why;
        // Frames in which nothing happened count as well.
        EXPECT_EQ(rec.frames(), kFrames);
    }

    std::string why;
    auto recording = readRecording(file, why);
    ASSERT_TRUE(recording) << why;
    EXPECT_EQ(recording->frameCount, kFrames);
    EXPECT_EQ(recording->header.seed, 99u);
    EXPECT_EQ(recording->header.scene, "Controls");

    // The second pass shows that playing a recording does not use it up or change it.
    for (int pass = 0; pass < 2; ++pass) {
        // Declared before the engine, so it is in place when the engine starts and is destroyed
        // only after it.
        test::FreshInstall fresh;
        Engine e;
        applyRecordingHeader(e, recording->header);
        EXPECT_EQ(Random::currentSeed(), 99u);
        EXPECT_EQ(e.settings().getInt("Level"), 3);
        EXPECT_EQ(e.settings().getFloat("Volume"), 0.3f);
        // The whole snapshot is compared, so a currency left over from elsewhere would fail as
        // well.
        EXPECT_EQ(e.wallet().snapshot(), (std::vector<std::pair<std::string, std::int64_t>>{{"coins", 250}}));
        // The recording holds input and not objects, so the same controls must be built again for
        // the fingers to land on.
        addControls();
        InputService& in = e.service<InputService>();
        in.setReplaying(true);
        std::size_t next = 0;
        // Not every frame need have an entry; when there is none for f, the last step stays in
        // force.
        float dt = 0;
        for (int f = 0; f < kFrames; ++f) {
            // A device that speaks during a replay is not heard.
            in.handleSdlEvent(key(SDL_SCANCODE_SPACE, true));
            // One forward cursor is enough because parseRecording() refuses frame numbers that do
            // not rise.
            if (next < recording->frames.size() && recording->frames[next].index == f) {
                dt = recording->frames[next].dt;
                for (const InputEvent& ev : recording->frames[next].events) ASSERT_TRUE(in.replay(ev, &why)) << why;
                ++next;
            }
            // Compared exactly, since the tiniest difference in a step would add up in eased axes
            // and timed holds.
            EXPECT_EQ(dt, stepOf(f)) << "frame " << f;
            e.frame(dt);
            EXPECT_EQ(readings(), played[std::size_t(f)]) << "pass " << pass << ", frame " << f;
        }
    }
}

TEST(InputRecording, EveryEventKindReadsBackBitForBit) {
    using K = InputEvent::Kind;
    // Each event starts from a fresh default, so reusing the variable e below carries no field
    // over from the kind before.
    auto ev = [](K k) {
        InputEvent e;
        e.kind = k;
        return e;
    };
    std::vector<InputEvent> events;
    {
        InputEvent e = ev(K::Key); e.code = int(Key::LeftShift); e.on = true; events.push_back(e);
        e = ev(K::MouseButton); e.code = 2; e.on = true; events.push_back(e);
        e = ev(K::MousePosition); e.point = Vec2(0.1f, 1079.999f); events.push_back(e);
        // Tiny values and fractions such as -1/3 would be lost if numbers were written with a
        // fixed count of decimals.
        e = ev(K::MouseMotion); e.point = Vec2(-3.0e-7f, 12.5f); events.push_back(e);
        e = ev(K::MouseWheel); e.value = -1.0f / 3; events.push_back(e);
        e = ev(K::PadAxis); e.code = int(PadAxis::TriggerRight); e.value = 0.70001f; events.push_back(e);
        e = ev(K::PadButton); e.code = int(PadButton::DpadRight); events.push_back(e);
        // This id is negative and needs more than 32 bits, so narrowing it to an int anywhere on
        // the way would show.
        e = ev(K::TouchDown); e.id = -9'000'000'000'000LL; e.point = Vec2(5, 6); events.push_back(e);
        e = ev(K::TouchMove); e.id = 3; e.point = Vec2(7.25f, 8); events.push_back(e);
        e = ev(K::TouchUp); e.id = 3; e.on = true; events.push_back(e);
        events.push_back(ev(K::ReleaseAll));
        events.push_back(ev(K::PadsReset));
        e = ev(K::Pause); e.on = true; events.push_back(e);
        e = ev(K::ScreenSize); e.point = Vec2(1280, 720); events.push_back(e);
        e = ev(K::HoldAxis); e.name = "Vertical"; e.value = 0.1f; e.seconds = 0.4f; events.push_back(e);
        e = ev(K::HoldKey); e.code = int(Key::Space); e.seconds = 0.2f; events.push_back(e);
        e = ev(K::HoldButton); e.name = "Jump"; e.seconds = 1e-3f; events.push_back(e);
        e = ev(K::Press); e.name = "HUD/Panel/OkButton"; events.push_back(e);
        e = ev(K::Tap); e.point = Vec2(960, 540); events.push_back(e);
    }
    for (const InputEvent& e : events) {
        // Going through text, and not just the JSON object, puts the printing and reading of
        // numbers under test too.
        nlohmann::json text = nlohmann::json::parse(encodeInputEvent(e).dump());
        std::string why;
        auto back = decodeInputEvent(text, why);
        ASSERT_TRUE(back) << text.dump() << ": " << why;
        EXPECT_EQ(*back, e) << text.dump();
        // automation() has to agree with the order of the enum: device kinds stand before
        // HoldAxis, scripted kinds from it onwards.
        EXPECT_EQ(back->automation(), e.kind >= K::HoldAxis) << text.dump();
    }
}

TEST(InputRecording, ADamagedOrForeignFileIsRefusedWithItsLineAndReason) {
    const std::string head =
        R"({"format":"pawprint-input","version":1,"seed":1,"scene":"S","frameTime":0.016666666666666666,)"
        R"("screen":[1920,1080],"settings":{},"wallet":{},"script":null,"scriptName":""})";
    const std::string ok = head + "\n" + R"({"f":0,"dt":0.016,"ev":[["key","W",true]]})" + "\n" + R"({"end":3})" + "\n";
    std::string why;
    // The sound recording must pass first; otherwise the refusals below could all come from a bad
    // header.
    ASSERT_TRUE(parseRecording(ok, why)) << why;
    // Far deeper than any real line, this must be turned down for its depth instead of being
    // followed to the bottom.
    std::string deep(100000, '[');
    struct Case {
        std::string text;
        std::string says;
    } cases[] = {
        {"", "empty"},
        {"hello\n", "line 1: not a JSON object"},
        {R"({"format":"other","version":1})" "\n", "not a pawprint input recording"},
        {R"({"format":"pawprint-input","version":99})" "\n", "version"},
        {head + "\n", "no end line"},
        {head + "\n" + R"({"f":0,"ev":[]})" + "\n{\"end\":1}\n", "first frame line must give its step"},
        {head + "\n" + R"({"f":0,"dt":0.01})" + "\n" + R"({"f":0,"dt":0.01})" + "\n{\"end\":2}\n", "line 3: frame numbers must rise"},
        {head + "\n" + R"({"f":0,"dt":0})" + "\n{\"end\":1}\n", "\"dt\" must be a step"},
        {head + "\n" + R"({"f":0,"dt":5})" + "\n{\"end\":1}\n", "\"dt\" must be a step"},
        {head + "\n" + R"({"f":0,"dt":0.01,"ev":[["warp",1]]})" + "\n{\"end\":1}\n", "unknown event"},
        {head + "\n" + R"({"f":0,"dt":0.01,"ev":[["key","Hyperspace",true]]})" + "\n{\"end\":1}\n", "takes a key name"},
        {head + "\n" + R"({"f":0,"dt":0.01,"ev":[["padAxis",6,0.5]]})" + "\n{\"end\":1}\n", "axis number in range"},
        {head + "\n" + R"({"f":0,"dt":0.01,"ev":[["mousePos",1e300,0]]})" + "\n{\"end\":1}\n", "numbers in range"},
        {head + "\n" + R"({"f":0,"dt":0.01,"ev":[["tap",1]]})" + "\n{\"end\":1}\n", "takes 2 value(s)"},
        {head + "\n" + R"({"f":0,"dt":0.01})" + "\n{\"end\":99999999999}\n", "end line"},
        {head + "\n" + R"({"f":20000000,"dt":0.01})" + "\n{\"end\":1}\n", "stay below"},
        {head + "\n" + R"({"f":0,"dt":0.01,"speed":2})" + "\n{\"end\":1}\n", "unknown key"},
        {head + "\n" + deep + "\n", "nested deeper"},
        {ok + R"({"f":4,"dt":0.01})" + "\n", "text after the end line"},
        {std::string(R"({"format":"pawprint-input","version":1,"seed":-1,"scene":"S"})") + "\n", "\"seed\""},
        {std::string(R"({"format":"pawprint-input","version":1,"seed":1,"scene":"S","frameTime":0.016,"screen":[0,5]})") + "\n", "screen"},
    };
    for (const auto& c : cases) {
        // Cleared so that a reason left by the case before cannot satisfy the search.
        why.clear();
        EXPECT_FALSE(parseRecording(c.text, why)) << c.says;
        EXPECT_NE(why.find(c.says), std::string::npos) << "expected \"" << c.says << "\", got \"" << why << "\"";
    }
}

// Mutated recordings (bytes flipped, cut, repeated) never crash the reader: each one reads or is
// refused with a reason. Run under the sanitizers, this is the reader's fuzz pass.
TEST(InputRecording, MutatedFilesReadOrAreRefusedNeverCrash) {
    std::string text =
        R"({"format":"pawprint-input","version":1,"seed":5,"scene":"S","frameTime":0.016666666666666666,)"
        R"("screen":[1920,1080],"settings":{"Level":3,"Volume":0.5,"Name":"x"},"wallet":{"coins":10},"script":null,"scriptName":""})"
        "\n";
    // The frames run 0, 3, 7 with an end at 9, and frame 3 gives no step, so edits also land on
    // gaps and omitted fields.
    text += R"({"f":0,"dt":0.016,"ev":[["key","W",true],["touchDown",4,10.5,20],["holdAxis","Vertical",1,0.4]]})" "\n";
    text += R"({"f":3,"ev":[["press","HUD/Ok"],["tap",5,6],["padAxis",1,-0.5],["screen",1280,720]]})" "\n";
    text += R"({"f":7,"dt":0.02,"ev":[["touchUp",4,false],["pause",true],["releaseAll"]]})" "\n";
    text += R"({"end":9})" "\n";
    std::string why;
    // If the unedited text were refused, the loop would exercise little beyond the first error
    // path.
    ASSERT_TRUE(parseRecording(text, why)) << why;
    // The standard fixes this generator's sequence for a given seed, and the code takes plain
    // remainders of it, so a failing text comes up again on every run.
    std::mt19937 rng(20240611);
    // Mostly characters with a meaning in JSON, so that edits often leave text which gets past the
    // first checks.
    const std::string alphabet = "{}[]\",:0123456789.-eE truefalsnul\n\\";
    int accepted = 0;
    for (int i = 0; i < 4000; ++i) {
        std::string m = text;
        const int edits = 1 + int(rng() % 4);
        // An edit can leave the string empty, and rng() % m.size() would then divide by zero.
        for (int k = 0; k < edits && !m.empty(); ++k) {
            const std::size_t at = rng() % m.size();
            switch (rng() % 5) {
                case 0: m[at] = alphabet[rng() % alphabet.size()]; break;
                case 1: m.erase(at, 1 + rng() % 8); break;
                case 2: m.insert(at, 1, alphabet[rng() % alphabet.size()]); break;
                case 3: m.resize(at); break;
                // substr() returns a copy, so inserting a piece of the string into itself is well
                // defined. Up to 39 characters are repeated.
                case 4: m.insert(at, m.substr(at, rng() % 40)); break;
            }
        }
        why.clear();
        if (parseRecording(m, why)) ++accepted;
        else EXPECT_FALSE(why.empty()) << m;
    }
    // An edit may still give a valid recording, such as one changed digit, so the test asks only
    // that at least one text was refused.
    EXPECT_LT(accepted, 4000);
}

}  // namespace
