// JointAttachment: keeps its object on a joint of its parent's model file (a hat or glasses on
// "Head", a collar on "Neck"), following the joint as the model is posed. The object must be a
// child of the object whose MeshRenderer draws the model; it is placed in the animation phase,
// after the models are posed, on the rest pose when nothing poses them (headless runs).
//
//   {"name": "Hat", "components": [{"type": "JointAttachment", "joint": "Head",
//                                   "positionOffset": [0, 0.12, 0]}, ...]}
#pragma once
#include <string>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pw {

struct ModelAsset;

class JointAttachment : public Component {
public:
    std::string joint = "Head";
    Vec3 positionOffset{0};  // in the joint's frame, metres
    Vec3 rotationOffset{0};  // Euler degrees, in the joint's frame

    static void describe(Describe<JointAttachment>& d);
    void onEnable() override;
    void onDisable() override;

    // The joint's node in `model`, looked up once per model (-1 when it has none; warned once).
    int jointNode(const ModelAsset& model);

private:
    const ModelAsset* m_model = nullptr;
    int m_node = -1;
};

}  // namespace pw
