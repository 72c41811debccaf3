/*
 * Each opponent pairs an animation with a path follower: StartRacing starts both and EndRace
 * settles both. Animation goes through either a state machine or a clip player, as useAnimator
 * selects, and movement works without either. All opponents share raceOver, which lets only the
 * first finisher go on to report a loss.
 */
#include "world/race_controller.h"

#include "game/game_events.h"
#include "platform/core/class_reset.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/kits/path_follower.h"

void RaceController::describe(pw::Describe<RaceController>& d) {
    d.field("mainModel", &RaceController::mainModel);
    d.field("anim", &RaceController::anim);
    d.field("anim2", &RaceController::anim2);
    d.field("useAnimator", &RaceController::useAnimator);
    d.field("UseFlying", &RaceController::UseFlying);
    d.field("runAnim", &RaceController::runAnim);
    d.field("idleAnim", &RaceController::idleAnim);
    d.op("StartRacing", &RaceController::StartRacing);
    d.op("EndRace", &RaceController::EndRace);
    d.op("PlaySound", &RaceController::PlaySound);
}

void RaceController::startAll() {
    // Disabled opponents are skipped and stay where they are. raceOver is not cleared here; that
    // is left to the class reset.
    for (RaceController* r : pw::engine().findObjectsOfType<RaceController>())
        if (r->enabled()) r->StartRacing();
}

void RaceController::start() {
    if (!mainModel) mainModel = &object();
    if (useAnimator) {
        if (!anim) anim = get<pw::Animator>();
        // Only the player for the chosen mode is looked up, so useAnimator must be set before
        // start runs.
        return;
    }
    if (!anim2) anim2 = get<pw::Animation>();
    if (anim2 && !idleAnim.empty()) anim2->play(idleAnim);
}

pw::Animator* RaceController::stateMachine() {
    // One flag serves both the start and the end of the race, so a missing state machine is
    // reported once per opponent.
    if (!anim && !m_warnedAnimation) {
        pw::log::warn("world", "RaceController on \"{}\": no state machine; the race runs without animation",
                      object().name());
        m_warnedAnimation = true;
    }
    return anim.get();
}

void RaceController::StartRacing() {
    if (useAnimator) {
        if (pw::Animator* a = stateMachine()) {
            // Both flags are written each time, so exactly one of them is on while racing; EndRace
            // clears both.
            a->setBool("fly", UseFlying);
            a->setBool("run", !UseFlying);
        }
    } else if (anim2 && !runAnim.empty()) {
        anim2->crossFade(runAnim, 0.4f);
    }
    if (auto* path = get<pw::PathFollower>()) path->startFollowing();
    else pw::log::warn("world", "RaceController on \"{}\": no path follower; the opponent stays", object().name());
}

void RaceController::EndRace() {
    if (useAnimator) {
        if (pw::Animator* a = stateMachine()) {
            a->setBool("fly", false);
            a->setBool("run", false);
        }
    } else if (anim2 && !idleAnim.empty()) {
        anim2->crossFade(idleAnim, 1.0f);
    }
    // Stopping comes before the raceOver test, so that later finishers also halt.
    if (auto* path = get<pw::PathFollower>()) path->stopFollowing();
    if (raceOver) return;
    // Set even when the objective was met first or there is no receiver, so no later finisher can
    // report a loss either.
    raceOver = true;
    // The dog's finish (the objective) may have come first, its end sequence still to follow.
    GameEvents* events = GameEvents::receiver();
    if (events && !events->objectiveMet()) events->raceLost();
}

PW_CLASS_RESET(RaceController::resetClass);
PW_COMPONENT(RaceController)
