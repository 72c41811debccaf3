// PlayerStatus: the player's needs (hunger and thirst) and the loading of the player's stored
// statistics into its StatusC. Declared here with what the character status and its HUD call
// (the class-wide instance, setStatus, UpgradeStatus); the needs component builds the draining,
// the bars and the failure on an empty need.
#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

class StatusC;

class PlayerStatus : public pw::Component {
public:
    static inline PlayerStatus* ins = nullptr;

    pw::Ref<StatusC> Stats;            // the player's status; the one on this object when empty
    std::int32_t EatStatus = 30;       // hunger capacity, stored as "EatStat"
    std::int32_t DrinkStatus = 30;     // thirst capacity, stored as "DrinkStat"
    float CurrentEatStatus = 0;
    float CurrentDrinkStatus = 0;

    static void describe(pw::Describe<PlayerStatus>& d);
    void awake() override;
    void onDestroy() override;

    // Loads the stored statistics; `c` true keeps the current needs.
    void setStatus(bool c);
    // A level-up: both needs grow by 10 and are stored, then the statistics are loaded again.
    void UpgradeStatus();
};
