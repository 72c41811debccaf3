/*
 * Wakes a list of objects when the player enters a sphere and puts them to sleep when the player
 * leaves. Start-up sizes the sphere, or switches it off for quests in which the area must stay
 * quiet; after that the trigger callbacks do the work. Enter and exit go by the "Player" tag,
 * while the stay callback also recognises the dog without it, so that the dog's pairing with the
 * sphere is kept.
 */
#include "world/activate_on_collision.h"

#include <algorithm>

#include "game/game_events.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/sphere_collider.h"
#include "world/map_marker.h"

namespace {

// The quest's dog, whatever its tag says at the moment (it is untagged while busy).
bool isQuestDog(const pw::SceneObject& o) {
    const pw::SceneObject* dog = questDog();
    if (!dog) return false;
    // Climbs through the parents, so a collider on a child part of the dog counts as the dog.
    for (const pw::SceneObject* p = &o; p; p = p->parent())
        if (p == dog) return true;
    return false;
}

}  // namespace

void ActivateOnCollision::describe(pw::Describe<ActivateOnCollision>& d) {
    d.field("Objects", &ActivateOnCollision::Objects);
    d.field("activeDistance", &ActivateOnCollision::activeDistance).range(0, 1e5);
    d.field("stopCollision", &ActivateOnCollision::stopCollision);
    d.field("dontWorkInLevel", &ActivateOnCollision::dontWorkInLevel);
    d.field("useInDM", &ActivateOnCollision::useInDM);
    d.field("dontWorkInDM", &ActivateOnCollision::dontWorkInDM);
    d.field("hasLegendaryAnimal", &ActivateOnCollision::hasLegendaryAnimal);
    d.field("x", &ActivateOnCollision::x);
}

void ActivateOnCollision::start() {
    auto* volume = get<pw::SphereCollider>();
    if (!volume) {
        pw::log::warn("world", "ActivateOnCollision on \"{}\": no sphere volume; it never wakes anything", object().name());
        return;
    }
    if (stopCollision)
        if (GameEvents* events = GameEvents::receiver()) {
            const int quest = events->currentQuestIndex();
            // Two separate rules: a normal quest is looked up in a list, a daily mission is
            // compared with one number and only when useInDM is set. With dontWorkInLevel holding
            // 3 and 7, quest 7 is switched off but daily mission 7 is not.
            if (!events->inDailyMission()) {
                if (std::find(dontWorkInLevel.begin(), dontWorkInLevel.end(), quest) != dontWorkInLevel.end())
                    volume->setEnabled(false);
            } else if (useInDM && quest == dontWorkInDM) {
                volume->setEnabled(false);
            }
        }
    // activeDistance replaces the radius set in the scene; a disabled volume keeps its own.
    if (volume->enabled()) {
        volume->radius = activeDistance;
        volume->refresh();
    }
}

void ActivateOnCollision::onTriggerEnter(pw::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    for (auto& o : Objects)
        if (o) o->setActive(true);
    if (!hasLegendaryAnimal) return;
    GameEvents* events = GameEvents::receiver();
    pw::SceneObject* warning = events ? events->legendaryWarning() : nullptr;
    // A warning already on screen is left to the timer that is running for it, so a second area
    // neither restarts nor doubles the wait.
    if (!warning || warning->activeSelf()) return;
    pw::log::game("Legendary Animal");
    warning->setActive(true);
    startRoutine(HideWarning(warning));
}

pw::Routine ActivateOnCollision::HideWarning(pw::Ref<pw::SceneObject> warning) {
    co_await pw::wait(2.5);
    // Tested again because 2.5 seconds have passed since the warning was shown.
    if (warning) warning->setActive(false);
}

void ActivateOnCollision::onTriggerStay(pw::Collider& other) {
    // Bodies other than the dog stop meeting the volume; the dog keeps it even while untagged.
    if (other.object().compareTag("Player") || isQuestDog(other.object())) return;
    // The ignore covers this one pair of colliders, so other bodies still reach the callback.
    if (auto* volume = get<pw::SphereCollider>())
        pw::engine().service<pw::PhysicsWorld>().ignoreCollision(*volume, other);
}

void ActivateOnCollision::onTriggerExit(pw::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    for (auto& o : Objects) {
        // Objects already asleep are passed over, and their markers are left as they are.
        if (!o || !o->activeSelf()) continue;
        o->setActive(false);
        if (MapMarker* m = o->getInChildren<MapMarker>(true)) m->hide();
    }
}

PW_COMPONENT(ActivateOnCollision)
