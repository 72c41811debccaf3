// RaceController: an opponent of a race quest. At the briefing's OK (startAll) it sets off along
// its path (the PathFollower on its object, whose end-of-path call is bound to EndRace in the
// scene); the first opponent to reach the end loses the race for the dog, unless the dog has met
// the quest's objective (the finish check point) first. Later finishers only stop.
#pragma once
#include <string>

#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class RaceController : public pw::Component {
public:
    pw::Ref<pw::SceneObject> mainModel;  // defaults to its own object
    pw::Ref<pw::Animator> anim;          // used with useAnimator
    pw::Ref<pw::Animation> anim2;        // clip player, used otherwise
    bool useAnimator = false;
    bool UseFlying = false;
    std::string runAnim;                 // clip names of clip mode
    std::string idleAnim;

    static void describe(pw::Describe<RaceController>& d);
    static void resetClass() { raceOver = false; }
    // Every active opponent of the scene sets off.
    static void startAll();

    void start() override;
    void StartRacing();
    void EndRace();
    void PlaySound() {}

    // An opponent has finished: the race is decided.
    static inline bool raceOver = false;

private:
    pw::Animator* stateMachine();
    bool m_warnedAnimation = false;
};
