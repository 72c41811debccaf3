/*
 * Lets an item dropped on the kid start one timed action, and keeps counts, gauges and labels in
 * step with it. PerformAction tests inAction, the item's count and its gauge, then starts
 * ResetItem for the item and one sequence for the kid. The sequence lowers the count, raises the
 * gauge, reports to GameEvents and ends in UpdateStats. While inAction is up, further actions are
 * refused. Closing the screen cuts routines short, so onDisable undoes what they had raised. The
 * guide runs apart from this through nextStep, and the stored Care key remembers that it was
 * finished.
 */
#include "care/kid_care_system.h"

#include <algorithm>
#include <fmt/format.h>

#include "game/game_events.h"
#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/saturate.h"
#include "platform/core/transform.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

using pw::Ref;
using pw::SceneObject;
using pw::widget::show;
using pw::widget::shown;

namespace {
constexpr int kRewardAmount = 4;
// Longer than the eating sequence (1 s) but shorter than playing (4.7 s) or washing (5.2 s), so a
// toy or the washing item is back in view while inAction still refuses it.
constexpr float kResetSeconds = 3.0f;
constexpr float kHintSeconds = 1.5f;

// The "none left" hint of a counter: its first child.
Ref<SceneObject> hintOf(const Ref<SceneObject>& counter) {
    // An unset counter and a counter without children both give an empty reference, which callers
    // have to expect.
    if (!counter) return {};
    pw::Transform* c = counter->transform().child(0);
    return c ? Ref<SceneObject>(&c->object()) : Ref<SceneObject>();
}

// Gives the used amount first, then the total: a total of 5 with 3 left reads as 2 used of 5.
std::string counterText(float total, int left) {
    return fmt::format("{} : {}", total - float(left), total);
}

// One less of a stored stock, never below 0.
void useStock(const keys::IntKey& key) {
    // The screen can hold more toys than the store, because the scene's own toys are added at
    // start-up. Using one when the store is already at 0 leaves it at 0 instead of writing -1.
    if (const int n = key.get(); n > 0) key.set(n - 1);
}
}  // namespace

void KidCareSystem::describe(pw::Describe<KidCareSystem>& d) {
    d.field("MainCanvas", &KidCareSystem::MainCanvas);
    d.field("Kid", &KidCareSystem::Kid);
    d.field("eatEffect", &KidCareSystem::eatEffect);
    d.field("washEffect", &KidCareSystem::washEffect);
    d.field("joyEffect", &KidCareSystem::joyEffect);
    d.field("FoodDropEffect", &KidCareSystem::FoodDropEffect);
    d.field("BoneBeingEaten", &KidCareSystem::BoneBeingEaten);
    d.field("ToyBeingPlayedWith", &KidCareSystem::ToyBeingPlayedWith);
    d.field("ToyDropEffect", &KidCareSystem::ToyDropEffect);
    d.field("GuidePnl", &KidCareSystem::GuidePnl);
    d.field("instructions", &KidCareSystem::instructions);
    d.field("HandIcons", &KidCareSystem::HandIcons);
    d.field("BonesLeft", &KidCareSystem::BonesLeft);
    d.field("ToysLeft", &KidCareSystem::ToysLeft);
    d.field("WashLeft", &KidCareSystem::WashLeft);
    d.field("BonesCount", &KidCareSystem::BonesCount).range(0, keys::kMaxCount);
    d.field("ToysCount", &KidCareSystem::ToysCount).range(0, keys::kMaxCount);
    d.field("washCount", &KidCareSystem::washCount).range(0, keys::kMaxCount);
    d.field("Hunger", &KidCareSystem::Hunger);
    d.field("Mood", &KidCareSystem::Mood);
    d.field("anim", &KidCareSystem::anim);
    d.field("step", &KidCareSystem::step).range(0, 1000);
    d.field("Tut", &KidCareSystem::Tut);
    d.field("inAction", &KidCareSystem::inAction);
    d.field("m_wash", &KidCareSystem::m_wash);
    d.field("m_ball", &KidCareSystem::m_ball);
    d.field("m_bone", &KidCareSystem::m_bone);
    d.op("initiateTutorial", &KidCareSystem::initiateTutorial);
    d.op("watchVideoToGetItems", &KidCareSystem::watchVideoToGetItems);
    d.op("GiveReward", &KidCareSystem::GiveReward);
    d.op("UpdateStats", &KidCareSystem::UpdateStats);
    d.showInStateDump();
}

// ---- Lifecycle ----------------------------------------------------------------------------

void KidCareSystem::onEnable() {
    // Once the guide has been finished (in this scene or an earlier one) the screen opens on its
    // controls.
    if (keys::Care.get() == 1) {
        // The key was set to 1 by nextStep at the guide's end, so the panel and the first hand are
        // put away here without passing through the steps.
        show(GuidePnl, false);
        if (!HandIcons.empty()) show(HandIcons[0], false);
        show(MainCanvas, true);
    }
}

// Items reach the controller through current(), so PerformAction can be called from here on. The
// counts are loaded under m_startedOnce: with 2 toys in the scene and 3 stored, ToysCount becomes
// 5, and a second pass would make it 8.
void KidCareSystem::start() {
    ins = this;
    setCurrent(this);
    if (!anim && Kid) anim = Ref<pw::Animator>(Kid->get<pw::Animator>());
    if (!m_startedOnce) {
        m_startedOnce = true;
        BonesCount = keys::Bone.get();
        // Adds to the scene's toys, while the line above replaces the scene's bones. The totals
        // below are taken after both, so the labels open with nothing used.
        ToysCount = pw::satAdd(ToysCount, keys::Toy.get());
        m_bone = float(BonesCount);
        m_ball = float(ToysCount);
        m_wash = float(washCount);
    }
    UpdateStats();
}

// At 0.01 per second a full gauge empties in 100 seconds, and the quarter gained by one action
// lasts 25.
void KidCareSystem::update() {
    const float fall = kGaugeFall * pw::Time::deltaTime();
    for (const auto* g : {&Hunger, &Mood})
        if (*g) pw::widget::setFill(*g, pw::widget::fill(*g) - fall);
}

void KidCareSystem::onDisable() {
    // Closing the screen ends the running routines: nothing may be left half done.
    inAction = false;
    // The sequences lower these poses and hide these objects in their later steps, which do not
    // run once the routine has ended. Without this the kid would be found still eating, or
    // inAction would refuse each later drop.
    setAnim("Eat", false);
    setAnim("Happy", false);
    setAnim("Drink", false);
    show(BoneBeingEaten, false);
    show(ToyBeingPlayedWith, false);
    show(washEffect, false);
    // ResetItem normally brings an item back after its wait. Items caught in that wait are listed
    // in m_resetting and must be put back here, or they would stay hidden.
    for (auto& r : m_resetting)
        if (DragDropScript* item = r.get()) {
            item->transform().setLocalPosition(item->InitialPos);
            item->object().setActive(true);
        }
    m_resetting.clear();
}

void KidCareSystem::onDestroy() {
    // A controller that started later may have taken over both pointers; clearing them without the
    // test would cut the items off from it.
    if (ins == this) ins = nullptr;
    clearCurrent(this);
}

// ---- Items --------------------------------------------------------------------------------

void KidCareSystem::PerformAction(Item_Type Type, DragDropScript* Obj) {
    // The refusal comes before ResetItem is started, so an item dropped during a running sequence
    // is neither hidden nor used up.
    if (inAction) return;
    // The exact comparison works because raiseGauge caps the sum at 1.0f itself, not at something
    // close to it.
    auto hasRoom = [](const Ref<SceneObject>& gauge) { return pw::widget::fill(gauge) != 1.0f; };
    switch (Type) {
        case Item_Type::Wash:
            if (washCount < 1 || !hasRoom(Mood)) return;
            break;
        case Item_Type::Bones:
            if (BonesCount < 1 || !hasRoom(Hunger)) return;
            break;
        case Item_Type::Toy:
            if (ToysCount < 1 || !hasRoom(Mood)) return;
            break;
        // None, Cake and Milk end here, before the item is hidden.
        default: return;
    }
    // A null item still lets the action run; there is just nothing to hide and put back.
    if (Obj) startRoutine(ResetItem(Ref<DragDropScript>(Obj)));
    if (Type == Item_Type::Wash) startRoutine(WashSequence());
    else if (Type == Item_Type::Bones) startRoutine(EatingSequence());
    else startRoutine(PlayingSequence());
}

// Hides the used item, moves it to its resting place while it can't be seen, and shows it again 3
// seconds later. The item is registered in m_resetting before the wait, so that onDisable can
// finish the job if the screen closes meanwhile.
pw::Routine KidCareSystem::ResetItem(Ref<DragDropScript> Obj) {
    show(ToyDropEffect, false);
    if (!Obj) co_return;
    Obj->object().setActive(false);
    Obj->transform().setLocalPosition(Obj->InitialPos);
    m_resetting.push_back(Obj);
    co_await pw::wait(kResetSeconds);
    std::erase(m_resetting, Obj);
    // Tested a second time because the item may have gone during the wait.
    if (Obj) Obj->object().setActive(true);
}

void KidCareSystem::CheckWhatIsPickedOrDropped(Item_Type Type, bool isDropped) {
    switch (Type) {
        case Item_Type::Bones: {
            // A release gets through whatever the count, so a highlight lit at the pick-up is put
            // out even if the last bone was used in between.
            if (BonesCount > 0 || isDropped) {
                show(FoodDropEffect, !isDropped);
                return;
            }
            // Takes down the hints of all three counters first, so the bone hint never stands
            // beside another.
            hideAllHints();
            const Ref<SceneObject> hint = hintOf(BonesLeft);
            if (hint && !shown(hint)) {
                show(hint, true);
                if (GameEvents* q = GameEvents::receiver()) q->careHintShown(hint.get(), kHintSeconds);
                else startRoutine(HideHint(hint));  // no quest to keep the time: the screen does
            }
            return;
        }
        case Item_Type::Toy:
        case Item_Type::Wash: {
            const int left = Type == Item_Type::Toy ? ToysCount : washCount;
            // Toys and the washing item share one highlight. With none left a pick-up lights
            // nothing and just clears the hints.
            if (left > 0 || isDropped) show(ToyDropEffect, !isDropped);
            else hideAllHints();
            return;
        }
        default: return;
    }
}

void KidCareSystem::hideAllHints() {
    for (const auto* counter : {&BonesLeft, &ToysLeft, &WashLeft})
        if (const Ref<SceneObject> hint = hintOf(*counter); shown(hint)) show(hint, false);
}

pw::Routine KidCareSystem::HideHint(Ref<SceneObject> hint) {
    // Used when there is no GameEvents receiver. The hint may be gone after the wait, hence the
    // test.
    co_await pw::wait(kHintSeconds);
    if (hint) hint->setActive(false);
}

// ---- Sequences ----------------------------------------------------------------------------

void KidCareSystem::setAnim(const char* param, bool on) {
    if (anim) anim->setBool(param, on);
}

// The sum is capped: 0.9 plus 0.25 gives 1.0, not 1.15.
void KidCareSystem::raiseGauge(const Ref<SceneObject>& gauge) {
    if (gauge) pw::widget::setFill(gauge, std::min(1.0f, pw::widget::fill(gauge) + kGaugeStep));
}

void KidCareSystem::actionFinished() {
    if (GameEvents* q = GameEvents::receiver()) q->careActionDone();
}

// The bone is paid for after the 1 second wait, so closing the screen before that costs nothing.
// All that follows the wait runs in one go, and inAction is lowered before the quest hears of the
// action.
pw::Routine KidCareSystem::EatingSequence() {
    inAction = true;
    show(FoodDropEffect, false);
    show(BoneBeingEaten, true);
    setAnim("Eat", true);
    co_await pw::wait(1.0);
    show(eatEffect, true);
    setAnim("Eat", false);
    BonesCount -= 1;
    useStock(keys::Bone);
    raiseGauge(Hunger);
    show(BoneBeingEaten, false);
    inAction = false;
    actionFinished();
    UpdateStats();
}

// Runs 2.5 + 1.2 + 1.0 = 4.7 seconds. The toy is used up and the gauge raised after the first 2.5,
// but inAction stays up to the end, so the next action waits until the kid has finished with the
// toy.
pw::Routine KidCareSystem::PlayingSequence() {
    inAction = true;
    show(ToyBeingPlayedWith, true);
    setAnim("Happy", true);
    co_await pw::wait(2.5);
    show(joyEffect, true);
    ToysCount -= 1;
    useStock(keys::Toy);
    raiseGauge(Mood);
    actionFinished();
    UpdateStats();
    setAnim("Happy", false);
    co_await pw::wait(1.2);
    show(ToyBeingPlayedWith, false);
    co_await pw::wait(1.0);
    inAction = false;
    // The second refresh lets joyEffect go: if Mood was full at the first one, update has since
    // lowered it by about 0.02, so it no longer equals 1.
    UpdateStats();
}

// Same shape as PlayingSequence, but 5.2 seconds long. No stored key is lowered, since washes come
// from the scene alone.
pw::Routine KidCareSystem::WashSequence() {
    inAction = true;
    show(washEffect, true);
    setAnim("Drink", true);
    co_await pw::wait(2.5);
    show(joyEffect, true);
    washCount -= 1;
    raiseGauge(Mood);
    actionFinished();
    UpdateStats();
    co_await pw::wait(0.5);
    show(washEffect, false);
    co_await pw::wait(1.2);
    setAnim("Drink", false);
    co_await pw::wait(1.0);
    inAction = false;
    UpdateStats();
}

// ---- Screen -------------------------------------------------------------------------------

void KidCareSystem::UpdateStats() {
    pw::widget::setText(WashLeft, counterText(m_wash, washCount));
    pw::widget::setText(ToysLeft, counterText(m_ball, ToysCount));
    pw::widget::setText(BonesLeft, counterText(m_bone, BonesCount));
    // An effect outlasts a refresh just when its gauge is exactly full. The sequences show the
    // effect and refresh right after, so an action that does not fill the gauge has its effect
    // taken down at once.
    if (pw::widget::fill(Hunger) != 1.0f && shown(eatEffect)) show(eatEffect, false);
    if (pw::widget::fill(Mood) != 1.0f && shown(joyEffect)) show(joyEffect, false);
    if (GameEvents* q = GameEvents::receiver()) q->careRefreshed();
}

void KidCareSystem::watchVideoToGetItems(int id) { GiveReward(id); }

void KidCareSystem::GiveReward(int id) {
    switch (id) {
        // Cake and milk have no counter on this screen, so the stored count is all that changes.
        case 0: keys::Cake.set(pw::satAdd(keys::Cake.get(), kRewardAmount)); break;
        case 1:
            keys::Bone.set(pw::satAdd(keys::Bone.get(), kRewardAmount));
            BonesCount = pw::satAdd(BonesCount, kRewardAmount);
            // Total and remaining count rise together, which keeps the used number: 2 used of 5
            // becomes 2 used of 9.
            m_bone += float(kRewardAmount);
            break;
        case 2: keys::Milk.set(pw::satAdd(keys::Milk.get(), kRewardAmount)); break;
        case 3:
            keys::Toy.set(pw::satAdd(keys::Toy.get(), kRewardAmount));
            ToysCount = pw::satAdd(ToysCount, kRewardAmount);
            m_ball += float(kRewardAmount);
            break;
        default:
            pw::log::game(std::to_string(id));
            return;
    }
    UpdateStats();
}

// ---- Guide --------------------------------------------------------------------------------

void KidCareSystem::initiateTutorial() {
    // Taps move the guide on while its panel is up; after the guide has ended they do nothing.
    if (shown(GuidePnl)) nextStep();
}

// Puts away the current step and opens the next. The number of hands sets the number of steps:
// with 3 hands, steps 0, 1 and 2 are shown and the tap that makes step 3 ends the guide.
void KidCareSystem::nextStep() {
    show(GuidePnl, false);
    if (step >= 0 && step < int(HandIcons.size())) show(HandIcons[std::size_t(step)], false);
    step += 1;
    if (step < int(HandIcons.size())) {
        show(GuidePnl, true);
        std::string text;
        // Fewer texts than hands does not end the guide; the step opens with an empty label and a
        // warning.
        if (step < int(instructions.size())) text = instructions[std::size_t(step)];
        else pw::log::warn("care", "KidCareSystem on \"{}\": no instruction for guide step {}; the text is empty",
                           object().name(), step);
        if (GuidePnl)
            if (auto* label = GuidePnl->getInChildren<pw::Text>(true)) label->text = text;
        show(HandIcons[std::size_t(step)], true);
        return;
    }
    // Reached once step has passed the last hand, or on the first tap when there are no hands.
    // Storing 1 makes onEnable skip the guide from now on.
    Tut = false;
    keys::Care.set(1);
    show(MainCanvas, true);
    if (GameEvents* q = GameEvents::receiver()) q->careGuideEnded();
}

PW_COMPONENT(KidCareSystem)
