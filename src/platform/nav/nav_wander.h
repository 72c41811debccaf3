// NavWander: the walking pattern of a background creature, on the NavAgent of its object. It
// moves the agent only through the agent's public calls (destinations, stopping, speed) and by
// moving its object, so what it does looks the same near the player and far away. Four patterns:
//
//   Wander  stands `idleTime` seconds, then walks `moveTime` seconds at `walkSpeed` towards a
//           point within `wanderRadius` of where it started; again and again.
//   Chase   wanders until `target` is within `noticeRadius`, then runs straight at it at
//           `runSpeed`, facing it, and stands `keepDistance` from it; a target beyond
//           noticeRadius + 5 is let go. The run is a move by hand (as a hostile creature runs at
//           the dog): the agent stands stopped and follows it along the mesh.
//   Follow  stays within `keepDistance` of `target` (at `runSpeed` when farther than twice that).
//   Graze   wanders, and runs `fleeDistance` away at `runSpeed` when `target` comes within
//           `fleeRadius`.
//
// The target is `target`, else the object tagged "Player" when the creature starts; without one,
// Chase, Follow and Graze only wander. Random draws go through the engine's seeded random
// source, so a run repeats for a seed. `speedParameter`, when set, names a float parameter of the
// object's Animator that receives the agent's speed over the ground every frame.
//
//   {"type": "NavWander", "pattern": "Graze", "idleTime": [3, 8], "moveTime": [1, 2],
//    "walkSpeed": 0.8, "runSpeed": 6, "fleeRadius": 6, "speedParameter": "Speed"}
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

namespace pw {

class NavAgent;

enum class WanderPattern { Wander, Chase, Follow, Graze };

template <>
struct EnumNames<WanderPattern> {
    static constexpr std::array<std::string_view, 4> names{"Wander", "Chase", "Follow", "Graze"};
};

class NavWander : public Component {
public:
    WanderPattern pattern = WanderPattern::Wander;
    Ref<SceneObject> target;
    Vec2 idleTime{2, 2};          // seconds standing, drawn from [x, y]
    Vec2 moveTime{3, 3};          // seconds walking, drawn from [x, y]
    float wanderRadius = 10;      // around the starting point
    float walkSpeed = 3.5f;
    float runSpeed = 6;
    float noticeRadius = 20;      // Chase
    float keepDistance = 2.5f;    // Chase, Follow
    float fleeRadius = 6;         // Graze
    float fleeDistance = 12;      // Graze
    float repathInterval = 0.5f;  // seconds between new destinations while chasing, following or fleeing
    std::string speedParameter;

    static void describe(Describe<NavWander>& d);
    void start() override;
    void update() override;

    // What the creature does now (for tests and the state dump).
    enum class Doing { Standing, Walking, Running };
    Doing doing() const { return m_doing; }

private:
    void wanderStep(float dt);
    bool sendTo(const Vec3& p, float speed, float stopAt);

    Ref<NavAgent> m_agent;
    Vec3 m_home{0};
    Doing m_doing = Doing::Standing;
    float m_timer = 0;      // seconds left of the current stand or walk
    float m_repath = 0;     // seconds until the next destination while busy with the target
    bool m_busy = false;    // chasing, following or fleeing
    Animator::ParamRef m_speedParam;
};

}  // namespace pw
