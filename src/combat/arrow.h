// Arrow: the quest compass arrow's holder; it keeps the quest manager at hand.
#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/reflect.h"

class QuestManager;

class Arrow : public pw::Component {
public:
    std::int32_t counter = 0;
    pw::Ref<QuestManager> Quests;
    bool temp = false;

    static void describe(pw::Describe<Arrow>& d);
    void start() override;
};
