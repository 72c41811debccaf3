// BulletStatusC: the damage carrier of an attack. The shooter creates the carrier's template and
// calls Setting at once, which fixes the total damage; when the carrier's trigger volume meets a
// character of the other side it hits that character's StatusC, shows the result as floating
// text, spawns the hit effect, makes the target flinch, lets the shooter drain health and
// removes itself unless it penetrates. A carrier that does not penetrate hits one target only:
// its removal waits for the end of the frame, so it ignores every contact after its hit (the
// physics service delivers a step's trigger enters ordered by the colliders' handles, so which
// contact comes first is the same in every run).
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"
#include "creatures/damage_carrier.h"
#include "platform/core/scene_object.h"


class BulletStatusC : public pw::Component, public DamageCarrier {
public:
    using Template = pw::Asset<pw::ObjectTemplate>;

    std::int32_t damage = 10;     // random base damage, from damage (included)...
    std::int32_t damageMax = 20;  // ...to damageMax (excluded)
    std::int32_t playerAttack = 5;
    std::int32_t totalDamage = 0;  // what a hit deals (set by Setting)
    std::int32_t variance = 15;    // percent spread of the total
    std::string shooterTag = "Player";  // the shooter's side: "Player" or "Enemy"
    pw::Ref<pw::SceneObject> shooter;
    Template Popup;       // floating text (DamagePopupC)
    Template hitEffect;
    Template BurnEffect;
    Template CastEffect;  // spawned where the carrier starts
    bool flinch = false;
    bool penetrate = false;  // survives its hits
    std::string popDamage;   // result text of the last hit
    std::int32_t AttackType = 0;  // 0 physical (OnDamage), otherwise magic (OnMagicDamage)
    std::int32_t element = 0;     // index into the target's elementEffective
    pw::Ref<pw::Component> Quest;  // the quest manager (the game events' receiver), found at start-up
    std::int32_t drainHp = 0;  // percent of the damage dealt the shooter regains

    static void describe(pw::Describe<BulletStatusC>& d);

    // Configures the carrier right after its creation: attack values, side and shooter.
    void Setting(int str, int mag, std::string tag, pw::SceneObject* owner);
    // The same for creatures and companions, which see the carrier as a DamageCarrier.
    void setCarrier(int atk, int matk, const std::string& tag, pw::SceneObject* owner) override {
        Setting(atk, matk, tag, owner);
    }
    pw::SceneObject* carrierShooter() const override { return shooter.get(); }

    void start() override;
    void onTriggerEnter(pw::Collider& other) override;

    // The carrier's volume met `other`.
    void touch(pw::SceneObject& other);

private:
    void drain();

    bool m_spent = false;  // a carrier that does not penetrate has made its one hit
};
