// PhysicsWorld: the physics service on Bullet. It owns the collision world, steps rigid bodies
// once per fixed step, then turns the contacts of that step into events: onTriggerEnter/Stay/Exit
// to the components of both objects of each trigger pair, and onCollisionEnter for the first
// contact of a rigid body. Events are collected after the step and dispatched afterwards; no game
// code runs inside Bullet.
//
// Pairs: a trigger reports against any collider when one of the two moves by physics (has a
// rigid body on its object or above, or is a character controller); rigid bodies collide with
// everything; colliders of one object hierarchy never meet. The layer matrix and ignored pairs
// filter all of these and the controller's sweeps. A collider that is removed or disabled while
// inside a trigger leaves without an exit event, as does a pair that is switched off.
//
// Queries read colliders moved by code as of the first query of the frame (or fixed step), or of
// syncTransforms(); controllers and rigid bodies are always current.
//
// Contents: 1. service  2. settings  3. queries  4. geometry for other services
#pragma once
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics_types.h"

namespace pw {

class Collider;
class Rigidbody;
class TerrainCollider;

class PhysicsWorld : public EngineService {
public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    // ---- 1. service ----
    int order() const override { return -100; }
    Subsystem subsystem() const override { return Subsystem::Physics; }
    void fixedStep(float dt) override;
    void sceneLoaded(const std::string& sceneName) override;

    // ---- 2. settings ----
    Vec3 gravity() const;
    void setGravity(const Vec3& g);
    // Whether objects on layers a and b collide (and meet in triggers); all pairs do by default.
    void setLayerCollision(int a, int b, bool collide);
    bool layerCollision(int a, int b) const;
    // Switches contact between two colliders off (or on again); it holds while both exist.
    void ignoreCollision(Collider& a, Collider& b, bool ignore = true);
    bool isIgnoringCollision(const Collider& a, const Collider& b) const;

    // ---- 3. queries ----
    // Nearest hit along a ray within maxDistance on layers in `mask`; triggers only when asked.
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, LayerMask mask, RaycastHit& hit,
                 bool includeTriggers = false);
    bool raycast(const Vec3& origin, const Vec3& direction, RaycastHit& hit, float maxDistance = kInfinity,
                 LayerMask mask = kDefaultRaycastLayers) {
        return raycast(origin, direction, maxDistance, mask, hit, false);
    }
    // Nearest hit on the segment from `from` to `to`.
    bool linecast(const Vec3& from, const Vec3& to, LayerMask mask, RaycastHit& hit, bool includeTriggers = false);
    bool linecast(const Vec3& from, const Vec3& to, RaycastHit& hit) {
        return linecast(from, to, kDefaultRaycastLayers, hit, false);
    }
    // Every collider the ray crosses (one hit each), nearest first.
    std::vector<RaycastHit> raycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                       LayerMask mask = kDefaultRaycastLayers, bool includeTriggers = false);
    // Colliders touching the sphere (triggers included unless told not to). The second form
    // fills `out` (cleared first) and returns the count, for callers that keep the vector.
    std::vector<Collider*> overlapSphere(const Vec3& center, float radius, LayerMask mask = kAllLayers,
                                         bool includeTriggers = true);
    int overlapSphere(const Vec3& center, float radius, LayerMask mask, std::vector<Collider*>& out,
                      bool includeTriggers = true);
    // Whether `c` (in this world) touches the sphere: the test overlapSphere makes of each
    // collider it finds, for callers that know the few colliders they look for.
    bool touchesSphere(const Collider& c, const Vec3& center, float radius);
    // Whether any collider of `o` (its own, not its children's) in this world touches the sphere.
    bool touchesSphere(const SceneObject& o, const Vec3& center, float radius);
    // World height of the terrain under (x, z): the first terrain that covers the point, else 0.
    float terrainHeight(float x, float z) const;
    TerrainCollider* terrainAt(float x, float z) const;
    TerrainCollider* activeTerrain() const;
    // Re-reads every collider moved by code now.
    void syncTransforms();

    // ---- 4. geometry for other services ----
    // World-space triangles of the enabled non-trigger colliders on objects marked static, plus
    // every terrain: verts is x, y, z per vertex, tris three vertex indices per triangle, wound so
    // that cross(v1 - v0, v2 - v0) points out of the solid (up for floors). Appends to both.
    void collectStaticTriangles(std::vector<float>& verts, std::vector<int>& tris) const;

    // Internal: the Bullet side, shared with the collider and controller code.
    struct Impl;
    Impl& impl() { return *m; }

private:
    friend class Collider;
    friend class Rigidbody;
    void addCollider(Collider& c);
    // `keepContacts`: the collider comes straight back (a field changed), so its trigger and
    // collision contacts carry on instead of starting again.
    void removeCollider(Collider& c, bool keepContacts = false);
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    std::unique_ptr<Impl> m;
};

}  // namespace pw
