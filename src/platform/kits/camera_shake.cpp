/*
 * Moves a camera by a random offset for drawing and puts it back before the next frame's game code
 * runs. The service drives both halves: beginFrame takes the offsets off and keeps the frame's
 * time step, and gui puts new ones on. Components join and leave the service as they are enabled
 * and disabled.
 */
#include "platform/kits/camera_shake.h"

#include <algorithm>

#include "platform/core/reflect_json.h"
#include "platform/ui/camera.h"

namespace pw {

void CameraShake::shake(float amount, float duration) {
    if (duration <= 0 || amount <= 0) return;
    // The running shake survives only if it is both stronger now and has at least as long left. At
    // amplitude 0.2 with 0.5 s left, a request of 0.1 for 0.3 s is dropped, but 0.1 for 0.6 s
    // replaces it.
    if (amplitude() > amount && m_remaining >= duration) return;
    m_amount = amount;
    m_duration = duration;
    m_remaining = duration;
}

float CameraShake::amplitude() const {
    if (m_remaining <= 0 || m_duration <= 0) return 0;
    return decay ? m_amount * (m_remaining / m_duration) : m_amount;
}

void CameraShake::shakeMain(float amount, float duration) {
    Camera* cam = Camera::main();
    if (!cam) return;
    CameraShake* s = cam->get<CameraShake>();
    if (!s) s = cam->object().add<CameraShake>();
    s->shake(amount, duration);
}

void CameraShake::shakeMain() {
    Camera* cam = Camera::main();
    if (!cam) return;
    CameraShake* s = cam->get<CameraShake>();
    if (!s) s = cam->object().add<CameraShake>();
    s->shake();
}

void CameraShake::applyOffset(float dt) {
    removeOffset();
    if (m_remaining <= 0) return;
    // Time is taken off before the amplitude is read, so the step that uses up the shake leaves
    // the camera unmoved.
    m_remaining = std::max(0.0f, m_remaining - dt);
    float a = amplitude();
    if (a <= 0) return;
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    // Points are drawn from a cube until one falls inside the unit ball, so the offset is never
    // longer than the amplitude and no direction is favoured.
    Vec3 v;
    do v = Vec3(u(m_rng), u(m_rng), u(m_rng));
    while (glm::dot(v, v) > 1.0f);
    m_applied = v * a;
    m_base = transform().localPosition();
    m_shaken = m_base + m_applied;
    transform().setLocalPosition(m_shaken);
}

void CameraShake::removeOffset() {
    if (m_applied == Vec3(0)) return;
    // Untouched since the shake moved it: back exactly where it stood (adding and subtracting
    // the offset would drift by rounding, frame after frame).
    Vec3 now = transform().localPosition();
    transform().setLocalPosition(now == m_shaken ? m_base : now - m_applied);
    m_applied = Vec3(0);
}

void CameraShake::onEnable() { Engine::current().service<CameraShakeService>().add(this); }

void CameraShake::onDisable() {
    // The offset comes off before leaving the list, since the service would no longer do it.
    removeOffset();
    Engine::current().service<CameraShakeService>().remove(this);
}

void CameraShake::describe(Describe<CameraShake>& d) {
    d.field("defaultAmount", &CameraShake::defaultAmount);
    d.field("defaultDuration", &CameraShake::defaultDuration);
    d.field("decay", &CameraShake::decay);
    d.op("Shake", &CameraShake::ShakeOp);
}

PW_COMPONENT(CameraShake)

void CameraShakeService::beginFrame(float dt) {
    m_dt = dt;
    for (auto& s : m_shakes)
        if (s) s->removeOffset();
}

void CameraShakeService::gui() {
    std::erase_if(m_shakes, [](const Ref<CameraShake>& s) { return !s; });
    for (auto& s : m_shakes) s->applyOffset(m_dt);
}

void CameraShakeService::add(CameraShake* s) { m_shakes.push_back(Ref<CameraShake>(s)); }

void CameraShakeService::remove(CameraShake* s) {
    std::erase_if(m_shakes, [s](const Ref<CameraShake>& r) { return !r || r.get() == s; });
}

}  // namespace pw
