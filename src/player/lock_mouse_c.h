// LockMouseC: locks and hides the pointer when its scene starts (mouse look on desktop).
#pragma once
#include "platform/core/component.h"
#include "platform/core/reflect.h"

class LockMouseC : public pw::Component {
public:
    static void describe(pw::Describe<LockMouseC>&) {}
    void start() override;
};
