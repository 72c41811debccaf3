// The Bullet side of the physics service, shared by the world, the colliders, rigid bodies and
// the character controller. Engine code only; game code uses the public headers.
//
// Contents: 1. conversions  2. per-collider and per-body state  3. the world's internals
#pragma once
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace pw {

class TerrainCollider;
class CharacterController;

// ---- 1. conversions -------------------------------------------------------------------------

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 toVec(const btVector3& v) { return Vec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat toQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

// ---- 2. state -------------------------------------------------------------------------------

// What a collider's buildShape makes.
struct ShapeBuild {
    bool wantConvex = false;  // set by the caller: the shape moves with a dynamic body
    std::unique_ptr<btCollisionShape> shape;
    // Triangle data the shape points into.
    std::unique_ptr<btTriangleIndexVertexArray> mesh;
    std::vector<float> verts;
    std::vector<int> indices;
    Vec3 offset{0};             // shape centre from the object's origin, in the object's axes
    bool ignoreRotation = false;  // terrain and controller: upright whatever the object's rotation
};

struct RigidbodyState;

// btCollisionObject user index: what its user pointer is.
enum : int { kUserCollider = 1, kUserBody = 2 };

// A standalone collider as sphere queries test it, in world space, kept up by every placement.
// The geometry sits in one dense array of 32-byte records, and each collider's broad-phase proxy
// carries its layer bit, its kind and its index there (in the proxy's filter group and mask,
// which the pair filter does not use), so a query reads no collider, object or collision object
// per candidate.
enum class QueryShape : std::uint8_t { Sphere, Capsule, Box, Other };

struct ColliderState;

struct QueryRecord {
    float ax = 0, ay = 0, az = 0;  // sphere centre, or a capsule's first segment end
    float radius = 0;              // sphere, capsule
    float dx = 0, dy = 0, dz = 0;  // capsule: segment end minus the first; box: half extents
    float invLength2 = 0;          // capsule: 1 / |segment|^2 (0 for a point)
};
struct QueryOwner {
    ColliderState* state = nullptr;
    Collider* collider = nullptr;
};

// Proxy filter mask: trigger and body bits, the shape kind, then the record's index.
enum : int { kProxyTrigger = 1, kProxyBody = 2, kProxyKindShift = 2, kProxyIndexShift = 4 };

// A listening trigger touching a collider of the object it meets.
struct ListenerContact {
    Collider* trigger;
    Collider* other;
};

struct ColliderState {
    Collider* collider = nullptr;
    SceneObject* object = nullptr;
    bool trigger = false;
    int queryIndex = -1;
    QueryShape queryShape = QueryShape::Other;

    ShapeBuild build;
    std::unique_ptr<btCollisionObject> co;  // its own object in the world (none inside a body)
    RigidbodyState* body = nullptr;          // the body whose compound holds it
    Rigidbody* attached = nullptr;           // the rigid body that moves it (own object or above)
    TerrainCollider* terrain = nullptr;
    CharacterController* controller = nullptr;
    bool staticObject = false;  // placed once: the object is marked static
    Collider::ShapeKey key{};
    Vec3 scale{1};
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    int movingIndex = -1;  // in Impl::moving
    bool listener = false;  // out of the broad phase: meets only its collider's meetsOnly
};

struct RigidbodyState {
    Rigidbody* rb = nullptr;
    SceneObject* object = nullptr;
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btSphereShape> placeholder;  // shape of a body with no collider
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderState*> colliders;  // compound child i is colliders[i]
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    // Settings as last applied to Bullet.
    float mass = -1, drag = -1, angularDrag = -1;
    bool kinematic = false, gravity = true, freeze = false;
    bool inWorld = false;
    bool hasMoveTarget = false;
    Vec3 movePosition{0};
    Quat moveRotation{1, 0, 0, 0};
};

// An obstacle near a moving controller.
struct Obstacle {
    const btCollisionObject* co = nullptr;
    ColliderState* collider = nullptr;  // a standalone collider
    RigidbodyState* body = nullptr;      // or a body's compound
    TerrainCollider* terrain = nullptr;  // analytic terrain contact
};

// ---- 3. world internals ---------------------------------------------------------------------

struct PairKey {
    std::uint64_t a = 0, b = 0;  // handles of the two colliders, a < b
    friend bool operator==(const PairKey&, const PairKey&) = default;
    friend auto operator<=>(const PairKey&, const PairKey&) = default;
};

inline std::uint64_t handleKey(const Handled& h) {
    return (std::uint64_t(h.handle().index) << 32) | h.handle().generation;
}
inline PairKey pairKey(const Collider& x, const Collider& y) {
    std::uint64_t a = handleKey(x), b = handleKey(y);
    return a < b ? PairKey{a, b} : PairKey{b, a};
}

struct PhysicsWorld::Impl {
    Impl();
    ~Impl();

    struct Filter : btOverlapFilterCallback {
        Impl* impl = nullptr;
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
    };

    // Who takes part in a pair, as the filters see it.
    struct Party {
        SceneObject* object = nullptr;
        ColliderState* collider = nullptr;
        RigidbodyState* body = nullptr;
        bool trigger = false;
        bool controller = false;
        bool dynamicBody = false;
        bool movesByPhysics = false;  // body, attached to one, or a controller
        bool detect = true;           // a controller's detectCollisions
    };
    Party party(const btCollisionObject* co) const;
    bool pairAllowed(const Party& a, const Party& b) const;
    static bool heardBy(const Party& trigger, const Party& other);
    bool layersCollide(int a, int b) const { return (layerRows[a & 31] >> (b & 31)) & 1u; }
    bool ignored(const Collider& a, const Collider& b) const;
    bool ignoredAny(const Party& a, const Party& b) const;
    static bool sameHierarchy(const SceneObject* a, const SceneObject* b);

    // The collider a contact or hit on `co` belongs to (`child` is the compound child index).
    static Collider* colliderOf(const btCollisionObject* co, int child);

    // Colliders moved by code, before a step or a query batch.
    void syncMoving();
    void syncIfStale();
    void placeCollider(ColliderState& s);   // world transform from the object
    bool rebuildShape(ColliderState& s);    // after a field or scale change
    void syncBodiesIn();
    void syncBodiesOut();
    void applyBodySettings(RigidbodyState& b);
    void rebuildBody(RigidbodyState& b);
    void attachToBody(ColliderState& s, RigidbodyState& b);
    void detachFromBody(ColliderState& s);
    void addStandalone(ColliderState& s);
    void removeStandalone(ColliderState& s);
    void refreshAttachments(SceneObject& root);
    RigidbodyState* bodyOn(SceneObject& o) const;

    // Controllers.
    void gatherObstacles(const ColliderState& self, const btVector3& mn, const btVector3& mx, std::vector<Obstacle>& out);

    // Events.
    void collectAndDispatch();
    void forgetPairsOf(const Collider& c);

    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    Filter filter;

    std::uint32_t layerRows[32];
    std::vector<PairKey> ignoredPairs;  // sorted
    std::vector<ColliderState*> moving;
    std::vector<RigidbodyState*> bodies;
    std::vector<TerrainCollider*> terrains;
    std::vector<ColliderState*> colliders;  // all in the world, for geometry export
    // The colliders in the world by object, for queries about one object's colliders.
    std::unordered_map<const SceneObject*, std::vector<ColliderState*>> byObject;
    // Triggers that meet one object only (Collider::meetsOnly): kept out of the broad phase and
    // tested against that object's colliders alone at each step.
    std::vector<ColliderState*> listeners;
    void addListenerContacts(std::vector<ListenerContact>& out);
    std::vector<QueryRecord> queryRecords;
    std::vector<QueryOwner> queryOwners;
    void stampProxy(const btCollisionObject* co);  // layer bit and record index onto its proxy
    void stampLayers();                             // every proxy's layer bit, from its object

    // Contacts of the previous step (sorted by key). Colliders leaving the world leave these too.
    struct TriggerContact {
        PairKey key;
        Collider* a;
        Collider* b;
    };
    std::vector<TriggerContact> triggerContacts;
    std::vector<PairKey> collisionPairs;
    // Stale-sync bookkeeping: frame count and fixed steps seen at the last sync.
    long syncedFrame = -1;
    long syncedSteps = -1;
    long fixedSteps = 0;
    std::vector<const btCollisionObject*> scratchObjects;
    std::vector<ListenerContact> scratchHeard;
};

// A controller's own Bullet pieces: the sweep capsule (its capsule grown by the skin width) and
// the lists a move reuses.
struct ControllerState {
    std::unique_ptr<btCapsuleShape> sweepShape;
    btCollisionObject probe;  // the sweep capsule, for contact tests (never in the world)
    float sweepRadius = 0.5f;
    float halfSegment = 0.5f;  // half the distance between the two sphere centres
    bool shortcuts = true;     // plain ground and upright capsules met by arithmetic (off: full sweeps)
    std::vector<Obstacle> obstacles;
    struct Touch {
        Collider* collider;
        Vec3 point, normal, direction;
        float length;
        int pass;  // 0 up, 1 side, 2 down
    };
    std::vector<Touch> touches;
};

}  // namespace pw
