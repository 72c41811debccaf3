/*
 * Validates inline triangle meshes and turns them into Bullet shapes. buildShape refuses a mesh
 * that problem() complains about, scales the vertices, then makes a convex hull if the caller
 * wants one and a triangle mesh with a bounding-volume tree otherwise. The triangle shape points
 * into the arrays of the same ShapeBuild, so they must live as long as the shape and must not be
 * resized.
 */
#include "platform/physics/mesh_collider.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include "platform/core/reflect_json.h"
#include "platform/physics/physics_internal.h"

namespace pw {

std::string TriangleMesh::problem() const {
    if (triangles.empty()) return "the mesh has no triangles";
    if (triangles.size() % 3 != 0)
        return "triangles has " + std::to_string(triangles.size()) + " indices, not a multiple of 3";
    // Negative values are tested before the cast, which would turn them into huge unsigned
    // numbers.
    for (std::size_t i = 0; i < triangles.size(); ++i)
        if (triangles[i] < 0 || std::size_t(triangles[i]) >= vertices.size())
            return "triangles/" + std::to_string(i) + " is " + std::to_string(triangles[i]) + ", but there are " +
                   std::to_string(vertices.size()) + " vertices";
    for (const Vec3& v : vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return "a vertex is not a finite number";
    return {};
}

void MeshCollider::describe(Describe<MeshCollider>& d) {
    d.base<Collider>();
    d.field("mesh", &MeshCollider::mesh);
}

Collider::ShapeKey MeshCollider::shapeKey() const {
    // The mesh itself is taken as fixed once in the world (refresh() re-reads it).
    return {float(mesh.vertices.size()), float(mesh.triangles.size()), float(isTrigger), 0, 0, 0, 0, 0, 0, 0};
}

bool MeshCollider::buildShape(ShapeBuild& out, const Vec3& scale, std::string& why) const {
    why = mesh.problem();
    if (!why.empty()) return false;
    out.verts.clear();
    out.verts.reserve(mesh.vertices.size() * 3);
    for (const Vec3& v : mesh.vertices) {
        // The scale is baked into the vertices, so a new scale needs a new shape.
        Vec3 s = v * scale;
        out.verts.insert(out.verts.end(), {s.x, s.y, s.z});
    }
    if (out.wantConvex) {
        // Bullet copies the points into the hull, which therefore does not depend on `out.verts`
        // afterwards.
        auto hull = std::make_unique<btConvexHullShape>(out.verts.data(), int(mesh.vertices.size()), int(3 * sizeof(float)));
        hull->optimizeConvexHull();
        out.shape = std::move(hull);
        return true;
    }
    // The copy gives the build its own indices. Moving the ShapeBuild later keeps the vectors'
    // buffers at the same addresses, so the pointers handed to Bullet stay valid.
    out.indices = mesh.triangles;
    out.mesh = std::make_unique<btTriangleIndexVertexArray>(int(out.indices.size() / 3), out.indices.data(),
                                                            int(3 * sizeof(int)), int(mesh.vertices.size()),
                                                            out.verts.data(), int(3 * sizeof(float)));
    out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true);
    return true;
}

void TriangleMesh::describe(Describe<TriangleMesh>& d) {
    d.field("vertices", &TriangleMesh::vertices);
    d.field("triangles", &TriangleMesh::triangles);
}

PW_COMPONENT(MeshCollider)

}  // namespace pw
