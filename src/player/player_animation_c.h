// PlayerAnimationC: drives a clip-player character's animation: cross-fades between the idle,
// run, strafe and back clips by the stick while on the ground, plays the double-jump clip, and
// owns the clip player's run switch with its HUD run and walk buttons.
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

namespace pw {
class Animation;
}
class GamePlay;

class PlayerAnimationC : public pw::Component {
public:
    static inline bool isRunning = false;  // the clip player's run switch

    float runMaxAnimationSpeed = 1.5f;   // playback speed of the run, right and left clips
    float backMaxAnimationSpeed = 1.0f;  // of the back clip
    float sprintAnimationSpeed = 1.5f;
    pw::Ref<pw::SceneObject> player;     // this object when not set
    pw::Ref<pw::SceneObject> mainModel;  // carries the clip player; the status's model when not set
    pw::Ref<GamePlay> gamePlay;
    std::string idle, run, right, left, back, jump, jumpUp, hurt, doubleJump;  // clip names
    pw::Ref<pw::SceneObject> runBtn;   // HUD: shown while walking
    pw::Ref<pw::SceneObject> walkBtn;  // HUD: shown while running

    static void describe(pw::Describe<PlayerAnimationC>& d);
    void start() override;
    void update() override;

    void AnimationSpeedSet();
    void DoubleJumpAnimation();
    void runBtnPressed();
    void walkBtnPressed();

    // The locomotion clip for the stick values.
    std::string clipFor(float horizontal, float vertical) const;

private:
    pw::Animation* clips() const;
    void setSpeed(const std::string& clip, float speed);
};
