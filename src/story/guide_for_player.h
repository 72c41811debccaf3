// GuideForPlayer: the in-level herding guide. The first hint shows until the dog comes near the
// goat, the second until the goat has been herded; the end stores the guide as done, and the
// guide never shows again.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "story/btns_info.h"

class GameEvents;

class GuideForPlayer : public pw::Component {
public:
    static constexpr float kGoatNear = 10.0f;

    GameEvents* QM = nullptr;  // taken at start-up
    pw::Ref<pw::SceneObject> InfoPnl;
    pw::Ref<pw::SceneObject> Goat;
    std::vector<BtnsInfo> Info;
    std::vector<pw::Ref<pw::SceneObject>> BtnsToDeactivate;
    std::int32_t c_state = 0;  // 1 go to the goat, 2 herd it, 3 done

    static void describe(pw::Describe<GuideForPlayer>& d);
    void start() override;
    void update() override;

    void SetTutorial(int val);
    void Herded();

private:
    const BtnsInfo* hint(int index);
    bool m_warnedGoat = false;
};
