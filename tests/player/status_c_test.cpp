// Character status: the hit formula and its order of answers, death once with the kill
// bookkeeping of fight quests, status effects and buffs as routines, the level-up keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "creatures/ai_friend_c.h"
#include "creatures/ai_set_c.h"
#include "creatures/patrolling_ai_c.h"
#include "platform/audio/audio_source.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/ui/canvas.h"
#include "player/character_motor_c.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/storage/settings.h"
#include "player/player_status.h"
#include "player/status_c.h"
#include "quest/quest_manager.h"
#include "world/global_condition_c.h"
#include "world/spawn_system.h"

using namespace pw;

namespace {

// Counts the messages a character receives.
struct DeathListener : Component {
    int died = 0;
    void OnDeathMessage() { ++died; }
    // Registering the handler under its name is what lets a character reach it: the death test
    // puts the same string into sendMsgWhenDead.
    static void describe(Describe<DeathListener>& d) { d.op("OnDeathMessage", &DeathListener::OnDeathMessage); }
};
PW_COMPONENT(DeathListener)

class StatusTest : public ::testing::Test {
protected:
    // The fixed seed makes the random draws of guarding, scoring and level-up repeat from run to
    // run. Clearing the instance lets a test start without a quest manager unless it builds one.
    void SetUp() override {
        Random::seed(1234);
        QuestManager::ins = nullptr;
    }
    // The class-wide instance must not outlive the engines of a test.
    void TearDown() override { QuestManager::ins = nullptr; }
    // Time moves only through these fixed steps, so effects that last seconds end after a known
    // number of frames.
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60.0f);
    }
    // Adding a half before the cast rounds to the nearest frame. 1.45 s gives 87 frames even if
    // the float product falls just short of 87.
    void seconds(float s) { frames(int(s * 60.0f + 0.5f)); }

    // The character starts at full health, but its start-up has not run yet. Fields that start-up
    // must see are set before the first frame, and fields that it must not touch are set after it.
    StatusC* character(const std::string& name, const std::string& tag, int maxHealth = 100) {
        SceneObject* o = createObject(name);
        o->setTag(tag);
        auto* s = o->add<StatusC>();
        s->maxHealth = maxHealth;
        s->health = maxHealth;
        return s;
    }

    // A quest manager whose current quest is of `type` with `targetName`.
    QuestManager* questManager(LevelType type, const std::string& targetName, int targets = 5) {
        SceneObject* o = createObject("QuestManager");
        auto* q = o->add<QuestManager>();
        // The instance is assigned by hand, so it is in place before any frame runs. A test that
        // builds the manager in a local engine must clear it before that engine goes.
        QuestManager::ins = q;
        QuestReqs r;
        r.QuestType = type;
        r.TargetName = targetName;
        r.Targets = targets;
        q->Quest = {r};
        q->currentQuest = 0;
        return q;
    }

    // As a member of the fixture, the engine is built before SetUp and destroyed after TearDown,
    // so the instance is cleared while its object still exists.
    Engine e;
};

// ---- The hit formula ------------------------------------------------------------------------

TEST_F(StatusTest, DamageFormulaRows) {
    // The rule behind the rows: raw is the amount less the three defences, the damage is raw *
    // effective / 100, and at least 1 gets through. For 12 against 3 + 1 + 1 at 200 percent, raw
    // is 7 and the damage 14. Raw 3 at 50 percent gives 1.5, which is cut to 1.
    struct Row {
        const char* what;
        bool magic;
        int amount, def, addDef, buffDef, effective;
        int expected;
    };
    const Row rows[] = {
        {"raw equal to the defences", false, 20, 10, 5, 5, 100, 1},
        {"raw below the defences", false, 5, 10, 0, 0, 100, 1},
        {"immune element", false, 50, 0, 0, 0, 0, 1},
        {"raw 10 at 150 percent", false, 10, 0, 0, 0, 150, 15},
        {"raw 3 at 50 percent (p 150)", false, 3, 0, 0, 0, 50, 1},
        {"raw 7 at 200 percent", false, 12, 3, 1, 1, 200, 14},
        {"plain hit", false, 30, 8, 0, 0, 100, 22},
        {"magic uses the magic defences", true, 30, 8, 0, 0, 100, 22},
        {"raw 1 at 99 percent rounds to 1", false, 1, 0, 0, 0, 99, 1},
    };
    for (const Row& r : rows) {
        StatusC* s = character("Target", "Enemy", 1000);
        // Start-up runs CalculateStatus, so it is let through before the row writes its own
        // defences. The hit then reads exactly the numbers of the row.
        frames(1);
        // Slot 1 is the one read by the hit below, which passes element 1.
        s->elementEffective[1].effective = r.effective;
        if (r.magic) {
            s->mdef = r.def;
            s->addMdef = r.addDef;
            s->buffMdef = r.buffDef;
            s->def = 1000;  // physical defence must not count for a magic hit
        } else {
            s->def = r.def;
            s->addDef = r.addDef;
            s->buffDef = r.buffDef;
            // The mirror of the magic case: if a physical hit read mdef, the 1000 would swallow
            // the amount and the answer would drop to 1.
            s->mdef = 1000;
        }
        std::string out = r.magic ? s->OnMagicDamage(r.amount, 1) : s->OnDamage(r.amount, 1);
        // The answer is text while the health is a number, so both are checked: one could be right
        // while the other is not.
        EXPECT_EQ(out, std::to_string(r.expected)) << r.what;
        EXPECT_EQ(s->health, 1000 - r.expected) << r.what;
    }
}

TEST_F(StatusTest, AnswersComeInOrderDeadDodgeImmortalGuard) {
    // All the protections are switched on together and then taken away one by one, so each answer
    // shows which check comes before the rest.
    StatusC* s = character("Target", "Enemy", 100);
    frames(1);
    s->dodge = true;
    s->immortal = true;
    // Draws run from 0 to 99 and guard at or below this value, so 99 guards each hit and leaves no
    // chance in the test.
    s->hiddenStatus.autoGuard = 99;
    EXPECT_EQ(s->OnDamage(40, 0), "Evaded");
    s->dodge = false;
    EXPECT_EQ(s->OnDamage(40, 0), "Invulnerable");
    s->immortal = false;
    // The magic path goes through the same guard check as the physical one.
    EXPECT_EQ(s->OnMagicDamage(40, 0), "Guard");
    EXPECT_EQ(s->health, 100);
    // The flag is set directly, without Death(), so the health is still 100. With dodge on again,
    // the answer "40" instead of "Evaded" shows that the dead check comes first.
    s->dead = true;
    s->dodge = true;
    EXPECT_EQ(s->OnDamage(40, 0), "40") << "a dead character answers the amount and changes nothing";
    EXPECT_EQ(s->health, 100);
}

TEST_F(StatusTest, GuardChance) {
    struct Row {
        int autoGuard;
        // The bounds leave room for chance around the expected count. With autoGuard 1 two draws
        // of a hundred guard, about 20 in 1000. With 49 it is fifty of a hundred, about 500.
        int minGuards, maxGuards;  // out of 1000 hits
    };
    // Guard when a draw r in 0..99 is at or below autoGuard: 99 always, 1 about 2 in 100, 0 never.
    const Row rows[] = {{0, 0, 0}, {99, 1000, 1000}, {1, 5, 45}, {49, 440, 560}};
    for (const Row& r : rows) {
        // A thousand hits of at most 2 take 2000 health at most. The target must survive them all,
        // because a dead one answers the amount and no longer guards.
        StatusC* s = character("Target", "Enemy", 1000000);
        frames(1);
        s->hiddenStatus.autoGuard = r.autoGuard;
        int guards = 0;
        for (int i = 0; i < 1000; ++i)
            if (s->OnDamage(2, 0) == "Guard") ++guards;
        EXPECT_GE(guards, r.minGuards) << "autoGuard " << r.autoGuard;
        EXPECT_LE(guards, r.maxGuards) << "autoGuard " << r.autoGuard;
    }
}

TEST_F(StatusTest, ElementOutsideTheTableDropsTheHit) {
    StatusC* s = character("Target", "Enemy", 100);
    frames(1);
    // One index below the table and two beyond it. The answer is empty instead of a number, and
    // neither kind of hit touches the health.
    for (int element : {-1, 5, 99}) {
        EXPECT_EQ(s->OnDamage(50, element), "") << element;
        EXPECT_EQ(s->OnMagicDamage(50, element), "") << element;
    }
    EXPECT_EQ(s->health, 100);
    EXPECT_FALSE(s->dead);
    // The limit is the current size of the table, not a fixed count: with two slots left, element
    // 2 is refused while element 1 still lands in full.
    s->elementEffective.resize(2);  // a scene that fills fewer slots
    EXPECT_EQ(s->OnDamage(50, 2), "");
    EXPECT_EQ(s->OnDamage(50, 1), "50");
}

// ---- Death ----------------------------------------------------------------------------------

TEST_F(StatusTest, DeathRunsOnceAndRetagsTheCharacter) {
    StatusC* s = character("Wolf", "Enemy", 10);
    auto* listener = s->object().add<DeathListener>();
    // The message is found by this name, which must match the one the listener registers.
    s->sendMsgWhenDead = "OnDeathMessage";
    frames(1);
    // The answer is the full damage of 25 although only 10 health was left. The health itself
    // stops at 0 and does not become -15.
    EXPECT_EQ(s->OnDamage(25, 0), "25");
    EXPECT_TRUE(s->dead);
    EXPECT_EQ(s->health, 0);
    EXPECT_EQ(s->object().tag(), "Untagged");
    EXPECT_EQ(listener->died, 1);
    // The dead flag makes later calls return early. Without that the message, and with it the kill
    // bookkeeping, would run again.
    s->Death();
    s->Death();
    EXPECT_EQ(listener->died, 1) << "a second Death does nothing";
    EXPECT_EQ(s->OnDamage(25, 0), "25") << "no more damage after death";
}

TEST_F(StatusTest, DirectDeathSetsDeadAndHealthZero) {
    StatusC* s = character("Ally1", "Ally", 50);
    frames(1);
    // Death is called without a hit before it, so it must set the flag and empty the health itself
    // and cannot rely on the damage path.
    s->Death();
    EXPECT_TRUE(s->dead);
    EXPECT_EQ(s->health, 0);
    EXPECT_EQ(s->object().tag(), "Untagged");
}

TEST_F(StatusTest, EnemyDeathStopsItsAiMotorAndHealthCanvas) {
    StatusC* s = character("Wolf", "Enemy", 10);
    SceneObject& o = s->object();
    auto* ai = o.add<AIsetC>();
    auto* motor = o.add<CharacterMotorC>();
    auto* patrol = o.add<PatrollingAiC>();
    auto* controller = o.add<CharacterController>();
    auto* box = o.add<BoxCollider>();
    // The health bar is a child object. The checks on its canvas and voice show that death reaches
    // below the character's own object.
    SceneObject* bar = createObject("Bar", &o);
    auto* canvas = bar->add<Canvas>();
    auto* voice = bar->add<AudioSource>();
    voice->playOnAwake = false;
    frames(1);
    // A single killing hit must switch off everything that could still move the body, block others
    // or show its health.
    s->OnDamage(50, 0);
    EXPECT_FALSE(ai->enabled());
    EXPECT_FALSE(motor->enabled());
    EXPECT_FALSE(patrol->enabled());
    EXPECT_FALSE(controller->enabled());
    EXPECT_FALSE(box->enabled());
    EXPECT_FALSE(canvas->enabled());
    EXPECT_FALSE(voice->enabled());
}

TEST_F(StatusTest, AllyDeathStopsItsCompanionAi) {
    StatusC* s = character("Buddy", "Ally", 10);
    // An ally carries the companion AI in place of the enemy one, so its death has to stop a
    // different component.
    auto* ai = s->object().add<AIfriendC>();
    auto* motor = s->object().add<CharacterMotorC>();
    frames(1);
    s->OnDamage(50, 0);
    EXPECT_FALSE(ai->enabled());
    EXPECT_FALSE(motor->enabled());
    // The tag is already "Untagged" by now, so the log line is what tells that the ally's branch
    // was taken.
    EXPECT_TRUE(log::contains("Ally dead"));
    EXPECT_EQ(s->object().tag(), "Untagged");
}

TEST_F(StatusTest, MagicKillDisablesTheStatus) {
    StatusC* physical = character("A", "Enemy", 5);
    StatusC* magic = character("B", "Enemy", 5);
    frames(1);
    physical->OnDamage(50, 0);
    // Both characters die of the same amount, but the enabled state is asserted here for the magic
    // kill alone.
    magic->OnMagicDamage(50, 0);
    EXPECT_TRUE(physical->dead);
    EXPECT_TRUE(magic->dead);
    EXPECT_FALSE(magic->enabled());
}

TEST_F(StatusTest, KillCountsOnlyForMatchingFightQuests) {
    struct Row {
        LevelType type;
        const char* targetName;
        const char* enemyName;
        bool daily;
        int counted;
    };
    // A name matches despite the endings "_Pooled" and " (2)". "BigCat" stands for Jaguar, Cougar
    // and Leopard but not for Wolf. Target names with Hunt, Kill or Animals accept whichever enemy
    // the rows pair them with. The quest must also be of type Fight, and a daily mission turns
    // counting off even when the name matches.
    const Row rows[] = {
        {LevelType::Fight, "Wolf", "Wolf_Pooled", false, 1},
        {LevelType::Fight, "BigCat", "Jaguar (2)", false, 1},
        {LevelType::Fight, "BigCat", "Cougar", false, 1},
        {LevelType::Fight, "BigCat", "Leopard_Pooled", false, 1},
        {LevelType::Fight, "BigCat", "Wolf", false, 0},
        {LevelType::Fight, "Hunt Animals", "Deer", false, 1},
        {LevelType::Fight, "Kill them", "Boar", false, 1},
        {LevelType::Fight, "Animals", "Fox", false, 1},
        {LevelType::Fight, "Bear", "Jaguar", false, 0},
        {LevelType::Herding, "Wolf", "Wolf", false, 0},
        {LevelType::Scare, "Hunt", "Wolf", false, 0},
        {LevelType::Fight, "Wolf", "Wolf", true, 0},
        {LevelType::Fight, "Hunt", "Deer", true, 0},
    };
    for (const Row& r : rows) {
        // Each row has its own engine, so the spawner and manager of one row cannot be found by
        // the next. The objects are created after it, and its own frame call drives them.
        Engine local;
        Random::seed(7);
        SceneObject* spawnerObj = createObject("Spawner");
        auto* spawner = spawnerObj->add<SpawnSystem>();
        // One kill out of ten leaves the quest unfinished, so only the counting shows.
        QuestManager* q = questManager(r.type, r.targetName, 10);
        q->isInDailyMission = r.daily;
        q->TargetsAchieved = 0;
        q->currentScore = 0;
        q->pendingExp = 0;
        StatusC* s = character(r.enemyName, "Enemy", 40);
        local.frame(1.0f / 60);
        s->OnDamage(100, 0);
        std::string what = std::string(r.targetName) + " / " + r.enemyName + (r.daily ? " (daily)" : "");
        EXPECT_EQ(q->TargetsAchieved, r.counted) << what;
        // Every enemy kill scores and reports, counted or not.
        EXPECT_GE(q->currentScore, 75) << what;
        // The score of a kill varies within 75 to 149, so a range is checked here and not one
        // number.
        EXPECT_LE(q->currentScore, 149) << what;
        EXPECT_EQ(q->pendingExp, 40) << what;
        EXPECT_EQ(spawner->topUpRequests, 1) << what;
        EXPECT_FALSE(s->enabled()) << what;
        // This comes before the end of the loop body, where the local engine and the manager in it
        // are destroyed. Otherwise the instance would point to a dead object.
        QuestManager::ins = nullptr;
    }
}

TEST_F(StatusTest, AKillWithoutQuestManagerStillTopsUpTheWave) {
    QuestManager::ins = nullptr;
    auto* spawner = createObject("Spawner")->add<SpawnSystem>();
    StatusC* s = character("Wolf", "Enemy", 10);
    frames(1);
    s->OnDamage(100, 0);
    EXPECT_TRUE(s->dead);
    // The request for more enemies must not depend on the quest code, or a scene without quests
    // would run out of them.
    EXPECT_EQ(spawner->topUpRequests, 1);
}

TEST_F(StatusTest, PlayerDeathFailsTheQuestUnlessCompleted) {
    for (bool completed : {false, true}) {
        Engine local;
        QuestManager* q = questManager(LevelType::Fight, "Wolf");
        // The flag is set before the death, which must leave a quest that is already won alone.
        q->isCompleted = completed;
        StatusC* s = character("Dog", "Player", 10);
        local.frame(1.0f / 60);
        s->OnDamage(100, 0);
        EXPECT_TRUE(s->dead);
        // Without a revive panel the failure is final at once.
        EXPECT_EQ(q->Failed, !completed) << "completed " << completed;
        EXPECT_EQ(q->TargetsAchieved, 0);
        QuestManager::ins = nullptr;
    }
}

TEST_F(StatusTest, DeathBodyReplacesTheCharacter) {
    auto tpl = std::make_shared<ObjectTemplate>();
    tpl->name = "Corpse";
    tpl->root = Json::parse(R"({"name": "Corpse", "tag": "DeathBody"})");
    // Putting the template into the cache under its name lets loadAsset below find it without a
    // file.
    e.service<AssetCache>().put<ObjectTemplate>("Corpse", tpl);
    std::string err;
    StatusC* s = character("Sheep", "Animals", 10);
    s->deathBody = loadAsset<ObjectTemplate>("Corpse", err);
    s->object().transform().setPosition({3, 0, 4});
    // The reference turns false once the object is gone. A plain pointer would dangle and could
    // not be tested.
    Ref<SceneObject> self = &s->object();
    frames(1);
    // The hit starts the replacement, and the further frame gives it time to take effect. The
    // corpse must then stand where the sheep stood, at x 3 and z 4.
    s->OnDamage(100, 0);
    frames(1);
    EXPECT_FALSE(self) << "the character is removed at once";
    SceneObject* corpse = e.findWithTag("DeathBody");
    ASSERT_NE(corpse, nullptr);
    EXPECT_FLOAT_EQ(corpse->transform().position().x, 3);
    EXPECT_FLOAT_EQ(corpse->transform().position().z, 4);
}

// ---- Status effects -------------------------------------------------------------------------

TEST_F(StatusTest, PoisonNeverKills) {
    StatusC* s = character("Dog", "Player", 500);  // tick: 500 * 2 / 100 = 10
    frames(1);
    // Health is lowered below one tick of 10, so the first tick would bring it to -5 if it were
    // not held at 1.
    s->health = 5;
    // The number of ticks is the whole part of the duration, so 3.9 gives 3 and not 4.
    s->ApplyAbnormalStat(0, 3.9f);  // 3 ticks
    EXPECT_TRUE(s->poison);
    seconds(0.75f);
    EXPECT_EQ(s->health, 1);
    // After 2.25 s in all the three ticks are over. The later ones must not push the health below
    // 1 either.
    seconds(1.5f);
    EXPECT_EQ(s->health, 1);
    EXPECT_FALSE(s->dead);
    EXPECT_FALSE(s->poison);
}

TEST_F(StatusTest, PoisonDoesNotStack) {
    StatusC* s = character("Dog", "Player", 500);
    frames(1);
    s->ApplyAbnormalStat(0, 3);  // 3 ticks of 10
    seconds(0.75f);
    // One tick has fallen by now: 500 - 10 = 490.
    EXPECT_EQ(s->health, 490);
    s->ApplyAbnormalStat(0, 10);  // ignored: the first keeps its two remaining ticks
    // At 2.2 s in all the two remaining ticks have fallen, and 490 - 20 = 470.
    seconds(1.45f);
    EXPECT_EQ(s->health, 470);
    EXPECT_FALSE(s->poison);
    // A second poison of ten ticks would still be draining here, so the unchanged health shows
    // that it was dropped and not queued.
    seconds(2.0f);
    EXPECT_EQ(s->health, 470);
}

TEST_F(StatusTest, ResistanceDecidesWhetherAnEffectStarts) {
    struct Row {
        int resist;
        bool starts;
    };
    // A resistance of 100 or more blocks the effect, and 0 or less lets it through. Both ends are
    // certain, so the draw must give the same result in each of the twenty trials.
    const Row rows[] = {{100, false}, {150, false}, {0, true}, {-20, true}};
    for (const Row& r : rows) {
        for (int trial = 0; trial < 20; ++trial) {
            StatusC* s = character("Dog", "Player", 100);
            s->statusResist.stunResist = r.resist;
            s->statusResist.poisonResist = r.resist;
            // Start-up adds statusResist into totalResist, so the resistances have to be set
            // before this frame.
            frames(1);
            s->ApplyAbnormalStat(2, 1);
            s->ApplyAbnormalStat(0, 1);
            EXPECT_EQ(s->stun, r.starts) << "resist " << r.resist;
            EXPECT_EQ(s->poison, r.starts) << "resist " << r.resist;
            destroy(&s->object());
        }
    }
}

TEST_F(StatusTest, FreezeHoldsWhileAnyOfStunWebIceLasts) {
    StatusC* s = character("Dog", "Player", 100);
    frames(1);
    s->ApplyAbnormalStat(2, 1.0f);  // stun 1 s
    s->ApplyAbnormalStat(3, 3.0f);  // web 3 s
    EXPECT_TRUE(s->freeze);
    // Stun is over after 1 s and web lasts 3. Ending the stun must not clear freeze, which the two
    // effects share.
    seconds(1.5f);
    EXPECT_FALSE(s->stun);
    EXPECT_TRUE(s->web);
    EXPECT_TRUE(s->freeze) << "web still lasts";
    seconds(2.0f);
    EXPECT_FALSE(s->web);
    EXPECT_FALSE(s->freeze);
}

TEST_F(StatusTest, IceFreezesAndCalmsTheWanderer) {
    StatusC* s = character("Deer", "Enemy", 100);
    auto* patrol = s->object().add<PatrollingAiC>();
    // The wanderer is set running first, so the check after the ice shows a change and not a
    // default.
    patrol->Run = true;
    frames(1);
    s->ApplyAbnormalStat(4, 2.5f);  // 2 ticks of 0.8 s; no popup template: no tick damage
    EXPECT_TRUE(s->iced);
    EXPECT_TRUE(s->freeze);
    EXPECT_FALSE(patrol->Run);
    // A long idle time together with no move time is what keeps the wanderer in place.
    EXPECT_FLOAT_EQ(patrol->idleDuration, 6);
    EXPECT_FLOAT_EQ(patrol->moveDuration, 0);
    s->ApplyAbnormalStat(2, 0.5f);  // a stun ending meanwhile keeps the freeze of the ice
    // At 1 s the stun is over, while the two ice ticks last until about 1.6 s. At 2 s both are
    // gone and the freeze goes with them.
    seconds(1.0f);
    EXPECT_TRUE(s->freeze);
    seconds(1.0f);
    EXPECT_FALSE(s->iced);
    EXPECT_FALSE(s->freeze);
    EXPECT_EQ(s->health, 100);
    EXPECT_TRUE(log::contains("end"));
}

TEST_F(StatusTest, NothingStartsWhileThePlayerIsFrozen) {
    StatusC* s = character("Dog", "Player", 100);
    frames(1);
    // The flag is static and therefore shared by all characters and tests, so it is put back
    // below.
    GlobalConditionC::freezePlayer = true;
    for (int id = 0; id <= 4; ++id) s->ApplyAbnormalStat(id, 2);
    EXPECT_FALSE(s->poison || s->silence || s->stun || s->web || s->iced || s->freeze);
    // The flag has to be off before the unknown id is tried, or the call would be refused because
    // of the flag and prove nothing about the id.
    GlobalConditionC::freezePlayer = false;
    s->ApplyAbnormalStat(7, 2);  // unknown id
    EXPECT_FALSE(s->poison || s->silence || s->stun || s->web || s->iced);
}

TEST_F(StatusTest, WorldFlagsEndWithTheScene) {
    // The scene is read from the content folder, so the test fails when the variable is not set.
    // It does not skip.
    const char* dir = std::getenv("PAWPRINT_CONTENT");
    ASSERT_NE(dir, nullptr);
    e.setContentDir(dir);
    character("Dog", "Player", 100);
    frames(1);
    GlobalConditionC::freezePlayer = true;
    GlobalConditionC::eventVar[3] = 7;
    // Static values do not die with the objects of a scene, so loading the next scene has to reset
    // both the flag and the event variables.
    ASSERT_TRUE(e.loadSceneNow("EngineTest"));
    EXPECT_FALSE(GlobalConditionC::freezePlayer);
    EXPECT_EQ(GlobalConditionC::eventVar[3], 0);
}

TEST_F(StatusTest, BuffsRaiseAndRestoreTheirValue) {
    StatusC* s = character("Dog", "Player", 100);
    s->atk = 10;
    s->matk = 4;
    s->weaponAtk = 2;
    frames(1);
    // Start-up adds up atk 10 and weaponAtk 2. A buff is added on top, so brave with 5 makes 17
    // below.
    EXPECT_EQ(s->addAtk, 12);
    s->ApplyBuff(3, 2.0f, 5);   // brave
    s->ApplyBuff(4, 2.0f, 6);   // faith
    s->ApplyBuff(1, 2.0f, 20);  // barrier
    // If this call replaced the running buff, addAtk would read 62, and brave would still be on
    // after the 2.1 s below.
    s->ApplyBuff(3, 9.0f, 50);  // ignored: brave already runs
    EXPECT_TRUE(s->brave && s->faith && s->barrier);
    EXPECT_EQ(s->addAtk, 17);
    EXPECT_EQ(s->addMatk, 10);
    // The hit of 25 meets a barrier of 20, and 5 gets through. After the buff ends the same hit
    // does its full 25.
    EXPECT_EQ(s->OnDamage(25, 0), "5") << "the barrier adds to the defence";
    seconds(2.1f);
    EXPECT_FALSE(s->brave || s->faith || s->barrier);
    // The buff's own field goes back to 0 and the sum is worked out again, so nothing of the bonus
    // stays behind.
    EXPECT_EQ(s->buffAtk, 0);
    EXPECT_EQ(s->addAtk, 12);
    EXPECT_EQ(s->addMatk, 4);
    EXPECT_EQ(s->OnDamage(25, 0), "25");
}

// ---- Healing, experience, level-up ----------------------------------------------------------

TEST_F(StatusTest, HealIsCappedAtTheMaxima) {
    StatusC* s = character("Dog", "Player", 100);
    s->maxMana = 50;
    frames(1);
    // The pools are lowered after start-up. Healing 90 by 30 would give 120 and is held at 100,
    // while 10 + 15 mana stays below its cap of 50.
    s->health = 90;
    s->mana = 10;
    s->Heal(30, 15);
    EXPECT_EQ(s->health, 100);
    EXPECT_FLOAT_EQ(s->mana, 25);
    s->Heal(0, 100);
    EXPECT_FLOAT_EQ(s->mana, 50);
}

TEST_F(StatusTest, GainExpNeverLevelsUp) {
    StatusC* s = character("Dog", "Player", 100);
    frames(1);
    s->exp = 90;
    // Experience is only added up here. A new level needs its own call to LevelUp.
    s->gainEXP(30);
    EXPECT_EQ(s->exp, 120);
    EXPECT_EQ(s->level, 1);
}

TEST_F(StatusTest, LevelUpStoresTheNewStatistics) {
    SceneObject* dog = createObject("Dog");
    dog->setTag("Player");
    auto* needs = dog->add<PlayerStatus>();
    auto* s = dog->add<StatusC>();
    s->level = 3;
    s->maxHealth = 90;
    // Health and mana start nearly empty, so finding them equal to the new maxima at the end shows
    // that a level-up refills them.
    s->health = 12;
    s->maxMana = 40;
    s->mana = 3;
    s->maxExp = 100;
    frames(1);
    // The argument becomes the experience the new level starts with, replacing the old count.
    s->LevelUp(7);
    EXPECT_EQ(s->level, 4);
    EXPECT_EQ(s->exp, 7);
    // The need for the next level grows by a varying amount, from 100 to somewhere in 115 to 129,
    // so the stored key is compared with the field and not with a number.
    EXPECT_GE(s->maxExp, 115);
    EXPECT_LE(s->maxExp, 129);
    EXPECT_EQ(Settings::getInt("Level"), 4);
    EXPECT_EQ(Settings::getInt("HP"), 97);
    EXPECT_EQ(Settings::getInt("MP"), 43);
    EXPECT_EQ(Settings::getInt("Exp"), 7);
    EXPECT_EQ(Settings::getInt("MaxExp"), s->maxExp);
    // The needs grow and the statistics are loaded back from the keys just written.
    EXPECT_EQ(Settings::getInt("EatStat"), 40);
    EXPECT_EQ(Settings::getInt("DrinkStat"), 40);
    EXPECT_EQ(needs->EatStatus, 40);
    EXPECT_EQ(s->maxHealth, 97);
    EXPECT_EQ(s->health, 97);
    EXPECT_EQ(s->maxMana, 43);
    EXPECT_FLOAT_EQ(s->mana, 43);
}

TEST_F(StatusTest, CalculateStatusSumsResistancesAndCapsPools) {
    StatusC* s = character("Dog", "Player", 100);
    s->health = 150;
    s->mana = 500;
    // The braces fill the fields in the order poison, silence, web, stun. Each slot has its own
    // number, so a sum that mixed up two of them would show: 40 + 4 = 44 can only be stun.
    s->statusResist = {10, 20, 30, 40};
    s->eqResist = {1, 2, 3, 4};
    frames(1);  // start-up runs CalculateStatus
    EXPECT_EQ(s->health, 100);
    EXPECT_FLOAT_EQ(s->mana, 100);
    EXPECT_EQ(s->totalResist.poisonResist, 11);
    EXPECT_EQ(s->totalResist.silenceResist, 22);
    EXPECT_EQ(s->totalResist.webResist, 33);
    EXPECT_EQ(s->totalResist.stunResist, 44);
}

// Values at the ends of int32 (set by code that took them from a store or a file before the
// ranges held them) saturate in the status rules instead of overflowing; the sanitizer build
// runs this under UBSan.
TEST_F(StatusTest, ArithmeticOnExtremeValuesSaturates) {
    static constexpr int kMax = std::numeric_limits<int>::max();
    static constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char* what;
        std::function<void(StatusC&)> act;
        std::function<void(const StatusC&)> expect;
    };
    // Each case puts a field at one end of int and pushes it further the same way. Overflow of a
    // signed int is undefined in C++, so the rules must stop at the limit: kMax + kMax stays kMax,
    // and kMin - 1 stays kMin.
    const Case cases[] = {
        {"experience gained on top of the most", [](StatusC& s) { s.exp = kMax; s.gainEXP(kMax); },
         [](const StatusC& s) { EXPECT_EQ(s.exp, kMax); }},
        {"experience lost below the least", [](StatusC& s) { s.exp = kMin; s.gainEXP(-1); },
         [](const StatusC& s) { EXPECT_EQ(s.exp, kMin); }},
        {"a level-up at the top", [](StatusC& s) { s.level = kMax; s.maxExp = kMax; s.maxHealth = kMax; s.maxMana = kMax; s.LevelUp(0); },
         [](const StatusC& s) {
             EXPECT_EQ(s.level, kMax);
             EXPECT_EQ(s.maxExp, kMax);
             EXPECT_EQ(s.maxHealth, kMax);
             EXPECT_EQ(s.maxMana, kMax);
         }},
        {"healing past the most", [](StatusC& s) { s.maxHealth = kMax; s.health = kMax - 1; s.Heal(kMax, 0); },
         [](const StatusC& s) { EXPECT_EQ(s.health, kMax); }},
        {"sums of buffs", [](StatusC& s) { s.atk = kMax; s.buffAtk = kMax; s.weaponAtk = 1; s.CalculateStatus(); },
         [](const StatusC& s) { EXPECT_EQ(s.addAtk, kMax); }},
        {"resistances", [](StatusC& s) { s.statusResist.stunResist = kMin; s.eqResist.stunResist = -1; s.CalculateStatus(); },
         [](const StatusC& s) { EXPECT_EQ(s.totalResist.stunResist, kMin); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StatusC* s = character(c.what, "Untagged");
        // No frame has run yet, so the action works on the fields exactly as set, before start-up
        // can cap or sum them.
        c.act(*s);
        c.expect(*s);
    }
    // A stunned character whose resistance is the least int: the chance is taken, not overflowed.
    StatusC* s = character("Stunned", "Enemy");
    // This frame also starts the characters of the cases above, which are still in the engine with
    // their extreme values.
    frames(1);
    s->totalResist.stunResist = kMin;
    s->statusResist.stunResist = kMin;
    s->ApplyAbnormalStat(2, 1.0f);
    EXPECT_TRUE(s->stun);
    // Poison ticks of a character with the most health.
    s->maxHealth = s->health = kMax;
    // A tick is maxHealth * 2 / 100. For the largest int the product is 4294967294, which does not
    // fit in an int.
    s->totalResist.poisonResist = s->statusResist.poisonResist = kMin;
    s->ApplyAbnormalStat(0, 2.0f);
    seconds(2.0f);
    // The health must have dropped, which shows that the tick was a positive amount, and it must
    // still be at least 1.
    EXPECT_LT(s->health, kMax);
    EXPECT_GE(s->health, 1);
}

}  // namespace
