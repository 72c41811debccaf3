// AnimationService: advances every enabled Animator and Animation once per frame in the
// animation phase (after routines), then delivers the clip events of that frame as messages to
// the animated objects. The advance is one loop over dense lists with parameters by index: no
// allocation in a steady frame, no string lookups; states, transitions and conditions are read
// in the compiled form the controller keeps for it (AnimatorController::StepState and friends),
// and a layer not in a blend tests its state's transitions every frame.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/anim/animator_controller.h"
#include "platform/core/engine.h"
#include "platform/core/handle.h"

namespace pw {

class Animator;
class Animation;

class AnimationService : public EngineService {
public:
    int order() const override { return 10; }  // navigation agents may read the new states
    Subsystem subsystem() const override { return Subsystem::Animation; }
    void animate(float dt) override;

    void add(Animator* a);
    void remove(Animator* a);
    void add(Animation* a);
    void remove(Animation* a);
    std::size_t animatorCount() const { return m_animators.size(); }
    std::size_t clipPlayerCount() const { return m_players.size(); }

private:
    struct PendingEvent {
        Component* owner;
        Handle handle;                         // the owner's, to tell it is still there
        const AnimatorController* controller;  // nullptr for a clip player
        int clip;                              // clip player: index of the clip
        std::uint32_t event;
    };
    void stepAnimator(Animator& a, float dt);
    void queueEvents(Animator& a, const AnimatorController::StepState& s, float time, float delta, bool fresh);
    void deliver(const PendingEvent& e);

    std::vector<Animator*> m_animators;
    std::vector<Animation*> m_players;
    std::vector<PendingEvent> m_events;
};

}  // namespace pw
