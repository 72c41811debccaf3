/*
 * Builds triangle meshes on the CPU from parametric shapes and from height samples. Each generator
 * writes vertices with their normals and lists triangles without regard to winding;
 * orientTriangles then flips those that disagree with their normals, and computeBounds measures
 * the result. makeMesh and makeHeightGrid run these two steps last, so a new generator has to get
 * its normals right but not its index order.
 */
#include "platform/render/mesh_data.h"

#include <cmath>

namespace pw {

namespace {

constexpr float kPi = 3.14159265358979f;

// Makes every triangle face the way its vertex normals point, so the generators below need not
// track winding by hand.
void orientTriangles(MeshData& m) {
    for (std::size_t t = 0; t + 2 < m.indices.size(); t += 3) {
        const Vertex& a = m.vertices[m.indices[t]];
        const Vertex& b = m.vertices[m.indices[t + 1]];
        const Vertex& c = m.vertices[m.indices[t + 2]];
        // The cross product points to the side from which a, b, c run counter-clockwise. If it
        // opposes the summed vertex normals, swapping two indices reverses the triangle; a
        // zero-area triangle gives 0 and stays as it is.
        Vec3 n = glm::cross(b.position - a.position, c.position - a.position);
        if (glm::dot(n, a.normal + b.normal + c.normal) < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
    }
}

// The corners must go round the quad in order, either way, because the split runs along the
// diagonal from a to c.
void addQuad(MeshData& m, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
    m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
}

// Faces do not share corners: 6 x 4 = 24 vertices, so each corner can carry the flat normal of its
// own face.
MeshData box() {
    MeshData m;
    const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const Vec3& n : normals) {
        // Two axes spanning the face.
        Vec3 u = std::abs(n.y) > 0.5f ? Vec3(1, 0, 0) : Vec3(0, 1, 0);
        // u must not be parallel to n or this product would be zero, which is why the top and
        // bottom faces use X instead of Y.
        Vec3 v = glm::cross(n, u);
        auto base = std::uint32_t(m.vertices.size());
        const Vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const Vec2& c : corners)
            m.vertices.push_back({n * 0.5f + u * (c.x * 0.5f) + v * (c.y * 0.5f), n, (c + 1.0f) * 0.5f});
        addQuad(m, base, base + 1, base + 2, base + 3);
    }
    return m;
}

// Rings from the top pole down, each given by its polar angle and a vertical offset; consecutive
// rings are joined. A sphere is one run of rings; a capsule repeats the equator with two offsets.
MeshData rings(const std::vector<std::pair<float, float>>& ringList, int segments, float radius) {
    // Needs at least two rings, since the v coordinate divides by the ring count less one.
    MeshData m;
    for (std::size_t i = 0; i < ringList.size(); ++i) {
        auto [phi, yOffset] = ringList[i];
        // The last column repeats the first position with u = 1 instead of 0; without it the final
        // strip would run the texture backwards across the whole width.
        for (int j = 0; j <= segments; ++j) {
            float theta = 2 * kPi * float(j) / float(segments);
            Vec3 n(std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta));
            m.vertices.push_back({n * radius + Vec3(0, yOffset, 0), n,
                                  {float(j) / float(segments), float(i) / float(ringList.size() - 1)}});
        }
    }
    const auto stride = std::uint32_t(segments + 1);
    for (std::uint32_t i = 0; i + 1 < ringList.size(); ++i)
        for (std::uint32_t j = 0; j < std::uint32_t(segments); ++j) {
            // With 16 segments the stride is 17, so ring 1, column 0 gives a = 17, b = 18, c = 35,
            // d = 34. At a pole the ring shrinks to a point and one triangle of each quad has
            // practically no area.
            std::uint32_t a = i * stride + j, b = a + 1, c = a + stride + 1, d = a + stride;
            addQuad(m, a, b, c, d);
        }
    return m;
}

// Eleven rings in steps of 18 degrees, from phi = 0 at the top to pi at the bottom.
MeshData sphere() {
    const int r = 10;
    std::vector<std::pair<float, float>> list;
    for (int i = 0; i <= r; ++i) list.push_back({kPi * float(i) / float(r), 0.0f});
    return rings(list, 16, 0.5f);
}

MeshData capsule() {
    const int half = 5;
    std::vector<std::pair<float, float>> list;
    for (int i = 0; i <= half; ++i) list.push_back({0.5f * kPi * float(i) / float(half), 0.5f});
    // This run starts at the equator again, 1 lower than the last ring of the upper half. Joining
    // the two gives the straight wall, and the whole reaches from y = 1 to y = -1.
    for (int i = 0; i <= half; ++i) list.push_back({0.5f * kPi + 0.5f * kPi * float(i) / float(half), -0.5f});
    return rings(list, 16, 0.5f);
}

// A cylinder-like solid from a bottom radius to a top radius, with flat caps.
MeshData lathe(float bottomY, float topY, float bottomR, float topR, int segments) {
    // topY must differ from bottomY, as the slope divides by the height. The cone has slope (0.5 -
    // 0) / 1 = 0.5, so its side normals rise 0.5 for each 1 outwards.
    MeshData m;
    // Side: the normal leans outwards by the slope.
    float slope = (bottomR - topR) / (topY - bottomY);
    for (int j = 0; j <= segments; ++j) {
        float theta = 2 * kPi * float(j) / float(segments);
        Vec3 dir(std::sin(theta), 0, std::cos(theta));
        Vec3 n = glm::normalize(dir + Vec3(0, slope, 0));
        float u = float(j) / float(segments);
        m.vertices.push_back({dir * bottomR + Vec3(0, bottomY, 0), n, {u, 0}});
        m.vertices.push_back({dir * topR + Vec3(0, topY, 0), n, {u, 1}});
    }
    // Side vertices alternate bottom (even) and top (odd), so strip 0 joins 0, 2, 3 and 1.
    for (std::uint32_t j = 0; j < std::uint32_t(segments); ++j) addQuad(m, 2 * j, 2 * j + 2, 2 * j + 3, 2 * j + 1);
    auto cap = [&](float y, float r, Vec3 n) {
        // A radius of zero, as at the tip of the cone, needs no cap.
        if (r <= 0) return;
        // The cap has its own rim vertices because its flat normal differs from that of the side.
        auto centre = std::uint32_t(m.vertices.size());
        m.vertices.push_back({Vec3(0, y, 0), n, {0.5f, 0.5f}});
        for (int j = 0; j <= segments; ++j) {
            float theta = 2 * kPi * float(j) / float(segments);
            Vec3 dir(std::sin(theta), 0, std::cos(theta));
            m.vertices.push_back({dir * r + Vec3(0, y, 0), n, {0.5f + dir.x * 0.5f, 0.5f + dir.z * 0.5f}});
        }
        for (std::uint32_t j = 0; j < std::uint32_t(segments); ++j)
            m.indices.insert(m.indices.end(), {centre, centre + 1 + j, centre + 2 + j});
    };
    cap(bottomY, bottomR, {0, -1, 0});
    cap(topY, topR, {0, 1, 0});
    return m;
}

MeshData plane() {
    MeshData m;
    const int n = 10;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x)
            m.vertices.push_back({{float(x) - 5.0f, 0, float(z) - 5.0f}, {0, 1, 0}, {float(x) / n, float(z) / n}});
    for (std::uint32_t z = 0; z < n; ++z)
        for (std::uint32_t x = 0; x < n; ++x) {
            // A row holds n + 1 = 11 vertices, so a + n + 1 is the vertex one row further along Z.
            std::uint32_t a = z * (n + 1) + x;
            addQuad(m, a, a + 1, a + n + 2, a + n + 1);
        }
    return m;
}

MeshData disc() {
    MeshData m;
    const int segments = 20;
    // A fan around vertex 0. The texture u is 0 here and 1 on the rim, so interpolation turns it
    // into the relative distance from the centre.
    m.vertices.push_back({{0, 0, 0}, {0, 1, 0}, {0, 0}});
    for (int j = 0; j <= segments; ++j) {
        float theta = 2 * kPi * float(j) / float(segments);
        m.vertices.push_back({{std::sin(theta) * 0.5f, 0, std::cos(theta) * 0.5f}, {0, 1, 0}, {1, 0}});
    }
    for (std::uint32_t j = 0; j < std::uint32_t(segments); ++j) m.indices.insert(m.indices.end(), {0, 1 + j, 2 + j});
    return m;
}

}  // namespace

void MeshData::computeBounds() {
    if (vertices.empty()) {
        boundsMin = boundsMax = Vec3(0);
        return;
    }
    // Starting from a real vertex keeps the origin out of the box of a mesh that does not contain
    // it.
    boundsMin = boundsMax = vertices[0].position;
    for (const Vertex& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

MeshData makeMesh(MeshId id) {
    MeshData m;
    switch (id) {
        case MeshId::Box: m = box(); break;
        case MeshId::Sphere: m = sphere(); break;
        case MeshId::Capsule: m = capsule(); break;
        case MeshId::Cylinder: m = lathe(-1.0f, 1.0f, 0.5f, 0.5f, 16); break;
        case MeshId::Plane: m = plane(); break;
        case MeshId::Cone: m = lathe(-0.5f, 0.5f, 0.5f, 0.0f, 16); break;
        case MeshId::Disc: m = disc(); break;
        // Count is not a shape; it yields an empty mesh with zero bounds.
        case MeshId::Count: break;
    }
    orientTriangles(m);
    m.computeBounds();
    return m;
}

MeshData makeHeightGrid(const std::vector<float>& heights, int samplesX, int samplesZ, Vec2 cell,
                        const std::vector<Color>* colours) {
    MeshData m;
    // Fewer than two samples on an axis make no cell, and too few heights would be read past their
    // end; either returns an empty mesh.
    if (samplesX < 2 || samplesZ < 2 || heights.size() < std::size_t(samplesX) * std::size_t(samplesZ)) return m;
    auto h = [&](int x, int z) {
        // Clamping repeats the edge sample, so the neighbour lookups of border vertices stay
        // inside the array.
        x = std::clamp(x, 0, samplesX - 1);
        z = std::clamp(z, 0, samplesZ - 1);
        return heights[std::size_t(z) * std::size_t(samplesX) + std::size_t(x)];
    };
    m.vertices.reserve(std::size_t(samplesX) * std::size_t(samplesZ));
    for (int z = 0; z < samplesZ; ++z)
        for (int x = 0; x < samplesX; ++x) {
            // Central differences of the height give the slope along each axis.
            float dx = (h(x + 1, z) - h(x - 1, z)) / (2 * cell.x);
            float dz = (h(x, z + 1) - h(x, z - 1)) / (2 * cell.y);
            Vertex v;
            v.position = {float(x) * cell.x, h(x, z), float(z) * cell.y};
            // A ground rising 1 per unit of X gives (-1, 1, 0) before normalising: the normal
            // leans away from the climb.
            v.normal = glm::normalize(Vec3(-dx, 1, -dz));
            v.uv = {float(x) / float(samplesX - 1), float(z) / float(samplesZ - 1)};
            // Colours apply only if there are exactly as many as heights; otherwise the vertex
            // stays white.
            if (colours && colours->size() == heights.size()) v.color = (*colours)[std::size_t(z) * std::size_t(samplesX) + std::size_t(x)];
            m.vertices.push_back(v);
        }
    // Each cell splits along the diagonal from (x + 1, z) to (x, z + 1), as the physics height
    // field does, so the ground drawn is the ground walked on.
    for (int z = 0; z + 1 < samplesZ; ++z)
        for (int x = 0; x + 1 < samplesX; ++x) {
            // With 3 samples per row, the cell at x = 1, z = 0 has a = 1 and up = 4, giving
            // triangles 1, 2, 4 and 2, 5, 4. For positive cell sizes both face down as listed, and
            // orientTriangles turns them up.
            auto a = std::uint32_t(z * samplesX + x), up = a + std::uint32_t(samplesX);
            m.indices.insert(m.indices.end(), {a, a + 1, up, a + 1, up + 1, up});
        }
    orientTriangles(m);
    m.computeBounds();
    return m;
}

}  // namespace pw
