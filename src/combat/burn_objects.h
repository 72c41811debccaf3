// burnObjects: sets burnable things (tag "CanBurn") on fire when they enter its volume; a burning
// thing turns solid.
#pragma once
#include "platform/core/component.h"
#include "platform/core/loader.h"
#include "platform/core/reflect.h"

class burnObjects : public pw::Component {
public:
    pw::Asset<pw::ObjectTemplate> firePrefab;

    static void describe(pw::Describe<burnObjects>& d);
    void onTriggerEnter(pw::Collider& other) override;
    void touch(pw::SceneObject& other);
};
