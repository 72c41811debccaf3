// The village's ground: every place the walking mesh lets a creature reach from the village
// square is a place the dog can stand, inside the world, and every quest's start and goal lies
// in that reachable area.
#include <gtest/gtest.h>

#include <DetourNavMesh.h>

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/nav/nav_mesh.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "player/character_motor_c.h"
#include "player/player_input_controller_c.h"
#include "test_data_dir.h"

using namespace pw;

namespace {

constexpr float kWorldEdge = 95;   // the border walls stand here
constexpr float kLowest = -1.5f;   // below the lake's bottom: fallen out of the world

class VillageGroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) e.setContentDir(dir);
        log::setQuiet(true);
        std::vector<std::string> errors;
        ASSERT_TRUE(e.loadSceneNow("GamePlay", &errors)) << (errors.empty() ? "" : errors.front());
        e.frame(1.0f / 60);
        for (const auto& o : e.objects())
            if (o->name() == "Dog" && o->get<CharacterMotorC>()) dog = o.get();  // not the look it wears
        ASSERT_TRUE(dog);
        // The dog is moved by hand here, not by its input (it waits hidden for the greeting).
        dog->setActive(true);
        dog->get<CharacterMotorC>()->setEnabled(false);
        dog->get<PlayerInputControllerC>()->setEnabled(false);
        controller = dog->get<CharacterController>();
        ASSERT_TRUE(controller);
        mesh = e.service<NavMeshService>().mesh();
        ASSERT_TRUE(mesh);
    }

    SceneObject* object(const std::string& name) {
        for (const auto& o : e.objects())
            if (!o->destroyed() && o->name() == name) return o.get();
        return nullptr;
    }

    // The polygons reachable over the mesh's links from the polygon under `from`.
    std::set<dtPolyRef> reachableFrom(const Vec3& from) {
        std::set<dtPolyRef> seen;
        Vec3 onMesh;
        std::uint32_t first = 0;
        if (!mesh->findNearest(from, Vec3(2, 4, 2), onMesh, &first)) return seen;
        const dtNavMesh* nav = mesh->detour();
        std::vector<dtPolyRef> open{first};
        seen.insert(first);
        while (!open.empty()) {
            const dtPolyRef ref = open.back();
            open.pop_back();
            const dtMeshTile* tile = nullptr;
            const dtPoly* poly = nullptr;
            nav->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
            for (unsigned k = poly->firstLink; k != DT_NULL_LINK; k = tile->links[k].next) {
                const dtPolyRef next = tile->links[k].ref;
                if (next && seen.insert(next).second) open.push_back(next);
            }
        }
        return seen;
    }

    // Where the dog stands when put down at `p`: it drops onto what is under it; false when
    // nothing holds it up, or when it was pushed out of something it was put inside.
    bool standsAt(const Vec3& p, std::string& why) {
        dog->transform().setPosition(p + Vec3(0, 0.05f, 0));
        controller->move(Vec3(0, -0.6f, 0));
        const Vec3 at = dog->transform().position();
        if (!controller->isGrounded()) {
            why = "nothing to stand on";
            return false;
        }
        if (std::hypot(at.x - p.x, at.z - p.z) > 0.05f) {
            why = "pushed aside by " + std::to_string(std::hypot(at.x - p.x, at.z - p.z)) + " m";
            return false;
        }
        if (std::abs(at.y - p.y) > 0.35f) {
            why = "stands " + std::to_string(at.y - p.y) + " m off the mesh";
            return false;
        }
        // A step each way: a place walled in on every side is a trap.
        int free = 0;
        for (const Vec3 d : {Vec3(0.3f, 0, 0), Vec3(-0.3f, 0, 0), Vec3(0, 0, 0.3f), Vec3(0, 0, -0.3f)}) {
            dog->transform().setPosition(at);
            controller->move(d + Vec3(0, -0.1f, 0));
            const Vec3 moved = dog->transform().position() - at;
            if (std::hypot(moved.x, moved.z) > 0.15f) ++free;
        }
        if (free == 0) {
            why = "cannot step away";
            return false;
        }
        return true;
    }

    test::FreshInstall fresh;
    Engine e;
    SceneObject* dog = nullptr;
    CharacterController* controller = nullptr;
    NavMesh* mesh = nullptr;
};

TEST_F(VillageGroundTest, TheDogCanStandEverywhereTheMeshReaches) {
    const std::set<dtPolyRef> reach = reachableFrom(Vec3(0, 0, -30));
    ASSERT_GT(reach.size(), 100u) << "the village square's mesh is tiny";
    const dtNavMesh* nav = mesh->detour();
    int probed = 0, bad = 0;
    for (const dtPolyRef ref : reach) {
        const dtMeshTile* tile = nullptr;
        const dtPoly* poly = nullptr;
        nav->getTileAndPolyByRefUnsafe(ref, &tile, &poly);
        if (poly->getType() != DT_POLYTYPE_GROUND) continue;
        Vec3 centre(0);
        std::vector<Vec3> corners;
        for (int v = 0; v < poly->vertCount; ++v) {
            const float* c = &tile->verts[poly->verts[v] * 3];
            corners.emplace_back(c[0], c[1], c[2]);
            centre += corners.back();
        }
        centre /= float(poly->vertCount);
        // The middle of the polygon and its corners drawn a third of the way in.
        std::vector<Vec3> spots{centre};
        for (const Vec3& c : corners) spots.push_back(c + (centre - c) * 0.33f);
        for (const Vec3& s : spots) {
            NavHit hit;
            if (!mesh->samplePosition(s, 1.0f, hit)) continue;
            const Vec3 p = hit.position;
            ++probed;
            std::string why;
            if (std::abs(p.x) >= kWorldEdge || std::abs(p.z) >= kWorldEdge || p.y < kLowest) {
                why = "outside the world";
            } else if (!standsAt(p, why)) {
                // reported below
            } else {
                continue;
            }
            if (++bad <= 10)
                ADD_FAILURE() << "the dog cannot stand at (" << p.x << ", " << p.y << ", " << p.z << "): " << why;
        }
    }
    EXPECT_EQ(bad, 0) << "of " << probed << " places probed";
    EXPECT_GT(probed, 300);
}

TEST_F(VillageGroundTest, EveryQuestStartAndGoalIsReachableFromTheSquare) {
    const std::set<dtPolyRef> reach = reachableFrom(Vec3(0, 0, -30));
    // Start points, check points, reward items, herd points and the garden the goats walk to.
    std::vector<const SceneObject*> goals;
    for (const auto& o : e.objects()) {
        const SceneObject* p = o->parent();
        const bool start = p && p->name() == "StartPoints";
        if (start || o->compareTag("CheckPoint") || o->compareTag("Reward") || o->name().ends_with("PenPoint") ||
            o->name() == "GardenPoint")
            goals.push_back(o.get());
    }
    ASSERT_GE(goals.size(), 40u);
    for (const SceneObject* g : goals) {
        const Vec3 at = g->transform().position();
        Vec3 onMesh;
        std::uint32_t ref = 0;
        const bool found = mesh->findNearest(at, Vec3(2.5f, 3, 2.5f), onMesh, &ref);
        EXPECT_TRUE(found && reach.count(ref)) << g->name() << " at (" << at.x << ", " << at.z
                                               << ") is not reachable from the village square";
    }
}

}  // namespace
