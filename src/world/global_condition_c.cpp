#include "world/global_condition_c.h"

#include "platform/core/engine.h"

namespace {
// One per engine: clears the flags before a scene's objects go.
class GlobalConditionReset : public pw::EngineService {
public:
    void sceneUnloading() override { GlobalConditionC::reset(); }
};
}  // namespace

void GlobalConditionC::reset() {
    eventVar.fill(0);
    freezeAll = false;
    freezePlayer = false;
    interacting = false;
    playerId = 0;
}

void GlobalConditionC::resetOnSceneLoad() { pw::engine().service<GlobalConditionReset>(); }

PW_COMPONENT(GlobalConditionC)
