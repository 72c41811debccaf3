/*
 * Turns a square grid of height samples into a Bullet height field and answers height and normal
 * queries from the same numbers. HeightMap checks its data, then supplies the given heights or
 * generated waves; prepare() scales them to metres and caches them with the cell sizes, height
 * range and origin. buildShape() hands Bullet a pointer into that cache, so the cached vector must
 * not be reallocated while the shape lives. The queries read the cache too, and take a resolution
 * below 2 to mean that it was not filled yet.
 */
#include "platform/physics/terrain_collider.h"

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <cmath>

#include "platform/core/reflect_json.h"
#include "platform/physics/physics_internal.h"

namespace pw {

namespace {
constexpr int kMaxResolution = 4097;
}

void HeightMap::describe(Describe<HeightMap>& d) {
    d.field("resolution", &HeightMap::resolution).range(2, kMaxResolution);
    d.field("heights", &HeightMap::heights);
    d.field("hills", &HeightMap::hills).range(0, 1);
    d.field("seed", &HeightMap::seed);
}

std::string HeightMap::problem() const {
    if (resolution < 2 || resolution > kMaxResolution)
        return "resolution " + std::to_string(resolution) + " is outside 2.." + std::to_string(kMaxResolution);
    std::size_t want = std::size_t(resolution) * std::size_t(resolution);
    if (!heights.empty() && heights.size() != want)
        return "heights has " + std::to_string(heights.size()) + " values, but a resolution of " +
               std::to_string(resolution) + " needs " + std::to_string(resolution) + " x " + std::to_string(resolution) +
               " = " + std::to_string(want);
    for (float h : heights)
        if (!std::isfinite(h)) return "a height is not a finite number";
    return {};
}

std::vector<float> HeightMap::samples() const {
    if (!heights.empty() || resolution < 2) return heights;
    std::vector<float> out(std::size_t(resolution) * resolution, 0.0f);
    if (hills <= 0) return out;
    // A few crossed waves with phases and frequencies from the seed: smooth, repeatable relief.
    std::uint32_t s = std::uint32_t(seed) * 2654435761u + 12345u;
    // Steps the seeded state and uses its upper 24 bits, which a float holds exactly, so the
    // result lies in 0 up to but not including 1.
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1u << 24);
    };
    struct Wave {
        float fu, fv, pu, pv, amp;
    };
    Wave waves[4];
    float total = 0;
    for (int k = 0; k < 4; ++k) {
        // Each wave has about twice the frequency of the one before and half its amplitude (1,
        // 0.5, 0.25, 0.125, together 1.875).
        float f = float(1 << k) * (1.0f + next());
        waves[k] = {f * (0.7f + 0.6f * next()), f * (0.7f + 0.6f * next()), 6.2831853f * next(), 6.2831853f * next(),
                    1.0f / float(1 << k)};
        total += waves[k].amp;
    }
    for (int j = 0; j < resolution; ++j)
        for (int i = 0; i < resolution; ++i) {
            float u = float(i) / float(resolution - 1), v = float(j) / float(resolution - 1);
            float n = 0;
            for (const Wave& w : waves)
                n += w.amp * std::sin(6.2831853f * w.fu * u + w.pu) * std::cos(6.2831853f * w.fv * v + w.pv);
            // n / total lies in -1..1, so this maps it to 0..hills: with hills 0.4 and n = 0 the
            // height is 0.2.
            out[std::size_t(j) * resolution + i] = std::clamp(hills * (0.5f + 0.5f * n / total), 0.0f, 1.0f);
        }
    return out;
}

void TerrainCollider::describe(Describe<TerrainCollider>& d) {
    d.base<Collider>();
    d.field("size", &TerrainCollider::size);
    d.field("heightMap", &TerrainCollider::heightMap);
}

Collider::ShapeKey TerrainCollider::shapeKey() const {
    return {size.x, size.y, size.z, float(heightMap.resolution), float(heightMap.heights.size()), heightMap.hills,
            float(heightMap.seed), float(isTrigger), 0, 0};
}

bool TerrainCollider::prepare(std::string& why) const {
    why = heightMap.problem();
    // Written as negated comparisons so that NaN is refused too. A size.y of 0 passes and gives a
    // flat field.
    if (why.empty() && (!(size.x > 0) || !(size.z > 0) || !(size.y >= 0))) why = "the size must be positive";
    if (!why.empty()) return false;
    m_resolution = heightMap.resolution;
    m_metres = heightMap.samples();
    for (float& h : m_metres) h *= size.y;
    m_min = *std::min_element(m_metres.begin(), m_metres.end());
    m_max = *std::max_element(m_metres.begin(), m_metres.end());
    // There is one cell fewer than samples: 33 samples over 100 m make 32 cells of 3.125 m.
    m_cellX = size.x / float(m_resolution - 1);
    m_cellZ = size.z / float(m_resolution - 1);
    m_origin = const_cast<TerrainCollider*>(this)->transform().position();
    return true;
}

bool TerrainCollider::buildShape(ShapeBuild& out, const Vec3&, std::string& why) const {
    if (!prepare(why)) return false;
    // A flat field still gets a little thickness, so its box is never empty.
    float top = std::max(m_max, m_min + 1e-3f);
    // Bullet keeps the pointer to the samples and does not copy them. The 1 selects Y as the up
    // axis, and false keeps the diagonal that sample() assumes.
    auto shape = std::make_unique<btHeightfieldTerrainShape>(m_resolution, m_resolution, m_metres.data(), m_min, top, 1, false);
    shape->setLocalScaling(btVector3(m_cellX, 1, m_cellZ));
    out.shape = std::move(shape);
    // Bullet centres the field on its origin, half-way up its height range.
    out.offset = Vec3(size.x * 0.5f, (m_min + top) * 0.5f, size.z * 0.5f);
    out.ignoreRotation = true;
    return true;
}

bool TerrainCollider::covers(float x, float z) const {
    if (m_resolution < 2) return false;
    float u = x - m_origin.x, v = z - m_origin.z;
    return u >= 0 && v >= 0 && u <= size.x && v <= size.z;
}

bool TerrainCollider::sample(float x, float z, float& height, Vec3* normal) const {
    if (m_resolution < 2) return false;
    float u = (x - m_origin.x) / m_cellX, v = (z - m_origin.z) / m_cellZ;
    const float last = float(m_resolution - 1);
    if (!(u >= 0 && v >= 0 && u <= last && v <= last)) return false;
    // On the far edge the index is pulled back to the last cell: with 33 samples u = 32 gives i =
    // 31 and fu = 1, so i + 1 stays inside the row.
    int i = std::min(int(u), m_resolution - 2), j = std::min(int(v), m_resolution - 2);
    float fu = u - float(i), fv = v - float(j);
    const float* row0 = m_metres.data() + std::size_t(j) * m_resolution;
    const float* row1 = row0 + m_resolution;
    float h00 = row0[i], h10 = row0[i + 1], h01 = row1[i], h11 = row1[i + 1];
    float dhdu, dhdv;
    // Two triangles per cell, split along the diagonal from (i + 1, j) to (i, j + 1), as Bullet's field.
    if (fu + fv <= 1.0f) {
        dhdu = h10 - h00;
        dhdv = h01 - h00;
        height = h00 + dhdu * fu + dhdv * fv;
    } else {
        dhdu = h11 - h01;
        dhdv = h11 - h10;
        height = h11 - dhdu * (1.0f - fu) - dhdv * (1.0f - fv);
    }
    height += m_origin.y;
    // The differences are per cell; dividing by the cell size makes them slopes in metres per
    // metre before the normal is formed.
    if (normal) *normal = glm::normalize(Vec3(-dhdu / m_cellX, 1.0f, -dhdv / m_cellZ));
    return true;
}

float TerrainCollider::sampleHeight(float x, float z) const {
    if (m_resolution < 2) return transform().position().y;
    // Points beyond the field take the height of the nearest edge. Should rounding still put the
    // clamped point outside, sample() leaves h at the origin's height.
    float cx = std::clamp(x, m_origin.x, m_origin.x + size.x), cz = std::clamp(z, m_origin.z, m_origin.z + size.z);
    float h = m_origin.y;
    sample(cx, cz, h);
    return h;
}

PW_COMPONENT(TerrainCollider)

}  // namespace pw
