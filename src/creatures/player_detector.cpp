#include "creatures/player_detector.h"

#include "creatures/ai_controller.h"
#include "creatures/herding_animal.h"
#include "creatures/my_patrolling_ai_script.h"
#include "game/game_events.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/sphere_collider.h"

void PlayerDetector::describe(pw::Describe<PlayerDetector>& d) {
    d.field("AI", &PlayerDetector::AI);
    d.field("Herdable", &PlayerDetector::Herdable);
    d.field("Hostile", &PlayerDetector::Hostile);
    d.field("myCollider", &PlayerDetector::myCollider);
}

void PlayerDetector::start() {
    if (!myCollider) myCollider = object().get<pw::SphereCollider>();
    if (!myCollider) {
        pw::log::warn("creatures", "{}: PlayerDetector has no SphereCollider; it detects nothing", object().name());
        return;
    }
    // The volume is rebuilt once for its radius and its dog together, and only when either
    // changed: each rebuild takes it out of the physics world and back.
    bool changed = false;
    auto setRadius = [&](float r, const pw::SceneObject& owner) {
        changed |= myCollider->radius != r;
        myCollider->radius = r;
        pw::log::game("P_Detrector --> " + owner.name());
    };
    if (AI) setRadius(AI->DetectRange, AI->object());
    if (Herdable) setRadius(Herdable->DetectRange, Herdable->object());
    if (Hostile) setRadius(Hostile->DetectRange, Hostile->object());
    changed |= pointAtDog();
    if (changed) myCollider->refresh();
}

void PlayerDetector::listenForDog() {
    if (pointAtDog()) myCollider->refresh();
}

bool PlayerDetector::pointAtDog() {
    // The volume only ever reports the dog, so it meets the dog alone: in a herd, volumes of 25
    // units would otherwise pair with every animal and every other volume around them. The dog
    // known last is kept while none is found (out of play), so it is seen again when it is back.
    if (!myCollider) return false;
    pw::SceneObject* dog = questDog();
    if (!dog) dog = pw::engine().findWithTag("Player");
    if (!dog || dog == myCollider->meetsOnly.get()) return false;
    myCollider->meetsOnly = dog;
    return true;
}

bool PlayerDetector::isDog(const pw::SceneObject& o) const {
    // The quest's dog is known whatever its tag; without a quest, the body tagged "Player".
    pw::SceneObject* dog = questDog();
    for (const pw::SceneObject* p = &o; p; p = p->parent())
        if (dog ? p == dog : p->compareTag("Player")) return true;
    return false;
}

void PlayerDetector::entered(pw::SceneObject& dog) {
    m_reported = true;
    if (AI && !AI->isEnemyDetected) AI->PassTransform(&dog);
    if (Herdable && !Herdable->isEnemyDetected) Herdable->PassTransform(&dog);
    if (Hostile && !Hostile->isEnemyDetected) Hostile->PassTransform(&dog);
}

void PlayerDetector::left(pw::SceneObject& dog) {
    if (AI) AI->ExitCollider(&dog);
    if (Herdable) Herdable->ExitCollider(&dog);
    if (Hostile) Hostile->ExitCollider(&dog);
}

void PlayerDetector::onTriggerEnter(pw::Collider& other) {
    pw::SceneObject& o = other.object();
    if (!isDog(o)) return;  // other bodies are ignored, this contact only
    pw::SceneObject* dog = questDog();
    if (!dog) dog = &o;
    m_dogInside = dog;
    m_reported = false;
    if (dog->compareTag("Player")) entered(*dog);
}

void PlayerDetector::update() {
    listenForDog();
    // The dog came back into play inside the volume (it was out of play when it entered).
    if (m_dogInside && !m_reported && m_dogInside->compareTag("Player")) entered(*m_dogInside);
}

void PlayerDetector::onTriggerExit(pw::Collider& other) {
    pw::SceneObject& o = other.object();
    if (!isDog(o)) return;
    pw::SceneObject* dog = m_dogInside ? m_dogInside.get() : &o;
    m_dogInside.reset();
    m_reported = false;
    left(*dog);
}

PW_COMPONENT(PlayerDetector)
