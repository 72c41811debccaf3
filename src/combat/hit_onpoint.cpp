// HitOnpoint: targeting, picking through the camera ray, the strike, cancel and the video refill.
#include "combat/hit_onpoint.h"

#include <algorithm>
#include <utility>

#include "combat/attack_trigger_c.h"
#include "creatures/patrolling_ai_c.h"
#include "game/game_events.h"
#include "game/stored_keys.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/saturate.h"
#include "platform/input/input.h"
#include "platform/physics/physics_world.h"
#include "platform/sdk/ad_network.h"
#include "platform/ui/camera.h"
#include "platform/ui/widgets.h"
#include "player/player_mecanim_animation_c.h"
#include "player/status_c.h"

using pw::Ref;
using pw::SceneObject;
using Hud = GameEvents::CombatHud;

// The last probe `hit`, the strike list, m_striking and the listener ids are left out: they are
// run-time state that means nothing outside the current targeting, strike or video.
void HitOnpoint::describe(pw::Describe<HitOnpoint>& d) {
    using H = HitOnpoint;
    d.field("anim", &H::anim);
    d.field("GetTarget", &H::GetTarget);
    d.field("CastEffect", &H::CastEffect);
    d.field("AttackLeft", &H::AttackLeft);
    d.field("WatchVideoMsg", &H::WatchVideoMsg);
    d.field("AttackLeftText", &H::AttackLeftText);
    d.field("SpecialAttackPrefab", &H::SpecialAttackPrefab);
    d.field("QM", &H::QM);
    d.field("EnemiesPicked", &H::EnemiesPicked);
    d.field("noOfEnemies", &H::noOfEnemies);
    d.field("attackBtn", &H::attackBtn);
    d.field("rewardedAdUnit", &H::rewardedAdUnit);
    d.op("GetTargets", &H::GetTargets);
    d.op("BeginSuperAttack", &H::BeginSuperAttack);
    d.op("CancelAttack", &H::CancelAttack);
    d.op("watchVideo", &H::watchVideo);
    d.op("watchVideoReward", &H::watchVideoReward);
    d.op("closeVideoOffer", &H::closeVideoOffer);
    d.op("EndAttack", &H::EndAttack);
    d.op("UpdateAttacks", &H::UpdateAttacks);
    d.op("AttackInProgress", &H::AttackInProgress);
}

namespace {

// The placement of the super attack's own rewarded videos on the ad network.
constexpr const char* kVideoPlacement = "SuperAttack";

// Does nothing when there is no GameEvents receiver, so callers need no check of their own.
void showHud(Hud part, bool on) {
    if (GameEvents* ev = GameEvents::receiver()) pw::widget::show(Ref<SceneObject>(ev->combatHud(part)), on);
}

void tagPlayer(bool inPlay) {
    if (GameEvents* ev = GameEvents::receiver()) ev->tagPlayer(inPlay);
}

// The wandering component of an enemy (on the hit object or above it).
PatrollingAiC* wanderer(SceneObject& o) {
    // The hit object itself is asked first; the parent search covers a ray that met a collider on
    // a child of the enemy.
    if (auto* p = o.get<PatrollingAiC>()) return p;
    return o.getInParent<PatrollingAiC>();
}

}  // namespace

void HitOnpoint::start() {
    if (!anim) anim = object().getInChildren<pw::Animator>(true);
    QM = dynamic_cast<pw::Component*>(GameEvents::receiver());
    // The stored count replaces whatever AttackLeft was set to in the scene, and the text is
    // written from it at once.
    AttackLeft = keys::S_Atk.get();
    pw::widget::setText(AttackLeftText, std::to_string(AttackLeft));
}

void HitOnpoint::onDisable() {
    // The strike's routine ends with the object: the game does not stay slowed down.
    if (GetTarget || m_striking) pw::Time::setTimeScale(1.0f);
    // Both flags must fall here. The routine that would clear m_striking is gone, and left true it
    // would make GetTargets and BeginSuperAttack return at once from then on.
    GetTarget = false;
    m_striking = false;
}

void HitOnpoint::onDestroy() { dropAdListeners(); }

// The HUD comes back with the dog only: a strike kill that ended the quest leaves the quest's
// own screens alone. Normal time returns either way.
void HitOnpoint::backInPlay() {
    // The tag is asked for first because the test below reads it: while this object is still not
    // "Player", the HUD parts stay hidden.
    tagPlayer(true);
    if (object().compareTag("Player")) {
        showHud(Hud::GameBtns, true);
        showHud(Hud::mapPnl, true);
    }
}

// ---- Targeting ------------------------------------------------------------------------------

void HitOnpoint::GetTargets() {
    if (m_striking) return;  // a strike under way keeps its picks
    // With no attack left the offer opens instead of targeting. GetTarget and the time scale are
    // not touched on this path, so closeVideoOffer only has to hide the message and call
    // backInPlay.
    if (AttackLeft <= 0) {
        pw::widget::show(WatchVideoMsg, true);
        showHud(Hud::GameBtns, false);
        showHud(Hud::mapPnl, false);
        tagPlayer(false);
        // Ready a video for the offer.
        pw::AdNetwork& ads = pw::AdNetwork::get();
        if (ads.isInitialized() && pw::AdNetwork::validAdUnit(rewardedAdUnit) && !ads.isRewardedAdReady(rewardedAdUnit))
            ads.loadRewardedAd(rewardedAdUnit);
        return;
    }
    GetTarget = true;
    for (auto& slot : EnemiesPicked) slot.reset();
    noOfEnemies = 0;
    showHud(Hud::GameBtns, false);
    showHud(Hud::mapPnl, false);
    tagPlayer(false);
    pw::Time::setTimeScale(kTargetingTimeScale);
    // Only enemies with a PatrollingAiC and a Target get a marker. The active marker is also what
    // update accepts as "may still be picked".
    for (SceneObject* e : pw::engine().findAllWithTag("Enemy"))
        if (PatrollingAiC* p = e->get<PatrollingAiC>(); p && p->Target) p->Target->setActive(true);
}

// Turns the first finger's position into a ray and picks the enemy it meets. There is no test for
// the start of a touch, so a finger held down is probed again every frame; an enemy is still
// picked once only, because pick hides its marker and a hidden marker is refused here.
void HitOnpoint::update() {
    if (!GetTarget || pw::Input::touchCount() == 0) return;
    const pw::Touch touch = pw::Input::getTouch(0);
    if (touch.fingerId != 0) return;
    const pw::Camera* view = pw::Camera::main();
    if (!view) return;
    const pw::Ray ray = view->screenPointToRay(touch.position);
    if (!pw::engine().service<pw::PhysicsWorld>().raycast(ray.origin, ray.direction, hit)) return;
    SceneObject* o = hit.object();
    if (!o) return;
    PatrollingAiC* p = wanderer(*o);
    if (!p || !p->object().compareTag("Enemy") || !p->Target || !p->Target->activeSelf()) return;
    // kSlots is 4, so taps at counts 0 to 3 fill the slots. A fifth valid tap finds 4 > 3 and ends
    // the picking without adding anyone; the picks, the slowed time and the confirm button stay as
    // they are.
    if (noOfEnemies > kSlots - 1) {
        EndAttack();
        return;
    }
    pick(p->object());
}

// Stores the enemy in the next free slot and swaps its marker for the selection particles. The
// bounds test uses the vector's real size, since EnemiesPicked is a declared field and data may
// give it a length other than kSlots.
void HitOnpoint::pick(SceneObject& enemy) {
    if (noOfEnemies < 0 || noOfEnemies >= int(EnemiesPicked.size())) return;
    EnemiesPicked[std::size_t(noOfEnemies)] = &enemy;
    pw::log::game(enemy.name());
    if (PatrollingAiC* p = enemy.get<PatrollingAiC>()) {
        if (p->Target) p->Target->setActive(false);
        if (p->SelectedParticles) p->SelectedParticles->setActive(true);
    }
    noOfEnemies += 1;
    pw::widget::show(attackBtn, true);
}

// Ends the picking only: flag and remaining markers. Picks, particles, time scale and HUD are left
// to CancelAttack or to the strike routine.
void HitOnpoint::EndAttack() {
    GetTarget = false;
    for (SceneObject* e : pw::engine().findAllWithTag("Enemy"))
        if (PatrollingAiC* p = e->get<PatrollingAiC>(); p && p->Target && p->Target->activeSelf()) {
            p->Target->setActive(false);
            pw::log::game(e->name());
        }
}

void HitOnpoint::CancelAttack() {
    pw::Time::setTimeScale(1.0f);
    GetTarget = false;
    backInPlay();
    pw::widget::show(attackBtn, false);
    noOfEnemies = 0;
    for (auto& slot : EnemiesPicked) slot.reset();
    // All enemies are visited, not just the picks, because an unpicked one still shows its marker
    // while a picked one shows its particles.
    for (SceneObject* e : pw::engine().findAllWithTag("Enemy"))
        if (PatrollingAiC* p = e->get<PatrollingAiC>()) {
            pw::widget::show(p->Target, false);
            pw::widget::show(p->SelectedParticles, false);
        }
}

// ---- The strike -----------------------------------------------------------------------------

void HitOnpoint::BeginSuperAttack() {
    if (m_striking) return;
    pw::widget::show(CastEffect, true);
    pw::Time::setTimeScale(kStrikeTimeScale);
    // The attack is spent and stored before the strike runs, so leaving halfway does not give it
    // back. The floor keeps a count of 0 from becoming -1. The HUD text follows when the routine
    // ends.
    AttackLeft = std::max(0, AttackLeft - 1);
    keys::S_Atk.set(AttackLeft);
    pw::widget::show(attackBtn, false);
    if (SpecialAttackPrefab)
        if (SceneObject* fx = pw::instantiate(SpecialAttackPrefab)) {
            fx->transform().setPosition(transform().position());
            fx->setActive(true);
        }
    // The pose comes from the dog's first skill. The animation driver plays it if there is one;
    // otherwise the Animator is told directly. An empty skill list or pose name just skips the
    // pose.
    if (AttackTriggerC* atk = object().getInChildren<AttackTriggerC>(true); atk && !atk->skill.empty()) {
        const std::string& pose = atk->skill[0].skillAnimation;
        if (!pose.empty()) {
            if (auto* driver = object().getInChildren<PlayerMecanimAnimationC>(true)) driver->AttackAnimation(pose);
            else if (anim) anim->play(pose);
        }
    }
    // The picks of this targeting, in the order they were made.
    m_strikeList.clear();
    // Bounded by noOfEnemies: with two picks, only slots 0 and 1 are copied. The strike works on
    // this copy, so clearing the slots does not change who is struck.
    for (int i = 0; i < noOfEnemies && i < int(EnemiesPicked.size()); ++i) m_strikeList.push_back(EnemiesPicked[std::size_t(i)]);
    startRoutine(AttackInProgress());
}

// Waits 1.5, then 0.5 before each death, then 1.0 before play resumes. Four living targets make
// 1.5 + 4 x 0.5 + 1.0 = 4.5 seconds of waiting; a target already dead when its turn comes adds
// nothing.
pw::Routine HitOnpoint::AttackInProgress() {
    m_striking = true;
    const std::vector<Ref<SceneObject>> targets = std::exchange(m_strikeList, {});
    co_await pw::wait(1.5);
    auto alive = [](const Ref<SceneObject>& t) {
        const StatusC* s = t ? t->get<StatusC>() : nullptr;
        return s && !s->dead;
    };
    for (const Ref<SceneObject>& t : targets) {
        if (!alive(t)) continue;  // gone or dead already: no second death, no second count
        co_await pw::wait(0.5);
        // Tested again because the target may have died or been removed during the half second
        // just waited.
        if (alive(t)) t->get<StatusC>()->Death();
    }
    co_await pw::wait(1.0);
    GetTarget = false;
    backInPlay();
    pw::widget::setText(AttackLeftText, std::to_string(AttackLeft));
    noOfEnemies = 0;
    for (auto& slot : EnemiesPicked) slot.reset();
    EndAttack();
    pw::widget::show(CastEffect, false);
    pw::Time::setTimeScale(1.0f);
    // Cleared last, so GetTargets and BeginSuperAttack stay refused until the slots, the HUD and
    // the time scale are all back to normal.
    m_striking = false;
}

// ---- Refill ---------------------------------------------------------------------------------

void HitOnpoint::watchVideo() {
    // No reward without a video, and none once the offer has gone.
    if (!pw::widget::shown(WatchVideoMsg)) return;
    pw::AdNetwork& ads = pw::AdNetwork::get();
    if (!ads.isRewardedAdReady(rewardedAdUnit)) {
        pw::log::info("combat", "HitOnpoint: no rewarded video is ready");
        if (ads.isInitialized() && pw::AdNetwork::validAdUnit(rewardedAdUnit)) ads.loadRewardedAd(rewardedAdUnit);
        return;
    }
    // Listeners left from an earlier request go first; otherwise one finished video would reach
    // two of them and could grant two attacks.
    dropAdListeners();
    // The callbacks capture this reference and test it before use, because the component may be
    // gone by the time the network answers.
    Ref<HitOnpoint> self(this);
    const std::string unit = rewardedAdUnit;
    // The combat layer sits below the ad manager: its video is its own request on the network,
    // told apart from the other screens' by its placement.
    m_rewardListener = ads.rewarded.onRewardReceived.add(
        [self, unit](const std::string& id, const pw::AdReward&, const pw::AdInfo& info) {
            // These events are shared by all rewarded videos, so the ad unit and the placement
            // must both match.
            if (id != unit || info.placement != kVideoPlacement || !self) return;
            if (pw::widget::shown(self->WatchVideoMsg)) self->watchVideoReward();
        });
    auto done = [self, unit](const std::string& id, const pw::AdInfo& info) {
        if (id == unit && info.placement == kVideoPlacement && self) self->dropAdListeners();
    };
    m_hiddenListener = ads.rewarded.onHidden.add([done](const std::string& id, const pw::AdInfo& info) { done(id, info); });
    m_failListener = ads.rewarded.onDisplayFailed.add(
        [done](const std::string& id, const pw::AdError&, const pw::AdInfo& info) { done(id, info); });
    ads.show(pw::AdFormat::Rewarded, rewardedAdUnit, kVideoPlacement);
}

// Removes all three listeners together and zeroes their ids, so a second call returns at the first
// line. The engine and the service are looked up with care because onDestroy also calls this,
// possibly while the engine is shutting down.
void HitOnpoint::dropAdListeners() {
    if (!m_rewardListener && !m_hiddenListener && !m_failListener) return;
    if (pw::AdNetwork* ads = pw::Engine::exists() ? pw::engine().findService<pw::AdNetwork>() : nullptr) {
        ads->rewarded.onRewardReceived.remove(m_rewardListener);
        ads->rewarded.onHidden.remove(m_hiddenListener);
        ads->rewarded.onDisplayFailed.remove(m_failListener);
    }
    m_rewardListener = m_hiddenListener = m_failListener = 0;
}

// The attack is added and stored before the offer closes. The message is hidden last because
// watchVideo's reward listener checks that it is still shown before coming here.
void HitOnpoint::watchVideoReward() {
    UpdateAttacks(1);
    backInPlay();
    if (pw::widget::shown(WatchVideoMsg)) WatchVideoMsg->setActive(false);
}

void HitOnpoint::closeVideoOffer() {
    pw::widget::show(WatchVideoMsg, false);
    backInPlay();
}

void HitOnpoint::UpdateAttacks(int x) {
    // satAdd stops at the integer limits instead of wrapping, and the key's clamp then brings the
    // sum into the range it may store. Text and storage both use the clamped value.
    AttackLeft = keys::S_Atk.clamp(pw::satAdd(AttackLeft, x));
    pw::widget::setText(AttackLeftText, std::to_string(AttackLeft));
    keys::S_Atk.set(AttackLeft);
}

PW_COMPONENT(HitOnpoint)
