/*
 * Both components look up their partner once in start, replacing any value the field held before.
 * Only FoodScript then reacts to anything, playing its clip from the trigger callback.
 */
#include "world/food_script.h"

#include "game/game_events.h"
#include "game/stored_keys.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/physics/collider.h"
#include "platform/core/log.h"

void FoodScript::describe(pw::Describe<FoodScript>& d) { d.field("Eat", &FoodScript::Eat); }

void FoodScript::start() { Eat = get<pw::Animation>(); }

void FoodScript::onTriggerEnter(pw::Collider& other) {
    // The stored quest is read at every entry, so the spot goes quiet as soon as the number
    // changes. Until then each new entry plays the clip again.
    if (!other.object().compareTag("Player") || keys::currentQuest.get() != 0) return;
    if (!Eat) {
        pw::log::warn("world", "FoodScript on \"{}\": no clip player to play", object().name());
        return;
    }
    Eat->play("Kang|IdleB");
}

void Findable::describe(pw::Describe<Findable>& d) {
    d.field("Temp", &Findable::Temp);
    d.field("Quest", &Findable::Quest);
}

void Findable::start() { Quest = dynamic_cast<pw::Component*>(GameEvents::receiver()); }

PW_COMPONENT(FoodScript)
PW_COMPONENT(Findable)
