// CameraShake: shakes its object (a camera) by a random offset of its local position that decays
// to nothing over the shake's duration, in real time. The offset is added after lateUpdate, for
// drawing, and taken off again before the next frame, so a follow camera placing itself every
// frame and the game's own reads of the camera's position never see it.
#pragma once
#include <random>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"

namespace pw {

class CameraShake : public Component {
public:
    float defaultAmount = 0.15f;   // world units at the start of a shake
    float defaultDuration = 0.3f;  // seconds
    bool decay = true;             // the amplitude falls linearly to 0 (else it holds until the end)

    // Starts a shake; a stronger or longer one in progress is not cut short by a weaker one.
    void shake(float amount, float duration);
    void shake() { shake(defaultAmount, defaultDuration); }
    bool isShaking() const { return m_remaining > 0; }
    float amplitude() const;
    Vec3 appliedOffset() const { return m_applied; }

    // Shakes the main camera (adding the component when it has none); nothing without one.
    static void shakeMain(float amount, float duration);
    static void shakeMain();

    void onEnable() override;
    void onDisable() override;
    static void describe(Describe<CameraShake>& d);

    // Used by the shake service around drawing.
    void applyOffset(float realDt);
    void removeOffset();

private:
    void ShakeOp() { shake(); }
    float m_amount = 0, m_duration = 0, m_remaining = 0;
    Vec3 m_applied{0}, m_base{0}, m_shaken{0};
    std::minstd_rand m_rng{12345};  // its own numbers, so shaking never shifts the game's random draws
};

class CameraShakeService : public EngineService {
public:
    void beginFrame(float unscaledDt) override;
    void gui() override;
    void add(CameraShake* s);
    void remove(CameraShake* s);

private:
    std::vector<Ref<CameraShake>> m_shakes;
    float m_dt = 0;
};

}  // namespace pw
