// The primitive meshes: sizes as content expects them, and faces that point outwards.
#include <gtest/gtest.h>

#include "platform/render/mesh_data.h"

using namespace pw;

namespace {

TEST(MeshData, PrimitivesHaveTheirAuthoredSizesAndFaceOutwards) {
    struct Case { MeshId id; Vec3 min, max; };
    for (Case c : {Case{MeshId::Box, Vec3(-0.5f), Vec3(0.5f)}, Case{MeshId::Sphere, Vec3(-0.5f), Vec3(0.5f)},
                   Case{MeshId::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                   Case{MeshId::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                   Case{MeshId::Plane, {-5, 0, -5}, {5, 0, 5}}, Case{MeshId::Cone, Vec3(-0.5f), Vec3(0.5f)},
                   Case{MeshId::Disc, {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}}}) {
        MeshData m = makeMesh(c.id);
        ASSERT_FALSE(m.indices.empty());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(m.boundsMin[k], c.min[k], 1e-3f) << int(c.id);
            EXPECT_NEAR(m.boundsMax[k], c.max[k], 1e-3f) << int(c.id);
        }
        for (const Vertex& v : m.vertices) EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-3f);
        // Every closed shape is convex around its centre: a face's winding normal points away.
        if (c.id == MeshId::Plane || c.id == MeshId::Disc) continue;
        int inward = 0;
        for (std::size_t t = 0; t < m.indices.size(); t += 3) {
            Vec3 a = m.vertices[m.indices[t]].position, b = m.vertices[m.indices[t + 1]].position,
                 d = m.vertices[m.indices[t + 2]].position;
            Vec3 n = glm::cross(b - a, d - a);
            if (glm::length(n) < 1e-9f) continue;  // the poles' slivers
            if (glm::dot(n, (a + b + d) / 3.0f) < 0) ++inward;
        }
        EXPECT_EQ(inward, 0) << int(c.id);
    }
}

TEST(MeshData, HeightGridFollowsTheSamplesAndSlopes) {
    // A ramp rising 1 m per metre along +X.
    std::vector<float> h = {0, 1, 2, 0, 1, 2};
    MeshData m = makeHeightGrid(h, 3, 2, Vec2(1, 1));
    ASSERT_EQ(m.vertices.size(), 6u);
    EXPECT_EQ(m.indices.size(), 2u * 2 * 3);
    EXPECT_EQ(m.vertices[5].position, Vec3(2, 2, 1));
    Vec3 n = m.vertices[1].normal;
    EXPECT_NEAR(n.x, -std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(n.y, std::sqrt(0.5f), 1e-4f);
    // Too few samples: nothing to draw rather than a read past the end.
    EXPECT_TRUE(makeHeightGrid({0, 1}, 3, 2, Vec2(1)).vertices.empty());
}

}  // namespace
