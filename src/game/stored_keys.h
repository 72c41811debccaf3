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
// This header sits at the bottom of the game layer: every game folder may include it, and it
// includes nothing of the game.
//
// Contents: 1. key types  2. the fixed keys  3. composite keys  4. the key table
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/settings.h"

namespace keys {

// ---- 1. Key types -------------------------------------------------------------------------

enum class KeyType { Int, Float, String };

// A stored integer is held to its range when read: a damaged or edited store never hands the
// game a value its arithmetic cannot take (keys that only count as flags keep the full range).
struct IntKey {
    static constexpr KeyType type = KeyType::Int;
    std::string name;
    std::int32_t def = 0;  // what a reader gets when the key is absent
    std::int32_t min = std::numeric_limits<std::int32_t>::min();
    std::int32_t max = std::numeric_limits<std::int32_t>::max();
    std::int32_t get() const { return clamp(pw::Settings::getInt(name, def)); }
    std::int32_t get(std::int32_t readerDefault) const { return clamp(pw::Settings::getInt(name, readerDefault)); }
    void set(std::int32_t v) const { pw::Settings::setInt(name, v); }
    std::int32_t clamp(std::int32_t v) const { return v < min ? min : v > max ? max : v; }
};

struct FloatKey {
    static constexpr KeyType type = KeyType::Float;
    std::string name;
    float def = 0.0f;
    float get() const { return pw::Settings::getFloat(name, def); }
    float get(float readerDefault) const { return pw::Settings::getFloat(name, readerDefault); }
    void set(float v) const { pw::Settings::setFloat(name, v); }
};

struct StringKey {
    static constexpr KeyType type = KeyType::String;
    std::string name;
    std::string def;
    std::string get() const { return pw::Settings::getString(name, def); }
    std::string get(std::string_view readerDefault) const { return pw::Settings::getString(name, readerDefault); }
    void set(std::string_view v) const { pw::Settings::setString(name, v); }
};

// ---- 2. The fixed keys --------------------------------------------------------------------
//
// The one list of fixed keys: X(type, name, default[, min, max]). `type` is Int, Float or String
// (the key object is IntKey, FloatKey or StringKey), the stored name is the identifier itself,
// the default is what a reader gets when the key is absent, and an Int key that feeds arithmetic
// gives the range its reads are clamped to. The constants below and the table
// fixedKeys() are both made from this list; add a key here and nowhere else.
// (Comments are block comments because the list is one macro.)

// Ranges of the stored integers: far above real play, small enough that sums stay in range.
inline constexpr std::int32_t kMaxLevel = 9999;        // player level
inline constexpr std::int32_t kMaxStat = 100'000'000;  // health, mana, need capacities
inline constexpr std::int32_t kMaxExp = 1'000'000'000; // experience and its goal
inline constexpr std::int32_t kMaxIndex = 1'000'000;   // quest, level, mission and item numbers
inline constexpr std::int32_t kMaxCount = 1'000'000;   // counters (attacks left, videos, rewards)

#define PW_FIXED_KEYS(X)                                                                         \
    /* Player progress */                                                                        \
    X(Int, Level, 1, 1, kMaxLevel)    /* player level */                                         \
    X(Int, HP, 75, 0, kMaxStat)       /* player maximum health */                                \
    X(Int, MP, 50, 0, kMaxStat)       /* player maximum mana */                                  \
    X(Int, Exp, 0, 0, kMaxExp)        /* experience towards the next level */                    \
    X(Int, MaxExp, 50, 0, kMaxExp)    /* experience needed for the next level */                 \
    X(Int, EatStat, 30, 0, kMaxStat)  /* hunger capacity */                                      \
    X(Int, DrinkStat, 30, 0, kMaxStat) /* thirst capacity */                                     \
    /* Quests and levels */                                                                      \
    X(Int, CurrentLevel, 1, 0, kMaxIndex) /* 1-based level to play */                            \
    X(Int, Complete, 0, 0, kMaxIndex) /* 1-based level being played */                           \
    X(Int, CurrentQuest, 0, -1, kMaxIndex) /* index of the last completed quest */               \
    X(Int, currentQuest, 0)           /* read by the food object; never written */               \
    X(Int, FreeMode, 0)               /* 1: the next play scene plays free mode */               \
    X(Int, FM_Ads, 0, 0, kMaxCount)   /* videos watched towards opening free mode */             \
    X(String, Mode, "")               /* chosen world: "Village" or "City" */                    \
    X(Int, World, 0, 0, kMaxIndex)    /* chosen world button index */                            \
    X(Int, IsUnlockcityMode, 0)                                                                  \
    X(Int, DM_Progress, 0)            /* 0 idle, 1 play a daily mission, 2 today's is won */     \
    X(Int, Current_DM, 0, 0, kMaxIndex) /* daily mission number 0 to 5 */                        \
    X(String, C_Date, "")             /* day of the last daily-mission change, YYYY-MM-DD; */    \
                                      /* absent or unreadable: before any day */                 \
    /* World and first runs */                                                                   \
    X(Int, IsFirstTimeGame, 0)        /* 0 until the first play scene ran */                     \
    X(Float, DayNightTime, 0.0f)      /* time of day, fraction of a day */                       \
    X(Int, Lang, 0)                   /* language panel shown once */                            \
    X(Int, Tutorial, 0)               /* 1: tutorial finished */                                 \
    X(Int, Guide, 0)                  /* 1: herding guide finished */                            \
    X(Float, PlayerX, 0.0f)           /* player position at scene start */                       \
    X(Float, PlayerY, 0.0f)                                                                      \
    X(Float, PlayerZ, 0.0f)                                                                      \
    /* Combat counters */                                                                        \
    X(Int, S_Atk, 1, 0, kMaxCount)    /* super attacks left */                                   \
    /* Wardrobe, characters and accessories */                                                   \
    X(Int, setTexture, 0, 0, kMaxIndex) /* chosen body texture number */                         \
    X(Int, setHat, 0, 0, kMaxIndex)                                                              \
    X(Int, setGlasses, 0, 0, kMaxIndex)                                                          \
    X(Int, setP, 0, 0, kMaxIndex)                                                                \
    X(Int, FirstTimeCustomization, 0)                                                            \
    X(Int, ActivePlayer, 0, 0, kMaxIndex) /* index of the character to play */                   \
    X(Int, TotalCategories, 0, 0, kMaxIndex)                                                     \
    /* Kid care */                                                                               \
    X(Int, Care, 0)                   /* kid-care guide finished */                              \
    X(Int, Cake, 0, 0, kMaxCount)     /* item rewards granted */                                 \
    X(Int, Bone, 0, 0, kMaxCount)                                                                \
    X(Int, Milk, 0, 0, kMaxCount)                                                                \
    X(Int, Toy, 0, 0, kMaxCount)

#define PW_DECLARE_FIXED_KEY(T, key, ...) inline const T##Key key{#key, __VA_ARGS__};
PW_FIXED_KEYS(PW_DECLARE_FIXED_KEY)
#undef PW_DECLARE_FIXED_KEY

// ---- 3. Composite keys --------------------------------------------------------------------

// World and first runs.
inline IntKey info(int i) { return {"info" + std::to_string(i), 0}; }  // 1: info entry i shown

// Combat counters.
inline IntKey AttackCount(int n) { return {"AttackCount" + std::to_string(n), 2, 0, kMaxCount}; }  // uses left

// Wardrobe, characters and accessories.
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
inline IntKey Pack(int n) { return {"Pack" + std::to_string(n), 0, 0, kMaxCount}; }  // videos watched for pack n
inline IntKey packUnlocked(std::string_view packId) { return {std::string(packId), 0}; }

// ---- 4. The key table ---------------------------------------------------------------------

struct KeyEntry {
    std::string_view name;
    KeyType type;
};

// Every fixed key, in the order of PW_FIXED_KEYS (composite keys are built by the functions
// above), for checks and tools.
const std::vector<KeyEntry>& fixedKeys();

}  // namespace keys
