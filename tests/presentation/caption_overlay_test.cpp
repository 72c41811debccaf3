// Captions on screen, read through the UI model: shown only with the player's setting on, one
// line per captioned sound heard (a source's caption before its clip's), the newest lines when
// more are heard than fit, gone when the sounds end.
#include "platform/audio/audio_source.h"
#include "platform/core/assets.h"
#include "platform/ui/widgets.h"
#include "presentation/caption_overlay.h"
#include "presentation/presentation_fixture.h"
#include "game/preferences.h"

using namespace presentation_test;

namespace {

class CaptionOverlayTest : public PresentationTest {
protected:
    void SetUp() override {
        PresentationTest::SetUp();
        struct Clip {
            const char* name;
            const char* caption;
            float seconds;
        };
        for (Clip c : {Clip{"growl", "Growling", 1.0f}, Clip{"roar", "A big cat roars", 2.0f}, Clip{"hiss", "A snake hisses", 2.0f},
                       Clip{"bark", "", 2.0f}}) {
            auto clip = pw::SoundClip::fromMono(std::vector<std::int16_t>(std::size_t(44100 * c.seconds), 500), c.name);
            clip->caption = c.caption;
            e().service<pw::AssetCache>().put<pw::SoundClip>(c.name, clip);
        }
    }
    // The game's caption overlay and four sources, silent until played.
    bool scene() {
        return load(R"({"template": "captions"},
            {"name": "Wolf", "components": [{"type": "AudioSource", "clip": "growl", "playOnAwake": false}]},
            {"name": "Cat", "components": [{"type": "AudioSource", "clip": "roar", "playOnAwake": false}]},
            {"name": "Snake", "components": [{"type": "AudioSource", "clip": "hiss", "playOnAwake": false}]},
            {"name": "Siren", "components": [{"type": "AudioSource", "clip": "bark", "playOnAwake": false, "caption": "A warning sounds"}]},
            {"name": "Dog", "components": [{"type": "AudioSource", "clip": "bark", "playOnAwake": false}]})");
    }
    void play(const char* name) { get<pw::AudioSource>(name)->play(); }
    pw::Ref<pw::SceneObject> label() { return pw::Ref<pw::SceneObject>(find("Label")); }
    std::string shown() {
        frames(1);
        return pw::widget::shown(label()) ? pw::widget::text(label()) : std::string();
    }
};

}  // namespace

TEST_F(CaptionOverlayTest, CaptionsOfWhatIsHeardWhenThePlayerAsks) {
    ASSERT_TRUE(scene());
    play("Wolf");
    play("Dog");
    EXPECT_EQ(shown(), "") << "captions are off by default";
    prefs::set(prefs::Captions, 1);
    EXPECT_EQ(shown(), "[Growling]") << "the bark carries no caption";
    play("Siren");
    EXPECT_EQ(shown(), "[Growling]\n[A warning sounds]");
    prefs::set(prefs::Captions, 0);
    EXPECT_EQ(shown(), "");
    prefs::set(prefs::Captions, 1);
    // Four at once: the newest three fit.
    play("Cat");
    play("Snake");
    EXPECT_EQ(shown(), "[A warning sounds]\n[A big cat roars]\n[A snake hisses]");
    // The growl ends after a second, the rest after two.
    until(1.1);
    EXPECT_EQ(shown(), "[A warning sounds]\n[A big cat roars]\n[A snake hisses]");
    get<pw::AudioSource>("Siren")->stop();
    EXPECT_EQ(shown(), "[A big cat roars]\n[A snake hisses]");
    until(2.2);
    EXPECT_EQ(shown(), "");
    EXPECT_FALSE(pw::widget::shown(label()));
}
