// Light: the directional sun. It shines along its object's forward axis with its own colours,
// unless `followSky` is set and the scene has a sky (the Sky kit): then the sky's time of day
// sets the sun's direction and colour and the sky colour (dawn, noon, dusk, night).
#pragma once
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

namespace pw {

class Light : public Component {
public:
    Color color{1.0f, 0.96f, 0.88f, 1};
    float intensity = 1.0f;
    Color ambient{0.42f, 0.46f, 0.54f, 1};   // light from the sky on every side
    Color skyColor{0.53f, 0.75f, 0.95f, 1};  // background and distance haze
    bool followSky = true;

    static void describe(Describe<Light>& d);
    void onEnable() override;
    void onDisable() override;
};

// The sun and sky as drawn this frame.
struct Sunlight {
    Vec3 direction{0.3f, -0.8f, 0.5f};  // towards which the light travels (world, normalised)
    Color color{1, 0.96f, 0.88f, 1};
    Color ambient{0.42f, 0.46f, 0.54f, 1};
    Color sky{0.53f, 0.75f, 0.95f, 1};
};

}  // namespace pw
