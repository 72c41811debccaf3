// Terrain heights: given samples, generated hills around a flat middle, bad sample counts.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/loader.h"
#include "platform/physics/terrain_collider.h"
#include "platform/render/terrain.h"

using namespace pw;

namespace {

TEST(Terrain, HeightsInterpolateBetweenSamplesAndClampAtTheEdges) {
    Engine e;
    auto* o = createObject("T");
    o->transform().setPosition(Vec3(10, 1, 20));
    auto* t = o->add<Terrain>();
    t->size = Vec3(4, 2, 4);
    t->resolution = 3;
    // With three samples over 4 m the spacing is 2 m. Only the middle sample and the far corner
    // are raised, each to the full 2 m above the base at y = 1.
    t->setHeights({0, 0, 0, 0, 1, 0, 0, 0, 1});
    struct Case { float x, z, h; };
    // Each cell is two flat triangles, not a bilinear patch. At (11, 21), the centre of the first
    // cell, the height is 1.0, as the point lies on the diagonal between two zero samples;
    // bilinear blending would give 1.5. At (11.5, 21.5) the raised triangle gives 1 + 0.5 * 2 = 2.
    for (Case c : {Case{12, 22, 3.0f}, Case{11, 22, 2.0f}, Case{11, 21, 1.0f}, Case{11.5f, 21.5f, 2.0f}, Case{14, 24, 3.0f},
                   Case{0, 0, 1.0f}, Case{100, 100, 3.0f}})
        EXPECT_NEAR(t->heightAt(c.x, c.z), c.h, 1e-4f) << c.x << "," << c.z;
    // The ground spans x from 10 to 14. Outside it heightAt still answers with the edge height, so
    // covers is what tells the two apart.
    EXPECT_TRUE(t->covers(12, 22));
    EXPECT_FALSE(t->covers(9.9f, 22));
    const auto v = t->version();
    // An empty list is valid: the ground becomes flat at the object's own y, and the version still
    // goes up.
    t->setHeights({});
    EXPECT_GT(t->version(), v);
    EXPECT_NEAR(t->heightAt(12, 22), 1.0f, 1e-5f);
}

TEST(Terrain, GeneratedHillsLeaveTheMiddleFlat) {
    Engine e;
    auto* t = createObject("T")->add<Terrain>();
    t->size = Vec3(200, 20, 200);
    t->resolution = 65;
    t->hills = 1;
    t->flatRadius = 30;
    // With hills set, an empty list has the heights generated, so size, resolution and radius are
    // set before this call.
    t->setHeights({});
    EXPECT_FLOAT_EQ(t->heightAt(100, 100), 0.0f);
    // 20 m from the middle at (100, 100), inside the flat radius of 30.
    EXPECT_FLOAT_EQ(t->heightAt(120, 100), 0.0f);
    float highest = 0;
    // The row at z = 5 is at least 95 m from the middle, well outside the flat part.
    for (float x = 0; x <= 200; x += 5) highest = std::max(highest, t->heightAt(x, 5));
    EXPECT_GT(highest, 2.0f);
}

TEST(Terrain, AWrongNumberOfHeightsIsReportedAndTheRestIsFlat) {
    Engine e;
    log::clear();
    auto* t = createObject("Field")->add<Terrain>();
    t->resolution = 3;
    t->size = Vec3(2, 1, 2);
    // Two values for nine samples: they fill the first two, and the other seven stay 0.
    t->setHeights({1, 1});
    EXPECT_TRUE(log::contains("Terrain Field: 2 heights given for 3 x 3 samples"));
    EXPECT_FLOAT_EQ(t->heightAt(0, 0), 1.0f);
    EXPECT_FLOAT_EQ(t->heightAt(2, 2), 0.0f);
}

}  // namespace

namespace {

TEST(Terrain, TheDrawnGroundIsThePhysicsHeightField) {
    Engine e;
    Loader loader;
    // The two components disagree on purpose. The collider's size and 3 x 3 grid must replace the
    // Terrain's own 5 m and 9 samples.
    auto staged = loader.stageScene(Json::parse(R"({"objects": [
        {"name": "Ground", "position": [-10, 1, -10], "components": [
            {"type": "TerrainCollider", "size": [20, 4, 20], "heightMap": {"resolution": 3, "heights": [0, 0, 0, 0, 1, 0, 0, 0.5, 0]}},
            {"type": "Terrain", "size": [5, 5, 5], "resolution": 9}]}]})"), "t.json");
    ASSERT_TRUE(staged) << loader.errorTexts().front();
    auto objs = loader.commit(*staged, e.sceneId());
    e.activateLoaded(objs);
    auto* t = objs[0]->get<Terrain>();
    auto* tc = objs[0]->get<TerrainCollider>();
    EXPECT_EQ(t->samplesPerSide(), 3);
    EXPECT_EQ(Vec3(t->size), Vec3(20, 4, 20));
    // The points take in the middle sample, where the height is 1 + 1 * 4 = 5, an edge, and places
    // inside cells where both must interpolate alike.
    for (Vec2 p : {Vec2(0, 0), Vec2(-5, 3), Vec2(0, 10), Vec2(7, -9)})
        EXPECT_NEAR(t->heightAt(p.x, p.y), tc->sampleHeight(p.x, p.y), 1e-3f) << p.x << "," << p.y;
}

}  // namespace
