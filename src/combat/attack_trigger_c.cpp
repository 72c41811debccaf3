// AttackTriggerC: set-up, the frame's input and aiming, the melee chain, skills, the special
// attacks with their counts and cooldowns, the howl and the hit reaction.
//
// Contents: 1. fields  2. helpers  3. set-up and hooks  4. every frame  5. melee chain
// 6. skills  7. special attacks  8. howl  9. being hit
#include "combat/attack_trigger_c.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "combat/bullet_status_c.h"
#include "game/stored_keys.h"
#include "game/world_flags.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/saturate.h"
#include "platform/input/input.h"
#include "platform/kits/camera_shake.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/camera.h"
#include "platform/ui/widgets.h"
#include "player/arpg_camera_c.h"
#include "player/character_motor_c.h"
#include "player/game_play.h"
#include "player/player_animation_c.h"
#include "player/player_mecanim_animation_c.h"
#include "player/status_c.h"

using pw::Ref;
using pw::SceneObject;
using Hud = GameEvents::CombatHud;

// ---- 1. Fields ------------------------------------------------------------------------------

void AttackTriggerC::describe(pw::Describe<AttackTriggerC>& d) {
    using A = AttackTriggerC;
    describeState(d);
    d.field("QM", &A::QM);
    d.field("gameplay", &A::gameplay);
    d.field("attackPoint", &A::attackPoint);
    d.field("attackPrefab", &A::attackPrefab);
    d.field("whileAttack", &A::whileAttack).range(0, 2);
    d.field("atkDelay", &A::atkDelay);
    d.field("freeze", &A::freeze);
    d.field("attackSpeed", &A::attackSpeed).range(0, 1e4);
    d.field("nextFire", &A::nextFire);
    d.field("atkDelay1", &A::atkDelay1).range(0, 1e4);
    d.field("attackCombo", &A::attackCombo);
    d.field("attackAnimationSpeed", &A::attackAnimationSpeed).range(0, 1e3);
    d.field("skill", &A::skill);
    d.field("hurt", &A::hurt);
    d.field("HowlingAnimation", &A::HowlingAnimation);
    d.field("meleefwd", &A::meleefwd);
    d.field("c", &A::c);
    d.field("conCombo", &A::conCombo);
    d.field("MaincamPrefab", &A::MaincamPrefab);
    d.field("attackPointPrefab", &A::attackPointPrefab);
    d.field("str", &A::str);
    d.field("matk", &A::matk);
    d.field("skillEquip", &A::skillEquip);
    d.field("knock", &A::knock);
    d.field("sound", &A::sound);
    d.field("pet", &A::pet);
    d.field("castEff", &A::castEff);
    d.field("currentAttackId", &A::currentAttackId);
    d.op("Flinch", &A::Flinch);
    d.op("MagicAttack", &A::MagicAttack);
    d.op("Howl", &A::Howl);
    d.op("watchVideoReward", &A::watchVideoReward);
    d.op("closeVideoOffer", &A::closeVideoOffer);
    d.op("UpdateAttacksLeft", &A::UpdateAttacksLeft);
    d.op("WhileAttackSet", &A::WhileAttackSet);
    d.op("AttackCombo", &A::AttackCombo);
    d.op("MeleeDash", &A::MeleeDash);
    d.op("MagicSkill", &A::MagicSkill);
    d.op("KnockBack", &A::KnockBack);
    d.op("attackDisabler", &A::attackDisabler);
    d.op("Howling", &A::Howling);
}

// ---- 2. Helpers -----------------------------------------------------------------------------

namespace {

float now() { return pw::Time::time(); }

// The id does triple duty: it picks the stored attack count, the slot in m_cooldown and the entry
// in the skill list.
bool validSpecial(int id) { return id == 0 || id == 1; }

Hud buttonOf(int id) { return id == 0 ? Hud::FireBallAttackBtn : Hud::EnergyBallAttackBtn; }

pw::SceneObject* firstChild(pw::SceneObject* o) {
    if (!o) return nullptr;
    pw::Transform* t = o->transform().child(0);
    return t ? &t->object() : nullptr;
}

}  // namespace

StatusC* AttackTriggerC::status() const { return get<StatusC>(); }

// A motor on this object wins over one on a parent. Null when neither has one, so callers must
// test.
CharacterMotorC* AttackTriggerC::motor() const {
    if (auto* m = get<CharacterMotorC>()) return m;
    return object().getInParent<CharacterMotorC>();
}

ARPGcameraC* AttackTriggerC::camera() const { return Maincam ? Maincam->getInChildren<ARPGcameraC>(true) : nullptr; }

// Null without a quest, since the combat buttons and panels belong to the game events' receiver.
SceneObject* AttackTriggerC::hud(Hud part) {
    GameEvents* ev = GameEvents::receiver();
    return ev ? ev->combatHud(part) : nullptr;
}

bool AttackTriggerC::inPlay() const { return object().compareTag("Player"); }

// atkDelay is raised by AttackCombo during the pause after the chain's last hit, and a time scale
// of 0 means the game is paused. A flinch is not covered here; update and castRefusal test it
// beside this.
bool AttackTriggerC::blocked() const {
    if (freeze || atkDelay || pw::Time::timeScale() == 0) return true;
    if (WorldFlags::freezeAll || WorldFlags::freezePlayer) return true;
    const StatusC* s = status();
    return s && s->freeze;
}

void AttackTriggerC::setMotorControl(bool on) {
    if (CharacterMotorC* m = motor()) m->canControl = on;
}

// The mecanim path prefers the player's own driver and falls back to an animator under the model.
// The clip path can also move the clip to another layer first; a negative clipLayer leaves the
// layer as it is.
void AttackTriggerC::playPose(const std::string& name, int clipLayer, bool crossFade) {
    if (name.empty()) return;
    if (useMecanim) {
        if (auto* driver = object().getInChildren<PlayerMecanimAnimationC>(true)) {
            driver->AttackAnimation(name);
        } else if (SceneObject* model = mainModel ? mainModel.get() : &object()) {
            if (auto* anim = model->getInChildren<pw::Animator>(true)) anim->play(name);
        }
        return;
    }
    SceneObject* model = mainModel ? mainModel.get() : &object();
    pw::Animation* clips = model->getInChildren<pw::Animation>(true);
    if (!clips) return;
    if (clipLayer >= 0)
        if (pw::AnimationClipState* st = clips->state(name)) st->layer = clipLayer;
    if (crossFade) clips->crossFade(name, 0.2f);
    else clips->play(name);
}

void AttackTriggerC::playVoice(const pw::Asset<pw::SoundClip>& clip) {
    if (!clip) return;
    auto* source = get<pw::AudioSource>();
    // The audio source is made at the first voice that needs one, with playOnAwake off, and found
    // again by later calls.
    if (!source) {
        source = object().add<pw::AudioSource>();
        source->playOnAwake = false;
    }
    source->playOneShot(clip);
}

// Places the hit at the given point, or at this object when there is none. It is stamped with str
// and matk as they stand now, so the caller has to refresh them from the status beforehand.
void AttackTriggerC::spawnHit(const Template& prefab, SceneObject* at) {
    if (!prefab) return;
    SceneObject* where = at ? at : &object();
    SceneObject* hit = pw::instantiate(prefab, where->transform().position(), where->transform().rotation());
    if (!hit) return;
    if (auto* carrier = hit->getInChildren<BulletStatusC>(true)) {
        carrier->Setting(str, matk, "Player", &object());
        // The drain is added to what the prefab already carries, so both count.
        if (const StatusC* s = status(); s && s->hiddenStatus.drainTouch > 0)
            carrier->drainHp = pw::satAdd(carrier->drainHp, s->hiddenStatus.drainTouch);
    }
}

void AttackTriggerC::showInfo(SceneObject* button, const std::string& text) {
    SceneObject* info = firstChild(button);
    // While a text is up, a second one is dropped and the first keeps its own timer.
    if (!info || info->activeSelf()) return;  // never stacked
    info->setActive(true);
    pw::widget::setText(Ref<SceneObject>(info), text);
    startRoutine(hideLater(Ref<SceneObject>(info), kInfoSeconds));
}

pw::Routine AttackTriggerC::hideLater(Ref<SceneObject> info, float sec) {
    co_await pw::wait(sec);
    // The label may have been destroyed during the wait.
    if (info) info->setActive(false);
}

// ---- 3. Set-up and hooks --------------------------------------------------------------------

void AttackTriggerC::awake() {
    // Has to come first: the status is handed this model a few lines down, and the clip set-up
    // reads it without a test.
    if (!mainModel) mainModel = &object();
    ins = this;
    StatusC* s = status();
    if (s) {
        s->mainModel = mainModel;
        s->useMecanim = useMecanim;
    }
    // With a quest the tag means "in play", and only the quest's in-play switch sets it.
    if (!GameEvents::receiver()) object().setTag("Player");
    if (!gameplay) gameplay = get<GamePlay>();

    if (!Maincam && MaincamPrefab)
        Maincam = pw::instantiate(MaincamPrefab, transform().position(), transform().rotation());
    if (ARPGcameraC* cam = camera()) {
        // The camera follows the zoom point when one is set and aiming is not Normal; otherwise it
        // follows this object. targetBody is this object in both cases.
        cam->target = (cameraZoomPoint && aimingType != AimType::Normal) ? cameraZoomPoint : Ref<SceneObject>(&object());
        cam->targetBody = &object();
    }
    if (s) {
        str = s->addAtk;
        matk = s->addMatk;
    }
    SceneObject* model = mainModel.get();
    if (!useMecanim)
        if (auto* clips = model->getInChildren<pw::Animation>(true))
            for (const std::string& name : attackCombo) {
                // The first empty name ends the set-up, so poses listed after a gap keep their own
                // layer. Layer 15 lies just under the 16 that MagicSkill gives its pose.
                if (name.empty()) break;
                if (pw::AnimationClipState* st = clips->state(name)) st->layer = 15;
            }

    // Without an attack point the component freezes itself: blocked() then holds back update and
    // gated casts. The early return also skips the hurt pose and the lock-on below.
    if (!attackPoint) {
        if (!attackPointPrefab) {
            pw::log::game("Please assign Attack Point");
            freeze = true;
            return;
        }
        attackPoint = pw::instantiate(attackPointPrefab, transform().position(), transform().rotation(), &object());
        if (!attackPoint) {
            freeze = true;
            return;
        }
    }
    // On the clip path the driver's hurt pose replaces the one set on this component.
    if (!useMecanim)
        if (auto* clipDriver = object().getInChildren<PlayerAnimationC>(true)) hurt = clipDriver->hurt;
    // Raycast aiming keeps the camera locked on from the start; MagicSkill releases the lock after
    // a cast for Normal aiming alone.
    if (aimingType == AimType::Raycast)
        if (ARPGcameraC* cam = camera()) cam->lockOn = true;
}

void AttackTriggerC::start() {
    // Stays null without a quest, or when the receiver is not a component.
    QM = dynamic_cast<pw::Component*>(GameEvents::receiver());
    UpdateAttacksLeft();
}

void AttackTriggerC::onDisable() {
    // Routines end with the object: nothing they hold may stay raised.
    isCasting = isAttacking = atkDelay = meleefwd = flinch = isHowling = false;
    // Hits still queued for a cut-off chain are dropped, so the next press starts with one.
    conCombo = 0;
    // MagicSkill destroys this effect after its cast time, a step that is not reached if the
    // object is disabled during the cast.
    if (castEff) pw::destroy(castEff.get());
    castEff.reset();
}

void AttackTriggerC::onDestroy() {
    if (ins == this) ins = nullptr;
}

// Anything other than 1 or 2 becomes 0, the mode that stops the dog and dashes: 7 gives 0.
void AttackTriggerC::WhileAttackSet(int watk) { whileAttack = watk == 2 ? 2 : watk == 1 ? 1 : 0; }

// ---- 4. Every frame -------------------------------------------------------------------------

void AttackTriggerC::update() {
    // A blocked or flinching frame skips all that follows, including the howl ring, which
    // therefore refills only in frames that get past this line.
    if (blocked() || flinch) return;
    const float dt = pw::Time::deltaTime();

    // Moves 5 units per second while the flag is up, so the 0.2 seconds of MeleeDash carry the dog
    // about 1 unit.
    if (meleefwd)
        if (auto* cc = get<pw::CharacterController>()) cc->move(transform().forward() * 5.0f * dt);

    // Comes before the attack keys so that an attack started in this frame has the current
    // direction.
    aim();

    // Attack and skill keys act only while the dog is in play, so a pick of the super attack or
    // a click on an offer never strikes as well.
    if (inPlay()) {
        // Reads the button as held, so keeping it down goes on striking. isCasting keeps a second
        // chain from starting while one runs or a skill is being cast.
        if (pw::Input::getButton("Fire1") && now() > nextFire && !isCasting) {
            // The pose index c outlives a single run, so quick presses walk through the chain. If
            // nextFire is 10.0, a press at 10.3 plays the next pose and one at 10.6 starts over at
            // the first.
            if (now() > nextFire + 0.5f) c = 0;
            if (!attackCombo.empty()) {
                // The routine takes one off for each hit it deals and stops at 0.
                conCombo = pw::satAdd(conCombo, 1);
                startRoutine(AttackCombo());
            }
        }
        if (pw::Input::getButtonDown("Fire2")) {
            // A skill without its pose says so and costs nothing; too little mana casts nothing.
            const Refusal why = castRefusal(skillEquip, true);
            if (why == Refusal::None) startRoutine(MagicSkill(skillEquip));
            else if (why == Refusal::NoAnimation) pw::log::game("Please assign skill animation in Skill Animation");
        }
        const pw::Key keys[3] = {pw::Key::Alpha1, pw::Key::Alpha2, pw::Key::Alpha3};
        // Keys 1 to 3 select skills 0 to 2. A slot that is missing or has no prefab leaves the
        // selection alone, and so does a press during a cast.
        for (int k = 0; k < 3; ++k)
            if (pw::Input::getKeyDown(keys[k]) && !isCasting && k < int(skill.size()) && skill[std::size_t(k)].skillPrefab)
                skillEquip = k;
    }

    // The howl button's cooldown ring: full again after 2 seconds.
    if (SceneObject* howl = hud(Hud::HowlButton)) {
        Ref<SceneObject> btn(howl);
        // A button that can't be clicked is one that Howling has emptied; the refill happens here,
        // not in that routine.
        if (!pw::widget::clickable(btn)) {
            const float fill = std::min(1.0f, pw::widget::fill(btn) + dt * 0.5f);
            pw::widget::setFill(btn, fill);
            // The fill is a sum of many small steps, so a value a hair short of full, such as
            // 0.99995, counts as full and is then set to exactly 1.
            if (fill >= 1.0f - 1e-4f) {
                pw::widget::setFill(btn, 1.0f);
                pw::widget::setClickable(btn, true);
            }
        }
    }
}

void AttackTriggerC::aim() {
    if (!attackPoint) return;
    ARPGcameraC* cam = camera();
    if (aimingType == AimType::Raycast) {
        const pw::Camera* view = pw::Camera::main();
        if (!view) return;
        // The ray goes through the middle of the view.
        const pw::Ray ray = view->viewportPointToRay(pw::Vec2(0.5f, 0.5f));
        pw::RaycastHit hit;
        if (!pw::engine().service<pw::PhysicsWorld>().raycast(ray.origin, ray.direction, hit)) {
            // With nothing in the way the attack point takes the camera's direction.
            if (cam) attackPoint->transform().setRotation(cam->aim);
            return;
        }
        const SceneObject* o = hit.object();
        // Targets with these four tags are aimed at. A hit on something else, such as untagged
        // ground, leaves the attack point turned as it was.
        if (o && (o->compareTag("Enemy") || o->compareTag("Building") || o->compareTag("Props") || o->compareTag("Vehicle")))
            attackPoint->transform().lookAt(hit.point);
        return;
    }
    // Aiming modes other than Raycast follow the camera.
    if (cam) attackPoint->transform().setRotation(cam->aim);
}

// ---- 5. Melee chain -------------------------------------------------------------------------

pw::Routine AttackTriggerC::AttackCombo() {
    // Plays the pose at index c, waits for the strike, spawns the hit and repeats while conCombo
    // is above 0. update starts it after raising conCombo; started with conCombo at 0 it deals no
    // hit.
    const int count = int(attackCombo.size());
    if (count == 0) co_return;
    // The list may have become shorter since the last run, so an index out of range goes back to
    // the first pose.
    if (c >= count || c < 0) c = 0;
    if (attackCombo[std::size_t(c)].empty()) {
        pw::log::game("Please assign attack animation in Attack Combo");
        // Takes back the hit that update queued; otherwise the next chain would strike once more
        // than asked.
        conCombo = 0;
        co_return;
    }
    if (StatusC* s = status()) {
        // Read anew for each chain, so a change in the status since the last attack reaches the
        // hits below.
        str = s->addAtk;
        matk = s->addMatk;
    }
    isCasting = true;
    // Mode 0 stops the motor and dashes, mode 1 stops it and raises isAttacking, and mode 2 leaves
    // the dog free to move.
    if (whileAttack == 0) {
        setMotorControl(false);
        startRoutine(MeleeDash());
    } else if (whileAttack == 1) {
        setMotorControl(false);
        isAttacking = true;
    }
    // Sits ahead of the loop, so one run speaks once, in the voice of its first pose.
    if (c < int(sound.attackComboVoice.size())) playVoice(sound.attackComboVoice[std::size_t(c)]);

    while (conCombo > 0) {
        const std::string pose = attackCombo[std::size_t(c)];  // a copy: the list may change meanwhile
        float pause = 0;
        if (useMecanim) {
            playPose(pose, -1, false);
            // The pause after the last hit: what is left of the playing pose.
            SceneObject* model = mainModel ? mainModel.get() : &object();
            // Takes 0.3 seconds off the pose and never goes below 0: a length of 1.0 gives a pause
            // of 0.7, a length of 0.2 gives none.
            if (auto* anim = model->getInChildren<pw::Animator>(true))
                pause = std::max(0.0f, anim->getCurrentState(0).length - 0.3f);
        } else {
            SceneObject* model = mainModel ? mainModel.get() : &object();
            if (auto* clips = model->getInChildren<pw::Animation>(true)) {
                if (pw::AnimationClipState* st = clips->state(pose)) {
                    st->speed = attackAnimationSpeed;
                    pause = st->length;
                }
                clips->rewind(pose);
                clips->play(pose);
            }
        }
        // The wind-up between the start of the pose and the moment the hit appears.
        co_await pw::wait(atkDelay1);

        c += 1;
        // Counted from the strike, not from the press, so a longer wind-up does not eat into the
        // time between attacks.
        nextFire = now() + attackSpeed;
        spawnHit(attackPrefab, attackPoint.get());
        conCombo -= 1;

        if (c < count) {
            co_await pw::wait(attackSpeed);
        } else {
            // After the last pose the chain goes back to the start. atkDelay makes blocked() true
            // for the pause, which holds back attacks and skills alike.
            c = 0;
            atkDelay = true;
            co_await pw::wait(pause);
            atkDelay = false;
        }
    }
    isCasting = false;
    setMotorControl(true);
    isAttacking = false;
}

// Raises the flag alone; update does the moving while it is up.
pw::Routine AttackTriggerC::MeleeDash() {
    meleefwd = true;
    co_await pw::wait(0.2);
    meleefwd = false;
}

// ---- 6. Skills ------------------------------------------------------------------------------

int AttackTriggerC::skillCost(int id) const {
    // An id outside the list costs 0, so callers have to test the id themselves.
    if (id < 0 || id >= int(skill.size())) return 0;
    int cost = skill[std::size_t(id)].manaCost;
    if (const StatusC* s = status(); s && s->hiddenStatus.mpReduce > 0)
        cost = int((long long)std::max(0, 100 - s->hiddenStatus.mpReduce) * cost / 100);
    return cost;
}

// Gives the first reason that applies, so the order decides what the player is told: a skill
// without a pose is reported as such even when mana is short too. With gates off, just the skill's
// set-up and the mana are tested.
AttackTriggerC::Refusal AttackTriggerC::castRefusal(int id, bool gates) const {
    if (id < 0 || id >= int(skill.size())) return Refusal::NoSkill;
    const SkillSetting& sk = skill[std::size_t(id)];
    const StatusC* s = status();
    if (gates) {
        if (blocked() || flinch) return Refusal::Blocked;
        if (!(now() > nextFire) || isCasting) return Refusal::Busy;
        if (s && s->silence) return Refusal::Silenced;
    }
    if (!sk.skillPrefab) return Refusal::NoPrefab;
    if (sk.skillAnimation.empty()) return Refusal::NoAnimation;
    // Without a status component there is no mana to run out of, and the cast is not refused on
    // that ground.
    if (s && s->mana < float(skillCost(id))) return Refusal::NoMana;
    return Refusal::None;
}

// Takes the mana, plays the pose, waits castTime, spawns the hit and waits skillDelay before
// giving control back. It is also bound as an operation of its own, so it repeats the tests on id,
// mana, pose and prefab that castRefusal makes for its callers.
pw::Routine AttackTriggerC::MagicSkill(int skillID) {
    if (skillID < 0 || skillID >= int(skill.size())) co_return;
    const SkillSetting sk = skill[std::size_t(skillID)];  // a copy: the list may change meanwhile
    // Using a skill breaks the melee chain; the next strike begins with the first pose.
    c = 0;
    const int cost = skillCost(skillID);
    StatusC* s = status();
    if (s && s->mana < float(cost)) co_return;
    // A misconfigured skill costs nothing.
    if (sk.skillAnimation.empty()) {
        pw::log::game("Please assign skill animation in Skill Animation");
        co_return;
    }
    if (!sk.skillPrefab) {
        pw::log::warn("combat", "AttackTriggerC: skill {} has no skill prefab", skillID);
        co_return;
    }
    if (!sk.sendMsg.empty()) object().sendMessage(sk.sendMsg);
    if (s) {
        s->mana -= float(cost);
        str = s->addAtk;
        matk = s->addMatk;
        if (s->silence) co_return;  // the mana stays spent
    }

    playVoice(sound.magicCastVoice);
    isCasting = true;
    if (sk.whileAttack == 0) {
        setMotorControl(false);
        // Stays up until the routine ends, so the dog moves forward through castTime and
        // skillDelay together, not for the 0.2 seconds of a melee dash.
        meleefwd = true;
    } else if (sk.whileAttack == 1) {
        setMotorControl(false);
    }
    playPose(sk.skillAnimation, 16, false);
    if (sk.castEffect) {
        // Kept in a member, not a local, so that onDisable can remove it if the cast is cut short.
        castEff = pw::instantiate(sk.castEffect, transform().position(), transform().rotation(), &object());
    }
    // Counted from the start of the cast, while isCasting lasts for castTime plus skillDelay. With
    // 0.5 and 1.0, nextFire has passed after 1.0 second but isCasting holds attacks back until
    // 1.5.
    nextFire = now() + sk.skillDelay;
    if (ARPGcameraC* cam = camera()) cam->lockOn = true;

    co_await pw::wait(sk.castTime);

    if (aimingType == AimType::Normal)
        if (ARPGcameraC* cam = camera()) cam->lockOn = false;
    if (castEff) pw::destroy(castEff.get());
    castEff.reset();
    // The skill's own attack point comes first, then the shared one, then this object.
    SceneObject* at = sk.AttackPoint ? sk.AttackPoint.get() : attackPoint ? attackPoint.get() : &object();
    SceneObject* hit = pw::instantiate(sk.skillPrefab, at->transform().position(), at->transform().rotation());
    if (hit) {
        if (auto* carrier = hit->getInChildren<BulletStatusC>(true)) carrier->Setting(str, matk, "Player", &object());
        pw::log::game(hit->name());
    }

    co_await pw::wait(sk.skillDelay);
    isCasting = false;
    meleefwd = false;
    setMotorControl(true);
}

// ---- 7. Special attacks ---------------------------------------------------------------------

void AttackTriggerC::MagicAttack(int id) {
    // Tests in order the id, the unlock level, the stored count and the cast itself, and stops at
    // the first that fails. The stored count changes after all of them have passed.
    if (!validSpecial(id)) {
        pw::log::debug("combat", "AttackTriggerC: no special attack {}", id);
        return;
    }
    GameEvents* ev = GameEvents::receiver();
    SceneObject* button = hud(buttonOf(id));
    if (!ev || !ev->dog() || ev->playerLevel() < ev->skillUnlockLevel(id)) {
        // Locked: the button shows the level that unlocks it for a moment.
        if (ev) showInfo(button, std::to_string(ev->skillUnlockLevel(id)));
        return;
    }
    const keys::IntKey count = keys::AttackCount(id);
    const int n = count.get();
    if (n <= 0) {
        // Remembers which attack ran out, because watchVideoReward gets no id of its own.
        currentAttackId = id;
        pw::widget::show(Ref<SceneObject>(hud(Hud::AtkWatchVideoPnl)), true);
        pw::widget::show(Ref<SceneObject>(hud(Hud::GameBtns)), false);
        pw::widget::show(Ref<SceneObject>(hud(Hud::mapPnl)), false);
        // Takes the player tag away, so inPlay() is false and update ignores attack and skill keys
        // until the offer is closed.
        ev->tagPlayer(false);
        return;
    }
    // The attack is spent only when its cast starts.
    switch (castRefusal(id, true)) {
        case Refusal::None: break;
        case Refusal::NoMana: showInfo(button, kNoPowerText); return;
        case Refusal::NoAnimation: pw::log::game("Please assign skill animation in Skill Animation"); return;
        case Refusal::NoPrefab:
            pw::log::warn("combat", "AttackTriggerC: skill {} has no skill prefab", id);
            return;
        default: return;  // busy, blocked or silenced: the press does nothing
    }
    count.set(n - 1);
    pw::widget::setText(Ref<SceneObject>(hud(id == 0 ? Hud::AttacksLeft0 : Hud::AttacksLeft1)), std::to_string(n - 1));
    startRoutine(MagicSkill(id));
    // A cooldown still running for this attack is stopped first, or two routines would write to
    // the same ring and the older one would free the button too early.
    stopRoutine(m_cooldown[id]);
    m_cooldown[id] = startRoutine(attackDisabler(id));
}

pw::Routine AttackTriggerC::attackDisabler(int id) {
    if (!validSpecial(id)) co_return;
    Ref<SceneObject> button(hud(buttonOf(id)));
    if (!button) co_return;
    // One step is a tenth of a second: with 30 steps, step 15 is due after 1.5 seconds and sets
    // the ring to one half.
    const int steps = id == 0 ? kFireBallSteps : kEnergyBallSteps;
    pw::widget::setClickable(button, false);
    pw::widget::setFill(button, 0.0f);
    // Each step is due at a whole tenth of a second from the start, so the ring is full again
    // after exactly steps / 10 seconds.
    const double begun = pw::engine().time().time;
    for (int i = 1; i <= steps; ++i) {
        const double due = begun + 0.1 * i;
        // Waits for what is left until the due time, so a late frame shortens the next wait
        // instead of pushing back the whole cooldown; a step already overdue waits 0.
        co_await pw::wait(std::max(0.0, due - pw::engine().time().time));
        pw::widget::setFill(button, float(i) / float(steps));
    }
    pw::widget::setClickable(button, true);
}

void AttackTriggerC::watchVideoReward() {
    // currentAttackId was set when MagicAttack opened the offer; another value leaves the count
    // and the panel untouched.
    if (!validSpecial(currentAttackId)) return;
    const keys::IntKey count = keys::AttackCount(currentAttackId);
    // Adds three attacks without overflowing, then keeps the sum within the key's limits.
    count.set(count.clamp(pw::satAdd(count.get(), 3)));
    pw::widget::show(Ref<SceneObject>(hud(Hud::AtkWatchVideoPnl)), false);
    // Has to come before the inPlay() test below, which reads the tag that this call asks for.
    if (GameEvents* ev = GameEvents::receiver()) ev->tagPlayer(true);
    // The controls come back only with the dog (not after the quest ended meanwhile).
    if (inPlay()) {
        pw::widget::show(Ref<SceneObject>(hud(Hud::GameBtns)), true);
        pw::widget::show(Ref<SceneObject>(hud(Hud::mapPnl)), true);
    }
    UpdateAttacksLeft();
}

// Closes the offer as watchVideoReward does, but adds nothing: the stored count stays at 0 and the
// next press opens the offer again.
void AttackTriggerC::closeVideoOffer() {
    pw::widget::show(Ref<SceneObject>(hud(Hud::AtkWatchVideoPnl)), false);
    if (GameEvents* ev = GameEvents::receiver()) ev->tagPlayer(true);
    if (inPlay()) {
        pw::widget::show(Ref<SceneObject>(hud(Hud::GameBtns)), true);
        pw::widget::show(Ref<SceneObject>(hud(Hud::mapPnl)), true);
    }
}

void AttackTriggerC::UpdateAttacksLeft() {
    pw::widget::setText(Ref<SceneObject>(hud(Hud::AttacksLeft0)), std::to_string(keys::AttackCount(0).get()));
    pw::widget::setText(Ref<SceneObject>(hud(Hud::AttacksLeft1)), std::to_string(keys::AttackCount(1).get()));
}

// ---- 8. Howl --------------------------------------------------------------------------------

void AttackTriggerC::Howl() {
    // The motor stays off until Howling hands it back 0.75 seconds later.
    setMotorControl(false);
    playPose(HowlingAnimation, -1, true);
    // An earlier howl still running would hand the motor back in the middle of the new one.
    stopRoutine(m_howling);
    m_howling = startRoutine(Howling());
}

// isHowling is up from 0.25 to 0.75 seconds after the start. The button is left empty and
// unclickable here; update fills it and frees it.
pw::Routine AttackTriggerC::Howling() {
    Ref<SceneObject> button(hud(Hud::HowlButton));
    pw::widget::setClickable(button, false);
    pw::widget::setFill(button, 0.0f);
    co_await pw::wait(0.25);
    isHowling = true;
    co_await pw::wait(0.5);
    isHowling = false;
    setMotorControl(true);
}

// ---- 9. Being hit ---------------------------------------------------------------------------

void AttackTriggerC::Flinch(pw::Vec3 dir) {
    // Comes before the freeze test, so a frozen dog with health left still cries out but is not
    // knocked back.
    if (const StatusC* s = status(); s && s->health > 0) playVoice(sound.hurtVoice);
    if (WorldFlags::freezePlayer) return;
    knock = dir;
    // The routine is started just for an active object; the pose and the camera shake follow
    // either way.
    if (object().activeInHierarchy()) {
        // A new hit starts the half second afresh: hits at 0 and 0.3 seconds keep the dog
        // flinching until 0.8. If the first routine went on, it would end the flinch at 0.5.
        stopRoutine(m_knockBack);
        m_knockBack = startRoutine(KnockBack());
    }
    playPose(hurt, -1, false);
    pw::CameraShake::shakeMain();
    // Motor control stays as it was: the hit never took it, so it never hands it back.
}

pw::Routine AttackTriggerC::KnockBack() {
    // While this is up, update returns early and castRefusal answers Blocked, so the dog can start
    // neither a strike nor a special attack.
    flinch = true;
    co_await pw::wait(0.5);
    flinch = false;
}

PW_COMPONENT(AttackTriggerC)
