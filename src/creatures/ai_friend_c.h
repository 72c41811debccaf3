// AIfriendC: a fighting companion (a clan member or the pet). It keeps near its master, goes for
// the nearest enemy, runs at it and strikes it in combos of attack animations, each strike a
// damage carrier on the dog's side. It flinches and slides back when hit. Without enemies it
// keeps to the mate (the dog) and never strikes it.
//
// Contents: states, fields, hooks, operations, routines.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "creatures/creature_kit.h"
#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/status_c.h"

namespace pw {
class Animator;
class Animation;
}  // namespace pw

class AIfriendC : public pw::Component, public StatusListener {
public:
    enum class AIStatef : std::int32_t { Moving = 0, Pausing = 1, Escape = 2, Idle = 3, FollowMaster = 4 };
    enum class AIatkType : std::int32_t { Immobile = 0, MeleeDash = 1 };

    static inline bool mateIsEating = false;
    static inline float distanceFromMate = 0;
    static inline bool mateFound = false;

    pw::Ref<pw::SceneObject> master;     // whom it guards; the dog's Master point by default
    pw::Ref<pw::SceneObject> mainModel;  // carries the clip player; own object when empty
    bool useMecanim = false;             // state machine (true) or named clips (false)
    pw::Ref<pw::Animator> animator;
    pw::Ref<pw::SceneObject> followTarget;  // the nearest enemy, or the mate
    pw::Ref<pw::SceneObject> Mate;          // the dog
    float approachDistance = 30;  // strike range
    float detectRange = 100;      // an idle companion goes for a target this near; +5: the leash
    float lostSight = 200;
    float speed = 4;
    std::string movingAnimation, idleAnimation, eatAnimation;
    std::vector<std::string> attackAnimation = std::vector<std::string>(1);
    std::string hurtAnimation;
    bool stayWithMate = false;
    bool flinch = false;
    bool stability = false;
    bool freeze = false;  // attacking, or held by the quest manager
    pw::Asset<pw::ObjectTemplate> attackPrefab;
    pw::Ref<pw::SceneObject> attackPoint;
    float attackCast = 0.5f;
    float attackDelay = 1.0f;
    std::int32_t continueAttack = 1;  // strikes per combo
    float continueAttackDelay = 0.8f;
    AIStatef followState = AIStatef::FollowMaster;
    float distance = 0;        // flat distance to the target
    float masterDistance = 0;  // flat distance to the master
    std::int32_t atk = 0, mag = 0;
    bool cancelAttack = false;
    bool meleefwd = false;
    AIatkType attackType = AIatkType::Immobile;
    std::vector<creature::Sound> attackVoice = std::vector<creature::Sound>(3);
    creature::Sound hurtVoice;
    pw::Ref<pw::SceneObject> castEffect;
    pw::Ref<pw::Component> Quest;  // the quest manager
    // Placed by its summoner (the pet): start-up keeps that place instead of the master's.
    bool keepPlace = false;

    static void describe(pw::Describe<AIfriendC>& d);

    void start() override;
    void update() override;

    void Flinch(pw::Vec3 dir);
    void FindClosest();
    void CheckDistance();
    pw::Vec3 GetMasterPosition() const;
    pw::Vec3 GetDestination() const;

    pw::Routine Combo();
    pw::Routine KnockBack();
    pw::Routine Dash();

    // The companion's death: the AI stops; a state-machine companion plays its death and goes.
    void statusDied(StatusC& s, const std::string& tag) override;

private:
    StatusC* status() const;
    pw::Animation* clips() const;
    void runAnim(bool run);
    void move(const pw::Vec3& motion);
    bool statusFrozen() const;
    pw::RoutineId m_combo;
};

template <>
struct pw::EnumNames<AIfriendC::AIStatef> {
    static constexpr std::array<std::string_view, 5> names{"Moving", "Pausing", "Escape", "Idle", "FollowMaster"};
};
template <>
struct pw::EnumNames<AIfriendC::AIatkType> {
    static constexpr std::array<std::string_view, 2> names{"Immobile", "MeleeDash"};
};
