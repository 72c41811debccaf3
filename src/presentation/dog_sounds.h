// DogSounds: what the player's dog sounds like beyond its attack voices: a footstep for every
// stride it walks on the ground (wood underfoot or grass elsewhere), a splash when it goes into
// water (a trigger tagged "Swim"), its howl, and chewing or lapping while it eats or drinks.
// It rides on the dog's object beside the controller and the feeding component (GamePlay) and
// only listens: it changes nothing the game reads.
//
// Steps and splashes play on `Effects`, the howl on `Voice` (the dog's voice source, in the
// Voices group); either may be left empty, which silences its sounds.
#pragma once
#include <string>
#include <vector>

#include "platform/audio/sound_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"

namespace pw {
class AudioSource;
class SceneObject;
}  // namespace pw

class DogSounds : public pw::Component {
public:
    pw::Asset<pw::SoundClip> GrassStep;
    pw::Asset<pw::SoundClip> WoodStep;
    pw::Asset<pw::SoundClip> Splash;
    pw::Asset<pw::SoundClip> HowlSound;
    pw::Asset<pw::SoundClip> EatSound;    // repeated while the dog chews
    pw::Asset<pw::SoundClip> DrinkSound;  // repeated while the dog laps water
    pw::Ref<pw::AudioSource> Voice;
    pw::Ref<pw::AudioSource> Effects;
    float stride = 0.9f;  // metres walked per footstep (0.2 to 5)
    // Ground whose object name holds one of these sounds like wood.
    std::vector<std::string> woodNames{"Wood", "wood", "Bridge", "Deck", "Plank", "Porch", "Floor"};

    static void describe(pw::Describe<DogSounds>& d);
    void start() override;
    void update() override;
    void onTriggerEnter(pw::Collider& other) override;
    void onControllerHit(const pw::ControllerHit& hit) override;

    // Footsteps played since the scene started (for tests and the state dump).
    int steps() const { return m_steps; }

private:
    bool onWood() const;
    void play(pw::AudioSource* source, const pw::Asset<pw::SoundClip>& clip);

    pw::Vec3 m_last{0};
    float m_walked = 0;
    int m_steps = 0;
    bool m_howling = false;
    float m_feedTimer = 0;
    pw::Ref<pw::SceneObject> m_ground;  // what the controller last stood on
};
