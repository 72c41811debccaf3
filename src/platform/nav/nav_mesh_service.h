// NavMeshService: the navigation mesh of the running scene, its queries, and the crowd that moves
// every NavAgent. engine().service<NavMeshService>().
//
// When a scene loads, the mesh is built from the scene's static geometry (static colliders and
// height fields) with the scene's NavMeshSettings, or read back from the cache file of that same
// geometry and settings in the data directory. A cache file that is damaged in any way (magic,
// size, checksum, Detour refusing it) is rebuilt and atomically replaced.
//
// The crowd is used by distance to where the player looks from (the focus points: the object
// tagged "Player" and the main camera, read at every update): agents near a focus point walk
// with the library's full obstacle avoidance every frame; farther out they sample fewer
// velocities, then none and are updated every few frames; idle agents away from the focus points
// are left out of the crowd's update until they are given something to do or a focus point comes
// near. Without any focus point every agent is near. See docs/navigation.md.
//
// Contents: 1. mesh  2. queries  3. agents (used by NavAgent)  4. frame hooks  5. level of detail
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/nav/nav_mesh.h"

class dtCrowd;

namespace pw {

class NavAgent;

// Fills `verts` (x, y, z each) and `tris` (3 indices each) with a scene's static geometry.
using NavGeometrySource = std::function<void(std::vector<float>& verts, std::vector<int>& tris)>;

class NavMeshService : public EngineService {
public:
    NavMeshService();
    ~NavMeshService() override;

    // ---- 1. Mesh ----
    // Collects the scene's static geometry and builds the mesh (or loads it from the cache).
    // False when there is no walkable geometry or the build fails (logged); queries then find
    // nothing.
    bool rebuild();
    // The same from given geometry and settings; the mesh then stands for the running scene.
    bool buildFrom(const std::vector<float>& verts, const std::vector<int>& tris, const NavBuildSettings& settings);
    // Replaces where rebuild() takes the geometry from: by default the physics world's static
    // colliders and terrains (PhysicsWorld::collectStaticTriangles), none without a physics world.
    void setGeometrySource(NavGeometrySource source) { m_source = std::move(source); }
    // The scene's NavMeshSettings component, or the defaults.
    NavBuildSettings sceneSettings() const;
    bool hasMesh();
    NavMesh* mesh();

    struct Stats {
        int builds = 0;          // meshes built by Recast
        int cacheLoads = 0;      // meshes read back from a cache file
        int cacheRejected = 0;   // damaged cache files replaced
        double lastBuildMs = 0, lastLoadMs = 0;
        std::filesystem::path lastCacheFile;
    };
    const Stats& stats() const { return m_stats; }

    // ---- 2. Queries (see NavMesh) ----
    bool samplePosition(const Vec3& p, float maxDistance, NavHit& out);
    NavPathStatus calculatePath(const Vec3& from, const Vec3& to, NavPath& out);
    bool raycast(const Vec3& from, const Vec3& to, NavHit& out);

    // ---- 3. Agents ----
    void addAgent(NavAgent& agent);
    void removeAgent(NavAgent& agent);
    std::size_t agentCount() const { return m_agents.size(); }
    dtCrowd* crowd() { return m_crowd.get(); }
    // Puts an agent into the crowd if it is not there yet and the mesh is ready (this builds
    // none); true when it is on the mesh.
    bool place(NavAgent& agent);
    // Re-places an agent at `position` (the object's position); keeps its destination when
    // `keepDestination`.
    bool warp(NavAgent& agent, const Vec3& position, bool keepDestination);
    bool requestTarget(NavAgent& agent);
    // Path length from the agent to its target along its corridor.
    float corridorLength(NavAgent& agent);

    // Asks the crowd to move the agent at `velocity` (no path) until it is given a destination
    // or its path is reset.
    bool requestVelocity(NavAgent& agent, const Vec3& velocity);

    // ---- 4. Frame hooks ----
    int order() const override { return 100; }
    Subsystem subsystem() const override { return Subsystem::Navigation; }
    void animate(float dt) override;
    void sceneUnloading() override;
    void sceneLoaded(const std::string& sceneName) override;

    // ---- 5. Level of detail ----
    struct Detail {
        bool enabled = true;
        float nearRadius = 12;  // from the dog: full avoidance, every frame (metres over the ground, 0..1000)
        float midRadius = 28;   // fewer velocity samples, every frame
        // From the camera: full avoidance within this (0..1000; 0: the camera is no focus point);
        // the other ranges scale with it. The camera stands well behind the dog, and what is
        // close to it is mostly out of its view.
        float cameraRadius = 8;
        int farPeriod = 4;      // beyond midRadius: no velocity sampling, every farPeriod frames (1..16)
    };
    void setDetail(const Detail& d);
    const Detail& detail() const { return m_detail; }
    struct DetailCounts {
        int full = 0, reduced = 0, distant = 0, parked = 0;
    };
    // How the agents were handled in the last update.
    const DetailCounts& detailCounts() const { return m_detailCounts; }

private:
    struct CrowdFree {
        void operator()(dtCrowd* c) const;
    };
    void ensureMesh();
    void setMesh(std::unique_ptr<NavMesh> mesh);
    void dropMesh();
    bool makeCrowd(int capacity);
    Vec3 agentExtents(const NavAgent& a) const;
    void pushParams(NavAgent& a, bool force);
    void followObject(NavAgent& a, const Vec3& objectPos);
    void steer(NavAgent& a);
    void afterUpdate(NavAgent& a, float dt);
    void gatherFocus();
    float focusDistanceSq(const Vec3& p) const;
    void chooseDetail(NavAgent& a, std::size_t slot, bool followed);

    NavGeometrySource m_source;
    std::unique_ptr<NavMesh> m_mesh;
    std::unique_ptr<dtCrowd, CrowdFree> m_crowd;  // declared after the mesh: goes first
    int m_crowdCapacity = 0;
    int m_meshSceneId = -1;  // the scene the mesh stands for
    bool m_loadPending = false;  // between sceneUnloading and sceneLoaded: no lazy builds
    std::vector<NavAgent*> m_agents;
    std::vector<float> m_scratch;
    std::vector<std::uint32_t> m_scratchRefs;
    Stats m_stats;
    Detail m_detail;
    DetailCounts m_detailCounts;
    Vec3 m_focus[2]{};
    float m_focusScale[2]{1, 1};  // squared distances to a focus point are scaled by this
    int m_focusCount = 0;
    std::uint32_t m_frame = 0;
    std::vector<NavAgent*> m_left;    // left out of this update
    std::vector<NavAgent*> m_scaled;  // updated this frame for several frames' time
};

}  // namespace pw
