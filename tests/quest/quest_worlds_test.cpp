// The worlds: the village's last quest opens the city world, and the city world's button follows
// the stored unlock.
#include <gtest/gtest.h>

#include "game/stored_keys.h"
#include "platform/ui/widgets.h"
#include "quest/main_menu.h"
#include "quest_fixture.h"

using namespace quest_test;

// Each case stores a mode, starts a scene whose quests are all "Find" quests, completes the first
// one by hand and reads the unlock key back.
TEST_F(QuestTest, TheVillagesLastQuestOpensTheCityWorld) {
    struct Case {
        const char* mode;
        int quests;  // the quest played is the first of this many
        int unlocked;
    };
    // An empty mode and "Stunts" unlock the city just as "Village" does, while "City" leaves the
    // key at 0. In the last case a second quest remains, so finishing the first must not unlock.
    for (const Case& c : {Case{"Village", 1, 1}, Case{"", 1, 1}, Case{"Stunts", 1, 1}, Case{"City", 1, 0},
                          Case{"Village", 2, 0}}) {
        // Locals are destroyed in reverse order, so the engine goes before the install it ran on,
        // and the next case starts with a new pair.
        pw::test::FreshInstall install;
        pw::Engine engine;
        keys::Mode.set(c.mode);
        SceneSetup s;
        s.quests = "[" + quest("Find", 1) + (c.quests > 1 ? ", " + quest("Find", 1) : std::string()) + "]";
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(sceneJson(s)), "worlds");
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        QuestManager* q = QuestManager::ins;
        q->StartGame();
        q->TargetsAchieved = 1;
        q->CheckQuestProgress();
        // 300 frames of 1/60 s give five seconds of game time for anything the quest end spreads
        // over frames, before the key is read.
        for (int i = 0; i < 300; ++i) engine.frame(1.0f / 60);
        EXPECT_EQ(keys::IsUnlockcityMode.get(), c.unlocked) << c.mode << " " << c.quests;
    }
}

TEST_F(QuestTest, TheCityButtonFollowsTheStoredUnlock) {
    struct Case {
        int stored;
        bool clickable;
        bool lockText;
    };
    for (const Case& c : {Case{1, true, false}, Case{0, false, true}, Case{2, true, false}}) {
        pw::test::FreshInstall install;
        pw::Engine engine;
        // Stored before the scene is activated, so the component finds the value when it starts.
        keys::IsUnlockcityMode.set(c.stored);
        pw::Loader loader;
        // Other values change nothing: the button stays as the scene made it (clickable, no text).
        auto staged = loader.stageScene(pw::Json::parse(R"({"objects": [
            {"id": "lock", "name": "Locked", "active": false},
            {"id": "btn", "name": "CityBtn", "components": [{"type": "Button"},
                {"type": "ModeTuriningon", "btn": "@btn", "TimeText": "@lock"}]}]})"), "city button");
        ASSERT_TRUE(staged);
        engine.activateLoaded(loader.commit(*staged, engine.sceneId()));
        auto* m = engine.findObjectOfType<ModeTuriningon>();
        EXPECT_EQ(pw::widget::clickable(m->btn), c.clickable) << c.stored;
        // The "Locked" object starts inactive and the button clickable, so only the stored 0 has
        // to change anything.
        EXPECT_EQ(pw::widget::shown(m->TimeText), c.lockText) << c.stored;
    }
}
