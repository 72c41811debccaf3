/*
 * Declares the fields of the catalogue records to the reflection layer and registers the ones that
 * are components. The container components hold vectors of plain records, so reading an ItemDataC
 * goes through its own describe and then through that of UsableItem or EquipmentItem for each
 * element. Nothing here computes or changes a value; the only rules are the declared ranges.
 */
#include "combat/catalogue.h"

#include "platform/core/reflect_json.h"

// No ranges are declared for the ids, the level or the point cost, so the declaration admits
// negative numbers there.
void SkillSlot::describe(pw::Describe<SkillSlot>& d) {
    d.field("skillName", &SkillSlot::skillName);
    d.field("skillId", &SkillSlot::skillId);
    d.field("unlockConditionId", &SkillSlot::unlockConditionId);
    d.field("unlockLevel", &SkillSlot::unlockLevel);
    d.field("skPointUse", &SkillSlot::skPointUse);
    d.field("learned", &SkillSlot::learned);
    d.field("locked", &SkillSlot::locked);
}

void UsableItem::describe(pw::Describe<UsableItem>& d) {
    using U = UsableItem;
    d.field("itemName", &U::itemName);
    d.field("icon", &U::icon);
    d.field("iconImg", &U::iconImg);
    d.field("spriteColor", &U::spriteColor);
    d.field("model", &U::model);
    d.field("description", &U::description);
    d.field("description2", &U::description2);
    d.field("description3", &U::description3);
    // Prices start at 0, so an item may be free but cannot be declared with a negative price. The
    // recovery and bonus fields below carry no such bounds.
    d.field("price", &U::price).range(0, 1e9);
    d.field("hpRecover", &U::hpRecover);
    d.field("mpRecover", &U::mpRecover);
    d.field("atkPlus", &U::atkPlus);
    d.field("defPlus", &U::defPlus);
    d.field("matkPlus", &U::matkPlus);
    d.field("mdefPlus", &U::mdefPlus);
    d.field("unusable", &U::unusable);
    d.field("sendMsg", &U::sendMsg);
}

void EquipmentItem::describe(pw::Describe<EquipmentItem>& d) {
    using E = EquipmentItem;
    d.field("itemName", &E::itemName);
    d.field("icon", &E::icon);
    d.field("iconImg", &E::iconImg);
    d.field("model", &E::model);
    d.field("description", &E::description);
    d.field("description2", &E::description2);
    d.field("description3", &E::description3);
    d.field("price", &E::price).range(0, 1e9);
    d.field("weaponType", &E::weaponType);
    d.field("attack", &E::attack);
    d.field("defense", &E::defense);
    d.field("magicAttack", &E::magicAttack);
    d.field("magicDefense", &E::magicDefense);
    // The bounds match the three kinds listed in the header: 0 weapon, 1 armour, 2 accessory. A
    // fourth kind needs a wider range here as well.
    d.field("EquipmentType", &E::EquipmentType).range(0, 2);
    d.field("attackPrefab", &E::attackPrefab);
    d.field("attackCombo", &E::attackCombo);
    d.field("idleAnimation", &E::idleAnimation);
    d.field("runAnimation", &E::runAnimation);
    d.field("rightAnimation", &E::rightAnimation);
    d.field("leftAnimation", &E::leftAnimation);
    d.field("backAnimation", &E::backAnimation);
    d.field("jumpAnimation", &E::jumpAnimation);
    // Same bounds as SkillSetting::whileAttack, which also takes 0 to 2.
    d.field("whileAttack", &E::whileAttack).range(0, 2);
    d.field("attackSpeed", &E::attackSpeed).range(0, 1e4);
    d.field("attackDelay", &E::attackDelay).range(0, 1e4);
    d.field("statusResist", &E::statusResist);
    d.field("canDoubleJump", &E::canDoubleJump);
    d.field("autoGuard", &E::autoGuard);
    d.field("drainTouch", &E::drainTouch);
    d.field("mpReduce", &E::mpReduce);
    d.field("assignAllWeapon", &E::assignAllWeapon);
}

void SkillDataC::describe(pw::Describe<SkillDataC>& d) {
    d.field("skill", &SkillDataC::skill);
}

// Both vectors start with three default records, so a fresh component already has indices 0 to 2
// in each list.
void ItemDataC::describe(pw::Describe<ItemDataC>& d) {
    d.field("usableItem", &ItemDataC::usableItem);
    d.field("equipment", &ItemDataC::equipment);
}

void PlayerData::describe(pw::Describe<PlayerData>& d) {
    d.field("playerName", &PlayerData::playerName);
    d.field("playerPrefab", &PlayerData::playerPrefab);
    d.field("characterSelectModel", &PlayerData::characterSelectModel);
    d.field("description", &PlayerData::description);
    d.field("guiDescription", &PlayerData::guiDescription);
}

void CharacterDataC::describe(pw::Describe<CharacterDataC>& d) {
    d.field("player", &CharacterDataC::player);
}

void ArmorSet::describe(pw::Describe<ArmorSet>& d) {
    // The declared name repeats the member's spelling exactly; data that names this field has to
    // use the same spelling.
    d.field("armoreParts", &ArmorSet::armoreParts);
    d.field("Price", &ArmorSet::Price).range(0, 1e9);
}

// Only the component classes are registered. UsableItem, EquipmentItem and PlayerData are plain
// structs that exist inside their containers' vectors.
PW_COMPONENT(SkillDataC)
PW_COMPONENT(SkillSlot)
PW_COMPONENT(ItemDataC)
PW_COMPONENT(CharacterDataC)
PW_COMPONENT(ArmorSet)
