// The hint panels: the step-by-step tutorial scene, the in-level herding guide and the extra
// instruction shown once per quest.
#include "game/stored_keys.h"
#include "story/extra_info_inside_game.h"
#include "story/guide_for_player.h"
#include "story/tutorial.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"
#include "story_fixture.h"

using namespace pw;
using namespace storytest;
using Hud = GameEvents::StoryHud;

namespace {

// Checks what the hint components show, hide and store as the player moves through them. Each test
// adds a component to a new object, fills its public fields, runs at least one frame and then
// compares object states, the dog's tag and the stored keys. The keys outlive the components,
// which is how a finished hint stays away on a later play, so tests that loop over cases wipe the
// settings between them. GuideTest and ExtraInfoTest add builders for their own component on top
// of the shared hints().
class PanelsTest : public StoryTest {
protected:
    // The objects start switched on, so finding one off later proves that the component hid it.
    std::vector<BtnsInfo> hints(const std::string& name, int n) {
        std::vector<BtnsInfo> v;
        for (int i = 0; i < n; ++i) {
            const std::string k = name + std::to_string(i);
            v.push_back({obj(k + "Obj"), obj(k + "Hand"), obj(k + "Text")});
        }
        return v;
    }
};

// ---- Tutorial ----

TEST_F(PanelsTest, TutorialStartsOnHintZeroWithTheDogAtTheFirstQuest) {
    quest.root0 = obj("Quest0", true, {4, 0, 9});
    // The dog starts off and at the origin, so being awake at (4, 0, 9) must be the tutorial's
    // doing.
    quest.theDog->setActive(false);
    auto* t = obj("Tutorial")->add<Tutorial>();
    t->InfoPnl = obj("InfoPnl", false);
    t->Nextbtn = obj("Next", false);
    t->ins = hints("H", 5);
    frames(1);
    EXPECT_FALSE(hudOn(Hud::pauseBtn));
    EXPECT_TRUE(hudOn(Hud::MainCam));
    EXPECT_TRUE(on(quest.theDog));
    EXPECT_EQ(quest.theDog->transform().position(), Vec3(4, 0, 9));
    EXPECT_TRUE(on(t->ins[0].Obj) && on(t->ins[0].animatedHand) && on(t->ins[0].infoText));
    EXPECT_FALSE(on(t->ins[1].Obj) || on(t->ins[1].infoText));
    EXPECT_TRUE(on(t->InfoPnl));
    EXPECT_TRUE(on(t->Nextbtn));
}

TEST_F(PanelsTest, TutorialEndsInTheMainMenuByTheLastNextOrBySkip) {
    struct Case {
        const char* name;
        int presses;  // "next" presses; -1 a skip
        float timeScale;
    };
    // With five hints, presses one to four show hints 1 to 4 and the fifth leaves for the menu.
    // Four presses therefore stay on the last hint, with nothing stored. The skip from pause
    // checks that a time scale of 0 goes back to 1.
    for (const Case c : {Case{"five presses", 5, 1.0f}, Case{"skip", -1, 1.0f}, Case{"skip from pause", -1, 0.0f},
                         Case{"four presses", 4, 1.0f}}) {
        SCOPED_TRACE(c.name);
        // Drops the Tutorial key stored by the case before, which would otherwise satisfy the
        // check below.
        Settings::deleteAll();
        auto* t = obj("Tutorial")->add<Tutorial>();
        t->ins = hints(c.name, 5);
        frames(1);
        Time::setTimeScale(c.timeScale);
        if (c.presses < 0) t->SkipTutorial();
        for (int i = 0; i < c.presses; ++i) {
            t->Next();
            // The fifth press has no hint left to look at.
            if (i + 1 < 5) {
                EXPECT_TRUE(on(t->ins[std::size_t(i + 1)].infoText));
            }
        }
        forgetObjects();
        frames(1);
        const bool ends = c.presses != 4;
        EXPECT_EQ(e.sceneName() == "MainMenu", ends);
        EXPECT_EQ(keys::Tutorial.get(), ends ? 1 : 0);
        if (ends) {
            EXPECT_EQ(Time::timeScale(), 1.0f);
        }
        if (ends) {
            ASSERT_TRUE(e.loadSceneNow("Loading"));  // away from the menu for the next case
        }
        Time::setTimeScale(1.0f);
        // The scene loads removed the dog and the screen objects, so they are made again for the
        // next case.
        SetUp();
    }
}

TEST_F(PanelsTest, TutorialWithoutAQuestOrHintsSkipsWithALine) {
    auto* t = obj("Tutorial")->add<Tutorial>();
    t->ins.clear();
    frames(1);
    EXPECT_TRUE(log::contains("no quest 0 object"));
    EXPECT_TRUE(log::contains("no hint 0"));
    // With no hints at all, the first press is already past the end and leads to the menu.
    t->Next();
    forgetObjects();
    frames(1);
    EXPECT_EQ(e.sceneName(), "MainMenu");
}

// ---- GuideForPlayer ----

class GuideTest : public PanelsTest {
protected:
    // Starts the dog 40 units from the goat, far outside the range that brings the second hint,
    // and runs one frame so the guide has started when it is returned.
    GuideForPlayer* guide(bool goat = true) {
        auto* g = obj("Guide")->add<GuideForPlayer>();
        g->InfoPnl = obj("InfoPnl", false);
        if (goat) g->Goat = obj("Goat", true, {20, 0, 0});
        g->Info = hints("G", 2);
        g->BtnsToDeactivate = {obj("FireBtn")};
        quest.theDog->transform().setPosition({-20, 0, 0});
        frames(1);
        return g;
    }
};

TEST_F(GuideTest, FirstHintUntilTheGoatIsNearThenTheSecondUntilHerded) {
    GuideForPlayer* g = guide();
    EXPECT_EQ(g->c_state, 1);
    EXPECT_TRUE(on(g->InfoPnl));
    EXPECT_TRUE(on(g->Info[0].animatedHand));
    EXPECT_FALSE(on(g->Info[1].animatedHand));
    EXPECT_FALSE(on(g->BtnsToDeactivate[0]));
    struct Step {
        float x;
        int state;
    };
    // The goat stands at x = 20. At 9.9 the dog is 10.1 away and the first hint stays; at 10.1 it
    // is 9.9 away and the second appears. Going back to -20 shows that the state does not return
    // to 1.
    for (const Step s : {Step{9.9f, 1}, Step{10.1f, 2}, Step{-20, 2}}) {
        quest.theDog->transform().setPosition({s.x, 0, 0});
        frames(1);
        EXPECT_EQ(g->c_state, s.state) << s.x;
    }
    EXPECT_FALSE(on(g->Info[0].Obj) || on(g->Info[0].animatedHand) || on(g->Info[0].infoText));
    EXPECT_TRUE(on(g->Info[1].animatedHand) && on(g->Info[1].infoText));
    g->Herded();
    // The second call must change nothing: the completion line is counted once below.
    g->Herded();
    EXPECT_EQ(logCount("Tutorial Completed"), 1);
    EXPECT_EQ(keys::Guide.get(), 1);
    EXPECT_FALSE(on(g->InfoPnl));
    EXPECT_FALSE(on(g->Info[1].animatedHand));
    EXPECT_TRUE(on(g->BtnsToDeactivate[0])) << "the guide's hidden controls come back";
}

TEST_F(GuideTest, StoredGuideShowsNothing) {
    keys::Guide.set(1);
    GuideForPlayer* g = guide();
    EXPECT_FALSE(on(g->InfoPnl));
    EXPECT_TRUE(on(g->Info[0].animatedHand)) << "untouched";
    EXPECT_TRUE(on(g->BtnsToDeactivate[0]));
    // Right on top of the goat, where an unfinished guide would move to its second hint.
    quest.theDog->transform().setPosition({20, 0, 0});
    frames(1);
    EXPECT_EQ(g->c_state, 3);
}

TEST_F(GuideTest, MissingGoatOrHintsAreSkippedWithALine) {
    GuideForPlayer* g = guide(false);
    // Together with the frame inside guide() this makes three frames without a goat, yet one line
    // is expected.
    frames(2);
    EXPECT_EQ(g->c_state, 1);
    EXPECT_EQ(logCount("no Goat"), 1) << "said once";
    // Leaves index 0 alone, so asking for hint 1 goes past the end.
    g->Info.resize(1);
    g->SetTutorial(1);
    EXPECT_TRUE(log::contains("no hint 1"));
    g->Herded();
    EXPECT_EQ(keys::Guide.get(), 1);
}

// ---- extraInfoInsideGame ----

class ExtraInfoTest : public PanelsTest {
protected:
    // Entry 2 belongs to quest 3 and the others to 10, 11 and 13, so one entry matches index 3.
    // Keeping the entry's position different from its quest number shows which of the two the
    // component uses.
    extraInfoInsideGame* info(int quest3Entry = 2) {
        holder = obj("ExtraInfo");
        auto* x = holder->add<extraInfoInsideGame>();
        x->infoPnl = obj("InfoPnl", false);
        x->InfoField = obj("InfoField");
        x->InfoField->add<Text>();
        for (int k = 0; k < 4; ++k)
            x->Info[std::size_t(k)] = {k == quest3Entry ? 3 : 10 + k, "Press howl " + std::to_string(k),
                                       obj("Hand" + std::to_string(k), false)};
        return x;
    }
    SceneObject* holder = nullptr;
};

TEST_F(ExtraInfoTest, ShowsTenSecondsAfterPlayStartsUntilClosedThenNeverAgain) {
    quest.index = 3;
    extraInfoInsideGame* x = info();
    seconds(12);  // the briefing: nothing counts yet
    EXPECT_FALSE(on(x->infoPnl));
    quest.started = true;
    const double shownAt = secondsUntil(12, [&] { return on(x->infoPnl); });
    // The tolerance is a little over two frames, 2 / 60 = 0.033 s.
    EXPECT_NEAR(shownAt, 10.0, 0.04);
    // Level is the position in Info, not the quest number 3; the stored key below uses the same
    // position.
    EXPECT_EQ(x->Level, 2);
    EXPECT_TRUE(on(x->Info[2].Hand));
    EXPECT_EQ(widget::text(x->InfoField), "Press howl 2");
    EXPECT_EQ(quest.theDog->tag(), "Untagged");
    x->CloseInfo();
    EXPECT_EQ(quest.theDog->tag(), "Player");
    EXPECT_FALSE(on(holder) || on(x->infoPnl) || on(x->Info[2].Hand));
    EXPECT_EQ(widget::text(x->InfoField), "");
    EXPECT_EQ(keys::info(2).get(), 1);

    // This replaces holder, so the check below is about the new object, which switches itself off
    // because the key for entry 2 is stored.
    extraInfoInsideGame* again = info();  // the next play of quest 3
    frames(1);
    EXPECT_FALSE(on(holder));
    seconds(11);
    EXPECT_FALSE(on(again->infoPnl));
}

TEST_F(ExtraInfoTest, WaitsForPlayAndNeverShowsOutsideNumberedQuests) {
    struct Case {
        const char* name;
        int index;
        bool daily, freeMode, dogOut, paused;
        bool shows;
    };
    for (const Case c : {Case{"other quest", 4, false, false, false, false, false},
                         Case{"daily mission 3", 3, true, false, false, false, false},
                         Case{"free mode", 3, false, true, false, false, false},
                         Case{"dog out of play", 3, false, false, true, false, false},
                         Case{"paused", 3, false, false, false, true, false}}) {
        SCOPED_TRACE(c.name);
        // Puts the previous case's component to sleep, so that it cannot react to this case's
        // quest state.
        if (holder) holder->setActive(false);
        Settings::deleteAll();
        quest.index = c.index;
        quest.daily = c.daily;
        quest.freeMode = c.freeMode;
        quest.started = true;
        quest.theDog->setTag(c.dogOut ? "Untagged" : "Player");
        extraInfoInsideGame* x = info();
        if (c.paused) Time::setTimeScale(0);
        // One second more than the delay, so a panel that is merely late would have shown.
        seconds(11);
        EXPECT_EQ(on(x->infoPnl), c.shows);
        Time::setTimeScale(1);
        if (c.dogOut) {
            quest.theDog->setTag("Player");
            // One frame is enough because the ten seconds ran on while the dog was out of play;
            // only the showing was held back.
            frames(1);
            EXPECT_TRUE(on(x->infoPnl)) << "shows once the dog is back in play";
            x->CloseInfo();
        }
    }
}

TEST_F(ExtraInfoTest, CloseGivesPlayBackOnlyWhenThePanelTookIt) {
    quest.index = 3;
    quest.theDog->setTag("Untagged");  // over the briefing
    extraInfoInsideGame* x = info();
    frames(1);
    // The panel was never shown, so closing it must not hand the dog a Player tag that something
    // else took away.
    x->CloseInfo();
    EXPECT_EQ(quest.theDog->tag(), "Untagged");
}

}  // namespace
