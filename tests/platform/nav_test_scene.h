// Geometry shared by the navigation tests and benchmarks: a floor with a thin wall across it and
// a separate island, as triangle soup.
#pragma once
#include <vector>

#include "platform/core/math.h"

namespace pw::navtest {

struct Soup {
    std::vector<float> verts;
    std::vector<int> tris;

    int vertex(const Vec3& p) {
        verts.insert(verts.end(), {p.x, p.y, p.z});
        return int(verts.size() / 3) - 1;
    }
    // A triangle facing `outward` (its winding is fixed to match).
    void tri(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& outward) {
        const bool flip = glm::dot(glm::cross(b - a, c - a), outward) < 0;
        int ia = vertex(a), ib = vertex(b), ic = vertex(c);
        tris.insert(tris.end(), {ia, flip ? ic : ib, flip ? ib : ic});
    }
    void quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& outward) {
        tri(a, b, c, outward);
        tri(a, c, d, outward);
    }
    void floor(float x0, float z0, float x1, float z1, float y = 0) {
        quad({x0, y, z0}, {x1, y, z0}, {x1, y, z1}, {x0, y, z1}, kUp);
    }
    void box(const Vec3& lo, const Vec3& hi) {
        const Vec3 c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z},
                           {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
        quad(c[4], c[5], c[6], c[7], kUp);
        quad(c[0], c[1], c[2], c[3], -kUp);
        quad(c[0], c[1], c[5], c[4], -kForward);
        quad(c[3], c[2], c[6], c[7], kForward);
        quad(c[0], c[3], c[7], c[4], -kRight);
        quad(c[1], c[2], c[6], c[5], kRight);
    }
};

// Floor 40 x 40 around the origin; a wall 0.5 thick, 3 high, from z = -8 to 8 on x = 0; an
// island 10 x 10 at x, z in [30, 40], out of reach.
inline Soup wallAndIsland() {
    Soup s;
    s.floor(-20, -20, 20, 20);
    s.box({-0.25f, 0, -8}, {0.25f, 3, 8});
    s.floor(30, 30, 40, 40);
    return s;
}

}  // namespace pw::navtest
