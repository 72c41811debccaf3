// DamageCarrier: what a creature needs of the damage-carrying objects it spawns. The carrier
// class sits above the creatures (combat/); it implements this so that creature attacks, the
// companions' strikes and the pet summon configure and read carriers without naming it.
#pragma once
#include <string>
#include <vector>

#include "platform/core/scene_object.h"

class DamageCarrier {
public:
    // Fixes the carrier's damage from the attacker's values, its side ("Player" or "Enemy")
    // and who fired it.
    virtual void setCarrier(int atk, int matk, const std::string& tag, pw::SceneObject* owner) = 0;
    // The object that fired the carrier, or null.
    virtual pw::SceneObject* carrierShooter() const = 0;

protected:
    ~DamageCarrier() = default;
};

// Configures the carriers of a freshly spawned attack: those among its children when it has
// any there, else the one on the spawned object itself. Returns how many were set.
int setCarriers(pw::SceneObject& spawned, int atk, int matk, const std::string& tag, pw::SceneObject* owner);
