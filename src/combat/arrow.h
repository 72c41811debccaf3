// Arrow: the quest compass arrow's holder; it keeps the quest manager at hand.
#pragma once
#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/reflect.h"


class Arrow : public pw::Component {
public:
    std::int32_t counter = 0;
    pw::Ref<pw::Component> Quests;  // the quest manager (the game events' receiver), found at start-up
    bool temp = false;

    static void describe(pw::Describe<Arrow>& d);
    void start() override;
};
