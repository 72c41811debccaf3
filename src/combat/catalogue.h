// The catalogue records kept on scene objects: skills, skill slots, items, characters and armour
// sets. They are data for windows and shops; no behaviour of the attack controller reads them.
// Each is a component so a scene can carry one, and every field is declared, so a value of the
// wrong type is a load error naming the file and the field.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "combat/skill_setting.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "player/status_c.h"

// Three skills of a skill window.
class SkillDataC : public pw::Component {
public:
    std::vector<SkillSetting> skill = std::vector<SkillSetting>(3);

    static void describe(pw::Describe<SkillDataC>& d);
};

// One slot of a skill tree.
class SkillSlot : public pw::Component {
public:
    std::string skillName;
    std::int32_t skillId = 0;
    std::int32_t unlockConditionId = 0;
    std::int32_t unlockLevel = 1;
    std::int32_t skPointUse = 1;
    bool learned = false;
    bool locked = false;

    static void describe(pw::Describe<SkillSlot>& d);
};

// An item that is used up: healing, a bonus, or a message to the user.
struct UsableItem {
    std::string itemName;
    std::string icon, iconImg;  // sprite names
    pw::Color spriteColor{1, 1, 1, 1};
    pw::Asset<pw::ObjectTemplate> model;
    std::string description, description2, description3;
    std::int32_t price = 10;
    std::int32_t hpRecover = 0, mpRecover = 0;
    std::int32_t atkPlus = 0, defPlus = 0, matkPlus = 0, mdefPlus = 0;
    bool unusable = false;
    std::string sendMsg;

    static void describe(pw::Describe<UsableItem>& d);
};

// An item that is worn or wielded: its statistics and, for a weapon, how the dog fights with it.
struct EquipmentItem {
    std::string itemName;
    std::string icon, iconImg;
    pw::Asset<pw::ObjectTemplate> model;
    std::string description, description2, description3;
    std::int32_t price = 10;
    std::int32_t weaponType = 0;
    std::int32_t attack = 5, defense = 0, magicAttack = 0, magicDefense = 0;
    std::int32_t EquipmentType = 0;  // 0 weapon, 1 armour, 2 accessory
    pw::Asset<pw::ObjectTemplate> attackPrefab;
    std::vector<std::string> attackCombo = std::vector<std::string>(3);  // clip names
    std::string idleAnimation, runAnimation, rightAnimation, leftAnimation, backAnimation, jumpAnimation;
    std::int32_t whileAttack = 0;
    float attackSpeed = 0.18f;
    float attackDelay = 0.12f;
    Resist statusResist;
    bool canDoubleJump = false;
    std::int32_t autoGuard = 0, drainTouch = 0, mpReduce = 0;
    bool assignAllWeapon = true;

    static void describe(pw::Describe<EquipmentItem>& d);
};

class ItemDataC : public pw::Component {
public:
    std::vector<UsableItem> usableItem = std::vector<UsableItem>(3);
    std::vector<EquipmentItem> equipment = std::vector<EquipmentItem>(3);

    static void describe(pw::Describe<ItemDataC>& d);
};

// One playable character of a selection screen.
struct PlayerData {
    std::string playerName;
    pw::Asset<pw::ObjectTemplate> playerPrefab;
    pw::Asset<pw::ObjectTemplate> characterSelectModel;
    std::string description, guiDescription;

    static void describe(pw::Describe<PlayerData>& d);
};

class CharacterDataC : public pw::Component {
public:
    std::vector<PlayerData> player = std::vector<PlayerData>(3);

    static void describe(pw::Describe<CharacterDataC>& d);
};

// The pieces of an armour set sold together.
class ArmorSet : public pw::Component {
public:
    std::vector<pw::Ref<pw::SceneObject>> armoreParts;
    std::int32_t Price = 0;

    static void describe(pw::Describe<ArmorSet>& d);
};
