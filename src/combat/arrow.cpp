#include "combat/arrow.h"

#include "platform/core/engine.h"
#include "quest/quest_manager.h"

void Arrow::describe(pw::Describe<Arrow>& d) {
    d.field("counter", &Arrow::counter);
    d.field("temp", &Arrow::temp);
}

void Arrow::start() {
    Quests = QuestManager::ins ? QuestManager::ins : pw::engine().findObjectOfType<QuestManager>();
    counter = 0;
}

PW_COMPONENT(Arrow)
