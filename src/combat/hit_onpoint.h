// HitOnpoint: the dog's super attack. The game slows down, markers appear over the wandering
// hostile animals (PatrollingAiC with a Target marker), the player taps (or clicks) up to four of
// them, and on confirming an effect plays and each picked animal dies in turn. The number left is
// stored ("S_Atk"); a rewarded video adds one. It sits on the dog; its buttons live on the HUD.
//
// Only the picks of the current targeting are struck: the slots are cleared when targeting
// starts, when it is cancelled and when a strike ends, and an animal already dead is skipped.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"
#include "platform/physics/physics_types.h"

namespace pw {
class Animator;
}

class HitOnpoint : public pw::Component {
public:
    static constexpr int kSlots = 4;
    static constexpr float kTargetingTimeScale = 0.15f;
    static constexpr float kStrikeTimeScale = 0.7f;

    pw::Ref<pw::Animator> anim;          // the dog's state machine, at start-up
    pw::RaycastHit hit;                  // last tap probe
    bool GetTarget = false;              // targeting
    pw::Ref<pw::SceneObject> CastEffect;  // shown during the strike
    std::int32_t AttackLeft = 1;         // super attacks left (stored "S_Atk")
    pw::Ref<pw::SceneObject> WatchVideoMsg;  // the offer of a video for another super attack
    pw::Ref<pw::SceneObject> AttackLeftText;
    pw::Asset<pw::ObjectTemplate> SpecialAttackPrefab;  // the strike's effect
    pw::Ref<pw::Component> QM;           // the quest manager (the game events' receiver), at start-up
    std::vector<pw::Ref<pw::SceneObject>> EnemiesPicked = std::vector<pw::Ref<pw::SceneObject>>(kSlots);
    std::int32_t noOfEnemies = 0;        // picked in this targeting
    pw::Ref<pw::SceneObject> attackBtn;  // confirm, shown once a target is picked
    std::string rewardedAdUnit;          // the ad network's rewarded unit of the offer

    static void describe(pw::Describe<HitOnpoint>& d);

    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

    // ---- HUD buttons ----
    void GetTargets();
    void BeginSuperAttack();
    void CancelAttack();
    // The offer's video button: a rewarded video, whose completion grants watchVideoReward.
    void watchVideo();
    void watchVideoReward();
    // The offer's close button: back into play without a refill.
    void closeVideoOffer();

    void EndAttack();
    void UpdateAttacks(int x);
    pw::Routine AttackInProgress();

    bool striking() const { return m_striking; }

private:
    void backInPlay();
    void pick(pw::SceneObject& enemy);
    void dropAdListeners();

    bool m_striking = false;
    std::vector<pw::Ref<pw::SceneObject>> m_strikeList;  // the picks being struck
    int m_rewardListener = 0, m_hiddenListener = 0, m_failListener = 0;
};
