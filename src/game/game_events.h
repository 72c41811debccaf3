// GameEvents: what the lower game subsystems (player, combat, creatures, world) report upward,
// and the little they ask of the quest above them. The quest manager of a play scene implements
// it and is its only receiver: a lower component raises an event here and the quest manager
// decides what follows and calls down (counting an objective, paying score, failing the quest,
// refilling the wave spawner, playing the level-up show). Lower code never includes quest/.
//
// Without a receiver (menus, test scenes without a quest manager) reports go nowhere and the
// queries answer "no quest"; the base class's own answers are those of no quest, so a receiver
// overrides what it handles. Like all game code this runs on the main thread.
#pragma once
#include <string_view>
#include <vector>

#include "game/level_type.h"

namespace pw {
class SceneObject;
}

class GameEvents {
public:
    // The receiver of the running play scene, or null. Set by the quest manager while it lives
    // and cleared by its destruction.
    static GameEvents* receiver() { return s_receiver; }

    // ---- Reports ----
    // An enemy died: `name` is its object name (a fight quest counts kills by it), `exp` the
    // experience and `score` the score it brings. The wave spawner tops up afterwards.
    virtual void enemyKilled(std::string_view name, int exp, int score);
    // Experience earned outside a kill (food eaten); handed to the dog when the quest ends.
    virtual void experienceGained(int exp);
    // The dog died: pausing stops and the quest fails with a revive offer.
    virtual void dogDied();
    // A need's bar ran empty. True when that failed the quest now; false while a revive offer
    // or the failure screen already stands.
    virtual bool needRanOut();
    // An objective was reached: a find of kind `kind` (it counts when the current quest is of
    // that kind), worth `score`.
    virtual void objectiveReached(LevelType kind, int score);
    // The quest's reward item was picked up, worth `score`.
    virtual void rewardPicked(int score);
    // A character levelled up: the level-up show plays.
    virtual void levelledUp();
    // The dog's stored statistics were loaded: its level.
    virtual void dogLevelLoaded(int level);
    // The dog leaves play for an action of its own (eating, drinking, an emote: `busy` true) or
    // comes back. `cameras`: the overview camera stands in for the follow camera meanwhile.
    virtual void dogBusy(bool busy, bool cameras);
    // The dog went into water (true) or came out of it.
    virtual void dogInWater(bool in);

    // ---- Queries ----
    // The quest's player character, in play or not; null without one.
    virtual pw::SceneObject* dog();
    // The quest has completed or failed: needs stop, nothing brings the dog back into play.
    virtual bool questOver() const;

    // ---- combat ----
    // The HUD parts of the dog's special attacks, howl and attack offer that the play scene holds.
    enum class CombatHud { FireBallAttackBtn, EnergyBallAttackBtn, HowlButton, AttacksLeft0, AttacksLeft1,
                           AtkWatchVideoPnl, GameBtns, mapPnl };
    // That part, or null when the scene has none.
    virtual pw::SceneObject* combatHud(CombatHud part);
    // The dog's level as the quest knows it, and the level that unlocks special attack `id`
    // (0 fire ball, 1 energy ball).
    virtual int playerLevel() const;
    virtual int skillUnlockLevel(int id) const;
    // Puts the dog into play (true) or takes it out (false), companions with it.
    virtual void tagPlayer(bool inPlay);
    // ---- creatures ----
    // The type of the quest being played; None without one (free mode, daily missions, no quest).
    virtual LevelType questType() const;
    // The index of the quest being played in the quest list; -1 without one.
    virtual int questIndex() const;
    // A creature lost the quest (an animal reached the point it had to be kept from).
    virtual void questLost(bool canRevive);
    // A new pet was summoned for the dog.
    virtual void petSummoned(pw::SceneObject* pet);
    // ---- world ----
    // An opponent reached the end of the race first: the race is lost.
    virtual void raceLost();
    // The quest's objective is met (the quest-end sequence, an end cut scene or a reward may
    // still be on the way).
    virtual bool objectiveMet() const;
    // The index of the quest being played (the mission's number in a daily mission); -1 without
    // a quest.
    virtual int currentQuestIndex() const;
    virtual bool inDailyMission() const;
    // The warning shown when the dog comes near a legendary animal, or null.
    virtual pw::SceneObject* legendaryWarning();
    // The compass arrow of the character in play, or null.
    virtual pw::SceneObject* compassArrow();
    // ---- screens ----
    // The clan companions and the pet of the play scene (missing ones left out; none, null).
    virtual std::vector<pw::SceneObject*> clanCompanions();
    virtual pw::SceneObject* petCompanion();
    // Companions called to the dog came into view (`pet`: the pet, else the clan): the quest
    // unfreezes them and brings them back with the dog from now on.
    virtual void companionsCalled(bool pet);
    // ---- story ----
    // The screen objects the tutorials and cut scenes switch: the quest's HUD layers, its pause
    // button and the follow camera.
    enum class StoryHud { MainCanvas, mapPnl, GameBtns, TargetPnl, pauseBtn, MainCam };
    // That part, or null when the scene has none.
    virtual pw::SceneObject* storyHud(StoryHud part);
    // Re-reads the objective counter and shows it (the quest's CheckQuestProgress).
    virtual void checkQuestProgress();
    // The root object of quest `index` of the quest list, or null.
    virtual pw::SceneObject* questRoot(int index);
    // Free mode is being played (no quest).
    virtual bool freeModePlaying() const;
    // The briefing's OK has started play of the quest now loaded.
    virtual bool playStarted() const;
    // The scripted cut scene the quest handed over has played its last line: the quest goes on
    // to its briefing (a start cut scene) or its end (an end cut scene).
    virtual void cutSceneFinished();
    // ---- care ----
    // The care screen refreshed its counters: the quest re-checks its progress.
    virtual void careRefreshed();
    // A care action (eating, playing, washing) was done: the care quests count it.
    virtual void careActionDone();
    // The care screen showed `hint`; the quest hides it after `sec` seconds, so the timer runs
    // on when the screen closes.
    virtual void careHintShown(pw::SceneObject* hint, float sec);
    // The care guide ended: the play scene's camera and map come back and the dog is put in play.
    virtual void careGuideEnded();
    // ---- customization ----
    // The customization applier dressed `model`, the stored choice of character: the quest plays
    // it. False when there is no quest.
    virtual bool playerModelChosen(pw::SceneObject* model);

protected:
    GameEvents() = default;
    ~GameEvents() = default;
    // The quest manager registers itself at creation and leaves at destruction.
    static void setReceiver(GameEvents* r) { s_receiver = r; }
    static void clearReceiver(const GameEvents* r) {
        if (s_receiver == r) s_receiver = nullptr;
    }

private:
    static inline GameEvents* s_receiver = nullptr;
};

// The quest's player character, or null without a quest manager or a player.
inline pw::SceneObject* questDog() {
    GameEvents* r = GameEvents::receiver();
    return r ? r->dog() : nullptr;
}
