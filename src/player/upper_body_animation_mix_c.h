// UpperBodyAnimationMixC: restricts chosen clips of the clip player to the upper body, so an
// attack or a bark plays over the legs' run.
#pragma once
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class UpperBodyAnimationMixC : public pw::Component {
public:
    pw::Ref<pw::SceneObject> mainModel;  // carries the clip player; the status's model when not set
    pw::Ref<pw::SceneObject> upperBody;  // the upper-body bone
    std::vector<std::string> animationFile = std::vector<std::string>(1);  // clips, up to the first empty

    static void describe(pw::Describe<UpperBodyAnimationMixC>& d);
    void start() override;
};
