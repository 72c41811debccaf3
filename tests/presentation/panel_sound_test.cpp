// Panel sounds: heard as a panel is shown, in order and in real time (end panels stand game time
// still), cut short when it is hidden, started over when it is shown again.
#include "platform/audio/audio_service.h"
#include "platform/core/assets.h"
#include "presentation/panel_sound.h"
#include "presentation/presentation_fixture.h"

using namespace presentation_test;

class PanelSoundTest : public PresentationTest {};

TEST_F(PanelSoundTest, PanelsSoundAsTheyAreShownInRealTime) {
    for (const char* name : {"ding", "dong"})
        e().service<pw::AssetCache>().put<pw::SoundClip>(name, pw::SoundClip::fromMono(std::vector<std::int16_t>(44100 * 30, 500), name));

    ASSERT_TRUE(load(R"({"name": "Panel", "active": false, "components": [
        {"type": "PanelSound", "Sounds": ["ding", "dong"], "interval": 0.5}]})"));
    frames(1);
    auto& audio = e().service<pw::AudioService>();
    EXPECT_EQ(audio.voiceCount(), 0u) << "a hidden panel is silent";
    pw::Time::setTimeScale(0);  // end panels stand game time still; their sounds go on
    find("Panel")->setActive(true);
    EXPECT_EQ(audio.voiceCount(), 1u);
    frames(32);
    EXPECT_EQ(audio.voiceCount(), 2u);
    // Hidden before its second sound, shown again: the sequence starts over.
    find("Panel")->setActive(false);
    find("Panel")->setActive(true);
    frames(10);
    find("Panel")->setActive(false);
    frames(40);
    EXPECT_EQ(audio.voiceCount(), 3u);
    pw::Time::setTimeScale(1);
}
