/*
 * Looks up the game events' receiver once at start-up; Quests stays null unless it is a component.
 */
#include "combat/arrow.h"

#include "game/game_events.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"

void Arrow::describe(pw::Describe<Arrow>& d) {
    d.field("counter", &Arrow::counter);
    d.field("temp", &Arrow::temp);
}

void Arrow::start() {
    Quests = dynamic_cast<pw::Component*>(GameEvents::receiver());
    counter = 0;
}

PW_COMPONENT(Arrow)
