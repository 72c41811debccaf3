// MeshCollider: a triangle mesh given inline in the scene file,
//   "mesh": {"vertices": [[x, y, z], ...], "triangles": [0, 1, 2, ...]}
// in the object's local space. Triangles face the side from which their corners run
// counter-clockwise. On a moving rigid body the mesh collides as its convex hull.
#pragma once
#include <vector>

#include "platform/physics/collider.h"

namespace pw {

struct TriangleMesh {
    std::vector<Vec3> vertices;
    std::vector<int> triangles;  // three vertex indices per triangle

    static void describe(Describe<TriangleMesh>& d);
    // Empty when the mesh is sound, else what is wrong with it.
    std::string problem() const;
};

class MeshCollider : public Collider {
public:
    TriangleMesh mesh;

    static void describe(Describe<MeshCollider>& d);
    ShapeKey shapeKey() const override;
    bool buildShape(ShapeBuild& out, const Vec3& scale, std::string& why) const override;
};

}  // namespace pw
