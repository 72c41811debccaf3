// 300 navigation agents walking to random reachable points: the engine's frame with its agents
// (NavAgent components on one crowd, objects placed and turned after the crowd update) against a
// bare dtCrowd::update of the same agents on the same mesh, in the same run.
#include <benchmark/benchmark.h>

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMeshQuery.h>

#include <filesystem>
#include <memory>
#include <random>
#include <vector>

#include <unistd.h>

#include "bench_ratio.h"
#include "platform/core/engine.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/storage/paths.h"

using namespace pw;

namespace {

// Times 300 agents walking between the same points, once through the engine and once on a bare
// crowd. Each benchmark makes its own Engine and has sharedService build the mesh in it, while the
// geometry and the points live in one static World and are made once. Agents start at the first
// 300 points. Once every 60 frames, with the clock paused, those that have arrived are sent on to
// their next point.
constexpr int kAgents = 300;
constexpr int kRetargetEvery = 60;  // frames between handing arrived agents new points
constexpr float kDt = 1.0f / 60;

// A 200 x 200 floor with 40 box obstacles, and points on it that are reachable from its middle.
struct World {
    std::vector<float> verts;
    std::vector<int> tris;
    std::vector<Vec3> points;
    NavBuildSettings settings;

    // Two triangles wound so that (v1 - v0) x (v2 - v0) points along `out`.
    void quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& out) {
        int i = int(verts.size() / 3);
        for (const Vec3& v : {a, b, c, d}) verts.insert(verts.end(), {v.x, v.y, v.z});
        // The corners must run round the edge of the quad. If their order gives a normal against
        // out, the last two indices of both triangles are swapped. For the floor, (0, 0, 200) x
        // (200, 0, 200) points up along y, so the order is kept.
        if (glm::dot(glm::cross(b - a, c - a), out) >= 0) tris.insert(tris.end(), {i, i + 1, i + 2, i, i + 2, i + 3});
        else tris.insert(tris.end(), {i, i + 2, i + 1, i, i + 3, i + 2});
    }
    World() {
        quad({-100, 0, -100}, {-100, 0, 100}, {100, 0, 100}, {100, 0, -100}, kUp);
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-90, 90), size(1, 6);
        // Boxes have four sides and a top but no bottom, as they stand on the floor. A corner
        // below 90 plus a size below 6 keeps them within the floor's edge at 100.
        for (int i = 0; i < 40; ++i) {
            const float x = pos(rng), z = pos(rng), w = size(rng), d = size(rng), h = 2;
            quad({x, h, z}, {x, h, z + d}, {x + w, h, z + d}, {x + w, h, z}, kUp);
            quad({x, 0, z}, {x, h, z}, {x + w, h, z}, {x + w, 0, z}, -kForward);
            quad({x, 0, z + d}, {x, h, z + d}, {x + w, h, z + d}, {x + w, 0, z + d}, kForward);
            quad({x, 0, z}, {x, h, z}, {x, h, z + d}, {x, 0, z + d}, -kRight);
            quad({x + w, 0, z}, {x + w, h, z}, {x + w, h, z + d}, {x + w, 0, z + d}, kRight);
        }
    }
};

World& world() {
    static World w;
    return w;
}

// The mesh both sides walk on, and the random points they walk to.
NavMeshService& sharedService(Engine& e) {
    auto& nav = e.service<NavMeshService>();
    World& w = world();
    nav.buildFrom(w.verts, w.tris, w.settings);
    // Points are drawn on the first call only; later engines rebuild the mesh from the same
    // geometry, so the points still fit it.
    if (w.points.empty()) {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> pos(-95, 95);
        NavPath path;
        while (w.points.size() < 4 * kAgents) {
            NavHit hit;
            if (!nav.samplePosition({pos(rng), 0, pos(rng)}, 1.0f, hit)) continue;
            // A partial path is refused too. As every kept point connects to the middle, the
            // agents can walk from any one to any other.
            if (nav.calculatePath({0, 0, 0}, hit.position, path) != NavPathStatus::Complete) continue;
            w.points.push_back(hit.position);
        }
    }
    return nav;
}

dtCrowdAgentParams agentParams() {
    // What NavMeshService hands the crowd for a NavAgent with the default fields.
    dtCrowdAgentParams p{};
    p.radius = 0.5f;
    p.height = 2.0f;
    p.maxAcceleration = 8.0f;
    p.maxSpeed = 3.5f;
    p.collisionQueryRange = p.radius * 12;
    p.pathOptimizationRange = p.radius * 30;
    p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                    DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    p.separationWeight = 2.0f;
    return p;
}

void BM_BareCrowdUpdate300(benchmark::State& state) {
    // Declared before the crowd so that it is destroyed after it: the crowd uses the mesh held by
    // this engine's service. The engine's own frame never runs here.
    Engine e;
    NavMeshService& nav = sharedService(e);
    NavMesh& mesh = *nav.mesh();
    const auto& pts = world().points;
    std::unique_ptr<dtCrowd, void (*)(dtCrowd*)> crowd(dtAllocCrowd(), &dtFreeCrowd);
    crowd->init(512, 0.5f, mesh.detour());
    crowd->getEditableFilter(0)->setIncludeFlags(0xffff);
    const dtCrowdAgentParams params = agentParams();
    std::vector<std::size_t> next(kAgents);
    auto send = [&](int i) {
        Vec3 target;
        std::uint32_t ref = 0;
        // With 1200 points each agent cycles through four of its own: agent 7 goes to 307, 607,
        // 907 and back to 7.
        next[i] = (next[i] + kAgents) % pts.size();
        if (mesh.findNearest(pts[next[i]], mesh.queryExtents(), target, &ref))
            crowd->requestMoveTarget(i, ref, &target.x);
    };
    for (int i = 0; i < kAgents; ++i) {
        // A new crowd hands out slots in order, so the loop index serves as the agent's index from
        // here on.
        crowd->addAgent(&pts[std::size_t(i)].x, &params);
        next[std::size_t(i)] = std::size_t(i);
        send(i);
    }
    int frame = 0;
    for (auto _ : state) {
        crowd->update(kDt, nullptr);
        if (++frame % kRetargetEvery == 0) {
            // Only the choice of targets is left out of the time. Detour searches for the
            // requested paths inside later updates, so that work is still measured.
            state.PauseTiming();
            for (int i = 0; i < kAgents; ++i) {
                const dtCrowdAgent* a = crowd->getAgent(i);
                if (dtVdist(a->npos, a->targetPos) < 1.0f) send(i);
            }
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_BareCrowdUpdate300);

void BM_EngineAgents300(benchmark::State& state) {
    Engine e;
    NavMeshService& nav = sharedService(e);
    const auto& pts = world().points;
    std::vector<NavAgent*> agents;
    std::vector<std::size_t> next(kAgents);
    for (int i = 0; i < kAgents; ++i) {
        SceneObject* o = createObject("Agent");
        o->transform().setPosition(pts[std::size_t(i)]);
        agents.push_back(o->add<NavAgent>());
        next[std::size_t(i)] = std::size_t(i);
    }
    auto send = [&](int i) {
        // The same cycle as on the bare side, so both sides walk to the same points.
        next[i] = (next[i] + kAgents) % pts.size();
        agents[std::size_t(i)]->setDestination(pts[next[i]]);
    };
    for (int i = 0; i < kAgents; ++i) send(i);
    // Without this check a frame with too few agents would be timed and look fast; after the skip
    // the timed loop does not run.
    if (nav.agentCount() != std::size_t(kAgents)) state.SkipWithError("agents missing");
    int frame = 0;
    for (auto _ : state) {
        e.frame(kDt);
        if (++frame % kRetargetEvery == 0) {
            state.PauseTiming();
            for (int i = 0; i < kAgents; ++i)
                if (!agents[std::size_t(i)]->pathPending() && !agents[std::size_t(i)]->hasPath()) send(i);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_EngineAgents300);

}  // namespace

int main(int argc, char** argv) {
    // Cache files go to a private directory, never the user's data.
    auto dir = std::filesystem::temp_directory_path() / ("pawprint-bench-" + std::to_string(::getpid()));
    DataDir::set(dir);
    int rc = pw::bench::runWithRatios(argc, argv, {{"BM_EngineAgents300", "BM_BareCrowdUpdate300", 1.3}});
    std::error_code ec;
    // The error_code form does not throw when removal fails, so the benchmark's own result is
    // still returned.
    std::filesystem::remove_all(dir, ec);
    return rc;
}
