// Contents: fields, start-up, derived values, hits, healing and experience, level-up, death,
// status effects and buffs.
#include "player/status_c.h"

#include <algorithm>
#include <limits>

#include "creatures/ai_friend_c.h"
#include "creatures/ai_set_c.h"
#include "creatures/patrolling_ai_c.h"
#include "game/stored_keys.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/input/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "player/character_motor_c.h"
#include "player/damage_popup_c.h"
#include "player/field_access.h"
#include "player/game_play.h"
#include "player/health_bar_canvas_c.h"
#include "player/player_mecanim_animation_c.h"
#include "player/player_status.h"
#include "quest/quest_manager.h"
#include "world/global_condition_c.h"
#include "world/spawn_system.h"

// ---- Fields ---------------------------------------------------------------------------------

void StatusC::describe(pw::Describe<StatusC>& d) {
    d.field("characterName", &StatusC::characterName);
    d.field("characterId", &StatusC::characterId);
    d.field("level", &StatusC::level);
    d.field("atk", &StatusC::atk);
    d.field("def", &StatusC::def);
    d.field("matk", &StatusC::matk);
    d.field("mdef", &StatusC::mdef);
    d.field("exp", &StatusC::exp);
    d.field("maxExp", &StatusC::maxExp);
    d.field("maxHealth", &StatusC::maxHealth);
    d.field("health", &StatusC::health);
    d.field("maxMana", &StatusC::maxMana);
    d.field("mana", &StatusC::mana);
    d.field("statusPoint", &StatusC::statusPoint);
    d.field("skillPoint", &StatusC::skillPoint);
    d.field("dead", &StatusC::dead);
    d.field("immortal", &StatusC::immortal);
    d.field("temp", &StatusC::temp);
    d.field("popDamage", &StatusC::popDamage);
    d.field("Popup", &StatusC::Popup);
    d.field("mainModel", &StatusC::mainModel);
    d.field("addAtk", &StatusC::addAtk);
    d.field("addDef", &StatusC::addDef);
    d.field("addMatk", &StatusC::addMatk);
    d.field("addMdef", &StatusC::addMdef);
    d.field("deathBody", &StatusC::deathBody);
    d.field("DeathAnimation", &StatusC::DeathAnimation);
    d.field("spawnPointName", &StatusC::spawnPointName);
    d.field("buffAtk", &StatusC::buffAtk);
    d.field("buffDef", &StatusC::buffDef);
    d.field("buffMatk", &StatusC::buffMatk);
    d.field("buffMdef", &StatusC::buffMdef);
    d.field("weaponAtk", &StatusC::weaponAtk);
    d.field("weaponMatk", &StatusC::weaponMatk);
    d.field("poison", &StatusC::poison);
    d.field("iced", &StatusC::iced);
    d.field("silence", &StatusC::silence);
    d.field("web", &StatusC::web);
    d.field("stun", &StatusC::stun);
    d.field("freeze", &StatusC::freeze);
    d.field("dodge", &StatusC::dodge);
    d.field("brave", &StatusC::brave);
    d.field("barrier", &StatusC::barrier);
    d.field("mbarrier", &StatusC::mbarrier);
    d.field("faith", &StatusC::faith);
    d.field("poisonEffect", &StatusC::poisonEffect);
    d.field("silenceEffect", &StatusC::silenceEffect);
    d.field("stunEffect", &StatusC::stunEffect);
    d.field("webbedUpEffect", &StatusC::webbedUpEffect);
    d.field("stunAnimation", &StatusC::stunAnimation);
    d.field("webbedUpAnimation", &StatusC::webbedUpAnimation);
    d.field("icedUpAnimation", &StatusC::icedUpAnimation);
    d.field("elementEffective", &StatusC::elementEffective);
    d.field("statusResist", &StatusC::statusResist);
    d.field("eqResist", &StatusC::eqResist);
    d.field("totalResist", &StatusC::totalResist);
    d.field("hiddenStatus", &StatusC::hiddenStatus);
    d.field("useMecanim", &StatusC::useMecanim);
    d.field("sendMsgWhenDead", &StatusC::sendMsgWhenDead);

    d.op("CalculateStatus", &StatusC::CalculateStatus);
    d.op("gainEXP", &StatusC::gainEXP);
    d.op("LevelUp", &StatusC::LevelUp);
    d.op("Death", &StatusC::Death);
}

// ---- Start-up and derived values ------------------------------------------------------------

void StatusC::start() {
    GlobalConditionC::resetOnSceneLoad();  // the world flags this status reads end with the scene
    CalculateStatus();
    Quest = QuestManager::ins ? QuestManager::ins : pw::engine().findObjectOfType<QuestManager>();
    manager = GamePlay::ins ? GamePlay::ins : pw::engine().findObjectOfType<GamePlay>();
    // While a quest manager exists the dog may be out of play (untagged): it is the manager's Player.
    if (Quest && Quest->Player) player = Quest->Player;
    else player = pw::engine().findWithTag("Player");
}

void StatusC::CalculateStatus() {
    addAtk = atk + buffAtk + weaponAtk;
    addMatk = matk + buffMatk + weaponMatk;
    if (health >= maxHealth) health = maxHealth;
    if (mana >= float(maxMana)) mana = float(maxMana);
    totalResist.poisonResist = statusResist.poisonResist + eqResist.poisonResist;
    totalResist.silenceResist = statusResist.silenceResist + eqResist.silenceResist;
    totalResist.stunResist = statusResist.stunResist + eqResist.stunResist;
    totalResist.webResist = statusResist.webResist + eqResist.webResist;
}

// ---- Hits -----------------------------------------------------------------------------------

std::string StatusC::OnDamage(int amount, int element) { return hit(amount, element, false); }

std::string StatusC::OnMagicDamage(int amount, int element) { return hit(amount, element, true); }

std::string StatusC::hit(int amount, int element, bool magic) {
    if (dead) return std::to_string(amount);
    if (dodge) return "Evaded";
    if (immortal) return "Invulnerable";
    if (hiddenStatus.autoGuard >= 1) {
        int r = pw::Random::range(0, 100);
        if (r <= hiddenStatus.autoGuard) return "Guard";
    }
    if (element < 0 || element >= int(elementEffective.size())) {
        pw::log::warn("status", "{}: element {} has no entry in elementEffective; hit dropped", object().name(),
                      element);
        return {};
    }
    long long raw = magic ? (long long)amount - mdef - addMdef - buffMdef : (long long)amount - def - addDef - buffDef;
    long long p = raw * elementEffective[size_t(element)].effective;
    int damage = p >= 100 ? int(std::min<long long>(p / 100, std::numeric_limits<int>::max())) : 1;

    health = int(std::max<long long>((long long)health - damage, std::numeric_limits<int>::min()));
    if (health <= 0) {
        health = 0;
        dead = true;
        if (magic) setEnabled(false);
        Death();
    }
    return std::to_string(damage);
}

// ---- Healing and experience -----------------------------------------------------------------

void StatusC::Heal(int hp, int mp) {
    health = std::min(health + hp, maxHealth);
    mana = std::min(mana + float(mp), float(maxMana));
}

namespace {
// The HUD panel that shows this character: on its own object, else one pointing at it.
HealthBarCanvasC* hudOf(pw::SceneObject& o) {
    if (auto* h = o.get<HealthBarCanvasC>()) return h;
    for (HealthBarCanvasC* h : pw::engine().findObjectsOfType<HealthBarCanvasC>())
        if (h->player.get() == &o) return h;
    return nullptr;
}
}  // namespace

void StatusC::gainEXP(int gain) {
    exp += gain;
    if (auto* hud = hudOf(object())) hud->UpdateExp();
    if (!manager) return;
    auto tpl = field_access::read<Template>(*manager, "PopUpsPrefab");
    if (!tpl || !*tpl) return;
    if (pw::SceneObject* pop = pw::instantiate(*tpl, transform().position(), transform().rotation())) {
        if (auto* p = pop->get<DamagePopupC>()) {
            p->damage = std::to_string(gain);
            p->fontStyle.textColor = pw::Color(0, 1, 0, 1);
        }
    }
}

void StatusC::LevelUp(int remainingEXP) {
    level += 1;
    exp = remainingEXP;
    maxExp += pw::Random::range(15, 30);
    maxHealth += 7;
    maxMana += 3;
    keys::Level.set(level);
    keys::HP.set(maxHealth);
    keys::MP.set(maxMana);
    keys::Exp.set(exp);
    keys::MaxExp.set(maxExp);
    health = maxHealth;
    mana = float(maxMana);
    if (PlayerStatus::ins) PlayerStatus::ins->UpgradeStatus();
    // The level-up show is the needs component's routine, started on it.
    if (manager) manager->call("UpgradePlayer");
}

// ---- Death ----------------------------------------------------------------------------------

namespace {
void fireDeathTrigger(pw::SceneObject& o) {
    if (auto* a = o.getInChildren<pw::Animator>()) a->setTrigger("isDead");
}

void setInteractable(pw::SceneObject& o, bool on) {
    if (auto* b = o.get<pw::Button>()) b->interactable = on;
}

// A creature's floating health canvas: the first canvas among its children, as the creature AI
// takes it by default.
void disableHealthCanvas(pw::SceneObject& o) {
    for (pw::Transform* ch : o.transform().children()) {
        if (auto* canvas = ch->object().getInChildren<pw::Canvas>(true)) {
            canvas->setEnabled(false);
            if (auto* voice = canvas->object().get<pw::AudioSource>()) voice->setEnabled(false);
            return;
        }
    }
}

void disableBody(pw::SceneObject& o) {
    if (auto* c = o.get<pw::CharacterController>()) c->setEnabled(false);
    if (auto* m = o.get<CharacterMotorC>()) m->setEnabled(false);
    if (auto* b = o.get<pw::BoxCollider>()) b->setEnabled(false);
}
}  // namespace

void StatusC::Death() {
    if (m_deathDone) return;
    m_deathDone = true;
    dead = true;
    health = 0;
    pw::SceneObject& self = object();
    const std::string tag = self.tag();

    if (!sendMsgWhenDead.empty()) self.sendMessage(sendMsgWhenDead);

    if (tag == "Player") {
        if (Quest && Quest->pauseBtn) setInteractable(*Quest->pauseBtn, false);
        pw::Input::setCursorLock(false);
        if (auto* hud = hudOf(self)) hud->showDead();
        fireDeathTrigger(self);
        if (Quest && !Quest->isCompleted) Quest->QuestFail(true);
    } else if (tag == "Ally") {
        if (auto* ai = self.get<AIfriendC>()) {
            ai->setEnabled(false);
            pw::log::game("Ally dead");
            if (field_access::read<bool>(*ai, "useMecanim").value_or(false)) {
                fireDeathTrigger(self);
                field_access::clear(*ai, "followTarget");
                pw::destroy(&self, 5.0f);
            }
        }
        disableBody(self);
    } else if (tag == "Enemy") {
        if (auto* ai = self.get<AIsetC>()) {
            ai->setEnabled(false);
            if (field_access::read<bool>(*ai, "useMecanim").value_or(false)) {
                fireDeathTrigger(self);
                ai->followTarget.reset();
                pw::destroy(&self, 10.0f);
            }
            disableHealthCanvas(self);
        }
        disableBody(self);
        if (auto* patrol = self.get<PatrollingAiC>()) patrol->setEnabled(false);
    }
    // A dead character is out of every search by tag (the wave spawner counts its enemies so).
    self.setTag("Untagged");
    if (tag == "Enemy") scoreKill();

    if (deathBody) {
        pw::instantiate(deathBody, transform().position(), transform().rotation());
        pw::destroy(&self);
    }
}

void StatusC::scoreKill() {
    QuestManager* q = Quest.get();
    if (q) {
        const QuestReqs* cur = q->currentQuestReqs();
        if (!q->isInDailyMission && cur && cur->QuestType == LevelType::Fight) {
            const std::string& name = object().name();
            const std::string& target = cur->TargetName;
            auto has = [](const std::string& s, const char* part) { return s.find(part) != std::string::npos; };
            bool counts = has(name, target.c_str()) ||
                          (has(target, "BigCat") && (has(name, "Cougar") || has(name, "Jaguar") || has(name, "Leopard"))) ||
                          has(target, "Hunt") || has(target, "Kill") || has(target, "Animals");
            if (counts) q->TargetsAchieved += 1;
        }
        q->GainExp(maxHealth);
        q->currentScore += pw::Random::range(75, 150);
    }
    setEnabled(false);
    if (q) q->CheckQuestProgress();
    if (SpawnSystem::ins) SpawnSystem::ins->CheckEnemiesLeft();
}

// ---- Status effects and buffs ---------------------------------------------------------------

void StatusC::ApplyAbnormalStat(int statId, float dur) {
    if (GlobalConditionC::freezePlayer) return;
    switch (statId) {
    case 0: startRoutine(OnPoison(int(dur))); break;
    case 1: startRoutine(OnSilence(dur)); break;
    case 2: startRoutine(OnStun(dur)); break;
    case 3: startRoutine(OnWebbedUp(dur)); break;
    case 4: startRoutine(OnIced(int(dur))); break;
    default: break;
    }
}

void StatusC::ApplyBuff(int statId, float dur, int amount) {
    switch (statId) {
    case 1: startRoutine(OnBarrier(amount, dur)); break;
    case 2: startRoutine(OnMagicBarrier(amount, dur)); break;
    case 3: startRoutine(OnBrave(amount, dur)); break;
    case 4: startRoutine(OnFaith(amount, dur)); break;
    default: break;
    }
}

bool StatusC::resisted(int resist) const {
    int chance = 100 - resist;
    if (chance < 1) return true;
    return pw::Random::range(0, 100) > chance;
}

pw::SceneObject* StatusC::spawnEffect(const Template& effect) {
    if (!effect) return nullptr;
    return pw::instantiate(effect, transform().position(), transform().rotation(), &object());
}

void StatusC::removeEffect(pw::Ref<pw::SceneObject> effect) {
    if (effect) pw::destroy(effect.get());
}

pw::Routine StatusC::OnPoison(int hurtTime) {
    if (poison || resisted(totalResist.poisonResist)) co_return;
    poison = true;
    const int tick = maxHealth * 2 / 100;
    int left = hurtTime;
    // A dead character is past poisoning: its health stays at zero.
    while (poison && left > 0 && !dead) {
        pw::Ref<pw::SceneObject> fx = spawnEffect(poisonEffect);
        co_await pw::wait(0.7);
        if (!dead) health = std::max(health - tick, 1);
        removeEffect(fx);
        --left;
    }
    poison = false;
}

pw::Routine StatusC::OnSilence(float dur) {
    if (silence || resisted(totalResist.silenceResist)) co_return;
    silence = true;
    pw::Ref<pw::SceneObject> fx = spawnEffect(silenceEffect);
    co_await pw::wait(dur);
    removeEffect(fx);
    silence = false;
}

pw::Routine StatusC::OnStun(float dur) {
    if (stun || resisted(totalResist.stunResist)) co_return;
    stun = true;
    refreshFreeze();
    pw::Ref<pw::SceneObject> fx = spawnEffect(stunEffect);
    playPose(stunAnimation);
    co_await pw::wait(dur);
    removeEffect(fx);
    stopPose(stunAnimation);
    stun = false;
    refreshFreeze();
}

pw::Routine StatusC::OnWebbedUp(float dur) {
    if (web || resisted(totalResist.webResist)) co_return;
    web = true;
    refreshFreeze();
    pw::Ref<pw::SceneObject> fx = spawnEffect(webbedUpEffect);
    playPose(webbedUpAnimation);
    co_await pw::wait(dur);
    removeEffect(fx);
    stopPose(webbedUpAnimation);
    web = false;
    refreshFreeze();
}

pw::Routine StatusC::OnIced(int hurtTime) {
    if (iced) co_return;
    iced = true;
    refreshFreeze();
    if (useMecanim) {
        if (auto* a = object().getInChildren<pw::Animator>()) {
            a->play(icedUpAnimation);
            a->setBool("walk", false);
            a->setBool("run", false);
        }
    } else {
        playClip(icedUpAnimation);
    }
    if (auto* patrol = get<PatrollingAiC>()) {
        patrol->Run = false;
        patrol->idleDuration = 6;
        patrol->moveDuration = 0;
    }
    int left = hurtTime;
    while (iced && left >= 1) {
        co_await pw::wait(0.8);
        if (Popup) {
            popDamage = OnMagicDamage(pw::Random::range(5, 10), 2);
            if (pw::SceneObject* pop = pw::instantiate(Popup, transform().position(), transform().rotation()))
                if (auto* p = pop->get<DamagePopupC>()) p->damage = popDamage;
        }
        if (health <= 1 && !dead) health = 1;
        --left;
    }
    iced = false;
    refreshFreeze();
    pw::log::game("end");
    if (!useMecanim) stopClip(icedUpAnimation);
}

pw::Routine StatusC::OnBarrier(int amount, float dur) {
    if (barrier) co_return;
    barrier = true;
    buffDef = amount;
    CalculateStatus();
    co_await pw::wait(dur);
    buffDef = 0;
    barrier = false;
    CalculateStatus();
}

pw::Routine StatusC::OnMagicBarrier(int amount, float dur) {
    if (mbarrier) co_return;
    mbarrier = true;
    buffMdef = amount;
    CalculateStatus();
    co_await pw::wait(dur);
    buffMdef = 0;
    mbarrier = false;
    CalculateStatus();
}

pw::Routine StatusC::OnBrave(int amount, float dur) {
    if (brave) co_return;
    brave = true;
    buffAtk = amount;
    CalculateStatus();
    co_await pw::wait(dur);
    buffAtk = 0;
    brave = false;
    CalculateStatus();
}

pw::Routine StatusC::OnFaith(int amount, float dur) {
    if (faith) co_return;
    faith = true;
    buffMatk = amount;
    CalculateStatus();
    co_await pw::wait(dur);
    buffMatk = 0;
    faith = false;
    CalculateStatus();
}

// ---- Poses ----------------------------------------------------------------------------------

void StatusC::playPose(const std::string& pose) {
    if (useMecanim) {
        if (auto* anim = get<PlayerMecanimAnimationC>()) anim->PlayAnim(pose);
    } else {
        playClip(pose);
    }
}

void StatusC::stopPose(const std::string& pose) {
    if (!useMecanim) stopClip(pose);
}

void StatusC::playClip(const std::string& clip) {
    if (!mainModel || clip.empty()) return;
    if (auto* a = mainModel->get<pw::Animation>()) {
        if (auto* st = a->state(clip)) st->layer = 25;
        a->play(clip);
    }
}

void StatusC::stopClip(const std::string& clip) {
    if (!mainModel || clip.empty()) return;
    if (auto* a = mainModel->get<pw::Animation>()) a->stop(clip);
}

PW_COMPONENT(StatusC)
