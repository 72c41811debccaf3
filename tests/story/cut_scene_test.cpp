// Scripted cut scenes: typing and line timing, "next", camera cuts, replays, and the hand-back
// to the quest manager at the start and at the end of a quest.
#include "story/cut_scene.h"

#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"
#include "quest/quest_fixture.h"
#include "story_fixture.h"

using namespace pw;

namespace {

class CutSceneTest : public storytest::StoryTest {
protected:
    // A cut scene of lines of the given lengths; line k cuts to camera k when `cuts` says so.
    CutScene* make(std::vector<int> lengths, std::vector<bool> cuts = {}) {
        // Created switched off, so all fields are filled in before the first switch-on starts the
        // play.
        root = obj("CutScene", false);
        auto* c = root->add<CutScene>();
        c->DialoguesPnl = obj("DialoguesPnl", false);
        c->DiaglogueFieldl = obj("Line");
        c->DiaglogueFieldl->add<Text>();
        c->IconImage = obj("Icon");
        c->IconImage->add<Image>();
        c->PlayerPosition = obj("Stand", true, {3, 0, 4});
        for (std::size_t k = 0; k < lengths.size(); ++k) {
            CS_Dialogues d;
            d.icon = "speaker" + std::to_string(k);
            d.Diaglogue = std::string(std::size_t(lengths[k]), char('a' + k));
            // A list shorter than the lines means no cut for the rest; the size test comes first
            // and keeps the index in range.
            d.switchCam = k < cuts.size() && cuts[k];
            d.newCam = obj("Cam" + std::to_string(k), false);
            c->Dialogues.push_back(d);
        }
        return c;
    }
    // Waits for the finish counter to leave 0, so a test that plays again resets it first, or this
    // returns at once. Gives the seconds played.
    double playToEnd(double limit = 30) {
        root->setActive(true);
        return secondsUntil(limit, [&] { return quest.cutScenesFinished > 0; });
    }
    SceneObject* root = nullptr;
};

TEST_F(CutSceneTest, LinesTakeTheirLettersPlusTwoAndAHalfSeconds) {
    struct Case {
        std::vector<int> lengths;
        double ends;
    };
    // 10 letters: 0.5 + 2.5 = 3.0. 10, 20 and 30 letters: 60 x 0.05 + 3 x 2.5 = 10.5. A line
    // without letters still takes its 2.5 s.
    for (const Case& c : {Case{{10}, 3.0}, Case{{10, 20, 30}, 10.5}, Case{{0}, 2.5}}) {
        SCOPED_TRACE(c.lengths.size());
        if (root) root->setActive(false);
        quest.cutScenesFinished = 0;
        make(c.lengths);
        EXPECT_NEAR(playToEnd(), c.ends, 0.04);
        EXPECT_EQ(quest.cutScenesFinished, 1);
        EXPECT_FALSE(on(root));
    }
}

TEST_F(CutSceneTest, StartPlacesThePlayerAndTypesTheFirstLine) {
    CutScene* c = make({10, 4});
    root->setActive(true);
    EXPECT_TRUE(log::contains("Transformed...!"));
    EXPECT_EQ(quest.theDog->transform().position(), Vec3(3, 0, 4));
    EXPECT_TRUE(on(c->DialoguesPnl));
    EXPECT_EQ(c->C_Dialogue, 0);
    EXPECT_EQ(c->IconImage->get<Image>()->sprite, "speaker0");
    seconds(0.22);  // the first letter at once, then one every 0.05 s
    // Letters come at 0, 0.05, 0.10, 0.15 and 0.20 s, which makes five by 0.22 s. The tenth comes
    // at 0.45 s, before the second look at 0.52 s.
    EXPECT_EQ(widget::text(c->DiaglogueFieldl), "aaaaa");
    seconds(0.3);
    EXPECT_EQ(widget::text(c->DiaglogueFieldl), "aaaaaaaaaa");
}

TEST_F(CutSceneTest, NextMidLineMovesOnAndInTheLastLineEndsAtOnceOnce) {
    CutScene* c = make({40, 40});
    root->setActive(true);
    // 40 letters take 2 s to type, so this is in the middle of the line.
    seconds(0.5);
    c->NextDialogue();
    EXPECT_EQ(c->C_Dialogue, 1);
    EXPECT_EQ(c->IconImage->get<Image>()->sprite, "speaker1");
    seconds(0.1);
    EXPECT_EQ(widget::text(c->DiaglogueFieldl).substr(0, 1), "b") << "line 2 types from its start";
    c->NextDialogue();
    EXPECT_EQ(quest.cutScenesFinished, 1);
    EXPECT_FALSE(on(root));
    EXPECT_FALSE(on(c->DialoguesPnl));
    EXPECT_FALSE(on(quest.theDog));
    c->NextDialogue();
    // Longer than the 4.5 s the second line would have taken, so a timer left running would finish
    // a second time within it.
    seconds(5);
    EXPECT_EQ(quest.cutScenesFinished, 1) << "a late next is ignored";
}

TEST_F(CutSceneTest, CameraCutsStayUntilTheNextCutAndGoAtTheEnd) {
    CutScene* c = make({2, 2, 2}, {true, false, true});
    root->setActive(true);
    EXPECT_TRUE(on(c->Dialogues[0].newCam));
    c->NextDialogue();
    EXPECT_TRUE(on(c->Dialogues[0].newCam)) << "a line without a cut keeps the camera";
    EXPECT_FALSE(on(c->Dialogues[1].newCam));
    c->NextDialogue();
    EXPECT_FALSE(on(c->Dialogues[0].newCam));
    EXPECT_TRUE(on(c->Dialogues[2].newCam));
    // tempCam follows the latest cut, and that camera is the one switched off at the end.
    EXPECT_EQ(c->tempCam.get(), c->Dialogues[2].newCam.get());
    c->NextDialogue();
    EXPECT_FALSE(on(c->Dialogues[2].newCam));
}

TEST_F(CutSceneTest, EverySwitchOnPlaysFromTheFirstLine) {
    CutScene* c = make({5, 5}, {true, true});
    playToEnd();
    EXPECT_FALSE(on(c->Dialogues[1].newCam));
    quest.cutScenesFinished = 0;
    // 5 letters give 0.25 + 2.5 = 2.75 s a line, 5.5 s for both. A replay that went on from the
    // last line would be shorter.
    EXPECT_NEAR(playToEnd(), 2 * (0.25 + 2.5), 0.04);
    EXPECT_EQ(quest.cutScenesFinished, 1);
}

TEST_F(CutSceneTest, MissingStandOrPlayerSkipsThePlacementWithALine) {
    for (bool noDog : {false, true}) {
        SCOPED_TRACE(noDog);
        if (root) root->setActive(false);
        // Cleared for each pass, so a line logged by the first can't satisfy the second.
        log::clear();
        quest.cutScenesFinished = 0;
        CutScene* c = make({3});
        // The stand is missing in both passes. With the dog gone too, the line is about the
        // player, and "no player" with its small p does not match "no PlayerPosition".
        c->PlayerPosition = {};
        if (noDog) quest.theDog = nullptr;
        // 3 x 0.05 + 2.5 = 2.65 s: the skipped placement does not change the timing.
        EXPECT_NEAR(playToEnd(), 2.65, 0.04);
        EXPECT_TRUE(log::contains(noDog ? "no player" : "no PlayerPosition"));
    }
}

// ---- with the quest manager ----

class QuestCutSceneTest : public quest_test::QuestTest {
protected:
    // Loads two quests and one cut scene of a single line, tied to the first level either at its
    // start or at its end. The line has the given number of letters, so 10 play for 3.0 s and 40
    // for 4.5 s. The @ names refer to the ids of objects in the same scene text.
    QuestManager* loadWith(bool atEnd, int letters) {
        quest_test::SceneSetup s;
        s.quests = "[" + quest_test::quest("Herding", 1) + ", " + quest_test::quest("Fight", 1) + "]";
        s.objectsExtra = R"(, {"id": "cs", "name": "IntroScene", "active": false, "components": [
            {"type": "CutScene", "DialoguesPnl": "@cspnl", "DiaglogueFieldl": "@csline", "Dialogues": [
                {"Diaglogue": ")" + std::string(std::size_t(letters), 'x') + R"("}]}]},
            {"id": "cspnl", "name": "CsPanel", "active": false},
            {"id": "csline", "name": "CsLine", "components": [{"type": "Text"}]})";
        s.managerExtra = std::string(R"(, "CutScenes": [{"id": 7, "UseInLevel": 0, "CutScene": "@cs", "UseAtLevelEnd": )") +
                         (atEnd ? "true" : "false") + "}]";
        return load(s);
    }
    void endEarly(bool skip);
};

TEST_F(QuestCutSceneTest, AStartCutSceneLoadsTheQuestAfterItsLastLine) {
    QuestManager* q = loadWith(false, 10);
    ASSERT_TRUE(q);
    ASSERT_TRUE(q->CS_Script);
    EXPECT_EQ(q->CS_Script->CutScene_ID, 7);
    EXPECT_TRUE(shown("IntroScene"));
    EXPECT_NE(pw::widget::text(find("Briefing")), "Objective Herding");
    // 2.9 s is just before the end of the 3.0 s cut scene, and the next step reaches 3.05 s, so
    // the quest must load between the two.
    seconds(2.9f);
    EXPECT_NE(pw::widget::text(find("Briefing")), "Objective Herding");
    seconds(0.15f);
    EXPECT_EQ(pw::widget::text(find("Briefing")), "Objective Herding") << "loadQuest at 3.0 s";
    EXPECT_FALSE(shown("IntroScene"));
    EXPECT_FALSE(q->CS_Script);
}

// "next" in the last line and the skip button both end the cut scene at once, and only once.
void QuestCutSceneTest::endEarly(bool skip) {
    // The one line is also the last, so a single next ends the scene, and 40 letters are still
    // being typed at 0.5 s.
    QuestManager* q = loadWith(false, 40);
    ASSERT_TRUE(q);
    seconds(0.5f);
    if (skip) q->SkipCutScene();
    else q->ShowNextCutSceneDialogue();
    EXPECT_EQ(pw::widget::text(find("Briefing")), "Objective Herding");
    EXPECT_FALSE(shown("IntroScene"));
    EXPECT_FALSE(shown("CsPanel"));
    EXPECT_FALSE(q->CS_Script);
    // Starting the game closes the briefing. With CS_Script empty, the two late calls must neither
    // bring the cut scene back nor load the quest again.
    q->StartGame();
    q->ShowNextCutSceneDialogue();
    q->SkipCutScene();
    seconds(3);
    EXPECT_FALSE(shown("IntroScene"));
    EXPECT_FALSE(shown("InstructionPanel")) << "the briefing is not shown again";
}

TEST_F(QuestCutSceneTest, NextInTheLastLineEndsAtOnce) { endEarly(false); }
TEST_F(QuestCutSceneTest, SkipEndsAtOnce) { endEarly(true); }

TEST_F(QuestCutSceneTest, AnEndCutSceneEndsOnTheSuccessPanelWithTheWalletPaid) {
    QuestManager* q = loadWith(true, 10);
    ASSERT_TRUE(q);
    EXPECT_FALSE(shown("IntroScene"));
    q->StartGame();
    q->currentScore = 40;
    // Read before the progress check, which pays out, so the difference is what this quest earned.
    const auto before = coins();
    q->TargetsAchieved = 1;
    q->CheckQuestProgress();
    EXPECT_TRUE(shown("IntroScene"));
    EXPECT_TRUE(q->inCutScene);
    // Just past the 3.0 s the ten letters need; the success panel follows within the 4 s after
    // that.
    seconds(3.1f);
    EXPECT_FALSE(shown("IntroScene"));
    EXPECT_FALSE(q->inCutScene);
    EXPECT_FALSE(shown("InstructionPanel")) << "the quest is not loaded again";
    seconds(4);
    EXPECT_TRUE(shown("SuccessPanel"));
    // The success adds at least 100 to the 40 already scored, and the wallet gets the whole score,
    // the 40 included.
    EXPECT_GE(q->currentScore, 40 + 100);
    EXPECT_EQ(coins(), before + q->currentScore);
}

}  // namespace
