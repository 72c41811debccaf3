// Emotes: out of play for the emote, its effect and button, the alternative camera and back; an
// emote ended by its clip's event or, without one, after the clip's length; bad indices ignored.
#include <gtest/gtest.h>

#include "platform/anim/animator.h"
#include "platform/ui/button.h"
#include "play_scene.h"
#include "player/character_motor_c.h"
#include "player/player_emotes.h"

using namespace pw;
using namespace player_test;

namespace {

class EmoteTest : public PlayTest {
protected:
    PlayerEmotes* emotes() {
        PlaySetup setup;
        setup.dogComponents = R"(, {"type": "PlayerEmotes", "emotes": [
            {"Anim": "sit", "AnimEffect": "@sitfx", "EmoteBtn": "@sitbtn", "useCam": true},
            {"Anim": "howl", "AnimEffect": "@howlfx", "EmoteBtn": "@howlbtn"},
            {"Anim": ""}]})";
        setup.objects = R"(, {"id": "sitfx", "name": "SitEffect", "active": false},
            {"id": "howlfx", "name": "HowlEffect", "active": false},
            {"id": "sitbtn", "name": "SitBtn", "components": [{"type": "Button"}]},
            {"id": "howlbtn", "name": "HowlBtn", "components": [{"type": "Button"}]})";
        if (!play(setup)) return nullptr;
        return get<PlayerEmotes>("Dog");
    }
    bool inPlay() { return find("Dog")->compareTag("Player"); }
    CharacterMotorC* motor() { return get<CharacterMotorC>("Dog"); }
};

TEST_F(EmoteTest, AnEmoteWithItsOwnEndEventSwitchesCamerasAndGivesEverythingBack) {
    PlayerEmotes* em = emotes();
    ASSERT_TRUE(em);
    em->PlayEmote(0);
    EXPECT_FALSE(inPlay());
    EXPECT_FALSE(motor()->canControl);
    EXPECT_FALSE(get<Button>("SitBtn")->interactable);
    EXPECT_TRUE(shown("SitEffect"));
    EXPECT_FALSE(shown("MainCam"));
    EXPECT_TRUE(shown("OtherCam"));
    EXPECT_FALSE(shown("GameBtns"));
    EXPECT_EQ(em->EmoteNo, 0);
    frames(2);
    EXPECT_EQ(get<Animator>("Dog")->getCurrentState(0).name, "sit");
    // The clip hides its effect at 0.1 s and shows it again at 1.8 s.
    seconds(0.5f);
    EXPECT_FALSE(shown("SitEffect"));
    seconds(1.4f);
    EXPECT_TRUE(shown("SitEffect"));
    seconds(0.3f);  // the clip's end event at 2.0 s
    EXPECT_TRUE(inPlay());
    EXPECT_TRUE(motor()->canControl);
    EXPECT_TRUE(get<Button>("SitBtn")->interactable);
    EXPECT_FALSE(shown("SitEffect"));
    EXPECT_TRUE(shown("MainCam"));
    EXPECT_FALSE(shown("OtherCam"));
    EXPECT_TRUE(shown("GameBtns"));
}

TEST_F(EmoteTest, AnEmoteWithoutAnEndEventEndsAfterItsClipsLength) {
    PlayerEmotes* em = emotes();
    ASSERT_TRUE(em);
    em->PlayEmote(1);  // "howl": 1 s, no events
    EXPECT_FALSE(inPlay());
    EXPECT_TRUE(shown("MainCam"));  // this emote keeps the follow camera
    seconds(0.9f);
    EXPECT_FALSE(inPlay());
    EXPECT_TRUE(em->playing);
    seconds(0.2f);
    EXPECT_TRUE(inPlay());
    EXPECT_FALSE(em->playing);
    EXPECT_TRUE(motor()->canControl);
    EXPECT_FALSE(shown("HowlEffect"));
}

TEST_F(EmoteTest, IndicesOutsideTheListAndEmotesWithoutAClipAreIgnored) {
    PlayerEmotes* em = emotes();
    ASSERT_TRUE(em);
    for (int i : {-1, 3, 99, 2}) {
        SCOPED_TRACE(i);
        em->PlayEmote(i);
        EXPECT_TRUE(inPlay());
        EXPECT_TRUE(motor()->canControl);
        EXPECT_FALSE(em->playing);
    }
    // A stray end event without an emote leaves the dog as it is.
    motor()->canControl = false;
    em->EndEmote();
    EXPECT_FALSE(motor()->canControl);
}

}  // namespace
