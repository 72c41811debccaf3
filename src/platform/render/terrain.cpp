/*
 * Turns a terrain's settings into a square grid of heights in metres and answers questions about
 * that grid. rebuild() fills m_samples and m_side from the collider, the given heights or
 * generated noise, in that order of preference, and runs on awake and again from setHeights.
 * heightAt and sampleColours read only the finished grid, so changing a field such as hills or
 * seed has no effect on them until the next rebuild. Each rebuild raises m_version, while onEnable
 * and onDisable add the terrain to RenderWorld and take it off.
 */
#include "platform/render/terrain.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/render/render_world.h"
#include "platform/physics/terrain_collider.h"

namespace pw {

namespace {
// Smooth value noise: a few octaves of interpolated hashed lattice values.
float hash(int x, int z, int seed) {
    // Unsigned arithmetic wraps, so negative lattice coordinates are well defined. The same x, z
    // and seed give the same value, from 0 to 1 in 65536 steps.
    std::uint32_t h = std::uint32_t(x) * 374761393u + std::uint32_t(z) * 668265263u + std::uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return float((h ^ (h >> 16)) & 0xffff) / 65535.0f;
}
float smoothNoise(float x, float z, int seed) {
    int xi = int(std::floor(x)), zi = int(std::floor(z));
    float fx = x - float(xi), fz = z - float(zi);
    // Easing flattens the blend at both ends, so no crease shows along lattice lines: 0.25 becomes
    // 0.0625 * 2.5 = 0.156.
    fx = fx * fx * (3 - 2 * fx);
    fz = fz * fz * (3 - 2 * fz);
    float a = hash(xi, zi, seed), b = hash(xi + 1, zi, seed), c = hash(xi, zi + 1, seed), d = hash(xi + 1, zi + 1, seed);
    return (a * (1 - fx) + b * fx) * (1 - fz) + (c * (1 - fx) + d * fx) * fz;
}
}  // namespace

void Terrain::describe(Describe<Terrain>& d) {
    d.field("size", &Terrain::size);
    d.field("resolution", &Terrain::resolution).range(2, 1025);
    d.field("heights", &Terrain::heights);
    d.field("hills", &Terrain::hills).range(0, 1);
    d.field("seed", &Terrain::seed);
    d.field("flatRadius", &Terrain::flatRadius).range(0, 100000);
    d.field("material", &Terrain::material);
    d.field("lowColor", &Terrain::lowColor);
    d.field("highColor", &Terrain::highColor);
    d.field("steepColor", &Terrain::steepColor);
}

void Terrain::awake() { rebuild(); }

void Terrain::onEnable() { engine().service<RenderWorld>().add(*this); }

void Terrain::onDisable() {
    if (auto* w = engine().findService<RenderWorld>()) w->remove(*this);
}

void Terrain::setHeights(std::vector<float> normalized) {
    heights = std::move(normalized);
    rebuild();
}

void Terrain::rebuild() {
    // The ground the creatures walk on is the ground drawn.
    if (const TerrainCollider* tc = get<TerrainCollider>(); tc && tc->heightMap.problem().empty()) {
        // The collider's values overwrite the component's own fields, so heights passed to
        // setHeights are replaced here while a valid collider is present.
        size = tc->size;
        resolution = tc->heightMap.resolution;
        heights = tc->heightMap.samples();
    }
    // Values set from code or by the collider need not have gone through the described range, and
    // the divisions by n - 1 below need at least two samples.
    const int n = std::clamp(resolution, 2, 1025);
    const std::size_t count = std::size_t(n) * std::size_t(n);
    m_side = n;
    m_samples.assign(count, 0.0f);
    if (!heights.empty()) {
        if (heights.size() != count)
            log::warn("render", "Terrain {}: {} heights given for {} x {} samples; the rest are flat",
                      object().name(), heights.size(), n, n);
        // Heights become metres here: 0.5 with a size.y of 10 gives 5. Surplus values are ignored.
        for (std::size_t i = 0; i < count && i < heights.size(); ++i) m_samples[i] = heights[i] * size.y;
    } else if (hills > 0) {
        for (int z = 0; z < n; ++z)
            for (int x = 0; x < n; ++x) {
                // One noise cell covers 40 m, so a 100 m field spans 2.5 cells. The three octave
                // weights add up to 1, which keeps h within 0..1.
                float u = float(x) / float(n - 1) * size.x / 40.0f, v = float(z) / float(n - 1) * size.z / 40.0f;
                float h = 0.6f * smoothNoise(u, v, seed) + 0.3f * smoothNoise(u * 2.3f, v * 2.3f, seed + 7) +
                          0.1f * smoothNoise(u * 5.1f, v * 5.1f, seed + 13);
                // Villages sit on level ground: the relief ramps in over 20 m past flatRadius.
                float dx = (float(x) / float(n - 1) - 0.5f) * size.x, dz = (float(z) / float(n - 1) - 0.5f) * size.z;
                // Squaring the ramp below softens its start: with flatRadius 10, a point 20 m from
                // the centre has ramp 0.5 and gets a quarter of its relief.
                float ramp = std::clamp((std::hypot(dx, dz) - flatRadius) / 20.0f, 0.0f, 1.0f);
                m_samples[std::size_t(z) * std::size_t(n) + std::size_t(x)] = h * hills * size.y * ramp * ramp;
            }
    }
    // Must follow every change to m_samples, since cached meshes compare this number.
    ++m_version;
}

bool Terrain::covers(float worldX, float worldZ) const {
    Vec3 o = transform().position();
    return worldX >= o.x && worldZ >= o.z && worldX <= o.x + size.x && worldZ <= o.z + size.z;
}

float Terrain::heightAt(float worldX, float worldZ) const {
    Vec3 o = transform().position();
    if (m_side < 2) return o.y;
    float fx = std::clamp((worldX - o.x) / size.x, 0.0f, 1.0f) * float(m_side - 1);
    float fz = std::clamp((worldZ - o.z) / size.z, 0.0f, 1.0f) * float(m_side - 1);
    // The far edge belongs to the last cell: with 65 samples, fx = 64 gives x0 = 63 and tx = 1, so
    // x0 + 1 stays inside the grid.
    int x0 = std::min(int(fx), m_side - 2), z0 = std::min(int(fz), m_side - 2);
    float tx = fx - float(x0), tz = fz - float(z0);
    auto at = [&](int x, int z) { return m_samples[std::size_t(z) * std::size_t(m_side) + std::size_t(x)]; };
    // On the plane of the cell's triangle (split as the mesh and the physics field are).
    float h;
    // Both planes agree on the diagonal tx + tz = 1, so the surface has no step there. With near
    // corner 0, +X corner 4 and +Z corner 8, tx = tz = 0.25 gives 0 + 1 + 2 = 3.
    if (tx + tz <= 1.0f) h = at(x0, z0) + (at(x0 + 1, z0) - at(x0, z0)) * tx + (at(x0, z0 + 1) - at(x0, z0)) * tz;
    else h = at(x0 + 1, z0 + 1) - (at(x0 + 1, z0 + 1) - at(x0, z0 + 1)) * (1 - tx) - (at(x0 + 1, z0 + 1) - at(x0 + 1, z0)) * (1 - tz);
    return o.y + h;
}

std::vector<Color> Terrain::sampleColours() const {
    std::vector<Color> out(m_samples.size());
    if (m_side < 2) return out;
    const float cellX = size.x / float(m_side - 1), cellZ = size.z / float(m_side - 1);
    float lo = m_samples[0], hi = m_samples[0];
    for (float h : m_samples) lo = std::min(lo, h), hi = std::max(hi, h);
    // The floor keeps a completely flat field from dividing by zero.
    const float span = std::max(hi - lo, 1e-4f);
    auto at = [&](int x, int z) {
        x = std::clamp(x, 0, m_side - 1);
        z = std::clamp(z, 0, m_side - 1);
        return m_samples[std::size_t(z) * std::size_t(m_side) + std::size_t(x)];
    };
    for (int z = 0; z < m_side; ++z)
        for (int x = 0; x < m_side; ++x) {
            float h = at(x, z);
            float slope = std::hypot((at(x + 1, z) - at(x - 1, z)) / (2 * cellX), (at(x, z + 1) - at(x, z - 1)) / (2 * cellZ));
            // Patches of lighter and darker grass, so level ground does not look painted.
            float patch = smoothNoise(float(x) * cellX / 6.0f, float(z) * cellZ / 6.0f, seed + 31);
            // Height counts for more than the noise: halfway up with patch 0.5 gives 0.325 + 0.25
            // - 0.1 = 0.475, nearly an even mix.
            Color c = glm::mix(lowColor, highColor, std::clamp(0.65f * (h - lo) / span + 0.5f * patch - 0.1f, 0.0f, 1.0f));
            // Earth starts to show at a slope of 0.35 and covers the grass from 0.85; a slope of
            // 0.6 is half and half.
            c = glm::mix(c, steepColor, std::clamp((slope - 0.35f) * 2.0f, 0.0f, 1.0f));
            out[std::size_t(z) * std::size_t(m_side) + std::size_t(x)] = c;
        }
    return out;
}

PW_COMPONENT(Terrain)

}  // namespace pw
