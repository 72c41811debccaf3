#include "presentation/dog_sounds.h"

#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_types.h"
#include "player/game_play.h"
#include "player/player_attack_state.h"

namespace {

// A contact whose surface faces this much upward is ground underfoot.
constexpr float kGroundNormalY = 0.7f;
// Chewing and lapping repeat this often while the dog feeds.
constexpr float kFeedRepeat = 0.8f;
// Farther than this in one frame is a jump of the transform (a respawn, a teleport), not a walk.
constexpr float kTeleport = 1.5f;

}  // namespace

void DogSounds::describe(pw::Describe<DogSounds>& d) {
    d.field("GrassStep", &DogSounds::GrassStep);
    d.field("WoodStep", &DogSounds::WoodStep);
    d.field("Splash", &DogSounds::Splash);
    d.field("HowlSound", &DogSounds::HowlSound);
    d.field("EatSound", &DogSounds::EatSound);
    d.field("DrinkSound", &DogSounds::DrinkSound);
    d.field("Voice", &DogSounds::Voice);
    d.field("Effects", &DogSounds::Effects);
    d.field("stride", &DogSounds::stride).range(0.2, 5);
    d.field("woodNames", &DogSounds::woodNames);
}

void DogSounds::start() { m_last = transform().position(); }

void DogSounds::play(pw::AudioSource* source, const pw::Asset<pw::SoundClip>& clip) {
    if (source && clip) source->playOneShot(clip);
}

bool DogSounds::onWood() const {
    const pw::SceneObject* ground = m_ground.get();
    if (!ground) return false;
    for (const std::string& part : woodNames)
        if (!part.empty() && ground->name().find(part) != std::string::npos) return true;
    return false;
}

void DogSounds::update() {
    const float dt = pw::Time::deltaTime();
    const GamePlay* feeding = get<GamePlay>();
    const bool swimming = feeding && feeding->swimming();

    // Footsteps: the distance walked on the ground, one step a stride.
    const pw::Vec3 now = transform().position();
    const pw::Vec3 moved = now - m_last;
    m_last = now;
    const auto* controller = get<pw::CharacterController>();
    const float walked = glm::length(pw::Vec3(moved.x, 0, moved.z));
    if (controller && controller->isGrounded() && !swimming && walked < kTeleport) {
        m_walked += walked;
        if (m_walked >= stride) {
            m_walked = 0;
            ++m_steps;
            play(Effects.get(), onWood() && WoodStep ? WoodStep : GrassStep);
        }
    } else {
        m_walked = 0;
    }

    // The howl, once as it begins.
    const auto* attack = get<PlayerAttackState>();
    const bool howling = attack && attack->isHowling;
    if (howling && !m_howling) play(Voice.get(), HowlSound);
    m_howling = howling;

    // Eating and drinking both hold the state machine's "isEating"; eating is the feeding
    // component's action, drinking is not.
    const pw::Animator* anim = feeding ? feeding->Anim.get() : nullptr;
    const bool feeds = anim && anim->hasParameter("isEating") && anim->getBool("isEating");
    if (!feeds) {
        m_feedTimer = 0;
        return;
    }
    m_feedTimer -= dt;
    if (m_feedTimer <= 0) {
        m_feedTimer = kFeedRepeat;
        play(Effects.get(), feeding->inAction ? EatSound : DrinkSound);
    }
}

void DogSounds::onTriggerEnter(pw::Collider& other) {
    if (other.object().compareTag("Swim")) play(Effects.get(), Splash);
}

void DogSounds::onControllerHit(const pw::ControllerHit& hit) {
    if (hit.normal.y >= kGroundNormalY && hit.object()) m_ground = pw::Ref<pw::SceneObject>(hit.object());
}

PW_COMPONENT(DogSounds)
