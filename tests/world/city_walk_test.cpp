// The city world's ground: every place of the walking mesh that can be reached from where the dog
// starts is a place the dog's own controller can stand on (ground under it within a step, no
// wall or prop around it, inside the city walls), and every spot a quest sends the dog or its
// animals to is among those places.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"

namespace {

using pw::Vec3;

constexpr float kHalf = 80.0f;    // the city walls stand at x, z = +-80
constexpr float kSpacing = 2.0f;  // the walk samples the mesh every 2 m

class CityWalkTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) e.setContentDir(dir);
        pw::log::setQuiet(true);
        pw::Random::seed(5);
        ASSERT_TRUE(e.loadSceneNow("CityMode"));
        e.frame(1.0f / 60);
        dog = find("Dog");
        ASSERT_NE(dog, nullptr);
        controller = dog->get<pw::CharacterController>();
        ASSERT_NE(controller, nullptr);
        // The walk is about the ground: the creatures that roam the parks step aside.
        for (const auto& o : e.objects())
            if (o.get() != dog && !o->isStatic() && o->get<pw::Collider>() && !o->get<pw::Collider>()->isTrigger)
                o->setActive(false);
        ASSERT_TRUE(nav().hasMesh());
        pw::NavHit hit;
        ASSERT_TRUE(nav().samplePosition(dog->transform().position(), 1.0f, hit)) << "the dog starts on the mesh";
        start = hit.position;
    }

    pw::NavMeshService& nav() { return e.service<pw::NavMeshService>(); }
    pw::PhysicsWorld& physics() { return e.service<pw::PhysicsWorld>(); }

    pw::SceneObject* find(const std::string& name) {
        for (const auto& o : e.objects())
            if (!o->destroyed() && o->name() == name) return o.get();
        return nullptr;
    }

    bool reachable(const Vec3& p) {
        pw::NavPath path;
        return nav().calculatePath(start, p, path) == pw::NavPathStatus::Complete;
    }

    // Empty when the dog can stand at mesh point `p`; otherwise why not.
    std::string standProblem(const Vec3& p) {
        if (std::abs(p.x) > kHalf - controller->radius || std::abs(p.z) > kHalf - controller->radius)
            return "outside the city walls";
        // Something solid right under the feet, flat enough to stand on.
        // (Creatures walking by are no ground.)
        const pw::RaycastHit* ground = nullptr;
        const std::vector<pw::RaycastHit> hits = physics().raycastAll(p + Vec3(0, 1.0f, 0), Vec3(0, -1, 0), 2.0f);
        for (const pw::RaycastHit& h : hits) {
            if (h.object() && h.object()->isStatic()) {
                ground = &h;
                break;
            }
        }
        if (!ground) return "no ground under it";
        if (std::abs(ground->point.y - p.y) > controller->stepOffset) return "the ground is not where the mesh is";
        if (ground->normal.y < std::cos(glm::radians(controller->slopeLimit))) return "the ground is too steep";
        // No solid thing inside the dog's capsule (two spheres over the step height).
        for (float y : {0.45f, 0.8f}) {
            for (pw::Collider* c : physics().overlapSphere(p + Vec3(0, y, 0), controller->radius - 0.05f, pw::kAllLayers, false)) {
                if (&c->object() == dog) continue;
                if (c->object().isStatic()) return "inside " + c->object().name();
            }
        }
        // The controller itself, set down there: it lands on the ground and stays put.
        dog->transform().setPosition(p + Vec3(0, 0.05f, 0));
        controller->move(Vec3(0, -0.2f, 0));
        if (!controller->isGrounded()) return "the controller does not land";
        const Vec3 at = dog->transform().position();
        if (glm::length(Vec3(at.x - p.x, 0, at.z - p.z)) > 0.1f || std::abs(at.y - p.y) > controller->stepOffset)
            return "the controller is pushed away";
        return {};
    }

    pw::Engine e;
    pw::SceneObject* dog = nullptr;
    pw::CharacterController* controller = nullptr;
    Vec3 start{0};
};

TEST_F(CityWalkTest, TheDogCanStandEverywhereTheMeshReachesAndTheQuestsPlayThere) {
    int reached = 0;
    std::vector<std::string> problems;
    for (float x = -kHalf; x <= kHalf; x += kSpacing) {
        for (float z = -kHalf; z <= kHalf; z += kSpacing) {
            pw::NavHit hit;
            if (!nav().samplePosition(Vec3(x, 0, z), 0.5f * kSpacing, hit) || !reachable(hit.position)) continue;
            ++reached;
            std::string why = standProblem(hit.position);
            if (!why.empty() && problems.size() < 20)
                problems.push_back("(" + std::to_string(hit.position.x) + ", " + std::to_string(hit.position.z) + "): " + why);
        }
    }
    for (const std::string& p : problems) ADD_FAILURE() << p;
    // The streets, the square and the parks: far more than a pocket around the start.
    EXPECT_GT(reached, 2500) << "reachable samples";

    // Every quest's start, check point, pen, market stall and animal spot is on the reachable mesh.
    std::vector<std::string> spots = {"FreeStart", "PenPoint", "StallPoint", "Bone"};
    for (int i = 0; i < 12; ++i) spots.push_back("Start" + std::to_string(i));
    for (const char* s : {"FirstFlag", "SquareFlag", "PupHideout", "FinishLine", "GoatPos2", "SheepPos3a", "SheepPos3b",
                          "SheepPos8a", "SheepPos8b", "SheepPos8c", "GoatPos9a", "GoatPos9b", "GoatPos11a",
                          "GoatPos11b", "GoatPos11c", "AlleyWolf", "ParkBoar1", "ParkBoar2", "StationJaguar",
                          "StationWolf1", "StationWolf2"})
        spots.push_back(s);
    for (const std::string& name : spots) {
        pw::SceneObject* o = find(name);
        ASSERT_NE(o, nullptr) << name;
        pw::NavHit hit;
        const Vec3 at = o->transform().position();
        ASSERT_TRUE(nav().samplePosition(Vec3(at.x, 0, at.z), 1.5f, hit)) << name << " is off the mesh";
        EXPECT_TRUE(reachable(hit.position)) << name << " cannot be reached from the dog's start";
    }
}

}  // namespace
