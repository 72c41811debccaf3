/*
 * Turns controller collisions into hit sounds. The manager's update finds the tagged player object
 * and gives it a collision listener if it has a character controller. The listener filters its
 * hits down to props, drops quick repeats and passes the prop's name to the manager held in the
 * static pointer. The manager maps that name to a clip and plays it on the audio source found on
 * its own object at start. Without a manager, a source or a matching clip the hit stays silent.
 */
#include "presentation/sound_manager.h"

#include <array>

#include "platform/audio/audio_source.h"
#include "platform/core/class_reset.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "platform/physics/terrain_collider.h"
#include "player/status_c.h"
#include "platform/core/reflect_json.h"

namespace {

// A contact whose surface faces this much upward is ground the dog stands or walks on.
constexpr float kGroundNormalY = 0.7f;

bool containsAny(std::string_view name, std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts)
        if (name.find(p) != std::string_view::npos) return true;
    return false;
}

}  // namespace

void SoundManager::describe(pw::Describe<SoundManager>& d) {
    d.field("MetalSound", &SoundManager::MetalSound);
    d.field("WoodSound", &SoundManager::WoodSound);
    d.field("GrassSound", &SoundManager::GrassSound);
    d.field("TreeSound", &SoundManager::TreeSound);
    d.field("BuildingHitSound", &SoundManager::BuildingHitSound);
    d.field("CarHitSound", &SoundManager::CarHitSound);
    d.field("AS", &SoundManager::AS);
    d.field("IsPlaying", &SoundManager::IsPlaying);
    d.op("PlaySound", &SoundManager::PlaySoundOp);
}

void SoundManager::start() {
    ins = this;
    AS = pw::Ref<pw::AudioSource>(get<pw::AudioSource>());
}

void SoundManager::onDestroy() {
    // Only the current holder clears the pointer, so destroying an older manager leaves a newer
    // one in place.
    if (ins == this) ins = nullptr;
}

void SoundManager::update() {
    // The dog in play carries the hit listener; a new dog (another character) gets one too.
    pw::SceneObject* dog = pw::engine().findWithTag("Player");
    // The tag is looked up every frame, but the rest runs only when the tagged object changes.
    if (!dog || dog == m_player.get()) return;
    if (dog->get<pw::CharacterController>() && !dog->get<PropHitSound>()) dog->add<PropHitSound>();
    m_player = pw::Ref<pw::SceneObject>(dog);
}

const pw::Asset<pw::SoundClip>* SoundManager::clipFor(std::string_view name) const {
    // The order of the rules decides when a name fits several: "Building Sign" picks the metal
    // clip because "Sign" is tested before "Building".
    if (containsAny(name, {"Bench", "Chair", "Parasol", "firewood", "table", "welcome", "Cube"})) return &WoodSound;
    if (containsAny(name, {"trash", "Sign", "LetterBox", "BeverageMachine", "Crate", "StreetLight"})) return &MetalSound;
    if (containsAny(name, {"bush", "Maple", "flowerbed", "tree"})) return &GrassSound;
    if (containsAny(name, {"Building"})) return &BuildingHitSound;
    if (containsAny(name, {"Vehicle"})) return &CarHitSound;
    return nullptr;
}

void SoundManager::PlaySound(std::string_view name) {
    pw::AudioSource* source = AS.get();
    if (!source) return;
    const pw::Asset<pw::SoundClip>* clip = clipFor(name);
    if (!clip || !*clip) return;
    pw::log::info("presentation", "SoundManager: \"{}\" plays \"{}\"", name, clip->name());
    source->playOneShot(*clip);
}

bool PropHitSound::isProp(const pw::ControllerHit& hit) {
    pw::SceneObject* o = hit.object();
    if (!o) return false;
    // 0.7 is a slope of about 45 degrees. Walking into the side of a crate counts as a hit,
    // standing on its top does not.
    if (hit.normal.y >= kGroundNormalY) return false;
    if (o->get<pw::TerrainCollider>()) return false;
    // The search goes up through the parents, so a collider on a child of a character is ruled out
    // too.
    if (o->getInParent<pw::CharacterController>() || o->getInParent<StatusC>()) return false;
    return true;
}

void PropHitSound::onControllerHit(const pw::ControllerHit& hit) {
    SoundManager* sounds = SoundManager::ins;
    if (!sounds || !isProp(hit)) return;
    pw::SceneObject* prop = hit.object();
    const double now = pw::engine().time().time;
    // Old entries and those whose prop is gone are dropped first, so an entry still found below is
    // less than a second old.
    std::erase_if(m_recent, [now](const Recent& r) { return !r.prop || now - r.time >= kRepeatSeconds; });
    for (const Recent& r : m_recent)
        if (r.prop.get() == prop) return;
    // Muted hits do not renew the time. Steady contact with hits at 0, 0.5 and 1.0 seconds sounds
    // at 0 and 1.0.
    m_recent.push_back({pw::Ref<pw::SceneObject>(prop), now});
    sounds->PlaySound(prop->name());
}

PW_CLASS_RESET(SoundManager::resetClass);
PW_COMPONENT(SoundManager)
PW_COMPONENT(PropHitSound)
