/*
 * Delivers one attack's damage to the targets its carrier touches. Setting fixes the side, the
 * owner and a rolled total, and contacts use that total without rolling again. A trigger contact
 * reaches touch, which checks the tags, hits the target's StatusC and shows the text it returns,
 * along with the effect and the flinch. That text stays in popDamage, where drain reads the amount
 * to heal the shooter by.
 */
#include "combat/bullet_status_c.h"

#include <charconv>

#include "combat/contact.h"
#include "creatures/ai_friend_c.h"
#include "creatures/ai_set_c.h"
#include "game/game_events.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"
#include "player/damage_popup_c.h"
#include "player/show_enemy_health_c.h"
#include "player/status_c.h"

void BulletStatusC::describe(pw::Describe<BulletStatusC>& d) {
    d.field("damage", &BulletStatusC::damage);
    d.field("damageMax", &BulletStatusC::damageMax);
    d.field("playerAttack", &BulletStatusC::playerAttack);
    d.field("totalDamage", &BulletStatusC::totalDamage);
    d.field("variance", &BulletStatusC::variance);
    d.field("shooterTag", &BulletStatusC::shooterTag);
    d.field("shooter", &BulletStatusC::shooter);
    d.field("Popup", &BulletStatusC::Popup);
    d.field("hitEffect", &BulletStatusC::hitEffect);
    d.field("BurnEffect", &BulletStatusC::BurnEffect);
    d.field("CastEffect", &BulletStatusC::CastEffect);
    d.field("flinch", &BulletStatusC::flinch);
    d.field("penetrate", &BulletStatusC::penetrate);
    d.field("popDamage", &BulletStatusC::popDamage);
    d.field("AttackType", &BulletStatusC::AttackType);
    d.field("element", &BulletStatusC::element);
    d.field("drainHp", &BulletStatusC::drainHp);
}

// Must run before the first contact, since touch needs the tag and the total. AttackType 0 takes
// str as the attack value, any other type takes mag.
void BulletStatusC::Setting(int str, int mag, std::string tag, pw::SceneObject* owner) {
    playerAttack = AttackType == 0 ? str : mag;
    shooterTag = std::move(tag);
    shooter = owner;
    int base = pw::Random::range(damage, damageMax);
    int spread = pw::Random::range(100 - variance, 100 + variance);
    // The spread is a percentage around 100: attack 20 plus base 10 at spread 110 gives 33.
    // Widening before the multiplication keeps the product from overflowing int, and the division
    // drops the fraction.
    totalDamage = int((long long)(playerAttack + base) * spread / 100);
}

void BulletStatusC::start() {
    // Setting ran before this, so the clamp does not change the total already fixed.
    if (variance > 99) variance = 100;
    if (variance < 2) variance = 1;
    Quest = dynamic_cast<pw::Component*>(GameEvents::receiver());
    if (CastEffect)
        if (pw::SceneObject* fx = pw::instantiate(CastEffect)) fx->transform().setPosition(transform().position());
}

void BulletStatusC::onTriggerEnter(pw::Collider& other) {
    if (pw::SceneObject* o = contact::objectOf(other)) touch(*o);
}

namespace {
// Points from the carrier towards the target, so a flinch pushes away from the hit.
pw::Vec3 hitDirection(const pw::SceneObject& target, const pw::Transform& carrier) {
    return pw::normalizeSafe(target.transform().position() - carrier.position());
}
}  // namespace

void BulletStatusC::touch(pw::SceneObject& t) {
    // A carrier that does not penetrate may meet another collider before its destruction takes
    // effect; this flag keeps it from hitting twice.
    if (m_spent) return;
    // The tags must be on opposing sides: a "Player" carrier hits "Enemy" objects, an "Enemy"
    // carrier hits "Player" or "Ally" objects, and other pairs pass without spending the carrier.
    const bool playerSide = shooterTag == "Player" && t.compareTag("Enemy");
    const bool enemySide = shooterTag == "Enemy" && (t.compareTag("Player") || t.compareTag("Ally"));
    if (!playerSide && !enemySide) return;
    const bool targetAlly = t.compareTag("Ally");  // read before the hit: a dead target is retagged

    // A target without a status takes no hit: the contact ends here and the carrier stays.
    StatusC* st = t.get<StatusC>();
    if (!st) return;
    const pw::Vec3 pos = transform().position();
    const pw::Quat rot = transform().rotation();

    if (playerSide) {
        pw::SceneObject* pop = Popup ? pw::instantiate(Popup, t.transform().position(), rot) : nullptr;
        // AttackType picks the same branch here as in Setting. The result is text, either a number
        // or a word such as "Miss", and it serves both the popup and drain.
        popDamage = AttackType == 0 ? st->OnDamage(totalDamage, element) : st->OnMagicDamage(totalDamage, element);
        if (popDamage.empty()) {  // the hit was dropped (no such element): nothing to show
            if (pop) pw::destroy(pop);
            return;
        }
        if (shooter)
            if (auto* show = shooter->get<ShowEnemyHealthC>()) show->GetHP(st->maxHealth, &t, t.name());
        if (pop) {
            auto* text = pop->get<DamagePopupC>();
            if (!text) return;
            text->damage = popDamage;
        }
        if (hitEffect) pw::instantiate(hitEffect, pos, rot);
        if (flinch) {
            pw::Vec3 dir = hitDirection(t, transform());
            if (auto* ai = t.get<AIsetC>()) ai->Flinch(dir);
            t.sendMessage("Flinch", dir);
        }
    } else {
        popDamage = AttackType == 0 ? st->OnDamage(totalDamage, element) : st->OnMagicDamage(totalDamage, element);
        if (popDamage.empty()) return;
        if (Popup) {
            pw::SceneObject* pop = pw::instantiate(Popup, pos, rot);
            auto* text = pop ? pop->get<DamagePopupC>() : nullptr;
            if (!text) return;
            text->damage = popDamage;
        }
        if (hitEffect) pw::instantiate(hitEffect, pos, rot);
        if (flinch) {
            pw::Vec3 dir = hitDirection(t, transform());
            // The dog's attack controller takes its hit reaction from this message (its
            // Flinch operation), once per hit.
            auto* friendAi = t.get<AIfriendC>();
            // Only an ally whose AIfriendC is disabled is left out; a target tagged "Player" gets
            // the message even with that component disabled.
            if (!(targetAlly && friendAi && !friendAi->enabled())) t.sendMessage("Flinch", dir);
        }
    }
    drain();
    // A penetrating carrier stays unspent, so each later contact can deal the same total again.
    if (!penetrate) {
        m_spent = true;
        pw::destroy(&object());
    }
}

// Heals the shooter by drainHp percent of the last hit. It depends on popDamage, so touch calls it
// after the damage is dealt.
void BulletStatusC::drain() {
    if (drainHp < 1 || !shooter) return;
    if (popDamage == "Miss" || popDamage == "Evaded" || popDamage == "Guard" || popDamage == "Invulnerable") return;
    long long dealt = 0;
    auto [end, ec] = std::from_chars(popDamage.data(), popDamage.data() + popDamage.size(), dealt);
    // The whole text must be a number that fits: "45" passes, while "45x" or an overlong number
    // heals nothing.
    if (ec != std::errc() || end != popDamage.data() + popDamage.size()) return;
    // Whole-number division with a floor of 1: 45 dealt at drainHp 10 heals 4, and 5 dealt would
    // give 0 but heals 1.
    int heal = int(std::max<long long>(dealt * drainHp / 100, 1));
    if (Popup) {
        pw::Vec3 at = shooter->transform().position() + pw::Vec3(0, 0.75f, 0);
        if (pw::SceneObject* pop = pw::instantiate(Popup, at, transform().rotation()))
            if (auto* text = pop->get<DamagePopupC>()) {
                text->damage = std::to_string(heal);
                text->fontStyle.textColor = pw::Color(0, 1, 0, 1);
            }
    }
    if (auto* s = shooter->get<StatusC>()) s->Heal(heal, 0);
}

PW_COMPONENT(BulletStatusC)
