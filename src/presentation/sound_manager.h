// SoundManager: picks a hit sound by the name of what was hit and plays it once on its own sound
// source (sounds may overlap). The picker started last is `SoundManager::ins`.
//
// PropHitSound: rides on the player's object (the picker attaches it to the dog tagged "Player")
// and, when the dog's controller runs into a prop (a collider that is neither a character nor
// the ground it stands on), calls PlaySound with the prop's name, at most once per prop a second.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/sound_clip.h"
#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/core/ref.h"
#include "platform/core/reflect.h"
#include "platform/core/reflect_json.h"  // the describe below is defined in the class

namespace pw {
class AudioSource;
class SceneObject;
}  // namespace pw

class SoundManager : public pw::Component {
public:
    pw::Asset<pw::SoundClip> MetalSound;
    pw::Asset<pw::SoundClip> WoodSound;
    pw::Asset<pw::SoundClip> GrassSound;
    pw::Asset<pw::SoundClip> TreeSound;  // kept for content: "tree" names already pick GrassSound
    pw::Asset<pw::SoundClip> BuildingHitSound;
    pw::Asset<pw::SoundClip> CarHitSound;
    pw::Ref<pw::AudioSource> AS;
    bool IsPlaying = false;
    static inline SoundManager* ins = nullptr;

    static void describe(pw::Describe<SoundManager>& d);
    static void resetClass() { ins = nullptr; }
    void start() override;
    void update() override;
    void onDestroy() override;

    void PlaySound(std::string_view name);
    // The clip the name picks (the first matching rule; case-sensitive), or nullptr.
    const pw::Asset<pw::SoundClip>* clipFor(std::string_view name) const;

private:
    void PlaySoundOp(std::string name) { PlaySound(name); }
    pw::Ref<pw::SceneObject> m_player;  // the dog last given a PropHitSound
};

class PropHitSound : public pw::Component {
public:
    static constexpr double kRepeatSeconds = 1.0;

    static void describe(pw::Describe<PropHitSound>&) {}
    void onControllerHit(const pw::ControllerHit& hit) override;

    // True for what the dog's controller may sound on: not a character, not ground underfoot.
    static bool isProp(const pw::ControllerHit& hit);

private:
    struct Recent {
        pw::Ref<pw::SceneObject> prop;
        double time = 0;
    };
    std::vector<Recent> m_recent;  // props sounded within the last second
};
