#include "presentation/up_down_object_c.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/transform.h"
#include "platform/core/reflect_json.h"

void UpDownObjectC::describe(pw::Describe<UpDownObjectC>& d) {
    d.field("moveX", &UpDownObjectC::moveX);
    d.field("moveY", &UpDownObjectC::moveY);
    d.field("moveZ", &UpDownObjectC::moveZ);
    d.field("wait", &UpDownObjectC::wait);
    d.field("duration", &UpDownObjectC::duration);
}

double UpDownObjectC::travelAt(double elapsed, double duration) {
    if (!(duration > 0) || !std::isfinite(elapsed)) return 0;
    const double p = std::fmod(elapsed, 2 * duration);
    return p <= duration ? p : 2 * duration - p;
}

void UpDownObjectC::update() {
    m_elapsed += pw::Time::deltaTime();
    const double travel = travelAt(m_elapsed, duration);
    // Only the change since last frame is applied, along the axes the object has now, so a
    // spinning object bobs along its own turning axes.
    const float step = float(travel - m_travel);
    m_travel = travel;
    transform().translate(pw::Vec3(moveX, moveY, moveZ) * step, pw::Space::Self);
    wait = duration > 0 ? float(std::fmod(m_elapsed, double(duration))) : 0.0f;
}

PW_COMPONENT(UpDownObjectC)
