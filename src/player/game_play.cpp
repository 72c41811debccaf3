// Contents: fields, hooks and links, contacts (water, check points, rewards), feeding (eat and
// drink buttons, eating, drinking), level-up show.
#include "player/game_play.h"

#include <algorithm>

#include "game/game_events.h"
#include "game/map_icon.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/input/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "platform/ui/widgets.h"
#include "player/character_motor_c.h"
#include "player/damage_popup_c.h"
#include "player/player_attack_state.h"
#include "player/player_status.h"
#include "player/status_c.h"

// ---- Fields ---------------------------------------------------------------------------------

void GamePlay::describe(pw::Describe<GamePlay>& d) {
    d.showInStateDump();
    using G = GamePlay;
    d.field("mainModel", &G::mainModel);
    d.field("PlayerBody", &G::PlayerBody);
    d.field("EatBtn", &G::EatBtn);
    d.field("DrinkBtn", &G::DrinkBtn);
    d.field("Eatable", &G::Eatable);
    d.field("C_Effect", &G::C_Effect);
    d.field("FindParticles", &G::FindParticles);
    d.field("swimEffect", &G::swimEffect);
    d.field("PopUpsPrefab", &G::PopUpsPrefab);
    d.field("LevelUpPopUp", &G::LevelUpPopUp);
    d.field("heartEffect", &G::heartEffect);
    d.field("HpEffext", &G::HpEffext);
    d.field("MpEffect", &G::MpEffect);
    d.field("Anim", &G::Anim);
    d.field("ChangeAnim", &G::ChangeAnim);
    d.field("inAction", &G::inAction);
    d.field("Master", &G::Master);
    d.field("Mouth", &G::Mouth);
    d.field("biteReach", &G::biteReach).range(0, 1e4);
    d.field("swims", &G::swims);
    d.field("meals", &G::meals);
    d.field("drinks", &G::drinks);
    d.field("checkPoints", &G::checkPoints);
    d.field("rewards", &G::rewards);
    d.op("StartEating", &G::StartEating);
    d.op("Eating", &G::Eating);
    d.op("StartDrinking", &G::StartDrinking);
    d.op("UpgradePlayer", &G::UpgradePlayer);
    d.op("CallYourClan", &G::CallYourClan);
    d.op("CallYourPet", &G::CallYourPet);
}

// ---- Hooks and links ------------------------------------------------------------------------

namespace {

// The minimap icon of a volume: on a child, else on itself.
MapIcon* iconOf(pw::SceneObject& volume) {
    for (pw::Transform* child : volume.transform().children())
        if (auto* m = child->object().getInChildren<MapIcon>(true)) return m;
    return volume.get<MapIcon>();
}

// The first creature of `kind` on `o` itself.
CheckPointFind* findOn(pw::SceneObject& o, CheckPointFind::Kind kind) {
    for (CheckPointFind* f : o.getAll<CheckPointFind>())
        if (f->checkPointKind() == kind) return f;
    return nullptr;
}

// The first creature of `kind` below `o` (not on `o` itself), depth first.
CheckPointFind* findBelow(pw::SceneObject& o, CheckPointFind::Kind kind) {
    for (pw::Transform* child : o.transform().children())
        for (CheckPointFind* f : child->object().getAllInChildren<CheckPointFind>(true))
            if (f->checkPointKind() == kind) return f;
    return nullptr;
}

// The cast goes across from the CheckPointFind interface to the component that implements it. The
// reference form throws std::bad_cast when the implementer is no component.
pw::SceneObject& objectOf(CheckPointFind& f) { return dynamic_cast<pw::Component&>(f).object(); }

// The progress ring: the button's first child.
pw::Ref<pw::SceneObject> ringOf(const pw::Ref<pw::SceneObject>& button) {
    if (!button) return {};
    pw::Transform* first = button->transform().child(0);
    return first ? pw::Ref<pw::SceneObject>(&first->object()) : pw::Ref<pw::SceneObject>();
}

void setLabel(const pw::Ref<pw::SceneObject>& o, const std::string& text) {
    if (!o) return;
    if (auto* t = o->getInChildren<pw::Text>(true)) t->text = text;
}

// Turns `who` about the vertical to face `at`.
void face(pw::Transform& who, const pw::Vec3& at) {
    pw::Vec3 d = at - who.position();
    d.y = 0;
    // With the height dropped, a target directly above or below leaves a vector of length zero,
    // and normalizing that would give NaN; `who` then keeps its rotation.
    if (pw::sqrMagnitude(d) > 1e-8f) who.setRotation(pw::lookRotation(glm::normalize(d)));
}

pw::Rigidbody* bodyOf(const pw::SceneObject* o) { return o ? o->get<pw::Rigidbody>() : nullptr; }

}  // namespace

void GamePlay::awake() { ins = this; }

void GamePlay::onDestroy() {
    // A newer instance may have taken `ins` over in its awake(), and the older one must not clear
    // that link when it goes.
    if (ins == this) ins = nullptr;
}

void GamePlay::start() {
    pw::Time::setTimeScale(1.0f);
    if (!Anim) Anim = model().getInChildren<pw::Animator>(true);
}

pw::SceneObject& GamePlay::model() { return mainModel ? *mainModel : object(); }

pw::Animator* GamePlay::stateMachine() {
    if (!Anim) Anim = model().getInChildren<pw::Animator>(true);
    return Anim.get();
}

CharacterMotorC* GamePlay::motor() {
    if (auto* m = model().getInChildren<CharacterMotorC>(true)) return m;
    return object().getInParent<CharacterMotorC>();
}

PlayerStatus* GamePlay::needs() {
    // The search runs the other way round from motor() and status(): parents first, then the
    // model's subtree, and last the shared instance, which may be null too.
    if (auto* n = object().getInParent<PlayerStatus>()) return n;
    if (auto* n = model().getInChildren<PlayerStatus>(true)) return n;
    return PlayerStatus::ins;
}

StatusC* GamePlay::status() {
    if (auto* s = model().getInChildren<StatusC>(true)) return s;
    return object().getInParent<StatusC>();
}

// The link is taken by value because the routine outlives the call that started it; a reference
// parameter could dangle after the wait. The same holds for HideAfter and Eating.
pw::Routine GamePlay::ObjectOnOff(pw::Ref<pw::SceneObject> obj, float sec) {
    pw::widget::show(obj, true);
    co_await pw::wait(sec);
    pw::widget::show(obj, false);
}

pw::Routine GamePlay::HideAfter(pw::Ref<pw::SceneObject> obj, float sec) {
    co_await pw::wait(sec);
    pw::widget::show(obj, false);
}

void GamePlay::flash(const pw::Ref<pw::SceneObject>& effect, float seconds) {
    if (effect) startRoutine(ObjectOnOff(effect, seconds));
}

// ---- Contacts -------------------------------------------------------------------------------

bool GamePlay::swimming() const {
    // The animator's flag decides when it has that parameter; m_swimming answers for a body
    // without an animator or with one lacking it. The spelling "Swiming" must match the animator's
    // parameter name.
    if (const pw::Animator* a = Anim.get(); a && a->hasParameter("Swiming")) return a->getBool("Swiming");
    return m_swimming;
}

void GamePlay::setSwimming(bool on) {
    m_swimming = on;
    if (pw::Animator* a = stateMachine()) a->setBool("Swiming", on);
    if (CharacterMotorC* m = motor()) {
        // Zero gravity and fall speed keep the motor from pulling the dog down in water. The 10
        // and 20 on the way out equal the defaults of CharacterMotorMovement, so a change there
        // has to be repeated here.
        m->movement.gravity = on ? 0.0f : 10.0f;
        m->movement.maxFallSpeed = on ? 0.0f : 20.0f;
    }
    pw::widget::show(swimEffect, on);
}

void GamePlay::onTriggerEnter(pw::Collider& other) {
    pw::SceneObject& o = other.object();
    if (o.compareTag("Swim") && !swimming()) {
        pw::log::game("in water");
        setSwimming(true);
        ++swims;
        // No wave enemies while the dog swims.
        if (GameEvents* events = GameEvents::receiver()) events->dogInWater(true);
    }
    if (o.compareTag("CheckPoint")) touchCheckPoint(other);
    if (o.compareTag("Reward")) touchReward(other);
}

void GamePlay::onTriggerExit(pw::Collider& other) {
    if (!other.object().compareTag("Swim") || !swimming()) return;
    pw::log::game("out water");
    setSwimming(false);
    if (GameEvents* events = GameEvents::receiver()) events->dogInWater(false);
}

void GamePlay::touchCheckPoint(pw::Collider& volume) {
    pw::SceneObject& v = volume.object();
    // The collider goes off before anything else, so the same volume is not triggered and credited
    // again while the creature is being handled.
    volume.setEnabled(false);
    if (MapIcon* m = iconOf(v)) m->hide();
    ++checkPoints;

    LevelType credited = LevelType::Find;
    pw::SceneObject* parent = v.parent();
    // Three layouts are told apart in order: a hidden creature on the volume's parent, a follower
    // below the volume, a herd animal below it. The first match wins, and a volume with none of
    // them still counts as a find.
    if (CheckPointFind* hidden = parent ? findOn(*parent, CheckPointFind::Kind::HiddenCreature) : nullptr) {
        // A hidden creature wakes up.
        hidden->foundAtCheckPoint();
        flash(FindParticles, 1.0f);
    } else if (CheckPointFind* f = findBelow(v, CheckPointFind::Kind::Follower)) {
        // The found animal starts following; a mate turns to the dog with hearts.
        pw::SceneObject& animal = objectOf(*f);
        // The animal hangs below the volume, which is switched off at the end; detaching it first
        // keeps it from going inactive with its parent.
        animal.setParent(nullptr);
        f->foundAtCheckPoint();
        if (f->isMateFind()) {
            flash(heartEffect, 5.0f);
            face(animal.transform(), model().transform().position());
        }
    } else if (CheckPointFind* h = findBelow(v, CheckPointFind::Kind::HerdAnimal)) {
        objectOf(*h).setParent(nullptr);
        v.setActive(false);
        h->foundAtCheckPoint();
        flash(FindParticles, 1.0f);
        credited = LevelType::Scare;
    } else {
        flash(FindParticles, 1.0f);
    }

    v.setActive(false);
    if (GameEvents* events = GameEvents::receiver()) events->objectiveReached(credited, pw::Random::range(20, 60));
}

void GamePlay::touchReward(pw::Collider& volume) {
    pw::SceneObject& v = volume.object();
    volume.setEnabled(false);
    if (MapIcon* m = iconOf(v)) m->hide();
    ++rewards;
    flash(FindParticles, 1.0f);
    if (GameEvents* events = GameEvents::receiver()) events->rewardPicked(pw::Random::range(50, 100));
}

// ---- Feeding --------------------------------------------------------------------------------

bool GamePlay::isHeld(const pw::SceneObject* food) {
    const pw::Rigidbody* rb = bodyOf(food);
    // Gravity switched off is the mark of held food: StartEating clears the flag and Eating sets
    // it again. A null object or one without a rigid body is never held.
    return rb && !rb->useGravity;
}

pw::SceneObject* GamePlay::foodInReach() const {
    const pw::SceneObject& self = mainModel ? *mainModel : object();
    const pw::Vec3 mouth = Mouth ? Mouth->transform().position() : self.transform().position();
    pw::SceneObject* best = nullptr;
    // Starting from the squared reach lets one comparison enforce both the limit and the nearest
    // choice. With a reach of 2 it begins at 4: food at distance 1.5 gives 2.25 and is taken, then
    // only food at 1.5 or closer can replace it.
    float bestD2 = biteReach * biteReach;
    for (pw::SceneObject* food : pw::engine().findAllWithTag("DeathBody")) {
        if (!food->activeInHierarchy() || !bodyOf(food)) continue;
        const float d2 = pw::sqrMagnitude(food->transform().position() - mouth);
        if (d2 <= bestD2) {
            bestD2 = d2;
            best = food;
        }
    }
    return best;
}

void GamePlay::update() {
    // The feeding buttons while the dog is in play and not busy; out of play the in-play switch
    // keeps them hidden.
    pw::SceneObject& dog = model();
    if (inAction || !dog.compareTag("Player") || !dog.activeInHierarchy()) return;
    pw::widget::show(DrinkBtn, swimming());
    pw::widget::show(EatBtn, foodInReach() != nullptr);
    // Keyboard and game controller: "Submit" (Return, Start) presses the feeding button shown.
    if (pw::Input::getButtonDown("Submit")) {
        // With both buttons shown, eating takes precedence. Their visibility was refreshed just
        // above, so the press matches this frame's state.
        if (pw::widget::shown(EatBtn)) pw::Ui::press(EatBtn.get());
        else if (pw::widget::shown(DrinkBtn)) pw::Ui::press(DrinkBtn.get());
    }
}

// Called twice for a meal: with false to take the food and start Eating, and with true by Eating
// when it has finished. Both calls share the middle part, which sets the busy state and informs
// the food and the event receiver from the same flag.
void GamePlay::StartEating(bool end) {
    if (!end) {
        // Take the food in reach into the mouth; with nothing to eat, nothing changes (the
        // controls and the dog stay in play).
        if (!isHeld(Eatable.get()))
            if (pw::SceneObject* food = foodInReach()) {
                pw::Rigidbody* rb = bodyOf(food);
                // Gravity off marks the food as held for isHeld(), and a kinematic body is no
                // longer moved by forces, so physics does not carry it off during the meal.
                rb->useGravity = false;
                rb->isKinematic = true;
                Eatable = food;
            }
        // Checked again because the attempt above may have found nothing. Past this point a
        // beginning meal has a non-null Eatable, which the last lines of the method rely on.
        if (!isHeld(Eatable.get())) {
            pw::log::debug("player", "GamePlay: nothing to eat within reach");
            return;
        }
    }

    inAction = !end;
    stopAllRoutines();
    GameEvents* events = GameEvents::receiver();
    // The carcass's removal timer (a world component) waits while the food is held.
    if (pw::SceneObject* food = Eatable.get()) food->sendMessage("DestroyEnemy", end);
    if (events) events->dogBusy(!end, true);
    if (end) {
        // Filled in before status() and needs() run, because both may look through model(), which
        // falls back to this object while mainModel is empty.
        if (!mainModel)
            if (auto* attack = object().getInParent<PlayerAttackState>()) mainModel = attack->mainModel;
        if (StatusC* s = status()) s->Heal(15, 5);
        if (PlayerStatus* n = needs())
            n->CurrentEatStatus = std::min(n->CurrentEatStatus + 10.0f, float(n->EatStatus));
        ++meals;
        if (events) events->experienceGained(pw::Random::range(25, 50));
        return;
    }
    startRoutine(Eating(Eatable));
    face(model().transform(), Eatable->transform().position());
}

pw::Routine GamePlay::Eating(pw::Ref<pw::SceneObject> obj) {
    if (obj)
        if (auto* box = obj->get<pw::BoxCollider>()) box->setEnabled(false);
    if (pw::Animator* a = stateMachine()) a->setBool("isEating", true);
    // inAction makes update() return early, so the button's visibility is left alone through the
    // meal; making it unclickable keeps a second click from starting another.
    pw::widget::setClickable(EatBtn, false);
    const pw::Ref<pw::SceneObject> ring = ringOf(EatBtn);
    pw::widget::setFill(ring, 0.0f);
    // The ring fills by 0.05 every 0.2 s: 20 steps, 4 seconds; then a second to swallow.
    for (int step = 1; step <= 20; ++step) {
        pw::widget::setFill(ring, float(step) * 0.05f);
        co_await pw::wait(0.2);
    }
    co_await pw::wait(1.0);
    // The animator is fetched afresh after the waits, since a raw pointer kept across them could
    // refer to a destroyed component. The food's body below is looked up late for the same reason.
    if (pw::Animator* a = stateMachine()) a->setBool("isEating", false);
    // The food drops.
    if (pw::Rigidbody* rb = bodyOf(obj.get())) {
        rb->useGravity = true;
        rb->isKinematic = false;
    }
    pw::widget::setClickable(EatBtn, true);
    pw::widget::show(EatBtn, false);
    pw::widget::setFill(ring, 0.0f);
    // Must stay last: this call stops the component's routines, this one included, so a step
    // placed after it might not run.
    StartEating(true);
}

pw::Routine GamePlay::StartDrinking() {
    // Runs on the quest manager: this component may go meanwhile, so every step checks it.
    pw::Ref<GamePlay> self(this);
    const pw::Ref<pw::SceneObject> ring = ringOf(DrinkBtn);
    pw::widget::setClickable(DrinkBtn, false);
    if (GameEvents* events = GameEvents::receiver()) events->dogBusy(true, false);
    if (pw::Animator* a = stateMachine()) a->setBool("isEating", true);
    pw::widget::setFill(ring, 0.0f);
    for (int step = 1; step <= 20; ++step) {
        pw::widget::setFill(ring, float(step) * 0.05f);
        co_await pw::wait(0.2);
        // `self` lives in the routine's own frame, so it can be tested even after the component is
        // gone; the test must follow each wait before a member is touched.
        if (!self) co_return;
    }
    if (StatusC* s = status()) s->Heal(10, 5);
    if (PlayerStatus* n = needs()) n->CurrentDrinkStatus = std::min(n->CurrentDrinkStatus + 20.0f, float(n->DrinkStatus));
    ++drinks;
    if (pw::Animator* a = stateMachine()) a->setBool("isEating", false);
    pw::widget::setClickable(DrinkBtn, true);
    if (GameEvents* events = GameEvents::receiver()) events->dogBusy(false, false);
}

// ---- Level-up show --------------------------------------------------------------------------

pw::Routine GamePlay::UpgradePlayer() {
    // Awaited by the quest manager's show: this component may go meanwhile.
    pw::Ref<GamePlay> self(this);
    // Each part that is not set skips its own wait too, so the show shortens. With every one set,
    // the popup appears at about 0.5 s, health at 2, stamina at 3, and the main effect goes off at
    // 5.5.
    if (C_Effect) {
        C_Effect->setActive(true);
        if (pw::Animator* a = stateMachine(); a && !ChangeAnim.empty()) a->play(ChangeAnim);
    }
    if (LevelUpPopUp) {
        co_await pw::wait(0.5);
        if (!self) co_return;
        pw::widget::show(LevelUpPopUp, true);
        // Hiding runs as a routine of its own, so the sequence goes on meanwhile: the popup
        // disappears at about 2.5 s, after the health label has come up at 2.
        startRoutine(HideAfter(LevelUpPopUp, 2.0f));
    }
    if (HpEffext) {
        co_await pw::wait(1.5);
        if (!self) co_return;
        setLabel(HpEffext, "Health +5");
        pw::widget::show(HpEffext, true);
        startRoutine(HideAfter(HpEffext, 1.5f));
    }
    if (MpEffect) {
        co_await pw::wait(1.0);
        if (!self) co_return;
        setLabel(MpEffect, "Stamina +3");
        pw::widget::show(MpEffect, true);
        startRoutine(HideAfter(MpEffect, 1.5f));
    }
    co_await pw::wait(2.5);
    if (!self) co_return;
    pw::widget::show(C_Effect, false);
}

void GamePlay::statusGainedExp(StatusC& s, int gain) {
    // Instances other than the current one do nothing, so one gain reaching several of them makes
    // a single popup.
    if (ins != this || !PopUpsPrefab) return;
    if (pw::SceneObject* pop = pw::instantiate(PopUpsPrefab, s.transform().position(), s.transform().rotation())) {
        if (auto* p = pop->get<DamagePopupC>()) {
            p->damage = std::to_string(gain);
            p->fontStyle.textColor = pw::Color(0, 1, 0, 1);
        }
    }
}

// ---- Companions ---------------------------------------------------------------------------

namespace {

// The n-th companion of a call stands alternately right and left of the dog, kBesideDog apart.
pw::Vec3 besideDog(const pw::Transform& dog, int n) {
    // Even n goes right, odd n left, and the integer division widens the distance every second
    // place: n = 0, 1, 2, 3 gives +1, -1, +2, -2 times kBesideDog.
    const float side = (n % 2 == 0 ? 1.0f : -1.0f) * GamePlay::kBesideDog * float(n / 2 + 1);
    return dog.position() + dog.right() * side;
}

bool living(const pw::SceneObject& o) {
    const StatusC* s = o.get<StatusC>();
    return !s || !s->dead;
}

}  // namespace

void GamePlay::CallYourClan() {
    GameEvents* events = GameEvents::receiver();
    if (!events) return;
    bool called = false;
    int n = 0;
    for (pw::SceneObject* c : events->clanCompanions()) {
        // The place advances before the test below skips anyone, so a companion's spot depends on
        // its position in the list: if the first is already out, the second still stands on the
        // left.
        const int place = n++;
        if (!c || c->activeSelf() || !living(*c)) continue;
        c->transform().setPosition(besideDog(transform(), place));
        c->setActive(true);
        called = true;
    }
    if (called) events->companionsCalled(false);
}

void GamePlay::CallYourPet() {
    GameEvents* events = GameEvents::receiver();
    pw::SceneObject* pet = events ? events->petCompanion() : nullptr;
    // `pet` is also null without an event receiver, so the use of `events` further down needs no
    // test of its own.
    if (!pet || pet->activeSelf() || !living(*pet)) return;
    // The pet takes the dog's other side from the clan's first companion.
    pet->transform().setPosition(besideDog(transform(), 1));
    pet->setActive(true);
    events->companionsCalled(true);
}

PW_COMPONENT(GamePlay)
