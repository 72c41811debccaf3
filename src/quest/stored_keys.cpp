/*
 * Builds the list of fixed keys on the first call and returns the same one by reference
 * afterwards, grouped as integers, floats, then strings.
 */
#include "quest/stored_keys.h"

namespace keys {

const std::vector<KeyEntry>& fixedKeys() {
    static const std::vector<KeyEntry> table = [] {
        std::vector<KeyEntry> t;
        // The loop takes pointers because KeyEntry only views the name: a copied key would die
        // with its iteration and leave the view dangling.
        for (const IntKey* k : {&Level, &HP, &MP, &Exp, &MaxExp, &EatStat, &DrinkStat, &CurrentLevel, &Complete,
                                &CurrentQuest, &currentQuest, &FreeMode, &FM_Ads, &World, &IsUnlockcityMode,
                                &DM_Progress, &Current_DM, &IsFirstTimeGame, &Lang, &Tutorial, &Guide, &S_Atk,
                                &setTexture, &setHat, &setGlasses, &setP, &FirstTimeCustomization, &ActivePlayer,
                                &TotalCategories, &Care, &Cake, &Bone, &Milk, &Toy})
            t.push_back({k->name, KeyType::Int});
        for (const FloatKey* k : {&DayNightTime, &PlayerX, &PlayerY, &PlayerZ}) t.push_back({k->name, KeyType::Float});
        for (const StringKey* k : {&Mode, &C_Date}) t.push_back({k->name, KeyType::String});
        return t;
    }();
    return table;
}

}  // namespace keys
