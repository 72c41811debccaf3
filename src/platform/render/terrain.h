// Terrain: a height field drawn as a shaded grid. Its heights come from the object's physics
// terrain collider when it has one (size, resolution and heights are then the collider's, read
// when the terrain wakes and on setHeights), else from its own `heights` (row by row, 0..1 of size.y),
// else from gentle generated hills (`hills` > 0), else flat. The object's position is the
// south-west corner; the field spans size.x along +X and size.z along +Z.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/render/material.h"

namespace pw {

class Terrain : public Component {
public:
    Vec3 size{100, 10, 100};     // width, height of a sample of 1, length (metres)
    int resolution = 65;         // samples per side
    std::vector<float> heights;  // resolution x resolution values in 0..1, or empty
    float hills = 0;             // generated relief when `heights` is empty: 0 flat .. 1 rough
    int seed = 1;
    float flatRadius = 0;        // generated hills stay flat this far around the field's centre
    Asset<Material> material;    // texture and tint; vertex colours shade by height and slope
    Color lowColor{0.36f, 0.55f, 0.24f, 1};   // grass in the hollows
    Color highColor{0.55f, 0.62f, 0.34f, 1};  // drier grass up high
    Color steepColor{0.48f, 0.42f, 0.34f, 1}; // earth on slopes

    static void describe(Describe<Terrain>& d);
    void awake() override;
    void onEnable() override;
    void onDisable() override;

    // World height of the drawn surface at a world position (clamped to the field's edges).
    float heightAt(float worldX, float worldZ) const;
    bool covers(float worldX, float worldZ) const;
    // Heights in metres, samples() x samples(), row by row along +Z.
    const std::vector<float>& samples() const { return m_samples; }
    int samplesPerSide() const { return m_side; }
    // Replaces the heights (0..1 of size.y); the drawn mesh follows.
    void setHeights(std::vector<float> normalized);
    // Changes whenever the heights change, so a cached mesh knows to rebuild.
    std::uint64_t version() const { return m_version; }
    // Per-sample vertex colours from height and slope.
    std::vector<Color> sampleColours() const;

private:
    void rebuild();
    std::vector<float> m_samples;
    int m_side = 0;
    std::uint64_t m_version = 0;
};

}  // namespace pw
