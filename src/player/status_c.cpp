// Contents: fields, start-up, derived values, hits, healing and experience, level-up, death,
// status effects and buffs.
#include "player/status_c.h"

#include <algorithm>
#include <limits>
#include <typeinfo>
#include <unordered_map>

#include "game/game_events.h"
#include "game/stored_keys.h"
#include "game/world_flags.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "platform/core/saturate.h"
#include "platform/input/input.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/ui/button.h"
#include "player/character_motor_c.h"
#include "player/damage_popup_c.h"

// ---- Fields ---------------------------------------------------------------------------------

// What a file may give a character: far above any real character, far enough below the int32
// limit that the sums and products of the status rules stay in range.
namespace {
// The ceilings leave room for the arithmetic below: a maxHealth of 1e8 doubled in OnPoison is 2e8,
// and two exp values of 1e9 add up to 2e9, both under the int32 limit of 2,147,483,647.
constexpr double kStat = 1e6;
constexpr double kHealth = 1e8;
constexpr double kExp = 1e9;
}  // namespace

void StatusC::describe(pw::Describe<StatusC>& d) {
    d.field("characterName", &StatusC::characterName);
    d.field("characterId", &StatusC::characterId);
    d.field("level", &StatusC::level).range(0, 9999);
    d.field("atk", &StatusC::atk).range(0, kStat);
    d.field("def", &StatusC::def).range(0, kStat);
    d.field("matk", &StatusC::matk).range(0, kStat);
    d.field("mdef", &StatusC::mdef).range(0, kStat);
    d.field("exp", &StatusC::exp).range(0, kExp);
    d.field("maxExp", &StatusC::maxExp).range(0, kExp);
    d.field("maxHealth", &StatusC::maxHealth).range(0, kHealth);
    d.field("health", &StatusC::health).range(0, kHealth);
    d.field("maxMana", &StatusC::maxMana).range(0, kHealth);
    d.field("mana", &StatusC::mana).range(0, kHealth);
    d.field("statusPoint", &StatusC::statusPoint).range(0, kStat);
    d.field("skillPoint", &StatusC::skillPoint).range(0, kStat);
    d.field("dead", &StatusC::dead);
    d.field("immortal", &StatusC::immortal);
    d.field("temp", &StatusC::temp);
    d.field("popDamage", &StatusC::popDamage);
    d.field("Popup", &StatusC::Popup);
    d.field("mainModel", &StatusC::mainModel);
    d.field("addAtk", &StatusC::addAtk).range(0, 3 * kStat);
    d.field("questAtk", &StatusC::questAtk).range(0, kStat);
    d.field("addDef", &StatusC::addDef).range(0, kStat);
    d.field("addMatk", &StatusC::addMatk).range(0, 3 * kStat);
    d.field("addMdef", &StatusC::addMdef).range(0, kStat);
    d.field("deathBody", &StatusC::deathBody);
    d.field("DeathAnimation", &StatusC::DeathAnimation);
    d.field("spawnPointName", &StatusC::spawnPointName);
    d.field("buffAtk", &StatusC::buffAtk).range(0, kStat);
    d.field("buffDef", &StatusC::buffDef).range(0, kStat);
    d.field("buffMatk", &StatusC::buffMatk).range(0, kStat);
    d.field("buffMdef", &StatusC::buffMdef).range(0, kStat);
    d.field("weaponAtk", &StatusC::weaponAtk).range(0, kStat);
    d.field("weaponMatk", &StatusC::weaponMatk).range(0, kStat);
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
    // Loaded fields may disagree with each other, such as a health above maxHealth or an old
    // addAtk, so the derived values are rebuilt first.
    CalculateStatus();
    // While a quest runs the dog may be out of play (untagged): it is the quest's dog.
    if (pw::SceneObject* dog = questDog()) player = dog;
    else player = pw::engine().findWithTag("Player");
}

// Rebuilds what follows from other fields: attack totals, capped health and mana, summed
// resistances. The sums are stored, not worked out on reading, so this must run again after a
// change to a field it adds up. Defence gets no total here; hit() subtracts its parts one by one.
void StatusC::CalculateStatus() {
    addAtk = totalAtk();
    addMatk = pw::satAdd(pw::satAdd(matk, buffMatk), weaponMatk);
    if (health >= maxHealth) health = maxHealth;
    if (mana >= float(maxMana)) mana = float(maxMana);
    totalResist.poisonResist = pw::satAdd(statusResist.poisonResist, eqResist.poisonResist);
    totalResist.silenceResist = pw::satAdd(statusResist.silenceResist, eqResist.silenceResist);
    totalResist.stunResist = pw::satAdd(statusResist.stunResist, eqResist.stunResist);
    totalResist.webResist = pw::satAdd(statusResist.webResist, eqResist.webResist);
}

// Each step saturates, so a sum too large stops at the int limit instead of wrapping to a negative
// attack.
std::int32_t StatusC::totalAtk() const {
    return pw::satAdd(pw::satAdd(pw::satAdd(atk, buffAtk), weaponAtk), questAtk);
}

// The bonus replaces the earlier one, so 0 takes it away. Only the attack total is refreshed;
// health, mana and resistances are left as they are.
void StatusC::setQuestAtk(int bonus) {
    questAtk = bonus;
    addAtk = totalAtk();
}

// ---- Hits -----------------------------------------------------------------------------------

std::string StatusC::OnDamage(int amount, int element) { return hit(amount, element, false); }

std::string StatusC::OnMagicDamage(int amount, int element) { return hit(amount, element, true); }

// The early exits come before any health changes, and the returned text tells the outcome.
// Otherwise defence is subtracted and the element's percentage applied: a physical 50 against def
// 10, addDef 5 and buffDef 5 leaves 30, and an effective of 150 makes that 4500 / 100 = 45.
std::string StatusC::hit(int amount, int element, bool magic) {
    // A dead target hands the amount back as text and loses nothing.
    if (dead) return std::to_string(amount);
    if (dodge) return "Evaded";
    if (immortal) return "Invulnerable";
    // Without this test a roll of 0 would guard a character whose autoGuard is 0.
    if (hiddenStatus.autoGuard >= 1) {
        int r = pw::Random::range(0, 100);
        if (r <= hiddenStatus.autoGuard) return "Guard";
    }
    // Must come before the table is indexed. An unlisted element costs no health and returns an
    // empty text.
    if (element < 0 || element >= int(elementEffective.size())) {
        pw::log::warn("status", "{}: element {} has no entry in elementEffective; hit dropped", object().name(),
                      element);
        return {};
    }
    // Worked in 64 bits, since an amount of 1,000,000 at an effective of 10000 already gives 1e10.
    long long raw = magic ? (long long)amount - mdef - addMdef - buffMdef : (long long)amount - def - addDef - buffDef;
    long long p = raw * elementEffective[size_t(element)].effective;
    // Anything under 100, negatives included, becomes 1 damage, so a hit that gets this far costs
    // health even when the defence exceeds the amount; 250 is cut to 2.
    int damage = p >= 100 ? int(std::min<long long>(p / 100, std::numeric_limits<int>::max())) : 1;

    health = int(std::max<long long>((long long)health - damage, std::numeric_limits<int>::min()));
    if (health <= 0) {
        health = 0;
        // Set before Death() runs, which is why Death() guards itself with m_deathDone and not
        // with dead.
        dead = true;
        if (magic) setEnabled(false);
        Death();
    } else {
        // Only listeners on this very object hear of a hit, and only of one it survives; a fatal
        // hit goes through Death() instead.
        for (StatusListener* l : object().getAll<StatusListener>()) l->statusHurt(*this, damage);
    }
    return std::to_string(damage);
}

// ---- Healing and experience -----------------------------------------------------------------

void StatusC::Heal(int hp, int mp) {
    // The saturating sum keeps a huge hp from wrapping to a negative health before the cap
    // applies. Healing does not clear dead.
    health = std::min(pw::satAdd(health, hp), maxHealth);
    mana = std::min(mana + float(mp), float(maxMana));
}

namespace {
// The component as a listener, or null. Whether a class follows statuses is known per class
// after its first component: a death looks at every component of the scene, and few listen.
StatusListener* asListener(pw::Component& c) {
    // Keyed by the class's type record: one per class in the program, and cheap to hash.
    static std::unordered_map<const std::type_info*, bool> listens;
    // typeid on a reference to a polymorphic object names its actual class, so each concrete
    // component class gets its own entry.
    const std::type_info* type = &typeid(c);
    auto it = listens.find(type);
    if (it == listens.end()) it = listens.emplace(type, dynamic_cast<StatusListener*>(&c) != nullptr).first;
    // The map only answers yes or no. A yes still needs the cast, because the listener part has
    // its own address inside the object.
    return it->second ? dynamic_cast<StatusListener*>(&c) : nullptr;
}

// Never freed: listeners held by statics may end after the other statics of the program.
std::vector<StatusListener*>& listenerRegistry() {
    // Built at the first call, so listeners created during static initialisation already find it.
    static auto* all = new std::vector<StatusListener*>();
    return *all;
}

// Every listener that may follow `s`: those on its own object first, then the others of the
// scene in object order (active objects only). Each listener decides whether it follows this
// status. Only objects that carry a listener are looked into: a scene of thousands of
// components has a few hundred listeners, and a death asks for them several times.
std::vector<StatusListener*> listenersOf(StatusC& s) {
    pw::SceneObject& self = s.object();
    // The object's own listeners are taken here and the object is skipped in the scene loop below;
    // otherwise they would be told twice.
    std::vector<StatusListener*> out = self.getAll<StatusListener>();
    // The objects that carry one, as an open-addressed set of addresses (the scene's objects are
    // many and each is looked up once).
    const auto& all = listenerRegistry();
    // The size is a power of two and at least twice the number of listeners: 300 of them give
    // 1024, as 512 is still below 600. The mask size - 1 depends on the power of two, and the
    // spare room ensures that a probe meets an empty slot and ends.
    std::size_t size = 16;
    while (size < all.size() * 2) size *= 2;
    std::vector<const pw::SceneObject*> carriers(size, nullptr);
    // Drops the low four address bits, which alignment tends to make alike, spreads the rest by
    // multiplication and masks the result into 0..size - 1.
    auto slot = [&](const pw::SceneObject* o) {
        return std::size_t((reinterpret_cast<std::uintptr_t>(o) >> 4) * 0x9E3779B97F4A7C15ull) & (size - 1);
    };
    for (StatusListener* l : all) {
        const pw::Component* c = l->component();
        // A listener that is no component sits on no scene object, so there is no address to
        // enter.
        if (!c) continue;
        const pw::SceneObject* o = &c->object();
        // Steps on, wrapping at the end, to this object's entry or a free slot, so several
        // listeners on one object share one entry.
        std::size_t i = slot(o);
        while (carriers[i] && carriers[i] != o) i = (i + 1) & (size - 1);
        carriers[i] = o;
    }
    auto carries = [&](const pw::SceneObject* o) {
        // Must take the same steps as the insertion above. An empty slot ends the search, which
        // holds because entries are never taken out of this table.
        for (std::size_t i = slot(o); carriers[i]; i = (i + 1) & (size - 1))
            if (carriers[i] == o) return true;
        return false;
    };
    for (const auto& o : pw::engine().objects()) {
        if (o.get() == &self || !carries(o.get())) continue;
        if (o->destroyed() || !o->activeInHierarchy()) continue;
        for (const auto& c : o->components())
            if (!c->destroyed())
                if (StatusListener* l = asListener(*c)) out.push_back(l);
    }
    // The list is built for this one call, so a listener that registers during a callback does not
    // disturb the loop of the caller.
    return out;
}
}  // namespace

StatusListener::StatusListener() {
    // The index that the push below fills. The destructor uses it to find the entry without a
    // search, so the two lines must keep this order.
    m_listenerSlot = listenerRegistry().size();
    listenerRegistry().push_back(this);
}

// Delegates instead of copying: the new listener needs an entry of its own, and with a copied slot
// its destructor would overwrite the entry of the source.
StatusListener::StatusListener(const StatusListener&) : StatusListener() {}

StatusListener::~StatusListener() {
    auto& all = listenerRegistry();
    // The last entry fills the gap: when slot 1 of four ends, the entry of slot 3 moves there,
    // learns its new index, and the tail is dropped. If this is itself the last entry, the moves
    // change nothing. The registry therefore does not keep the order of creation.
    StatusListener* moved = all.back();
    all[m_listenerSlot] = moved;
    moved->m_listenerSlot = m_listenerSlot;
    all.pop_back();
}

const std::vector<StatusListener*>& StatusListener::all() { return listenerRegistry(); }

// Found at the first call and then kept. For a listener that is no component the answer is null,
// and the cast is tried again at each call.
const pw::Component* StatusListener::component() {
    // Found once the listener is whole (its component part does not exist yet while the
    // listener part is built).
    if (!m_component) m_component = dynamic_cast<const pw::Component*>(this);
    return m_component;
}

// Adds and reports, nothing more: the sum is not compared with maxExp here, and LevelUp is a
// separate step. Listeners get the gain as passed in, even if exp stopped at the int limit.
void StatusC::gainEXP(int gain) {
    exp = pw::satAdd(exp, gain);
    for (StatusListener* l : listenersOf(*this)) l->statusGainedExp(*this, gain);
}

// remainingEXP replaces exp outright, with no subtraction here, so the caller must pass what is to
// be left over.
void StatusC::LevelUp(int remainingEXP) {
    level = pw::satAdd(level, 1);
    exp = remainingEXP;
    maxExp = pw::satAdd(maxExp, pw::Random::range(15, 30));
    maxHealth = pw::satAdd(maxHealth, 7);
    maxMana = pw::satAdd(maxMana, 3);
    // Stored before the listeners run, so one that loads the stored statistics on a level-up finds
    // the new ones.
    keys::Level.set(level);
    keys::HP.set(maxHealth);
    keys::MP.set(maxMana);
    keys::Exp.set(exp);
    keys::MaxExp.set(maxExp);
    // Refilled after the maxima have grown: a maxHealth of 100 ends at 107 with health 107.
    health = maxHealth;
    mana = float(maxMana);
    // The dog's needs grow; then the quest plays the level-up show.
    for (StatusListener* l : listenersOf(*this)) l->statusLevelledUp(*this);
    if (GameEvents* events = GameEvents::receiver()) events->levelledUp();
}

// ---- Death ----------------------------------------------------------------------------------

void StatusC::fireDeathTrigger() {
    if (auto* a = object().getInChildren<pw::Animator>()) a->setTrigger("isDead");
}

namespace {
// Each of the three parts is optional. Without this, a corpse that no deathBody replaces would
// keep its collider and motor at work.
void disableBody(pw::SceneObject& o) {
    if (auto* c = o.get<pw::CharacterController>()) c->setEnabled(false);
    if (auto* m = o.get<CharacterMotorC>()) m->setEnabled(false);
    if (auto* b = o.get<pw::BoxCollider>()) b->setEnabled(false);
}
}  // namespace

// Runs the consequences of a death once, whether hit() or a direct call brings it about. The tag
// picks the path: Player, Ally and Enemy tell the listeners, Ally and Enemy also lose their body
// parts, and only Enemy is scored. Any other tag skips all of that but still gets the message, the
// untagging and the deathBody.
void StatusC::Death() {
    // A second call would notify the listeners again and could spawn a second deathBody.
    if (m_deathDone) return;
    m_deathDone = true;
    dead = true;
    health = 0;
    pw::SceneObject& self = object();
    // Kept as a copy, because the object's tag is overwritten below while the scoring still
    // depends on the old one.
    const std::string tag = self.tag();

    if (!sendMsgWhenDead.empty()) self.sendMessage(sendMsgWhenDead);

    // The HUD panel shows the death, a creature's behaviours stop (listeners).
    if (tag == "Player") {
        pw::Input::setCursorLock(false);
        for (StatusListener* l : listenersOf(*this)) l->statusDied(*this, tag);
        fireDeathTrigger();
        if (GameEvents* events = GameEvents::receiver()) events->dogDied();
    } else if (tag == "Ally" || tag == "Enemy") {
        for (StatusListener* l : listenersOf(*this)) l->statusDied(*this, tag);
        disableBody(self);
    }
    // A dead character is out of every search by tag (the wave spawner counts its enemies so).
    self.setTag("Untagged");
    // Scored after the tag is cleared, so a listener counting objects tagged Enemy leaves this one
    // out: with three before the death it finds two.
    if (tag == "Enemy") scoreKill();

    if (deathBody) {
        // The replacement takes its place from this object's transform, so it is made before the
        // object is destroyed.
        pw::instantiate(deathBody, transform().position(), transform().rotation());
        pw::destroy(&self);
    }
}

void StatusC::scoreKill() {
    // The quest counts the kill for a fight quest and takes the experience and the score; then
    // the wave spawner tops up (a listener), with or without a quest.
    setEnabled(false);
    // Death() has already set health to 0, so the event carries maxHealth.
    if (GameEvents* events = GameEvents::receiver())
        events->enemyKilled(object().name(), maxHealth, pw::Random::range(75, 150));
    for (StatusListener* l : listenersOf(*this)) l->enemyKillDone(*this);
}

// ---- Status effects and buffs ---------------------------------------------------------------

void StatusC::ApplyAbnormalStat(int statId, float dur) {
    // Holds back new ailments on whichever character this is called for; routines already running
    // go on, as they do not look at the flag.
    if (WorldFlags::freezePlayer) return;
    switch (statId) {
    // Poison and ice take dur as a count of ticks, cut to a whole number: 4.8 gives 4 ticks, each
    // a wait of 0.7 for poison and 0.8 for ice. Silence, stun and web wait for dur itself.
    case 0: startRoutine(OnPoison(int(dur))); break;
    case 1: startRoutine(OnSilence(dur)); break;
    case 2: startRoutine(OnStun(dur)); break;
    case 3: startRoutine(OnWebbedUp(dur)); break;
    case 4: startRoutine(OnIced(int(dur))); break;
    default: break;
    }
}

// Ids start at 1 here, while the ailments start at 0, and an unknown id does nothing. Buffs roll
// no resistance and are not held back by freezePlayer.
void StatusC::ApplyBuff(int statId, float dur, int amount) {
    switch (statId) {
    case 1: startRoutine(OnBarrier(amount, dur)); break;
    case 2: startRoutine(OnMagicBarrier(amount, dur)); break;
    case 3: startRoutine(OnBrave(amount, dur)); break;
    case 4: startRoutine(OnFaith(amount, dur)); break;
    default: break;
    }
}

// A resist of 30 leaves a chance of 70, so only a roll above 70 shakes the ailment off. At 100 or
// more it is resisted without a roll; at 0 or below the chance is 100 or higher, which no roll
// exceeds.
bool StatusC::resisted(int resist) const {
    int chance = pw::satSub(100, resist);
    if (chance < 1) return true;
    return pw::Random::range(0, 100) > chance;
}

// Returns null when no template is set; removeEffect accepts that, so the routines need no check
// of their own.
pw::SceneObject* StatusC::spawnEffect(const Template& effect) {
    if (!effect) return nullptr;
    return pw::instantiate(effect, transform().position(), transform().rotation(), &object());
}

void StatusC::removeEffect(pw::Ref<pw::SceneObject> effect) {
    if (effect) pw::destroy(effect.get());
}

// Takes 2 percent of the maximum health per tick but never the last point: a maxHealth of 250
// loses 5 a tick and health stops at 1. Clearing poison from elsewhere ends the loop at its next
// test.
pw::Routine StatusC::OnPoison(int hurtTime) {
    // A second poison is dropped while one runs, before any roll, and does not lengthen the first.
    if (poison || resisted(totalResist.poisonResist)) co_return;
    poison = true;
    // Fixed for the whole poisoning, so a maxHealth that changes meanwhile does not alter the
    // ticks.
    const int tick = pw::satMul(maxHealth, 2) / 100;
    int left = hurtTime;
    // A dead character is past poisoning: its health stays at zero.
    while (poison && left > 0 && !dead) {
        pw::Ref<pw::SceneObject> fx = spawnEffect(poisonEffect);
        co_await pw::wait(0.7);
        // Tested again because the character may have died during the wait; the floor of 1 would
        // otherwise give a corpse health.
        if (!dead) health = std::max(pw::satSub(health, tick), 1);
        removeEffect(fx);
        --left;
    }
    poison = false;
}

// The routine only holds the flag and shows the effect for the duration; it blocks no action
// itself.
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
    // Follows each change of the flag, here and at the end of the routine, so the freeze is
    // brought up to date both times.
    refreshFreeze();
    pw::Ref<pw::SceneObject> fx = spawnEffect(stunEffect);
    playPose(stunAnimation);
    co_await pw::wait(dur);
    removeEffect(fx);
    stopPose(stunAnimation);
    stun = false;
    refreshFreeze();
}

// Runs the same course as OnStun but with its own flag, so a web and a stun can overlap and each
// clears only its own.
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

// Rolls no resistance, unlike the other four ailments; only an ice already running turns it away.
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
    // A wandering creature stands still while iced.
    for (StatusListener* l : object().getAll<StatusListener>()) l->statusIced(*this);
    int left = hurtTime;
    while (iced && left >= 1) {
        co_await pw::wait(0.8);
        // A tick hurts only when Popup is set. It goes through OnMagicDamage, so magic defence,
        // dodge and guard all count, and the popup may show "Evaded" instead of a number.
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

// The amount replaces buffDef, and a barrier cast while one runs is dropped: 50 cast over 20
// leaves 20 until the first ends. hit() reads buffDef directly, so the change counts from the next
// physical hit.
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

// Works like OnBarrier on buffMdef, which hit() subtracts from magic damage only. The flags are
// separate, so both barriers can stand together.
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

// buffAtk reaches addAtk only through CalculateStatus, hence the call at both ends. Without the
// second, an atk of 40 with a buff of 10 would still show 50 after the buff is over.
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

// The magic counterpart of OnBrave: buffMatk goes into addMatk, again only through
// CalculateStatus.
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
    // The listeners are asked in turn and the first to return true ends the search, so at most one
    // of them takes the pose.
    if (useMecanim) {
        // The state-machine driver beside the status plays it (a listener on this object).
        for (StatusListener* l : object().getAll<StatusListener>())
            if (l->statusPlaysPose(*this, pose)) break;
    } else {
        playClip(pose);
    }
}

// Stops only what playClip started; with useMecanim nothing is done here.
void StatusC::stopPose(const std::string& pose) {
    if (!useMecanim) stopClip(pose);
}

// A missing model, an empty name or a model without an Animation means no clip and no error. The
// layer is set before the clip starts.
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

// effective is a percentage: 100 leaves the damage as it is, 200 doubles it, and 0 still costs 1
// health through the minimum in hit().
void elem::describe(pw::Describe<elem>& d) {
    d.field("elementName", &elem::elementName);
    d.field("effective", &elem::effective).range(0, 10000);
}

// A negative value counts against the other source when CalculateStatus adds the two: -30 in
// statusResist with 50 in eqResist makes 20.
void Resist::describe(pw::Describe<Resist>& d) {
    d.field("poisonResist", &Resist::poisonResist).range(-1000, 1000);
    d.field("silenceResist", &Resist::silenceResist).range(-1000, 1000);
    d.field("webResist", &Resist::webResist).range(-1000, 1000);
    d.field("stunResist", &Resist::stunResist).range(-1000, 1000);
}

// An autoGuard of 100 or more guards every hit that reaches the roll, since the roll does not go
// beyond 100.
void HiddenStat::describe(pw::Describe<HiddenStat>& d) {
    d.field("doubleJump", &HiddenStat::doubleJump);
    d.field("drainTouch", &HiddenStat::drainTouch).range(0, 1000);
    d.field("autoGuard", &HiddenStat::autoGuard).range(0, 1000);
    d.field("mpReduce", &HiddenStat::mpReduce).range(0, 1000);
}

PW_COMPONENT(StatusC)
