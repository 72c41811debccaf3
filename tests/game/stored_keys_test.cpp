// The stored keys: names as the game spells them, the defaults readers get, one type per key.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <set>

#include "game/stored_keys.h"
#include "platform/core/engine.h"

namespace {

class StoredKeysTest : public ::testing::Test {
protected:
    pw::Engine e;  // owns the store the keys read and write
};

TEST_F(StoredKeysTest, AFreshInstallStartsAtLevelOneWithTheBaseStatistics) {
    struct Row {
        const keys::IntKey& key;
        int def;
    };
    const Row rows[] = {{keys::Level, 1},   {keys::HP, 75},        {keys::MP, 50},
                        {keys::Exp, 0},     {keys::MaxExp, 50},    {keys::EatStat, 30},
                        {keys::DrinkStat, 30}, {keys::CurrentLevel, 1}, {keys::S_Atk, 1}};
    for (const Row& r : rows) EXPECT_EQ(r.key.get(), r.def) << r.key.name;
    EXPECT_EQ(keys::AttackCount(0).get(), 2);
    EXPECT_FLOAT_EQ(keys::DayNightTime.get(), 0.0f);
    EXPECT_EQ(keys::Mode.get(), "");
    // A reader with a default of its own keeps it.
    EXPECT_EQ(keys::HP.get(0), 0);
    keys::HP.set(90);
    EXPECT_EQ(keys::HP.get(0), 90);
    EXPECT_EQ(keys::HP.get(), 90);
}

TEST_F(StoredKeysTest, CompositeKeysJoinPrefixAndNumbersWithoutSeparators) {
    struct Row {
        std::string built;
        const char* expected;
    };
    const Row rows[] = {
        {keys::ItemId(12, 3).name, "ItemId12 3"},
        {keys::ItemId(0, 0).name, "ItemId0 0"},
        {keys::IsCharacterPurchased(4).name, "IsCharacterPurchased4"},
        {keys::HairColor(2, 11).name, "HairColor211"},
        {keys::ownedItem(1, keys::itemName("Hats", 9)).name, "1Hats 9"},
        {keys::AttackCount(1).name, "AttackCount1"},
        {keys::info(3).name, "info3"},
        {keys::Pack(10).name, "Pack10"},
    };
    for (const Row& r : rows) EXPECT_EQ(r.built, r.expected);
}

TEST_F(StoredKeysTest, KeysAreCaseSensitive) {
    keys::CurrentQuest.set(6);
    EXPECT_EQ(keys::currentQuest.get(), 0);
    keys::currentQuest.set(2);
    EXPECT_EQ(keys::CurrentQuest.get(), 6);
}

TEST_F(StoredKeysTest, EveryFixedKeyIsListedOnceWithOneType) {
    std::set<std::string_view> names;
    for (const auto& k : keys::fixedKeys()) EXPECT_TRUE(names.insert(k.name).second) << k.name;
    EXPECT_TRUE(names.contains("CurrentQuest"));
    EXPECT_TRUE(names.contains("currentQuest"));
    EXPECT_TRUE(names.contains("DayNightTime"));
    // Written with its own type, a key reads back with that type.
    keys::DayNightTime.set(0.4f);
    EXPECT_FLOAT_EQ(pw::Settings::getFloat("DayNightTime"), 0.4f);
    keys::Mode.set("City");
    EXPECT_EQ(pw::Settings::getString("Mode"), "City");
}

// The table and the constants come from one list; this holds them to each other: every constant
// is in the table exactly once, under the name it stores, with the type of its key object, and
// the table holds nothing else.
TEST_F(StoredKeysTest, TheTableAndTheKeyConstantsAgree) {
    std::map<std::string_view, keys::KeyType> table;
    for (const auto& k : keys::fixedKeys()) EXPECT_TRUE(table.emplace(k.name, k.type).second) << "twice: " << k.name;

    std::size_t constants = 0;
    const auto check = [&](const auto& key, std::string_view identifier) {
        ++constants;
        EXPECT_EQ(key.name, identifier) << "a fixed key stores under its own identifier";
        const auto it = table.find(key.name);
        ASSERT_NE(it, table.end()) << key.name << " is missing from the table";
        EXPECT_EQ(it->second, key.type) << key.name << " is listed with another type";
        // A reader with no default of its own gets the declared one on a fresh install.
        EXPECT_EQ(key.get(), key.def) << key.name;
    };
#define PW_CHECK_FIXED_KEY(T, key, ...) check(keys::key, #key);
    PW_FIXED_KEYS(PW_CHECK_FIXED_KEY)
#undef PW_CHECK_FIXED_KEY
    EXPECT_EQ(constants, table.size()) << "the table holds keys that are not constants";
    // Spot checks that the list kept each key's type.
    EXPECT_EQ(table.at("Level"), keys::KeyType::Int);
    EXPECT_EQ(table.at("PlayerZ"), keys::KeyType::Float);
    EXPECT_EQ(table.at("C_Date"), keys::KeyType::String);
}

}  // namespace

namespace {

// A store edited by hand or damaged can hold any int32; a key that feeds arithmetic reads back
// within its range, a flag reads back as stored.
TEST_F(StoredKeysTest, StoredIntegersReadBackWithinTheirKeysRanges) {
    constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
    constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
    struct Row {
        keys::IntKey key;
        std::int32_t stored, read;
    };
    const Row rows[] = {
        {keys::Level, kMax, keys::kMaxLevel},       {keys::Level, kMin, 1},
        {keys::Level, 0, 1},                         {keys::Level, 12, 12},
        {keys::Exp, kMax, keys::kMaxExp},           {keys::Exp, -5, 0},
        {keys::MaxExp, kMax, keys::kMaxExp},        {keys::HP, kMin, 0},
        {keys::EatStat, kMax, keys::kMaxStat},      {keys::CurrentLevel, kMin, 0},
        {keys::CurrentLevel, 0, 0},                  {keys::CurrentQuest, kMin, -1},
        {keys::Current_DM, kMax, keys::kMaxIndex},  {keys::setTexture, kMax, keys::kMaxIndex},
        {keys::AttackCount(3), kMin, 0},             {keys::Pack(2), kMax, keys::kMaxCount},
        {keys::FreeMode, kMin, kMin},                {keys::IsFirstTimeGame, kMax, kMax},
    };
    for (const Row& r : rows) {
        r.key.set(r.stored);
        EXPECT_EQ(r.key.get(), r.read) << r.key.name << " stored as " << r.stored;
        EXPECT_EQ(r.key.get(7), r.key.clamp(r.stored)) << r.key.name;
    }
    // Every declared default lies within its own range.
    const auto within = [](const auto& key) {
        if constexpr (requires { key.min; }) {
            EXPECT_LE(key.min, key.def) << key.name;
            EXPECT_GE(key.max, key.def) << key.name;
        }
    };
#define PW_CHECK_KEY_RANGE(T, key, ...) within(keys::key);
    PW_FIXED_KEYS(PW_CHECK_KEY_RANGE)
#undef PW_CHECK_KEY_RANGE
}

}  // namespace
