/*
 * Keeps an enabled attachment registered with the render world and turns its joint name into a
 * node index, remembered for the model last asked about.
 */
#include "platform/render/joint_attachment.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/render/gltf_model.h"
#include "platform/render/render_world.h"

namespace pw {

void JointAttachment::describe(Describe<JointAttachment>& d) {
    d.field("joint", &JointAttachment::joint);
    d.field("positionOffset", &JointAttachment::positionOffset);
    d.field("rotationOffset", &JointAttachment::rotationOffset);
}

void JointAttachment::onEnable() { engine().service<RenderWorld>().add(*this); }

void JointAttachment::onDisable() {
    if (auto* w = engine().findService<RenderWorld>()) w->remove(*this);
}

int JointAttachment::jointNode(const ModelAsset& model) {
    // A miss is remembered too, as -1, so repeated calls with the same model neither search its
    // nodes nor warn again.
    if (m_model != &model) {
        m_model = &model;
        m_node = model.findNode(joint);
        if (m_node < 0)
            log::warn("render", "{}: JointAttachment: the model {} has no joint \"{}\"", object().name(), model.file, joint);
    }
    return m_node;
}

PW_COMPONENT(JointAttachment)

}  // namespace pw
