// Contents: fields, hooks and links, contacts (water, check points, rewards), feeding (eat and
// drink buttons, eating, drinking), level-up show.
#include "player/game_play.h"

#include <algorithm>

#include "combat/attack_trigger_c.h"
#include "creatures/ai_set_c.h"
#include "creatures/follow_player.h"
#include "creatures/herding_animal.h"
#include "creatures/patrolling_ai_c.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/collider.h"
#include "platform/input/input.h"
#include "platform/physics/rigidbody.h"
#include "platform/ui/text.h"
#include "platform/ui/ui.h"
#include "player/attack_link.h"
#include "player/character_motor_c.h"
#include "player/player_status.h"
#include "player/status_c.h"
#include "quest/quest_manager.h"
#include "quest/quest_ui.h"
#include "world/map_marker.h"
#include "world/spawn_system.h"

// ---- Fields ---------------------------------------------------------------------------------

void GamePlay::describe(pw::Describe<GamePlay>& d) {
    d.showInStateDump();
    using G = GamePlay;
    d.field("questManager", &G::questManager);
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

// What the contacts use of the creatures' and spawners' components, each called when the class
// has it (by member when declared, else by its bound operation).
template <class F>
bool isMate(const F& follower) {
    if constexpr (requires { bool(follower.isMate); }) return bool(follower.isMate);
    else return false;
}

template <class H>
void runAway(H& animal) {
    if constexpr (requires { animal.RunAway(); }) animal.RunAway();
    else animal.call("RunAway");
}

template <class S>
void destroyAllEnemies(S& spawner) {
    if constexpr (requires { spawner.DestroyAllEnemies(); }) spawner.DestroyAllEnemies();
    else spawner.call("DestroyAllEnemies");
}

template <class M>
void hideMarker(M& marker) {
    if constexpr (requires { marker.hide(); }) marker.hide();
    else marker.isActive = false;
}

// The minimap marker of a volume: on a child, else on itself.
MapMarker* markerOf(pw::SceneObject& volume) {
    for (pw::Transform* child : volume.transform().children())
        if (auto* m = child->object().getInChildren<MapMarker>(true)) return m;
    return volume.get<MapMarker>();
}

// The first component T below `o` (not on `o` itself).
template <class T>
T* inChild(pw::SceneObject& o) {
    for (pw::Transform* child : o.transform().children())
        if (T* t = child->object().getInChildren<T>(true)) return t;
    return nullptr;
}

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
    if (pw::sqrMagnitude(d) > 1e-8f) who.setRotation(pw::lookRotation(glm::normalize(d)));
}

pw::Rigidbody* bodyOf(const pw::SceneObject* o) { return o ? o->get<pw::Rigidbody>() : nullptr; }

}  // namespace

void GamePlay::awake() { ins = this; }

void GamePlay::onDestroy() {
    if (ins == this) ins = nullptr;
}

void GamePlay::start() {
    pw::Time::setTimeScale(1.0f);
    if (!Anim) Anim = model().getInChildren<pw::Animator>(true);
    quest();
}

QuestManager* GamePlay::quest() {
    if (!questManager && QuestManager::ins) questManager = QuestManager::ins;
    return questManager.get();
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
    if (auto* n = object().getInParent<PlayerStatus>()) return n;
    if (auto* n = model().getInChildren<PlayerStatus>(true)) return n;
    return PlayerStatus::ins;
}

StatusC* GamePlay::status() {
    if (auto* s = model().getInChildren<StatusC>(true)) return s;
    return object().getInParent<StatusC>();
}

pw::Routine GamePlay::ObjectOnOff(pw::Ref<pw::SceneObject> obj, float sec) {
    quest_ui::show(obj, true);
    co_await pw::wait(sec);
    quest_ui::show(obj, false);
}

pw::Routine GamePlay::HideAfter(pw::Ref<pw::SceneObject> obj, float sec) {
    co_await pw::wait(sec);
    quest_ui::show(obj, false);
}

void GamePlay::flash(const pw::Ref<pw::SceneObject>& effect, float seconds) {
    if (effect) startRoutine(ObjectOnOff(effect, seconds));
}

// ---- Contacts -------------------------------------------------------------------------------

bool GamePlay::swimming() const {
    if (const pw::Animator* a = Anim.get(); a && a->hasParameter("Swiming")) return a->getBool("Swiming");
    return m_swimming;
}

void GamePlay::setSwimming(bool on) {
    m_swimming = on;
    if (pw::Animator* a = stateMachine()) a->setBool("Swiming", on);
    if (CharacterMotorC* m = motor()) {
        m->movement.gravity = on ? 0.0f : 10.0f;
        m->movement.maxFallSpeed = on ? 0.0f : 20.0f;
    }
    quest_ui::show(swimEffect, on);
}

void GamePlay::onTriggerEnter(pw::Collider& other) {
    pw::SceneObject& o = other.object();
    if (o.compareTag("Swim") && !swimming()) {
        pw::log::game("in water");
        setSwimming(true);
        ++swims;
        // No wave enemies while the dog swims.
        if (SpawnSystem::ins) destroyAllEnemies(*SpawnSystem::ins);
    }
    if (o.compareTag("CheckPoint")) touchCheckPoint(other);
    if (o.compareTag("Reward")) touchReward(other);
}

void GamePlay::onTriggerExit(pw::Collider& other) {
    if (!other.object().compareTag("Swim") || !swimming()) return;
    pw::log::game("out water");
    setSwimming(false);
    if (SpawnSystem::ins) SpawnSystem::ins->CheckEnemiesLeft();
}

void GamePlay::touchCheckPoint(pw::Collider& volume) {
    pw::SceneObject& v = volume.object();
    volume.setEnabled(false);
    if (MapMarker* m = markerOf(v)) hideMarker(*m);
    ++checkPoints;

    LevelType credited = LevelType::Find;
    pw::SceneObject* parent = v.parent();
    if (parent && parent->get<AIsetC>()) {
        // A hidden creature wakes up.
        if (auto* m = parent->get<CharacterMotorC>()) m->setEnabled(true);
        parent->get<AIsetC>()->setEnabled(true);
        if (auto* p = parent->get<PatrollingAiC>()) p->setEnabled(true);
        flash(FindParticles, 1.0f);
    } else if (FollowPlayer* f = inChild<FollowPlayer>(v)) {
        // The found animal starts following; a mate turns to the dog with hearts.
        pw::SceneObject& animal = f->object();
        animal.setParent(nullptr);
        f->setEnabled(true);
        if (isMate(*f)) {
            flash(heartEffect, 5.0f);
            face(animal.transform(), model().transform().position());
        }
    } else if (HerdingAnimal* h = inChild<HerdingAnimal>(v)) {
        h->object().setParent(nullptr);
        v.setActive(false);
        h->setEnabled(true);
        runAway(*h);
        flash(FindParticles, 1.0f);
        credited = LevelType::Scare;
    } else {
        flash(FindParticles, 1.0f);
    }

    v.setActive(false);
    if (QuestManager* q = quest()) {
        if (const QuestReqs* r = q->currentQuestReqs(); r && r->QuestType == credited) q->TargetsAchieved += 1;
        q->currentScore += pw::Random::range(20, 60);
        q->CheckQuestProgress();
    }
}

void GamePlay::touchReward(pw::Collider& volume) {
    pw::SceneObject& v = volume.object();
    volume.setEnabled(false);
    if (MapMarker* m = markerOf(v)) hideMarker(*m);
    ++rewards;
    flash(FindParticles, 1.0f);
    if (QuestManager* q = quest()) {
        q->RewardCollected = true;
        q->GetReward();
        q->currentScore += pw::Random::range(50, 100);
        q->CheckQuestProgress();
    }
}

// ---- Feeding --------------------------------------------------------------------------------

bool GamePlay::isHeld(const pw::SceneObject* food) {
    const pw::Rigidbody* rb = bodyOf(food);
    return rb && !rb->useGravity;
}

pw::SceneObject* GamePlay::foodInReach() const {
    const pw::SceneObject& self = mainModel ? *mainModel : object();
    const pw::Vec3 mouth = Mouth ? Mouth->transform().position() : self.transform().position();
    pw::SceneObject* best = nullptr;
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
    quest_ui::show(DrinkBtn, swimming());
    quest_ui::show(EatBtn, foodInReach() != nullptr);
    // Keyboard and game controller: "Submit" (Return, Start) presses the feeding button shown.
    if (pw::Input::getButtonDown("Submit")) {
        if (quest_ui::shown(EatBtn)) pw::Ui::press(EatBtn.get());
        else if (quest_ui::shown(DrinkBtn)) pw::Ui::press(DrinkBtn.get());
    }
}

void GamePlay::StartEating(bool end) {
    if (!end) {
        // Take the food in reach into the mouth; with nothing to eat, nothing changes (the
        // controls and the dog stay in play).
        if (!isHeld(Eatable.get()))
            if (pw::SceneObject* food = foodInReach()) {
                pw::Rigidbody* rb = bodyOf(food);
                rb->useGravity = false;
                rb->isKinematic = true;
                Eatable = food;
            }
        if (!isHeld(Eatable.get())) {
            pw::log::debug("player", "GamePlay: nothing to eat within reach");
            return;
        }
    }

    inAction = !end;
    stopAllRoutines();
    QuestManager* q = quest();
    if (pw::SceneObject* food = Eatable.get())
        if (pw::Component* timer = food->getByName("DestroyObjectC")) timer->call("DestroyEnemy", end);
    if (q) {
        quest_ui::show(q->MainCam, end);
        quest_ui::show(q->GameBtns, end);
        quest_ui::show(q->mapPnl, end);
        quest_ui::show(q->OtherCam, !end);
        q->TagPlayer(end);
    }
    if (end) {
        if (!mainModel)
            if (auto* attack = object().getInParent<AttackTriggerC>()) mainModel = attack_link::mainModel(*attack);
        if (StatusC* s = status()) s->Heal(15, 5);
        if (PlayerStatus* n = needs())
            n->CurrentEatStatus = std::min(n->CurrentEatStatus + 10.0f, float(n->EatStatus));
        ++meals;
        if (q) q->GainExp(pw::Random::range(25, 50));
        return;
    }
    startRoutine(Eating(Eatable));
    face(model().transform(), Eatable->transform().position());
}

pw::Routine GamePlay::Eating(pw::Ref<pw::SceneObject> obj) {
    if (obj)
        if (auto* box = obj->get<pw::BoxCollider>()) box->setEnabled(false);
    if (pw::Animator* a = stateMachine()) a->setBool("isEating", true);
    quest_ui::setClickable(EatBtn, false);
    const pw::Ref<pw::SceneObject> ring = ringOf(EatBtn);
    quest_ui::setFill(ring, 0.0f);
    // The ring fills by 0.05 every 0.2 s: 20 steps, 4 seconds; then a second to swallow.
    for (int step = 1; step <= 20; ++step) {
        quest_ui::setFill(ring, float(step) * 0.05f);
        co_await pw::wait(0.2);
    }
    co_await pw::wait(1.0);
    if (pw::Animator* a = stateMachine()) a->setBool("isEating", false);
    // The food drops.
    if (pw::Rigidbody* rb = bodyOf(obj.get())) {
        rb->useGravity = true;
        rb->isKinematic = false;
    }
    quest_ui::setClickable(EatBtn, true);
    quest_ui::show(EatBtn, false);
    quest_ui::setFill(ring, 0.0f);
    StartEating(true);
}

pw::Routine GamePlay::StartDrinking() {
    // Runs on the quest manager: this component may go meanwhile, so every step checks it.
    pw::Ref<GamePlay> self(this);
    pw::Ref<QuestManager> q(quest());
    const pw::Ref<pw::SceneObject> ring = ringOf(DrinkBtn);
    quest_ui::setClickable(DrinkBtn, false);
    if (q) {
        quest_ui::show(q->GameBtns, false);
        quest_ui::show(q->mapPnl, false);
        q->TagPlayer(false);
    }
    if (pw::Animator* a = stateMachine()) a->setBool("isEating", true);
    quest_ui::setFill(ring, 0.0f);
    for (int step = 1; step <= 20; ++step) {
        quest_ui::setFill(ring, float(step) * 0.05f);
        co_await pw::wait(0.2);
        if (!self) co_return;
    }
    if (StatusC* s = status()) s->Heal(10, 5);
    if (PlayerStatus* n = needs()) n->CurrentDrinkStatus = std::min(n->CurrentDrinkStatus + 20.0f, float(n->DrinkStatus));
    ++drinks;
    if (pw::Animator* a = stateMachine()) a->setBool("isEating", false);
    quest_ui::setClickable(DrinkBtn, true);
    if (q) {
        quest_ui::show(q->GameBtns, true);
        quest_ui::show(q->mapPnl, true);
        q->TagPlayer(true);
    }
}

// ---- Level-up show --------------------------------------------------------------------------

pw::Routine GamePlay::UpgradePlayer() {
    pw::Ref<QuestManager> q(quest());
    if (q) {
        q->inLevelUp = true;
        q->TagPlayer(false);
        quest_ui::show(q->mapPnl, false);
        quest_ui::show(q->GameBtns, false);
        q->TargetsAchieved = 0;
    }
    if (C_Effect) {
        C_Effect->setActive(true);
        if (pw::Animator* a = stateMachine(); a && !ChangeAnim.empty()) a->play(ChangeAnim);
    }
    if (LevelUpPopUp) {
        co_await pw::wait(0.5);
        quest_ui::show(LevelUpPopUp, true);
        startRoutine(HideAfter(LevelUpPopUp, 2.0f));
    }
    if (HpEffext) {
        co_await pw::wait(1.5);
        setLabel(HpEffext, "Health +5");
        quest_ui::show(HpEffext, true);
        startRoutine(HideAfter(HpEffext, 1.5f));
    }
    if (MpEffect) {
        co_await pw::wait(1.0);
        setLabel(MpEffect, "Stamina +3");
        quest_ui::show(MpEffect, true);
        startRoutine(HideAfter(MpEffect, 1.5f));
    }
    co_await pw::wait(2.5);
    quest_ui::show(C_Effect, false);
    if (q) {
        q->TagPlayer(true);
        quest_ui::show(q->mapPnl, true);
        quest_ui::show(q->GameBtns, true);
        q->inLevelUp = false;
    }
    co_await pw::wait(0.5);
    if (q) {
        if (q->expGained) q->QuestCompleted();
        else q->checkForQuest();
    }
}

PW_COMPONENT(GamePlay)
