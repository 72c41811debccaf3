// Every key the game keeps in the stored settings, with its type and the value a reader gets
// when the key is absent. Components read and write their keys through these objects, so a key
// is spelled once and always used with one type:
//
//   keys::Level.get()        // stored "Level", 1 when absent
//   keys::HP.get(0)          // a reader with a default of its own
//   keys::ItemId(12, 3).set(9)   // "ItemId12 3"
//
// Keys are case-sensitive ("currentQuest" and "CurrentQuest" are two keys). Composite keys are
// a prefix followed by decimal numbers or names, with no separator unless shown. Booleans are
// stored as 0 and 1.
//
// Contents: 1. key types  2. player progress  3. quests and levels  4. world and first runs
// 5. combat counters  6. wardrobe, characters and accessories  7. kid care  8. the key table
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/settings.h"

namespace keys {

// ---- 1. Key types -------------------------------------------------------------------------

enum class KeyType { Int, Float, String };

struct IntKey {
    std::string name;
    std::int32_t def = 0;  // what a reader gets when the key is absent
    std::int32_t get() const { return pw::Settings::getInt(name, def); }
    std::int32_t get(std::int32_t readerDefault) const { return pw::Settings::getInt(name, readerDefault); }
    void set(std::int32_t v) const { pw::Settings::setInt(name, v); }
};

struct FloatKey {
    std::string name;
    float def = 0.0f;
    float get() const { return pw::Settings::getFloat(name, def); }
    float get(float readerDefault) const { return pw::Settings::getFloat(name, readerDefault); }
    void set(float v) const { pw::Settings::setFloat(name, v); }
};

struct StringKey {
    std::string name;
    std::string def;
    std::string get() const { return pw::Settings::getString(name, def); }
    std::string get(std::string_view readerDefault) const { return pw::Settings::getString(name, readerDefault); }
    void set(std::string_view v) const { pw::Settings::setString(name, v); }
};

// ---- 2. Player progress -------------------------------------------------------------------

inline const IntKey Level{"Level", 1};        // player level
inline const IntKey HP{"HP", 75};             // player maximum health
inline const IntKey MP{"MP", 50};             // player maximum mana
inline const IntKey Exp{"Exp", 0};            // experience towards the next level
inline const IntKey MaxExp{"MaxExp", 50};     // experience needed for the next level
inline const IntKey EatStat{"EatStat", 30};   // hunger capacity
inline const IntKey DrinkStat{"DrinkStat", 30};  // thirst capacity

// ---- 3. Quests and levels -----------------------------------------------------------------

inline const IntKey CurrentLevel{"CurrentLevel", 1};  // 1-based level to play
inline const IntKey Complete{"Complete", 0};          // 1-based level being played
inline const IntKey CurrentQuest{"CurrentQuest", 0};  // index of the last completed quest
inline const IntKey currentQuest{"currentQuest", 0};  // read by the food object; never written
inline const IntKey FreeMode{"FreeMode", 0};          // 1: the next play scene plays free mode
inline const IntKey FM_Ads{"FM_Ads", 0};              // videos watched towards opening free mode
inline const StringKey Mode{"Mode", ""};              // chosen world: "Village" or "City"
inline const IntKey World{"World", 0};                // chosen world button index
inline const IntKey IsUnlockcityMode{"IsUnlockcityMode", 0};
inline const IntKey DM_Progress{"DM_Progress", 0};    // 0 idle, 1 play a daily mission
inline const IntKey Current_DM{"Current_DM", 0};      // daily mission number 0 to 5
// Day stamp of the daily mission; its reader's default is today's date as text.
inline const StringKey C_Date{"C_Date", ""};

// ---- 4. World and first runs --------------------------------------------------------------

inline const IntKey IsFirstTimeGame{"IsFirstTimeGame", 0};  // 0 until the first play scene ran
inline const FloatKey DayNightTime{"DayNightTime", 0.0f};   // time of day, fraction of a day
inline const IntKey Lang{"Lang", 0};                        // language panel shown once
inline const IntKey Tutorial{"Tutorial", 0};                // 1: tutorial finished
inline const IntKey Guide{"Guide", 0};                      // 1: herding guide finished
inline IntKey info(int i) { return {"info" + std::to_string(i), 0}; }  // 1: info entry i shown
inline const FloatKey PlayerX{"PlayerX", 0.0f};             // player position at scene start
inline const FloatKey PlayerY{"PlayerY", 0.0f};
inline const FloatKey PlayerZ{"PlayerZ", 0.0f};

// ---- 5. Combat counters -------------------------------------------------------------------

inline IntKey AttackCount(int n) { return {"AttackCount" + std::to_string(n), 2}; }  // uses left
inline const IntKey S_Atk{"S_Atk", 1};  // super attacks left

// ---- 6. Wardrobe, characters and accessories ----------------------------------------------

inline const IntKey setTexture{"setTexture", 0};  // chosen body texture number
inline const IntKey setHat{"setHat", 0};
inline const IntKey setGlasses{"setGlasses", 0};
inline const IntKey setP{"setP", 0};
inline const IntKey FirstTimeCustomization{"FirstTimeCustomization", 0};
inline const IntKey ActivePlayer{"ActivePlayer", 0};  // index of the character to play
inline const IntKey TotalCategories{"TotalCategories", 0};

// 1: character c owned.
inline IntKey IsCharacterPurchased(int c) { return {"IsCharacterPurchased" + std::to_string(c), 0}; }
// Equipped item of category k of character c: "ItemId" + c + " " + k.
inline IntKey ItemId(int c, int k) { return {"ItemId" + std::to_string(c) + " " + std::to_string(k), 0}; }
// Colour index of item i of character c.
inline IntKey HairColor(int c, int i) { return {"HairColor" + std::to_string(c) + std::to_string(i), 0}; }
// An accessory's name: category name + " " + item index, e.g. "Hats 9".
inline std::string itemName(std::string_view category, int i) {
    return std::string(category) + " " + std::to_string(i);
}
// 1: item `item` (an item name) owned by character c, e.g. "1Hats 9".
inline IntKey ownedItem(int c, std::string_view item) { return {std::to_string(c) + std::string(item), 0}; }
// A wardrobe item or accessory name alone (menu hub: 1 = owned).
inline IntKey wardrobeItem(std::string_view name) { return {std::string(name), 0}; }
inline IntKey Pack(int n) { return {"Pack" + std::to_string(n), 0}; }  // videos watched for pack n
inline IntKey packUnlocked(std::string_view packId) { return {std::string(packId), 0}; }

// ---- 7. Kid care --------------------------------------------------------------------------

inline const IntKey Care{"Care", 0};  // kid-care guide finished
inline const IntKey Cake{"Cake", 0};  // item rewards granted
inline const IntKey Bone{"Bone", 0};
inline const IntKey Milk{"Milk", 0};
inline const IntKey Toy{"Toy", 0};

// ---- 8. The key table ---------------------------------------------------------------------

struct KeyEntry {
    std::string_view name;
    KeyType type;
};

// Every fixed key (composite keys are built by the functions above), for checks and tools.
const std::vector<KeyEntry>& fixedKeys();

}  // namespace keys
