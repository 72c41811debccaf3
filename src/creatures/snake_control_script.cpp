/*
 * Copies the input axes and buttons into an Animator's parameters and keeps the resulting base
 * layer state at hand. start() looks for the Animator and the collider on its own object unless
 * they were assigned; without an Animator it warns once and every fixed step returns early.
 */
#include "creatures/snake_control_script.h"

#include <array>

#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/input/input.h"
#include "platform/physics/capsule_collider.h"

void SnakeControlScript::start() {
    if (!anim) anim = object().get<pw::Animator>();
    if (!col) col = object().get<pw::CapsuleCollider>();
    if (!anim) {
        pw::log::warn("creatures", "{}: SnakeControlScript has no Animator", object().name());
        return;
    }
    // Only a controller with exactly two layers has its upper layer raised to full weight.
    if (anim->layerCount() == 2) anim->setLayerWeight(1, 1.0f);
}

void SnakeControlScript::fixedUpdate() {
    if (!anim) return;
    anim->setFloat("Speed", pw::Input::getAxis("Vertical"));
    anim->setFloat("Direction", pw::Input::getAxis("Horizontal"));
    // Each name is both an input button and a bool parameter of the Animator, so the two must be
    // renamed together. The held state is copied, so letting go clears the bool.
    static constexpr std::array<const char*, 8> buttons{"StrifeL", "StrifeR", "Running", "TurnL",
                                                        "TurnR",   "Jump1",   "Strike",  "Flex"};
    for (const char* b : buttons) anim->setBool(b, pw::Input::getButton(b));
    anim->speed = animSpeed;
    currentBaseState = anim->getCurrentState(0);
}

void SnakeControlScript::describe(pw::Describe<SnakeControlScript>& d) {
    d.field("animSpeed", &SnakeControlScript::animSpeed).range(0, 100);
    d.field("lookSmoother", &SnakeControlScript::lookSmoother);
    d.field("anim", &SnakeControlScript::anim);
    d.field("col", &SnakeControlScript::col);
}

PW_COMPONENT(SnakeControlScript)
