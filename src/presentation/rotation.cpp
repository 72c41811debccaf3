/*
 * Turns the object while a countdown runs, then spends one update without turning to change the
 * speed and reload the countdown.
 */
#include "presentation/rotation.h"

#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/core/reflect_json.h"

void Rotation::describe(pw::Describe<Rotation>& d) {
    d.field("rotationSpeed", &Rotation::rotationSpeed);
    d.field("isbool", &Rotation::isbool);
    d.field("time", &Rotation::time);
    d.field("temp", &Rotation::temp);
}

// The leg length has to be kept before the first update, because `time` itself is counted down.
void Rotation::start() { temp = time; }

void Rotation::update() {
    const float dt = pw::Time::deltaTime();
    if (time > 0) {
        transform().rotate(rotationSpeed * dt, pw::Space::Self);
        time -= dt;
        return;
    }
    if (isbool) {
        rotationSpeed = -rotationSpeed;
    } else {
        isbool = true;
        rotationSpeed = 3.0f * rotationSpeed;
    }
    time = temp;
}

PW_COMPONENT(Rotation)
