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

    static void describe(pw::Describe<SkillSetting>& d) {
        d.field("skillName", &SkillSetting::skillName);
        d.field("icon", &SkillSetting::icon);
        d.field("skillPrefab", &SkillSetting::skillPrefab);
        d.field("AttackPoint", &SkillSetting::AttackPoint);
        d.field("skillAnimation", &SkillSetting::skillAnimation);
        d.field("manaCost", &SkillSetting::manaCost).range(0, 1e6);
        d.field("castTime", &SkillSetting::castTime).range(0, 1e4);
        d.field("skillDelay", &SkillSetting::skillDelay).range(0, 1e4);
        d.field("description", &SkillSetting::description);
        d.field("castEffect", &SkillSetting::castEffect);
        d.field("sendMsg", &SkillSetting::sendMsg);
        d.field("whileAttack", &SkillSetting::whileAttack).range(0, 2);
    }
};

// The attack voices: one per combo step, the cast and the hurt cry.
struct AtkSound {
    using Clip = pw::Asset<pw::SoundClip>;

    std::vector<Clip> attackComboVoice = std::vector<Clip>(3);
    Clip magicCastVoice;
    Clip hurtVoice;

    static void describe(pw::Describe<AtkSound>& d) {
        d.field("attackComboVoice", &AtkSound::attackComboVoice);
        d.field("magicCastVoice", &AtkSound::magicCastVoice);
        d.field("hurtVoice", &AtkSound::hurtVoice);
    }
};
