// GamePlay: the dog's contact and action component. It reacts when the dog's body enters water
// ("Swim"), check points ("CheckPoint") and reward pick-ups ("Reward"), offers the eat button
// while food is within bite reach and the drink button while the dog swims, runs the timed
// eating and drinking actions with their progress rings, and runs the level-up show.
//
// Contents: fields, hooks, contacts, feeding, level-up show.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

#include "player/status_c.h"

namespace pw {
class Animator;
}
class CharacterMotorC;
class PlayerStatus;

// A creature that a check point hides, and how it answers when the dog finds it there: a
// hostile creature wakes, a follower (or mate) starts following, a herd animal runs off. The
// creature classes implement it, so the dog's contacts never name them.
class CheckPointFind {
public:
    enum class Kind { HiddenCreature, Follower, HerdAnimal };
    virtual Kind checkPointKind() const = 0;
    // The find: the creature takes up its behaviour (it is already detached from the volume).
    virtual void foundAtCheckPoint() = 0;
    // A follower that is the dog's mate turns to it with hearts.
    virtual bool isMateFind() const { return false; }

protected:
    ~CheckPointFind() = default;
};

class GamePlay : public pw::Component, public StatusListener {
public:
    static inline GamePlay* ins = nullptr;

    pw::Ref<pw::SceneObject> mainModel;  // the dog's model: status, motor, state machine
    std::vector<pw::Ref<pw::SceneObject>> PlayerBody;
    pw::Ref<pw::SceneObject> EatBtn;    // HUD eat button; its first child is the progress ring
    pw::Ref<pw::SceneObject> DrinkBtn;  // HUD drink button; its first child is the progress ring
    pw::Ref<pw::SceneObject> Eatable;   // the food being eaten
    pw::Ref<pw::SceneObject> C_Effect;  // level-up visual effect
    pw::Ref<pw::SceneObject> FindParticles;  // flashed when a check point or reward is found
    pw::Ref<pw::SceneObject> swimEffect;     // shown while swimming
    pw::Asset<pw::ObjectTemplate> PopUpsPrefab;  // floating text for experience gains
    pw::Ref<pw::SceneObject> LevelUpPopUp;  // level-up banner
    pw::Ref<pw::SceneObject> heartEffect;   // flashed when a mate is found
    pw::Ref<pw::SceneObject> HpEffext;      // level-up gain banners with a label
    pw::Ref<pw::SceneObject> MpEffect;
    pw::Ref<pw::Animator> Anim;             // mainModel's state machine
    std::string ChangeAnim;                 // state played at level-up
    bool inAction = false;                  // an eating action is under way
    pw::Ref<pw::SceneObject> Master;        // the point companions follow
    pw::Ref<pw::SceneObject> Mouth;         // where the dog bites; the model when not set
    float biteReach = 2;                    // food this close to the mouth can be eaten

    // What happened this play, for the state dump and tests.
    std::int32_t swims = 0;        // times the dog went into water
    std::int32_t meals = 0;        // eating actions finished
    std::int32_t drinks = 0;       // drinking actions finished
    std::int32_t checkPoints = 0;  // check points touched
    std::int32_t rewards = 0;      // reward pick-ups touched

    static void describe(pw::Describe<GamePlay>& d);
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;
    void onTriggerEnter(pw::Collider& other) override;
    void onTriggerExit(pw::Collider& other) override;

    // Begins (false) or finishes (true) an eating action. Beginning takes the food in bite
    // reach when none is held; with no food it does nothing.
    void StartEating(bool end);
    // The eating sequence on the held food.
    pw::Routine Eating(pw::Ref<pw::SceneObject> obj);
    // The drinking sequence; the quest manager runs it on itself.
    pw::Routine StartDrinking();
    // The dog's part of the level-up show (effect, banners and their timing); the quest manager's
    // show awaits it between taking the dog out of play and bringing it back.
    pw::Routine UpgradePlayer();
    // Shows `obj`, waits `sec` seconds, hides it.
    pw::Routine ObjectOnOff(pw::Ref<pw::SceneObject> obj, float sec);
    // The clan button (through the quest manager): every hidden living companion of the clan
    // appears beside the dog and joins it. The pet button: the same for the pet.
    void CallYourClan();
    void CallYourPet();
    static constexpr float kBesideDog = 2.0f;  // units between the dog and a called companion

    // The dog swims (the state machine's "Swiming").
    bool swimming() const;
    // The food nearest the mouth within bite reach: a carcass tagged "DeathBody" with a rigid
    // body; nothing when none.
    pw::SceneObject* foodInReach() const;
    // The food is held: it has a rigid body that does not use gravity.
    static bool isHeld(const pw::SceneObject* food);

    // Experience gains of every character float up as text from the popup template.
    void statusGainedExp(StatusC& s, int gain) override;

private:
    pw::SceneObject& model();
    pw::Animator* stateMachine();
    CharacterMotorC* motor();
    StatusC* status();
    PlayerStatus* needs();
    void setSwimming(bool on);
    void touchCheckPoint(pw::Collider& volume);
    void touchReward(pw::Collider& volume);
    void flash(const pw::Ref<pw::SceneObject>& effect, float seconds);
    pw::Routine HideAfter(pw::Ref<pw::SceneObject> obj, float sec);

    bool m_swimming = false;  // for a model without a state machine
};
