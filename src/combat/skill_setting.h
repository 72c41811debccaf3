// The records of the dog's attacks: one skill (SkillSetting) and the attack voices (AtkSound).
// The attack controller holds them; the skill catalogue (catalogue.h) keeps more of the same.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/sound_clip.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

// One skill: its hit, where the hit starts, the pose, the cost and timing.
struct SkillSetting {
    using Template = pw::Asset<pw::ObjectTemplate>;

    std::string skillName;
    std::string icon;                      // sprite name
    Template skillPrefab;                  // the skill's hit (carries BulletStatusC)
    pw::Ref<pw::SceneObject> AttackPoint;  // where the hit is spawned
    std::string skillAnimation;            // pose: state name or clip name
    std::int32_t manaCost = 10;
    float castTime = 0.5f;    // seconds from the pose to the hit
    float skillDelay = 0.3f;  // seconds after the hit before the next action
    std::string description;
    Template castEffect;      // shown on the dog while casting
    std::string sendMsg;      // message to the dog's components when cast ("" for none)
    std::int32_t whileAttack = 1;  // 0 lunge, 1 stand, 2 move freely

    static void describe(pw::Describe<SkillSetting>& d);
};

// The attack voices: one per combo step, the cast and the hurt cry.
struct AtkSound {
    using Clip = pw::Asset<pw::SoundClip>;

    std::vector<Clip> attackComboVoice = std::vector<Clip>(3);
    Clip magicCastVoice;
    Clip hurtVoice;

    static void describe(pw::Describe<AtkSound>& d);
};
