// KidCareSystem: the controller of the kid-care screen, a small 2D game inside a play scene.
// Items dropped on the kid (DragDropScript) start a short timed sequence, one at a time: a bone
// is eaten (Hunger), a toy played with or the kid washed (Mood). A full gauge refuses its
// actions; each finished action raises its gauge by a quarter, and both gauges fall slowly while
// the screen is open. A step-by-step guide explains the screen the first time.
//
// Stock: the stored "Bone" and "Toy" counts are the player's items; at start-up the bones are
// the stored ones, the toys the scene's plus the stored ones and the washes the scene's. A used
// bone or toy lowers its stored count; a reward adds 4 to the stored count and to the screen's.
// Quest-side work (progress checks, the hint timer, play resumed at the guide's end, counting
// actions for the care quests) goes through GameEvents.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "care/drag_drop_script.h"
#include "care/item_type.h"
#include "platform/anim/animator.h"
#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class KidCareSystem : public pw::Component, public CareController {
public:
    // ---- Scene references and settings (in declaration order) ----
    pw::Ref<pw::SceneObject> MainCanvas;          // the screen's controls; shown when the guide ends
    pw::Ref<pw::SceneObject> Kid;                 // the kid model (its animator unless `anim` is set)
    pw::Ref<pw::SceneObject> eatEffect;           // shown when a bone has been eaten
    pw::Ref<pw::SceneObject> washEffect;          // the washing object of the wash sequence
    pw::Ref<pw::SceneObject> joyEffect;           // shown when a toy or wash has been used
    pw::Ref<pw::SceneObject> FoodDropEffect;      // highlight while a bone is held
    pw::Ref<pw::SceneObject> BoneBeingEaten;      // the bone in the kid's mouth
    pw::Ref<pw::SceneObject> ToyBeingPlayedWith;  // the toy the kid plays with
    pw::Ref<pw::SceneObject> ToyDropEffect;       // highlight while a toy or the washing item is held
    pw::Ref<pw::SceneObject> GuidePnl;            // the guide panel; a Text among its children
    std::vector<std::string> instructions;        // guide texts, one per step
    std::vector<pw::Ref<pw::SceneObject>> HandIcons;  // pointing hands, one per step
    // Counters; the first child of each is its "none left" hint.
    pw::Ref<pw::SceneObject> BonesLeft, ToysLeft, WashLeft;
    std::int32_t BonesCount = 0, ToysCount = 0, washCount = 0;
    pw::Ref<pw::SceneObject> Hunger, Mood;        // gauges: filled images, 0..1
    pw::Ref<pw::Animator> anim;                   // the kid's; bools "Eat", "Happy", "Drink"

    // ---- Run-time state ----
    static inline KidCareSystem* ins = nullptr;   // the controller that started last
    std::int32_t step = 0;                        // current guide step
    bool Tut = true;                              // cleared when the guide ends
    bool inAction = false;                        // an eat, play or wash sequence is running
    float m_wash = 0, m_ball = 0, m_bone = 0;     // counter totals: start-up counts plus rewards

    static void describe(pw::Describe<KidCareSystem>& d);
    void onEnable() override;
    void start() override;
    void update() override;
    void onDisable() override;
    void onDestroy() override;

    // ---- Called by the items ----
    void PerformAction(Item_Type Type, DragDropScript* Obj) override;
    void CheckWhatIsPickedOrDropped(Item_Type Type, bool isDropped) override;

    // ---- Bound to the screen's controls ----
    void initiateTutorial();
    void watchVideoToGetItems(int id);
    void GiveReward(int id);
    void UpdateStats();

    // ---- Routines ----
    pw::Routine ResetItem(pw::Ref<DragDropScript> Obj);
    pw::Routine EatingSequence();
    pw::Routine PlayingSequence();
    pw::Routine WashSequence();
    pw::Routine HideHint(pw::Ref<pw::SceneObject> hint);

    static constexpr float kGaugeStep = 0.25f;    // a finished action raises its gauge by this
    static constexpr float kGaugeFall = 0.01f;    // per second of scaled time while open

private:
    void nextStep();
    void hideAllHints();
    void setAnim(const char* param, bool on);
    void raiseGauge(const pw::Ref<pw::SceneObject>& gauge);
    void actionFinished();
    bool m_startedOnce = false;
    std::vector<pw::Ref<DragDropScript>> m_resetting;  // items hidden by a running reset
};
