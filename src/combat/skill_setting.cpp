/*
 * Declares the fields of the skill and attack-voice records to the reflection layer. Neither
 * record is registered as a component: each is read as part of whatever object holds it.
 */
#include "combat/skill_setting.h"

#include "platform/core/reflect_json.h"

void SkillSetting::describe(pw::Describe<SkillSetting>& d) {
    d.field("skillName", &SkillSetting::skillName);
    d.field("icon", &SkillSetting::icon);
    d.field("skillPrefab", &SkillSetting::skillPrefab);
    d.field("AttackPoint", &SkillSetting::AttackPoint);
    d.field("skillAnimation", &SkillSetting::skillAnimation);
    // Cost and times start at 0, so a skill may be free or instant, but a negative cost that would
    // hand out mana is outside the declared range.
    d.field("manaCost", &SkillSetting::manaCost).range(0, 1e6);
    d.field("castTime", &SkillSetting::castTime).range(0, 1e4);
    d.field("skillDelay", &SkillSetting::skillDelay).range(0, 1e4);
    d.field("description", &SkillSetting::description);
    d.field("castEffect", &SkillSetting::castEffect);
    d.field("sendMsg", &SkillSetting::sendMsg);
    d.field("whileAttack", &SkillSetting::whileAttack).range(0, 2);
}

void AtkSound::describe(pw::Describe<AtkSound>& d) {
    d.field("attackComboVoice", &AtkSound::attackComboVoice);
    d.field("magicCastVoice", &AtkSound::magicCastVoice);
    d.field("hurtVoice", &AtkSound::hurtVoice);
}
