// TerrainCollider: a height field. The object's position is the field's south-west corner; it
// spans size.x along +X and size.z along +Z, and a height of 1 in `heightMap` is size.y metres
// above the object. The heights are `resolution` x `resolution` samples, row by row along +Z
// (sample (i, j) at x = i * size.x / (resolution - 1)), or, when none are given, generated hills
// of `hills` (0 flat) from `seed`:
//   "heightMap": {"resolution": 3, "heights": [0, 0, 0,  0, 0.5, 0,  0, 0, 0]}
// Each grid cell is two triangles split along the diagonal from (i + 1, j) to (i, j + 1). The
// terrain ignores its object's rotation and scale.
#pragma once
#include <vector>

#include "platform/physics/collider.h"

namespace pw {

struct HeightMap {
    int resolution = 33;
    std::vector<float> heights;  // resolution * resolution values, or empty
    float hills = 0;             // relief generated when `heights` is empty: 0 flat .. 1 rough
    int seed = 1;

    static void describe(Describe<HeightMap>& d);
    // Empty when the data is sound, else what is wrong with it.
    std::string problem() const;
    // The heights as given, or generated ones (0..1).
    std::vector<float> samples() const;
};

class TerrainCollider : public Collider {
public:
    Size3 size{100, 10, 100};
    HeightMap heightMap;

    static void describe(Describe<TerrainCollider>& d);
    ShapeKey shapeKey() const override;
    bool buildShape(ShapeBuild& out, const Vec3& scale, std::string& why) const override;

    // Surface height and normal at a world position; false outside the field.
    bool sample(float worldX, float worldZ, float& height, Vec3* normal = nullptr) const;
    // World height (clamped to the field's edges).
    float sampleHeight(float worldX, float worldZ) const;
    bool covers(float worldX, float worldZ) const;
    // Heights in metres above the object, resolution() x resolution(), row by row along +Z; valid
    // while the collider is in the world.
    const std::vector<float>& samples() const { return m_metres; }
    int resolution() const { return m_resolution; }
    Vec3 origin() const { return m_origin; }
    float minHeight() const { return m_min; }
    float maxHeight() const { return m_max; }

private:
    friend class PhysicsWorld;
    // Metres, cell sizes and origin from the fields and the object's position.
    bool prepare(std::string& why) const;
    void setOrigin(const Vec3& o) const { m_origin = o; }
    // The data Bullet's shape points into: rebuilt only with the shape.
    mutable std::vector<float> m_metres;
    mutable int m_resolution = 0;
    mutable float m_cellX = 1, m_cellZ = 1, m_min = 0, m_max = 0;
    mutable Vec3 m_origin{0};
};

}  // namespace pw
