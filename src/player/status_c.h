// StatusC: the fighting statistics of every living character (the player, "Ally" companions and
// "Enemy" creatures). All damage, healing, experience, status effects, buffs and death go
// through it. Also the three records it owns: elem (damage percent per element), Resist
// (chances to shrug an effect off) and HiddenStat (hidden abilities).
//
// Contents: records, fields (in the game's declaration order), hooks, operations, routines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class StatusC;

// A component that follows one character's status: the player's HUD panel, the dog's needs and
// contacts, a creature's behaviours. The status tells every listener what happened to it and
// never names their classes, which sit above it; each listener picks the statuses it follows.
// A listener is found like any component (get<StatusListener>()).
class StatusListener {
public:
    // `gain` experience was added to `s` (its exp already raised).
    virtual void statusGainedExp(StatusC& s, int gain) {}
    // `s` rose a level (its new statistics already stored).
    virtual void statusLevelledUp(StatusC& s) {}
    // `s`'s statistics were loaded from the stored keys (the listeners on the loader's object).
    virtual void statusLoaded(StatusC& s) {}
    // A state-machine character takes pose `pose` (stun, web): true when this listener played it.
    virtual bool statusPlaysPose(StatusC& s, const std::string& pose) { return false; }
    // `s` was iced (its own object's listeners only).
    virtual void statusIced(StatusC& s) {}
    // `s` took `damage` and lives on (its own object's listeners only): creatures play their
    // hurt reaction.
    virtual void statusHurt(StatusC& s, int damage) {}
    // `s` dies; `tag` is its tag before it becomes "Untagged".
    virtual void statusDied(StatusC& s, const std::string& tag) {}
    // An enemy's death is complete: `s` is untagged and its kill reported to the quest.
    virtual void enemyKillDone(StatusC& s) {}

    // Every listener that exists in the process (in the world, in prototypes, in other engines),
    // in no set order: a status finds its scene's listeners through their objects, not by
    // looking at every component of the scene.
    static const std::vector<StatusListener*>& all();
    // The component this listener is (null for a listener that is no component).
    const pw::Component* component();

protected:
    StatusListener();
    StatusListener(const StatusListener&);
    StatusListener& operator=(const StatusListener&) { return *this; }  // keeps its own slot
    ~StatusListener();

private:
    std::size_t m_listenerSlot = 0;  // where it is in all()
    const pw::Component* m_component = nullptr;
};

// Damage multiplier of one element, in percent: 100 normal, 0 immune, 200 double.
struct elem {
    std::string elementName;
    std::int32_t effective = 100;

    static void describe(pw::Describe<elem>& d);
};

// Percent chances to shrug an effect off.
struct Resist {
    std::int32_t poisonResist = 0;
    std::int32_t silenceResist = 0;
    std::int32_t webResist = 0;
    std::int32_t stunResist = 0;

    static void describe(pw::Describe<Resist>& d);
};

struct HiddenStat {
    bool doubleJump = false;
    std::int32_t drainTouch = 0;  // percent of damage dealt the attacker regains as health
    std::int32_t autoGuard = 0;   // guard chance
    std::int32_t mpReduce = 0;    // percent off skill mana cost

    static void describe(pw::Describe<HiddenStat>& d);
};

class StatusC : public pw::Component {
public:
    using Template = pw::Asset<pw::ObjectTemplate>;

    std::string characterName;
    std::int32_t characterId = 0;
    std::int32_t level = 1;
    std::int32_t atk = 0;
    std::int32_t def = 0;
    std::int32_t matk = 0;
    std::int32_t mdef = 0;
    std::int32_t exp = 0;
    std::int32_t maxExp = 100;
    std::int32_t maxHealth = 0;
    std::int32_t health = 0;
    std::int32_t maxMana = 100;
    float mana = 100.0f;
    std::int32_t statusPoint = 0;
    std::int32_t skillPoint = 0;
    bool dead = false;      // set once when health reaches zero; blocks further damage
    bool immortal = false;  // every hit answered "Invulnerable"
    bool temp = false;
    pw::Ref<pw::SceneObject> player;  // found at start-up: the quest's dog, else the object tagged "Player"
    std::string popDamage;            // last result text of an ice tick
    Template Popup;                   // floating text (DamagePopupC) used by ice ticks
    pw::Ref<pw::SceneObject> mainModel;  // its clip player animates when useMecanim is false
    std::int32_t addAtk = 0;   // recomputed by CalculateStatus
    std::int32_t questAtk = 0; // the quest's attack bonus (dog level + coat value), part of addAtk
    std::int32_t addDef = 0;   // scene data
    std::int32_t addMatk = 0;  // recomputed by CalculateStatus
    std::int32_t addMdef = 0;  // scene data
    Template deathBody;        // corpse that replaces the character at death
    std::string DeathAnimation;
    std::string spawnPointName;
    std::int32_t buffAtk = 0;
    std::int32_t buffDef = 0;
    std::int32_t buffMatk = 0;
    std::int32_t buffMdef = 0;
    std::int32_t weaponAtk = 0;
    std::int32_t weaponMatk = 0;
    bool poison = false;
    bool iced = false;
    bool silence = false;
    bool web = false;
    bool stun = false;
    bool freeze = false;  // stun, web or ice lasts: movement and attacks do not act
    bool dodge = false;   // every hit answered "Evaded"
    bool brave = false;
    bool barrier = false;
    bool mbarrier = false;
    bool faith = false;
    Template poisonEffect;
    Template silenceEffect;
    Template stunEffect;
    Template webbedUpEffect;
    std::string stunAnimation;  // poses, played by name
    std::string webbedUpAnimation;
    std::string icedUpAnimation;
    std::vector<elem> elementEffective = std::vector<elem>(5);
    Resist statusResist;
    Resist eqResist;
    Resist totalResist;
    HiddenStat hiddenStatus;
    bool useMecanim = false;      // true: animation state machine; false: clip player of mainModel
    std::string sendMsgWhenDead;  // message sent to the character's own components at death

    static void describe(pw::Describe<StatusC>& d);

    void start() override;

    // Recomputes addAtk, addMatk, the caps of health and mana, and totalResist.
    void CalculateStatus();
    // Sets the quest's attack bonus (replacing the one before, never adding to it) and the
    // attack that includes it.
    void setQuestAtk(int bonus);
    // One physical or magic hit; returns the text to show ("Evaded", "Invulnerable", "Guard" or
    // the damage dealt). An element outside elementEffective drops the hit and returns "".
    std::string OnDamage(int amount, int element);
    std::string OnMagicDamage(int amount, int element);
    void Heal(int hp, int mp);
    void gainEXP(int gain);
    void LevelUp(int remainingEXP);
    void Death();
    // Back from death (a revive): no longer dead, and a later death runs Death again.
    void revive() {
        dead = false;
        m_deathDone = false;
    }
    // The death animation of a state-machine character: the trigger "isDead" of its animator.
    void fireDeathTrigger();
    // 0 poison, 1 silence, 2 stun, 3 web, 4 ice; other ids do nothing.
    void ApplyAbnormalStat(int statId, float dur);
    // 1 barrier, 2 magic barrier, 3 brave, 4 faith; other ids do nothing.
    void ApplyBuff(int statId, float dur, int amount);

    // The timed effects, each a routine owned by this component. Each does nothing when its own
    // effect already runs: effects neither stack nor refresh.
    pw::Routine OnPoison(int hurtTime);
    pw::Routine OnSilence(float dur);
    pw::Routine OnStun(float dur);
    pw::Routine OnWebbedUp(float dur);
    pw::Routine OnIced(int hurtTime);
    pw::Routine OnBarrier(int amount, float dur);
    pw::Routine OnMagicBarrier(int amount, float dur);
    pw::Routine OnBrave(int amount, float dur);
    pw::Routine OnFaith(int amount, float dur);

private:
    std::string hit(int amount, int element, bool magic);
    // The chance test of an effect: true when `resist` shrugs it off.
    bool resisted(int resist) const;
    // freeze holds while any of stun, web and ice lasts.
    void refreshFreeze() { freeze = stun || web || iced; }
    pw::SceneObject* spawnEffect(const Template& effect);
    static void removeEffect(pw::Ref<pw::SceneObject> effect);
    void playPose(const std::string& pose);
    void stopPose(const std::string& pose);
    void playClip(const std::string& clip);  // on the clip player of mainModel, layer 25
    void stopClip(const std::string& clip);
    void scoreKill();
    // The attack CalculateStatus keeps in addAtk: base, buff, weapon and the quest's bonus.
    std::int32_t totalAtk() const;

    bool m_deathDone = false;  // Death runs once
};
