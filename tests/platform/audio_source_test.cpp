// Sound sources on the silent back end (as headless runs and CI have them): play, overlapping
// one-shots, stop, loops, pitch, pause and master volume, with the timing a device would have;
// and the same voices through SDL2_mixer on SDL's dummy audio driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/audio/audio_backend.h"
#include "platform/audio/audio_service.h"
#include "platform/audio/audio_source.h"
#include "platform/core/loader.h"
#include "platform/core/scene_object.h"

using namespace pw;

namespace {

constexpr float kFrame = 1.0f / 60;

// Sound time moves only when a test calls frames(), so the tests wait for no real time. The back
// end is silent until a test opens the device.
class AudioTest : public ::testing::Test {
protected:
    AudioTest() {
        if (const char* c = std::getenv("PAWPRINT_CONTENT")) e.setContentDir(c);
    }
    // Runs n engine frames of dt seconds each: frames(30) is half a second at the default step.
    void frames(int n, float dt = kFrame) {
        for (int i = 0; i < n; ++i) e.frame(dt);
    }
    // A clip of `seconds` made in code, so lengths are exact.
    Asset<SoundClip> tone(float seconds, const std::string& name = "tone") {
        // A constant level is enough, since these tests look at timing, volumes and voices and not
        // at what is heard.
        std::vector<std::int16_t> mono(std::size_t(seconds * SoundClip::kFrequency), 1000);
        auto clip = SoundClip::fromMono(mono, name);
        // Puts the clip in the engine's asset cache under its name and also hands it to the
        // returned handle, so no sound file is needed.
        e.service<AssetCache>().put<SoundClip>(name, clip);
        return Asset<SoundClip>(name, clip);
    }
    // Each call makes a new object, so two sources never share a component. Playing on awake is
    // turned off so that a test decides when the sound starts.
    AudioSource* source(const Asset<SoundClip>& clip) {
        auto* s = createObject("Speaker")->add<AudioSource>();
        s->playOnAwake = false;
        s->clip = clip;
        return s;
    }
    AudioService& audio() { return e.service<AudioService>(); }
    Engine e;
};

}  // namespace

TEST_F(AudioTest, APlayedClipLastsItsLengthOverPitch) {
    EXPECT_STREQ(audio().backendName(), "silent");
    struct Case {
        float length, pitch;
        int frames;  // frames of 1/60 s the sound lasts
    };
    // Frames are length / pitch * 60: 0.5 s at pitch 2 gives 15, and 1 s at pitch 1.25 lasts 0.8
    // s, or 48.
    for (Case c : {Case{0.5f, 1.0f, 30}, Case{0.5f, 2.0f, 15}, Case{0.5f, 0.5f, 60}, Case{1.0f, 1.25f, 48}}) {
        SCOPED_TRACE(std::to_string(c.length) + " s at pitch " + std::to_string(c.pitch));
        AudioSource* s = source(tone(c.length));
        s->pitch = c.pitch;
        s->play();
        EXPECT_TRUE(s->isPlaying());
        int n = 0;
        // The bound of 1000 turns a sound that never ends into a failed count instead of a hanging
        // test.
        while (s->isPlaying() && n < 1000) {
            frames(1);
            ++n;
        }
        // One frame either way, because sums of 1/60 in floats may reach the end just before or
        // just after the exact frame.
        EXPECT_NEAR(n, c.frames, 1);
        EXPECT_FLOAT_EQ(s->time(), 0.0f);
    }
}

TEST_F(AudioTest, OneShotsOverlapAndStopEndsEverything) {
    AudioSource* s = source(tone(1.0f, "long"));
    Asset<SoundClip> yip = tone(0.25f, "yip");
    s->play();
    s->playOneShot(yip);
    s->playOneShot(yip, 0.5f);
    EXPECT_EQ(audio().voiceCount(), 3u) << "one-shots add voices of their own";
    // Half a second is past the end of both 0.25 s one-shots and halfway through the 1 s clip.
    frames(30);
    EXPECT_EQ(audio().voiceCount(), 1u) << "the one-shots ended, the clip plays on";
    EXPECT_NEAR(s->time(), 0.5f, 0.02f);
    // play() restarts the clip and leaves one-shots alone.
    s->playOneShot(yip);
    s->play();
    // The new one-shot and the restarted clip make two; a third voice would mean the old run of
    // the clip was left playing.
    EXPECT_EQ(audio().voiceCount(), 2u);
    EXPECT_NEAR(s->time(), 0.0f, 1e-6);
    s->stop();
    EXPECT_FALSE(s->isPlaying());
    EXPECT_EQ(audio().voiceCount(), 0u);

    // A one-shot alone makes the source "playing" until it ends.
    s->playOneShot(yip);
    EXPECT_TRUE(s->isPlaying());
    // 16 frames are about 0.267 s. 15 would land right on the 0.25 s end, where rounding decides.
    frames(16);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, LoopsPlayUntilStoppedAndTimeWraps) {
    AudioSource* s = source(tone(0.5f));
    s->loop = true;
    s->play();
    // Ten seconds are exactly 20 turns of the loop, so rounding may leave the time just above 0 or
    // just below 0.5. That is why only the range is checked here, and the position after 15 more
    // frames.
    frames(600);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_GE(s->time(), 0.0f);
    EXPECT_LT(s->time(), 0.5f);
    frames(15);
    EXPECT_NEAR(s->time(), 0.25f, 0.02f);
    s->setEnabled(false);
    EXPECT_FALSE(s->isPlaying()) << "disabling a source stops it";
}

TEST_F(AudioTest, PauseHoldsSoundsButTheGameTimeScaleDoesNot) {
    AudioSource* s = source(tone(0.5f));
    s->play();
    frames(15);
    e.setPaused(true);
    // Two seconds, four times the clip's length: had the pause not held it, the sound would be
    // long over.
    frames(120);
    EXPECT_TRUE(s->isPlaying()) << "a paused engine holds its sounds";
    EXPECT_NEAR(s->time(), 0.25f, 0.02f);
    e.setPaused(false);
    // Slow motion and the pause screen's time scale 0 leave sound running, as a device would.
    Time::setTimeScale(0);
    // 15 frames before the pause and these 16 make about 0.517 s, just past the end. The scale is
    // set back right after, since it is set through a static call and not on this test's engine.
    frames(16);
    Time::setTimeScale(1);
    EXPECT_FALSE(s->isPlaying());
}

TEST_F(AudioTest, SourcesFromSceneFilesPlayOnAwakeAndRemovalStopsThem) {
    Loader loader;
    auto staged = loader.stageScene(Json::parse(R"({"objects": [
        {"name": "Dog", "components": [{"type": "AudioSource", "clip": "bark", "volume": 0.8}]},
        {"name": "Bell", "components": [{"type": "AudioSource", "clip": "chime", "playOnAwake": false}]}]})"),
                                    "sounds.json");
    ASSERT_TRUE(staged) << loader.errorTexts().front();
    // Staging only checks the scene, so the sources start once the committed objects are
    // activated.
    e.activateLoaded(loader.commit(*staged, e.sceneId()));
    auto* bark = e.find("Dog")->get<AudioSource>();
    auto* bell = e.find("Bell")->get<AudioSource>();
    EXPECT_TRUE(bark->isPlaying());
    EXPECT_FALSE(bell->isPlaying());
    // The result counts the receivers, here the one AudioSource on the object.
    EXPECT_EQ(e.find("Bell")->sendMessage("Play"), 1);
    EXPECT_TRUE(bell->isPlaying());
    // The frame after destroy() lets the removal take effect; the voice still counted is the
    // dog's.
    destroy(e.find("Bell"));
    frames(1);
    EXPECT_EQ(audio().voiceCount(), 1u);
    // With the frame before, 31 frames have passed, about 0.52 s. The shipped bark must stay
    // shorter than that for this check to hold.
    frames(30);
    EXPECT_EQ(audio().voiceCount(), 0u) << "the bark ended";
}

TEST_F(AudioTest, MasterVolumeIsClamped) {
    audio().setMasterVolume(0.25f);
    EXPECT_FLOAT_EQ(audio().masterVolume(), 0.25f);
    audio().setMasterVolume(4.0f);
    EXPECT_FLOAT_EQ(audio().masterVolume(), 1.0f);
    audio().setMasterVolume(-1.0f);
    EXPECT_FLOAT_EQ(audio().masterVolume(), 0.0f);
}

TEST_F(AudioTest, GroupVolumesAndFocusMuteScaleOnlyTheirOwnVoices) {
    AudioSource* fx = source(tone(2.0f));
    AudioSource* music = source(tone(2.0f, "tune"));
    music->group = SoundGroup::Music;
    fx->volume = 0.5f;
    fx->play();
    music->play();
    audio().setMasterVolume(0.5f);
    audio().setGroupVolume(SoundGroup::Music, 0.2f);
    // Voices are numbered from 1 in the order they were started, so 1 is fx and 2 is music. Source
    // times group times master gives 0.5 * 1 * 0.5 = 0.25 and 1 * 0.2 * 0.5 = 0.1.
    EXPECT_FLOAT_EQ(audio().voiceVolume(1), 0.25f);
    EXPECT_FLOAT_EQ(audio().voiceVolume(2), 0.1f);
    audio().setGroupVolume(SoundGroup::Music, 7.0f);
    EXPECT_FLOAT_EQ(audio().groupVolume(SoundGroup::Music), 1.0f);
    audio().setFocusMuted(true);
    EXPECT_FLOAT_EQ(audio().voiceVolume(1), 0.0f);
    EXPECT_FLOAT_EQ(audio().voiceVolume(2), 0.0f);
    EXPECT_TRUE(fx->isPlaying()) << "muting keeps the timing";
    audio().setFocusMuted(false);
    // Unmuting brings back the volumes set before: 1 * 1 * 0.5, with the group clamped from 7 to
    // 1.
    EXPECT_FLOAT_EQ(audio().voiceVolume(2), 0.5f);
}

TEST_F(AudioTest, TheMixerDevicePlaysTheSameVoicesWithTheSameTiming) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The driver variable has to be set before this call, because SDL reads it when it opens
    // audio.
    ASSERT_TRUE(audio().openDevice()) << "SDL's dummy driver opens without a sound card";
    EXPECT_STREQ(audio().backendName(), "sdl2_mixer");
    AudioSource* s = source(tone(0.5f));
    s->pitch = 2.0f;
    s->play();
    s->playOneShot(tone(0.25f, "yip"));
    EXPECT_EQ(audio().voiceCount(), 2u);
    // Each voice got a mixer channel of its own.
    EXPECT_GE(audio().voiceChannel(1), 0);
    EXPECT_GE(audio().voiceChannel(2), 0);
    EXPECT_NE(audio().voiceChannel(1), audio().voiceChannel(2));
    int n = 0;
    // The loop runs as fast as the machine allows, so a count of 15 shows that voices end by
    // engine time even with a device open, not when the mixer finishes.
    while (s->isPlaying() && n < 1000) {
        frames(1);
        ++n;
    }
    EXPECT_NEAR(n, 15, 1);
    // No voice is left at this point; pausing and resuming an open device with nothing to play
    // must simply go through.
    e.setPaused(true);
    e.setPaused(false);
    audio().closeDevice();
    EXPECT_STREQ(audio().backendName(), "silent");
}

TEST_F(AudioTest, MusicStreamsOnTheDeviceAndEveryVolumeReachesItAtOnce) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(audio().openDevice());
    std::string why;
    Asset<SoundClip> village = loadAsset<SoundClip>("village", why);
    Asset<SoundClip> menu = loadAsset<SoundClip>("menu", why);
    ASSERT_TRUE(village && menu) << why;
    // Long enough to outlast the 60 frames run below, so its voice stays on its channel
    // throughout.
    AudioSource* fx = source(tone(5.0f));
    AudioSource* music = source(village);
    music->group = SoundGroup::Music;
    music->loop = true;
    music->pitch = 1.5f;  // a stream plays at its own rate
    fx->play();
    music->play();
    const int fxVoice = 1, musicVoice = 2;
    EXPECT_EQ(audio().voiceChannel(musicVoice), AudioBackend::kMusicChannel);
    EXPECT_GE(audio().voiceChannel(fxVoice), 0);

    // Master x group x source, on the mixer channel and the music stream (the mixer keeps
    // volumes in 128 steps).
    struct Step {
        float master, effects, musicGroup;
        bool focusMuted;
    };
    // No frame runs between setting and reading, so each volume must reach the device at once. In
    // the second step fx gets 0.8 * 1 * 0.5 = 0.4 and the music 0.25 * 0.5 = 0.125.
    for (Step s : {Step{1, 1, 1, false}, Step{0.5f, 1, 0.25f, false}, Step{1, 0.5f, 0, false}, Step{1, 1, 1, true}}) {
        SCOPED_TRACE(std::to_string(s.master) + " " + std::to_string(s.effects) + " " + std::to_string(s.musicGroup));
        fx->volume = 0.8f;
        audio().setMasterVolume(s.master);
        audio().setGroupVolume(SoundGroup::Effects, s.effects);
        audio().setGroupVolume(SoundGroup::Music, s.musicGroup);
        audio().setFocusMuted(s.focusMuted);
        const float mute = s.focusMuted ? 0.0f : 1.0f;
        // The margin is one mixer step: 0.8 would be 102.4 steps, and a whole 102 reads back as
        // about 0.797.
        EXPECT_NEAR(audio().deviceVolume(fxVoice), 0.8f * s.effects * s.master * mute, 1.0f / 128);
        EXPECT_NEAR(audio().deviceVolume(musicVoice), s.musicGroup * s.master * mute, 1.0f / 128);
    }
    audio().setFocusMuted(false);

    // The music keeps its own length whatever the pitch; a second track takes the stream over.
    frames(60);
    // These 60 frames are the first since the music started; at pitch 1.5 the time would read 1.5
    // s.
    EXPECT_NEAR(music->time(), 1.0f, 0.02f);
    AudioSource* next = source(menu);
    next->group = SoundGroup::Music;
    next->play();
    // There is a single music stream, so voice 3 takes it and voice 2 is left with channel -1,
    // meaning no place on the device.
    EXPECT_EQ(audio().voiceChannel(3), AudioBackend::kMusicChannel);
    EXPECT_EQ(audio().voiceChannel(musicVoice), -1) << "the first track is no longer on the device";
    audio().setGroupVolume(SoundGroup::Music, 0.5f);
    EXPECT_NEAR(audio().deviceVolume(3), 0.5f, 1.0f / 128);
    next->stop();
    audio().closeDevice();
}

TEST_F(AudioTest, InterfaceSoundsAndCaptionsOfWhatIsHeard) {
    // A voice of no source plays in its group, under the master.
    audio().setGroupVolume(SoundGroup::Effects, 0.5f);
    // Returns the voice's number, which is the only handle on a sound without a source. Its volume
    // is 0.8 * 0.5 = 0.4 with the master at 1.
    const int click = audio().playSound(tone(0.1f, "click").shared(), SoundGroup::Effects, 0.8f);
    EXPECT_FLOAT_EQ(audio().voiceVolume(click), 0.4f);

    Asset<SoundClip> growl = tone(1.0f, "growl");
    // Set on the clip itself, so both the play and the one-shot below carry it, whereas the
    // siren's caption is set on its source.
    growl->caption = "Growling";
    AudioSource* wolf = source(growl);
    AudioSource* siren = source(tone(0.5f, "siren"));
    siren->caption = "A warning sounds";
    wolf->play();
    siren->play();
    wolf->playOneShot(growl);  // heard twice, captioned once
    // Captions stand in the order the sounds started. The click is still playing too, but has no
    // caption and adds no empty line.
    EXPECT_EQ(audio().captions(), (std::vector<std::string>{"Growling", "A warning sounds"}));
    siren->mute = true;
    EXPECT_EQ(audio().captions(), (std::vector<std::string>{"Growling"})) << "a muted source is not heard";
    // 61 frames are just over the growl's one second; the siren ended halfway.
    frames(61);
    EXPECT_TRUE(audio().captions().empty()) << "captions end with their sounds";
}
