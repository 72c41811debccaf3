// Sky: the time of day, as a fraction of a day (0 midnight, 0.25 sunrise, 0.5 noon, 0.75 sunset),
// advancing with game time at a configurable rate, and what the renderer lights the world with:
// the sun's direction and colour and the sky's colour at that time. The current time is stored
// every frame under `saveKey` (a float setting) so the next run can restore it.
#pragma once
#include <string>

#include "platform/core/math.h"
#include "platform/core/scene_object.h"

namespace pw {

class Sky : public Component {
public:
    float secondsPerDay = 1440.0f;  // game seconds for a whole day; 0 stops the clock
    bool advance = true;
    std::string saveKey = "DayNightTime";  // empty: not stored
    float sunTilt = 25.0f;  // degrees the sun's path leans towards +Z (north) from straight overhead

    // The first enabled sky on an active object, or nullptr.
    static Sky* main();

    float timeOfDay() const { return m_timeOfDay; }
    // Any value is taken modulo one day (1.25 is 0.25; -0.25 is 0.75).
    void setTimeOfDay(float t);
    // Hours 0..24 of the current time.
    float hours() const { return m_timeOfDay * 24.0f; }

    // Unit vector from the ground towards the sun (below the horizon at night).
    Vec3 sunDirection() const;
    // The sun's light: warm near the horizon, white at noon, 0 below the horizon.
    Color sunColor() const;
    float sunIntensity() const;
    // The sky's colour (background and ambient light).
    Color skyColor() const;
    bool isNight() const { return sunDirection().y < 0; }

    void update() override;
    static void describe(Describe<Sky>& d);

private:
    void SetTimeOfDayOp(float t) { setTimeOfDay(t); }
    float m_timeOfDay = 0.28f;
};

// The time of day (fraction of a day) of the sky on `sky` or its children, or of the scene's main
// sky when `sky` is not set; without a sky, setting does nothing and reading gives `fallback`.
void setSkyTime(const Ref<SceneObject>& sky, float dayFraction);
float skyTime(const Ref<SceneObject>& sky, float fallback);

}  // namespace pw
