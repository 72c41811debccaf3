// AttackTriggerC: the player's fighting component. It turns the held attack button ("Fire1") into
// a chain of melee combo hits, casts skills (the skill button "Fire2", keys 1, 2, 3 choose one),
// runs the two special attacks of the HUD (fire ball, energy ball) with their stored counts, level
// gates, cooldown rings and the ad offer that refills them, howls, aims the attack point, and
// reacts to hits (flinch, hurt pose, camera shake). Every hit is a damage carrier (BulletStatusC)
// spawned at an attack point and configured with the dog's attack values.
//
// The state the dog's drivers and the creatures read (cameras, busy flags, model, animation mode,
// aiming, howl) is PlayerAttackState's. The quest's HUD and in-play switch are reached through
// GameEvents. The dog is "in play" while tagged "Player"; attack and skill keys do nothing
// otherwise.
//
// Contents: fields (in the game's order), hooks, operations, routines.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "combat/skill_setting.h"
#include "game/game_events.h"
#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/player_attack_state.h"

class GamePlay;
class StatusC;
class CharacterMotorC;
class ARPGcameraC;

class AttackTriggerC : public PlayerAttackState {
public:
    using Template = pw::Asset<pw::ObjectTemplate>;

    // The player's attack controller; cleared when it is destroyed.
    static inline AttackTriggerC* ins = nullptr;

    // The special attacks' cooldowns in whole 0.1 s steps: 4 s and 10 s.
    static constexpr int kFireBallSteps = 40;
    static constexpr int kEnergyBallSteps = 100;
    // How long a refused special attack's or a locked button's text stays up.
    static constexpr float kInfoSeconds = 1.5f;
    static constexpr const char* kNoPowerText = "You have No Power.";

    pw::Ref<pw::Component> QM;           // the quest manager (the game events' receiver), at start-up
    pw::Ref<GamePlay> gameplay;          // the needs on the same object
    pw::Ref<pw::SceneObject> attackPoint;  // where melee hits start
    Template attackPrefab;               // the melee hit
    std::int32_t whileAttack = 0;        // during a melee chain: 0 lunge, 1 stand, 2 move freely
    bool atkDelay = false;               // the pause after a combo's last hit
    bool freeze = false;                 // no attack point could be made: nothing is handled
    float attackSpeed = 0.15f;           // seconds from one hit to the next
    float nextFire = 0;                  // game time before which no attack or skill starts
    float atkDelay1 = 0.1f;              // from a combo pose's start to its hit
    std::vector<std::string> attackCombo = std::vector<std::string>(3);  // combo poses, in order
    float attackAnimationSpeed = 1;      // clip-player speed of the combo poses
    std::vector<SkillSetting> skill = std::vector<SkillSetting>(3);
    std::string hurt;                    // hurt pose
    std::string HowlingAnimation;        // howl pose
    bool meleefwd = false;               // pushed forward at 5 units per second
    std::int32_t c = 0;                  // next combo pose
    std::int32_t conCombo = 0;           // pending combo hits
    Template MaincamPrefab;              // the follow camera, made when Maincam is not set
    Template attackPointPrefab;          // the attack point, made when attackPoint is not set
    std::int32_t str = 0;                // attack values handed to hits
    std::int32_t matk = 0;
    std::int32_t skillEquip = 0;         // skill of the skill button
    pw::Vec3 knock{0};                   // direction of the last hit taken
    AtkSound sound;
    pw::Ref<pw::SceneObject> castEff;    // cast effect of the running skill
    std::int32_t currentAttackId = 0;    // the special attack whose count ran out

    static void describe(pw::Describe<AttackTriggerC>& d);

    void awake() override;  // the set-up
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

    // ---- Operations ----
    // The HUD's special-attack buttons: 0 fire ball, 1 energy ball.
    void MagicAttack(int id);
    void Howl();
    // Three more of the special attack that ran out (the rewarded video's grant).
    void watchVideoReward();
    // The close button of the attack offer: back into play without a refill.
    void closeVideoOffer();
    void UpdateAttacksLeft();
    // Hit by a damage carrier with flinch set.
    void Flinch(pw::Vec3 dir);
    void WhileAttackSet(int watk);

    // ---- Queries ----
    // The mana skill `id` costs now (mpReduce applied); 0 for an id outside the skills.
    int skillCost(int id) const;
    // Why skill `id` cannot start now (None when it can). `gates` adds the skill key's own
    // conditions (nothing blocking input, nextFire passed, not casting, not silenced).
    enum class Refusal { None, NoSkill, Blocked, Busy, Silenced, NoAnimation, NoPrefab, NoMana };
    Refusal castRefusal(int id, bool gates) const;
    bool inPlay() const;

    // ---- Routines ----
    pw::Routine AttackCombo();
    pw::Routine MeleeDash();
    pw::Routine MagicSkill(int skillID);
    pw::Routine KnockBack();
    pw::Routine attackDisabler(int id);
    pw::Routine Howling();

private:
    StatusC* status() const;
    CharacterMotorC* motor() const;
    ARPGcameraC* camera() const;
    static pw::SceneObject* hud(GameEvents::CombatHud part);
    // The input-blocking conditions of every frame's step 1 (flinch aside).
    bool blocked() const;
    void setMotorControl(bool on);
    void playPose(const std::string& name, int clipLayer, bool crossFade);
    void playVoice(const pw::Asset<pw::SoundClip>& clip);
    void spawnHit(const Template& prefab, pw::SceneObject* at);
    void aim();
    void showInfo(pw::SceneObject* button, const std::string& text);
    pw::Routine hideLater(pw::Ref<pw::SceneObject> info, float sec);

    pw::RoutineId m_knockBack;
    pw::RoutineId m_howling;
    pw::RoutineId m_cooldown[2];
};
