// PlayerStatus: the dog's needs, hunger and thirst, and the loading of the player's stored
// statistics into its StatusC. The needs drain in scaled time while the dog is in play and its
// quest is neither completed nor failed; they never go below zero. A need whose displayed bar
// empties fails the quest (the bar trails the value, so failure comes a moment after the need
// runs out). Eating and drinking (GamePlay) refill them; a level-up grows them.
#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "player/status_c.h"

class PlayerStatus : public pw::Component, public StatusListener {
public:
    static inline PlayerStatus* ins = nullptr;

    pw::Ref<StatusC> Stats;            // the player's status; the one on this object when empty
    std::int32_t EatStatus = 30;       // hunger capacity, stored as "EatStat"
    std::int32_t DrinkStatus = 30;     // thirst capacity, stored as "DrinkStat"
    pw::Ref<pw::SceneObject> EatStatusBar;    // HUD bars: filled images (0..1)
    pw::Ref<pw::SceneObject> DrinkStatusBar;
    pw::Ref<pw::SceneObject> EatStatusText;   // optional value labels of the bars ("21/30")
    pw::Ref<pw::SceneObject> DrinkStatusText;
    float CurrentEatStatus = 0;        // in the capacity's units, 0..EatStatus
    float CurrentDrinkStatus = 0;

    // Units lost per second of scaled time: a full default stomach lasts 250 s, thirst ~429 s.
    static constexpr float kHungerPerSecond = 0.12f;
    static constexpr float kThirstPerSecond = 0.07f;

    static void describe(pw::Describe<PlayerStatus>& d);
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

    // Loads the stored statistics; `c` true keeps the current needs.
    void setStatus(bool c);
    // A level-up: both needs grow by 10 and are stored, then the statistics are loaded again.
    void UpgradeStatus();

    // A level-up of any character grows the needs of the scene's dog (the class-wide instance).
    void statusLevelledUp(StatusC& s) override;

    // What each bar shows now (the value's share of the capacity when the bar is missing).
    float eatShown() const;
    float drinkShown() const;
    // The dog is in play and its quest still runs: needs drain and may fail it.
    bool needsRun() const;
    // A revive: each need that ran out (its value or its bar at zero) comes back to `percent` of
    // its capacity, the bar with it at once, so the empty bar does not fail the quest again.
    void refillEmptyNeeds(int percent);

private:
    pw::SceneObject* dog() const;
};
