/*
 * Gives one attacker's values to a spawned attack; searching child by child keeps the root's own
 * carrier out of the list, so it serves only as fallback.
 */
#include "creatures/damage_carrier.h"

int setCarriers(pw::SceneObject& spawned, int atk, int matk, const std::string& tag, pw::SceneObject* owner) {
    std::vector<DamageCarrier*> among;
    for (pw::Transform* ch : spawned.transform().children())
        for (DamageCarrier* c : ch->object().getAllInChildren<DamageCarrier>(true)) among.push_back(c);
    if (among.empty())
        if (DamageCarrier* own = spawned.get<DamageCarrier>()) among.push_back(own);
    for (DamageCarrier* c : among) c->setCarrier(atk, matk, tag, owner);
    return int(among.size());
}
