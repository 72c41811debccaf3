// The attack controller on a small fight scene: the special attacks' counts, gates, offer and
// refill, skill costs, the clip-player combo's timing, cooldowns and the howl, the hit reaction,
// and the set-up's failures.
#include <gtest/gtest.h>

#include <vector>

#include "combat/catalogue.h"
#include "combat_fixture.h"
#include "game/stored_keys.h"
#include "platform/anim/animation.h"
#include "test_data_dir.h"
#include "platform/ui/button.h"

using namespace combat_test;

namespace {
bool clickable(pw::SceneObject* o) { return pw::widget::clickable(pw::Ref<pw::SceneObject>(o)); }
}  // namespace

// The two cases share the road to the offer: two casts take the count from 2 to 0, and the third
// press opens the panel instead of casting. They differ in how the panel closes, and so in the
// final count.
TEST_F(FightTest, FirstLaunchTwoFireBallsThenTheOfferWhichARefillOrACloseEnds) {
    struct Case {
        const char* name;
        bool refill;
        int countAfter;
    };
    for (const Case& c : {Case{"refill", true, 3}, Case{"close", false, 0}}) {
        SCOPED_TRACE(c.name);
        // The counts are read through stored keys, so each case takes its own fresh install and
        // scene; the second would otherwise meet what the first left, such as a count of 3 instead
        // of the starting 2.
        pw::test::FreshInstall install;
        fresh();
        ASSERT_TRUE(play());
        EXPECT_EQ(text("Left"), "2") << "labels are written at start-up";
        EXPECT_EQ(pw::widget::text(quest()->AttacksLeft[1]), "2");

        atk()->MagicAttack(0);
        EXPECT_EQ(keys::AttackCount(0).get(), 1);
        EXPECT_FLOAT_EQ(dogStatus()->mana, 90);
        // The ball need not exist right after the press, and a press during the cast would be
        // refused, so a second passes before both the count of balls and the next press.
        seconds(1.0f);
        EXPECT_EQ(count("FireBall"), 1);
        atk()->MagicAttack(0);
        EXPECT_EQ(keys::AttackCount(0).get(), 0);
        EXPECT_EQ(pw::widget::text(quest()->AttacksLeft[0]), "0");
        seconds(1.0f);

        atk()->MagicAttack(0);
        EXPECT_EQ(keys::AttackCount(0).get(), 0);
        EXPECT_TRUE(shown("AtkWatchVideoPnl"));
        EXPECT_FALSE(shown("GameBtns"));
        EXPECT_FALSE(shown("mapPnl"));
        // The offer takes the dog out of play by its tag. Either way of closing the panel must
        // bring the tag back along with the buttons and the map, or the dog would stay out of
        // play.
        EXPECT_EQ(find("Dog")->tag(), "Untagged");
        EXPECT_EQ(atk()->currentAttackId, 0);

        if (c.refill) atk()->watchVideoReward();
        else atk()->closeVideoOffer();
        EXPECT_EQ(keys::AttackCount(0).get(), c.countAfter);
        EXPECT_EQ(pw::widget::text(quest()->AttacksLeft[0]), std::to_string(c.countAfter));
        EXPECT_FALSE(shown("AtkWatchVideoPnl"));
        EXPECT_TRUE(shown("GameBtns"));
        EXPECT_TRUE(shown("mapPnl"));
        EXPECT_EQ(find("Dog")->tag(), "Player");
        EXPECT_EQ(keys::AttackCount(1).get(), 2) << "the other attack keeps its count";
    }
}

TEST_F(FightTest, ALockedAttackShowsItsUnlockLevelForAMomentAndSpendsNothing) {
    FightSetup s;
    s.unlock1 = 2;  // the dog is level 1 on a first launch
    ASSERT_TRUE(play(s));
    // The button's first child is the message label. The same object shows the unlock level here
    // and the lack of mana in the skill cost test.
    pw::SceneObject* info = &find("FireBallAttackBtn")->transform().child(0)->object();
    atk()->MagicAttack(0);
    EXPECT_TRUE(info->activeSelf());
    EXPECT_EQ(pw::widget::text(pw::Ref<pw::SceneObject>(info)), "2");
    EXPECT_EQ(keys::AttackCount(0).get(), 2);
    EXPECT_FLOAT_EQ(dogStatus()->mana, 100);
    seconds(1.4f);
    EXPECT_TRUE(info->activeSelf());
    seconds(0.2f);
    EXPECT_FALSE(info->activeSelf());
    // The energy ball (unlocked at 1) still works.
    atk()->MagicAttack(1);
    EXPECT_EQ(keys::AttackCount(1).get(), 1);
}

TEST_F(FightTest, SkillCostsAndRefusals) {
    struct Case {
        const char* name;
        // Both strings are pieces of JSON that get added behind other fields of the component,
        // which is why each one that is not empty starts with a comma.
        std::string status;  // StatusC fields
        std::string attack;  // AttackTriggerC fields
        bool cast;
        float manaAfter;
        const char* infoText;  // the fire-ball button's first child, or null when hidden
        const char* log;       // a log line the press leaves, or null
    };
    // The skill costs 10. A reduction of 50 makes it 5, so 95 is left; one of 150 goes past the
    // whole cost and the mana stays at 100. With 9 mana the cost cannot be met. The last two rows
    // replace the skill list with one that lacks the hit prefab or the pose, and the press is
    // refused with nothing spent.
    const Case cases[] = {
        {"full cost", "", "", true, 90, nullptr, nullptr},
        {"half cost", R"(, "hiddenStatus": {"mpReduce": 50})", "", true, 95, nullptr, nullptr},
        {"free", R"(, "hiddenStatus": {"mpReduce": 150})", "", true, 100, nullptr, nullptr},
        {"too little mana", R"(, "mana": 9)", "", false, 9, "You have No Power.", nullptr},
        {"no pose", "", R"(, "skill": [{"skillPrefab": "fire_ball", "manaCost": 10}])", false, 100, nullptr,
         "Please assign skill animation in Skill Animation"},
        {"no hit", "", R"(, "skill": [{"skillAnimation": "cast", "manaCost": 10}])", false, 100, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pw::test::FreshInstall install;
        fresh();
        FightSetup s;
        s.dogStatus = c.status;
        s.attack = c.attack;
        ASSERT_TRUE(play(s));
        atk()->MagicAttack(0);
        // A refusal must leave the count at 2, so that a press which casts nothing does not use up
        // a special attack.
        EXPECT_EQ(keys::AttackCount(0).get(), c.cast ? 1 : 2);
        EXPECT_FLOAT_EQ(dogStatus()->mana, c.manaAfter);
        EXPECT_EQ(atk()->isCasting, c.cast);
        seconds(1.0f);
        EXPECT_EQ(count("FireBall"), c.cast ? 1 : 0);
        pw::SceneObject* info = &find("FireBallAttackBtn")->transform().child(0)->object();
        if (c.infoText) {
            EXPECT_TRUE(info->activeSelf());
            EXPECT_EQ(pw::widget::text(pw::Ref<pw::SceneObject>(info)), c.infoText);
        } else {
            EXPECT_FALSE(info->activeSelf());
        }
        if (c.log) {
            EXPECT_TRUE(pw::log::contains(c.log));
        }
    }
}

// Silence matters at two points. The special attack tests it before spending, while the skill
// routine takes its cost first and then ends without a spawn, so the gate in front is what saves
// the mana.
TEST_F(FightTest, ASkillCastWhileSilencedSpendsItsManaAndSpawnsNothing) {
    ASSERT_TRUE(play());
    dogStatus()->silence = true;
    // The special attack's gates refuse a silenced dog: nothing spent.
    atk()->MagicAttack(0);
    EXPECT_EQ(keys::AttackCount(0).get(), 2);
    EXPECT_FLOAT_EQ(dogStatus()->mana, 100);
    // The skill itself, called anyway, takes the mana and casts nothing.
    atk()->startRoutine(atk()->MagicSkill(0));
    EXPECT_FLOAT_EQ(dogStatus()->mana, 90);
    seconds(1.0f);
    EXPECT_EQ(count("FireBall"), 0);
    EXPECT_FALSE(atk()->isCasting);
}

TEST_F(FightTest, ASpecialAttackWaitsForTheDogToBeFreeAndIgnoresOtherIds) {
    ASSERT_TRUE(play());
    atk()->MagicAttack(0);
    ASSERT_EQ(keys::AttackCount(0).get(), 1);
    atk()->MagicAttack(1);  // still casting the fire ball
    EXPECT_EQ(keys::AttackCount(1).get(), 2);
    atk()->MagicAttack(2);
    atk()->MagicAttack(-1);
    EXPECT_FLOAT_EQ(dogStatus()->mana, 90);
    seconds(1.0f);
    atk()->MagicAttack(1);
    EXPECT_EQ(keys::AttackCount(1).get(), 1);
    // From 90 to 70: the energy ball costs 20. The sum also shows that the refused press and the
    // ids 2 and -1 took nothing.
    EXPECT_FLOAT_EQ(dogStatus()->mana, 70);
}

TEST_F(FightTest, CooldownRingsAndTheHowl) {
    ASSERT_TRUE(play());
    pw::SceneObject* fire = find("FireBallAttackBtn");
    pw::SceneObject* energy = find("EnergyBallAttackBtn");
    pw::SceneObject* howl = find("HowlButton");
    atk()->MagicAttack(0);
    seconds(1.0f);
    atk()->MagicAttack(1);
    const float energyStart = pw::Time::time();
    const float fireStart = energyStart - 1.0f;
    EXPECT_FALSE(clickable(fire));
    EXPECT_FALSE(clickable(energy));
    ASSERT_TRUE(runUntil([&] { return clickable(fire); }, 5));
    EXPECT_NEAR(pw::Time::time() - fireStart, 4.0f, 1.5f / 60);
    EXPECT_FLOAT_EQ(pw::widget::fill(pw::Ref<pw::SceneObject>(fire)), 1.0f);
    // The ring fills as the wait passes: when the fire ball is ready after 4 s, the energy ball
    // has waited 3 s of its 10, hence 0.3.
    EXPECT_NEAR(pw::widget::fill(pw::Ref<pw::SceneObject>(energy)), 0.3f, 0.011f);
    ASSERT_TRUE(runUntil([&] { return clickable(energy); }, 8));
    EXPECT_NEAR(pw::Time::time() - energyStart, 10.0f, 1.5f / 60);

    // The howl: effective from 0.25 s to 0.75 s, the button back after 2 s.
    quest()->Howl();
    const float howlStart = pw::Time::time();
    EXPECT_FALSE(clickable(howl));
    EXPECT_FALSE(motor()->canControl);
    std::vector<float> howling;
    // The predicate also records: whenever it is asked while the howl is effective, it stores the
    // time since the start, so the first and last entries are the edges of that window.
    runUntil([&] {
        if (atk()->isHowling) howling.push_back(pw::Time::time() - howlStart);
        return clickable(howl);
    }, 3);
    ASSERT_FALSE(howling.empty());
    EXPECT_NEAR(howling.front(), 0.25f, 1.5f / 60);
    EXPECT_NEAR(howling.back(), 0.75f, 1.5f / 60);
    EXPECT_NEAR(pw::Time::time() - howlStart, 2.0f, 1.5f / 60);
    EXPECT_TRUE(motor()->canControl);
}

TEST_F(FightTest, AClipPlayerComboHitsInTurnPausesAfterTheLastAndRestartsAfterAnIdle) {
    FightSetup s;
    s.attack = R"(, "attackCombo": ["bite1", "bite2", "bite3"])";
    s.dogExtra = R"(, {"type": "Animation", "playAutomatically": false, "clips": [
        {"name": "bite1", "length": 0.4, "loop": false}, {"name": "bite2", "length": 0.4, "loop": false},
        {"name": "bite3", "length": 0.6, "loop": false}]})";
    ASSERT_TRUE(play(s));
    AttackTriggerC* a = atk();
    EXPECT_EQ(find("Dog")->get<pw::Animation>()->state("bite1")->layer, 15);

    // Hit times and the pose each one belonged to, read from nextFire (set at every hit).
    struct Hit {
        float at;
        int pose;
    };
    std::vector<Hit> hits;
    float lastNext = a->nextFire;
    auto watch = [&](float secs) {
        for (int i = 0; i < int(secs * 60); ++i) {
            // The pose is read before the frame runs, because a hit may move c on to the next pose
            // within that same frame.
            const int pose = a->c;
            frames(1);
            if (a->nextFire != lastNext) {
                lastNext = a->nextFire;
                // nextFire is the hit time plus attackSpeed, so taking attackSpeed away gives the
                // moment of the hit.
                hits.push_back({a->nextFire - a->attackSpeed, pose});
            }
        }
    };
    input().holdButton("Fire1", 2.0f);
    frames(1);
    const float held = pw::Time::time();
    watch(2.0f);
    // Two seconds are enough for four hits: about 0.1, 0.35 and 0.6 s, then the 0.6 s pause and
    // 0.1 s into the next pose, about 1.3 s. Entries up to index 3 are read below, so fewer must
    // stop the test.
    ASSERT_GE(hits.size(), 4u);
    EXPECT_NEAR(hits[0].at - held, 0.1f, 1.5f / 60) << "a hit comes 0.1 s into its pose";
    for (int i = 0; i < 3; ++i) EXPECT_EQ(hits[std::size_t(i)].pose, i);
    EXPECT_NEAR(hits[1].at - hits[0].at, 0.25f, 2.5f / 60);
    EXPECT_NEAR(hits[2].at - hits[1].at, 0.25f, 2.5f / 60);
    // After the third hit nothing starts for the third pose's length.
    EXPECT_GE(hits[3].at - hits[2].at, 0.6f + 0.1f - 1e-3f);
    EXPECT_EQ(hits[3].pose, 0);

    // An idle of more than 0.5 s past nextFire starts over at the first pose; a short one goes on.
    struct Case {
        float idle;
        int poseNext;
    };
    for (const Case& c : {Case{0.2f, 1}, Case{0.8f, 0}}) {
        SCOPED_TRACE(c.idle);
        seconds(1.5f);  // let any chain and pause end
        // Puts the combo in the state after a first hit: pose 1 is next and nextFire lies c.idle
        // seconds back. At 0.2 s that is under the 0.5 s limit and pose 1 follows; at 0.8 s it is
        // past it and the chain restarts at 0.
        a->c = 1;
        a->nextFire = pw::Time::time() - c.idle;
        hits.clear();
        // The watch lambda takes any change of nextFire for a hit, so the value written by hand
        // must become its new starting point or it would be recorded as one.
        lastNext = a->nextFire;
        input().holdButton("Fire1", 0.05f);
        watch(0.4f);
        ASSERT_FALSE(hits.empty());
        EXPECT_EQ(hits[0].pose, c.poseNext);
    }
}

TEST_F(FightTest, AttackKeysDoNothingWhileTheDogIsOutOfPlay) {
    ASSERT_TRUE(play());
    quest()->TagPlayer(false);
    input().holdButton("Fire1", 0.5f);
    input().holdButton("Fire2", 0.1f);
    // The wait outlasts both held buttons, so neither is still down when the dog returns to play
    // and the next press is a new one.
    seconds(0.6f);
    EXPECT_EQ(atk()->nextFire, 0.0f);
    EXPECT_FLOAT_EQ(dogStatus()->mana, 100);
    quest()->TagPlayer(true);
    input().holdButton("Fire2", 0.1f);
    seconds(0.2f);
    EXPECT_FLOAT_EQ(dogStatus()->mana, 90) << "the skill button casts the equipped skill";
    // Keys choose a skill; a key for no skill changes nothing, and an equipped index beyond the
    // skills is ignored by the skill button.
    seconds(1.0f);
    input().holdKey(pw::Key::Alpha3, 0.05f);
    seconds(0.1f);
    EXPECT_EQ(atk()->skillEquip, 2);
    atk()->skillEquip = 7;
    input().holdButton("Fire2", 0.1f);
    seconds(0.2f);
    EXPECT_FLOAT_EQ(dogStatus()->mana, 90);
}

TEST_F(FightTest, AHitDuringAnEmoteFlinchesForHalfASecondAndLeavesMotorControlOff) {
    ASSERT_TRUE(play());
    motor()->canControl = false;  // as an emote (or a howl, or a tutorial) holds it
    atk()->Flinch(pw::Vec3(0, 0, -1));
    EXPECT_TRUE(atk()->flinch);
    EXPECT_EQ(atk()->knock, pw::Vec3(0, 0, -1));
    seconds(0.45f);
    EXPECT_TRUE(atk()->flinch);
    seconds(0.1f);
    EXPECT_FALSE(atk()->flinch);
    // The end of the flinch must not hand control back, since whatever switched it off, such as an
    // emote still running, has yet to switch it on again.
    EXPECT_FALSE(motor()->canControl);
}

TEST_F(FightTest, SetUpWithoutAttackPointFreezesAndTheInstanceGoesWithItsComponent) {
    pw::SceneObject* dog = pw::createObject("Dog");
    auto* a = dog->add<AttackTriggerC>();
    EXPECT_TRUE(pw::log::contains("Please assign Attack Point"));
    EXPECT_TRUE(a->freeze);
    EXPECT_EQ(AttackTriggerC::ins, a);
    EXPECT_EQ(dog->tag(), "Player") << "without a quest the set-up tags the dog";
    input().holdButton("Fire1", 0.3f);
    frames(20);
    EXPECT_EQ(a->nextFire, 0.0f);
    pw::destroy(dog);
    frames(1);
    // The static pointer must be cleared with the component, or later code would follow it into a
    // destroyed object.
    EXPECT_EQ(AttackTriggerC::ins, nullptr);
}

TEST_F(FightTest, CatalogueRecordsLoadAndAWrongTypeNamesTheFileAndField) {
    pw::Loader loader;
    auto ok = loader.stageScene(pw::Json::parse(R"({"objects": [{"name": "Shop", "components": [
        {"type": "SkillDataC", "skill": [{"skillName": "Bark", "manaCost": 3}]},
        {"type": "SkillSlot", "skillName": "Bark", "unlockLevel": 4},
        {"type": "ItemDataC", "equipment": [{"itemName": "Collar", "attackCombo": ["a", "b", "c"], "statusResist": {"stunResist": 5}}]},
        {"type": "CharacterDataC", "player": [{"playerName": "Rex"}]},
        {"type": "ArmorSet", "Price": 300}]}]})"), "shop.json");
    ASSERT_TRUE(ok) << (loader.errorTexts().empty() ? "" : loader.errorTexts().front());
    // None of the three values checked here is in the JSON, so they come from the types' own
    // defaults: three usable items, a price of 10 and a skPointUse of 1.
    EXPECT_EQ(ok->objects[0]->get<ItemDataC>()->usableItem.size(), 3u);
    EXPECT_EQ(ok->objects[0]->get<ItemDataC>()->equipment[0].price, 10);
    EXPECT_EQ(ok->objects[0]->get<SkillSlot>()->skPointUse, 1);

    pw::Loader bad;
    EXPECT_FALSE(bad.stageScene(pw::Json::parse(R"({"objects": [{"name": "Shop", "components": [
        {"type": "ItemDataC", "usableItem": [{"price": "cheap"}]}]}]})"), "shop.json"));
    ASSERT_FALSE(bad.errorTexts().empty());
    EXPECT_NE(bad.errorTexts().front().find("shop.json"), std::string::npos);
    EXPECT_NE(bad.errorTexts().front().find("price"), std::string::npos);
}
