/*
 * Once, at start-up, ties the listed clips to the upper-body bone, so upperBody must be set before
 * start() runs.
 */
#include "player/upper_body_animation_mix_c.h"

#include "platform/anim/animation.h"
#include "platform/core/reflect_json.h"
#include "player/status_c.h"

void UpperBodyAnimationMixC::describe(pw::Describe<UpperBodyAnimationMixC>& d) {
    d.field("mainModel", &UpperBodyAnimationMixC::mainModel);
    d.field("upperBody", &UpperBodyAnimationMixC::upperBody);
    d.field("animationFile", &UpperBodyAnimationMixC::animationFile);
}

void UpperBodyAnimationMixC::start() {
    // The model is sought in order: the field, the status's model, then this object.
    if (!mainModel)
        if (auto* s = object().getInParent<StatusC>()) mainModel = s->mainModel;
    if (!mainModel) mainModel = &object();
    auto* clips = mainModel->getInChildren<pw::Animation>(true);
    if (!clips || !upperBody) return;
    for (const std::string& clip : animationFile) {
        // {"bark", "", "bite"} mixes "bark" alone.
        if (clip.empty()) break;
        clips->addMixingTransform(clip, upperBody->transform());
    }
}

PW_COMPONENT(UpperBodyAnimationMixC)
