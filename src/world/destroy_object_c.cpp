/*
 * Three timed ways to be rid of an object: destroy it after a countdown that can be paused, switch
 * it off after a delay, or destroy it after a set time. In the first, update() runs the countdown
 * and calls DestroyMe(), which does not destroy at once but schedules the removal as a routine.
 */
#include "world/destroy_object_c.h"

#include "platform/core/engine.h"
#include "platform/core/object_copy.h"
#include "platform/core/reflect_json.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"

void DestroyObjectC::describe(pw::Describe<DestroyObjectC>& d) {
    d.field("duration", &DestroyObjectC::duration).range(0, 1e6);
    d.field("DestroyEffect", &DestroyObjectC::DestroyEffect);
    d.field("c_time", &DestroyObjectC::c_time);
    d.field("destroying", &DestroyObjectC::destroying);
    d.op("DestroyEnemy", &DestroyObjectC::DestroyEnemy);
    d.op("DestroyMe", &DestroyObjectC::DestroyMe);
}

void DestroyObjectC::start() {
    c_time = 0;
    destroying = true;
}

void DestroyObjectC::update() {
    if (!destroying) return;
    c_time += pw::Time::deltaTime();
    if (c_time < duration) return;
    destroying = false;
    DestroyMe();
}

// Both calls reset the clock. With duration 10 and a meal begun at 7 seconds, the full 10 seconds
// run again once the meal ends.
void DestroyObjectC::DestroyEnemy(bool now) {
    c_time = 0;
    destroying = now;
    // Being eaten: a removal already on its way waits for the meal's end as well.
    if (!now && m_removal) {
        stopRoutine(m_removal);
        m_removal = {};
    }
}

void DestroyObjectC::DestroyMe() {
    // Dropping the pending removal first keeps a single one alive, so a repeated call restarts the
    // wait.
    stopRoutine(m_removal);
    if (DestroyEffect) {
        if (const pw::Prototype* fx = pw::prototypeOf(*DestroyEffect))
            pw::instantiate(DestroyEffect, transform().position(), fx->root().transform().localRotation());
        // The object stays for 3 more seconds beside its effect, with its box no longer colliding.
        if (auto* box = get<pw::BoxCollider>()) box->setEnabled(false);
        m_removal = startRoutine(RemoveAfter(3.0f));
        return;
    }
    if (object().compareTag("DeathBody"))
        if (auto* rb = get<pw::Rigidbody>()) {
            // A kinematic body ignores gravity, so both settings are needed for the carcass to
            // fall.
            rb->isKinematic = false;
            rb->useGravity = true;
            m_removal = startRoutine(RemoveAfter(5.0f));
            return;
        }
    // The plain case waits `duration` once more after the countdown: with 10, the object goes
    // about 20 seconds after start-up.
    m_removal = startRoutine(RemoveAfter(duration));
}

pw::Routine DestroyObjectC::RemoveAfter(float seconds) {
    co_await pw::wait(seconds);
    pw::destroy(&object());
}

void DeactivateAfterTime::describe(pw::Describe<DeactivateAfterTime>& d) {
    d.field("DeactiveTime", &DeactivateAfterTime::DeactiveTime).range(0, 1e6);
}

void DeactivateAfterTime::start() { startRoutine(Deactivate()); }

pw::Routine DeactivateAfterTime::Deactivate() {
    co_await pw::wait(DeactiveTime);
    // Switched off rather than destroyed, so the object can be switched on again.
    object().setActive(false);
}

void SelfDestruct::describe(pw::Describe<SelfDestruct>& d) {
    d.field("selfdestruct_in", &SelfDestruct::selfdestruct_in).range(0, 1e6);
}

void SelfDestruct::start() {
    if (selfdestruct_in != 0.0f) pw::destroy(&object(), selfdestruct_in);
}

PW_COMPONENT(DestroyObjectC)
PW_COMPONENT(DeactivateAfterTime)
PW_COMPONENT(SelfDestruct)
