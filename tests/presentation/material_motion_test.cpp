// Material motion over game time: numbers, colours and texture vectors by layer group, material
// indices out of range, one component per object, what the draw list shows, and the UV shift.
#include <functional>

#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_world.h"
#include "presentation/material_motion.h"
#include "presentation/presentation_fixture.h"
#include "presentation/shift_uv.h"

using namespace presentation_test;

namespace {

// The layers are pasted between the brackets as they are, so several of them need commas in
// between. The result is one object without a trailing comma, and a test can append another after
// it. The default list has two materials, which the index cases rely on.
std::string motionObject(const std::string& layers, const std::string& materials = R"(["bark", "leaves"])") {
    return R"({"name": "Thing", "components": [{"type": "MeshRenderer", "shape": "box", "materials": )" + materials +
           R"(}, {"type": "MaterialMotion", "mLayers": [)" + layers + "]}]}";
}

// A curve from (0, 0) to (1, v), repeating.
std::string ramp(float v) {
    // std::to_string writes plain decimals such as 9.000000, which JSON accepts as a number.
    return R"({"keys": [{"time": 0, "value": 0}, {"time": 1, "value": )" + std::to_string(v) + "}]}";
}

}  // namespace

// The fixture adds nothing of its own. It gives these tests their name and the loading and time
// helpers of the base.
class MaterialMotionTest : public PresentationTest {};

TEST_F(MaterialMotionTest, GroupsDriveTheirPropertyOverTime) {
    using Check = std::function<void(pw::MeshRenderer&, MaterialMotion&)>;
    // The slot and the wanted value are captured by copy, because the check runs long after this
    // call has returned. The fallback -9 makes a property that was never set fail, where 0 could
    // pass for a real value.
    const auto floatIs = [](std::size_t slot, float want) {
        return Check([=](pw::MeshRenderer& r, MaterialMotion&) {
            EXPECT_NEAR(r.sharedMaterial(slot)->getFloat("_Glow", -9), want, 1e-3);
        });
    };
    struct Case {
        const char* what;
        std::string layers;
        double time;
        Check check;
    };
    // Both ends of each gradient have the same colour, so the average does not depend on the
    // moment it is read. Red and blue give 0.5, 0, 0.5.
    const std::string red = R"({"keys": [{"time": 0, "color": "#ff0000"}, {"time": 1, "color": "#ff0000"}]})";
    const std::string blue = R"({"keys": [{"time": 0, "color": "#0000ff"}, {"time": 1, "color": "#0000ff"}]})";
    const Case cases[] = {
        {"speed 1 follows the time", R"({"mShaderProperty": "_Glow", "mMotionProperty": "Float"})", 0.25, floatIs(0, 0.25f)},
        {"speed 1 repeats after a cycle", R"({"mShaderProperty": "_Glow", "mMotionProperty": "Float"})", 1.25, floatIs(0, 0.25f)},
        {"speed 2 runs twice as fast", R"({"mShaderProperty": "_Glow", "mMotionProperty": "Float", "mSpeed": 2})", 0.25,
         floatIs(0, 0.5f)},
        {"a Range moves like a Float", R"({"mShaderProperty": "_Glow", "mMotionProperty": "Range"})", 0.5, floatIs(0, 0.5f)},
        {"two Float layers add up",
         R"({"mShaderProperty": "_Glow", "mMotionProperty": "Float"}, {"mShaderProperty": "_Glow", "mMotionProperty": "Float"})",
         0.25, floatIs(0, 0.5f)},
        {"layers on other properties stay apart",
         R"({"mShaderProperty": "_Glow", "mMotionProperty": "Float"}, {"mShaderProperty": "_Other", "mMotionProperty": "Float", "mSpeed": 2})",
         0.25, Check([](pw::MeshRenderer& r, MaterialMotion& m) {
             // Layers are grouped by the property they drive. Two names make two groups, and each
             // keeps its own value and speed.
             EXPECT_EQ(m.mMapping.size(), 2u);
             EXPECT_NEAR(r.sharedMaterial(0)->getFloat("_Glow"), 0.25f, 1e-3);
             EXPECT_NEAR(r.sharedMaterial(0)->getFloat("_Other"), 0.5f, 1e-3);
         })},
        {"two Color layers average",
         R"({"mShaderProperty": "_Color", "mGradient": )" + red + R"(}, {"mShaderProperty": "_Color", "mGradient": )" + blue + "}",
         0.3, Check([](pw::MeshRenderer& r, MaterialMotion&) {
             const pw::Color c = r.sharedMaterial(0)->color;
             EXPECT_NEAR(c.r, 0.5f, 1e-3);
             EXPECT_NEAR(c.g, 0.0f, 1e-3);
             EXPECT_NEAR(c.b, 0.5f, 1e-3);
             // Alpha is averaged like the other channels: two opaque layers stay at 1 and do not
             // add up to 2.
             EXPECT_NEAR(c.a, 1.0f, 1e-3);
         })},
        {"ID 5 on 2 materials drives material 1, stored as 1",
         R"({"mMaterialID": 5, "mShaderProperty": "_Glow", "mMotionProperty": "Float"})", 0.25,
         Check([](pw::MeshRenderer& r, MaterialMotion& m) {
             // An index beyond the list is clamped to the last material and written back into the
             // layer, so the stored value changes as well as the target.
             EXPECT_EQ(m.mLayers[0].mMaterialID, 1);
             EXPECT_EQ(m.mMaterialCount, 2);
             EXPECT_NEAR(r.sharedMaterial(1)->getFloat("_Glow", -9), 0.25f, 1e-3);
             EXPECT_FALSE(r.sharedMaterial(0)->hasProperty("_Glow"));
         })},
        {"a scroll summing 2.25 sets the offset 0.25",
         R"({"mShaderProperty": "_MainTex", "mMotionProperty": "TexEnv", "mAnimCurveX": )" + ramp(9) +
             R"(, "mAnimCurveY": )" + ramp(3) + "}",
         0.25, Check([](pw::MeshRenderer& r, MaterialMotion&) {
             // At 0.25 s the curve to 9 stands at 2.25, and only the fraction is kept. The curve
             // to 3 stands at 0.75 and needs no wrapping.
             EXPECT_NEAR(r.sharedMaterial(0)->textureOffset.x, 0.25f, 1e-3);
             EXPECT_NEAR(r.sharedMaterial(0)->textureOffset.y, 0.75f, 1e-3);
         })},
        {"a negative scroll keeps its sign",
         R"({"mShaderProperty": "_MainTex", "mMotionProperty": "TexEnv", "mAnimCurveX": )" + ramp(-1) +
             R"(, "mAnimCurveY": )" + ramp(0) + "}",
         0.25, Check([](pw::MeshRenderer& r, MaterialMotion&) {
             // Wrapping drops whole turns only. It does not turn -0.25 into 0.75, as a floor
             // would.
             EXPECT_NEAR(r.sharedMaterial(0)->textureOffset.x, -0.25f, 1e-3);
         })},
        {"a flipbook moves like a scroll",
         R"({"mShaderProperty": "_MainTex", "mMotionProperty": "TexEnv", "mTextureMotionType": "flipbook", "mRows": 4, "mCollumns": 4})",
         1.5, Check([](pw::MeshRenderer& r, MaterialMotion&) {
             // At 1.5 s both default curves have repeated once and stand at 0.5.
             EXPECT_NEAR(r.sharedMaterial(0)->textureOffset.x, 0.5f, 1e-3);
             EXPECT_NEAR(r.sharedMaterial(0)->textureOffset.y, 0.5f, 1e-3);
         })},
        {"a scale sets the texture scale unwrapped",
         R"({"mShaderProperty": "_MainTex", "mMotionProperty": "TexEnv", "mTextureMotionType": "scale", "mAnimCurveX": )" +
             ramp(2) + R"(, "mAnimCurveY": )" + ramp(8) + "}",
         0.25, Check([](pw::MeshRenderer& r, MaterialMotion&) {
             // 2 * 0.25 gives 0.5 and 8 * 0.25 gives 2. If the scale were wrapped like an offset,
             // the 2 would become 0.
             EXPECT_NEAR(r.sharedMaterial(0)->textureScale.x, 0.5f, 1e-3);
             EXPECT_NEAR(r.sharedMaterial(0)->textureScale.y, 2.0f, 1e-3);
             EXPECT_NEAR(r.sharedMaterial(0)->textureOffset.x, 0.0f, 1e-6);
         })},
        {"a Vector layer changes nothing", R"({"mShaderProperty": "_Glow", "mMotionProperty": "Vector"})", 0.25,
         Check([](pw::MeshRenderer& r, MaterialMotion&) { EXPECT_FALSE(r.sharedMaterial(0)->hasProperty("_Glow")); })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        restart();  // materials are shared per engine: each case starts from the files
        ASSERT_TRUE(load(motionObject(c.layers)));
        until(c.time);
        auto* r = get<pw::MeshRenderer>("Thing");
        auto* m = get<MaterialMotion>("Thing");
        // The checks read both materials without testing the pointers, so a missing one has to end
        // the test here.
        ASSERT_TRUE(r && m && r->sharedMaterial(0) && r->sharedMaterial(1));
        c.check(*r, *m);
    }
}

TEST_F(MaterialMotionTest, MaterialListsThatDoNotFitAreSkipped) {
    // No materials: validation fails, nothing is stored and nothing changes.
    ASSERT_TRUE(load(motionObject(R"({"mMaterialID": 3, "mShaderProperty": "_Glow", "mMotionProperty": "Float"})", "[]")));
    frames(30);
    auto* m = get<MaterialMotion>("Thing");
    ASSERT_TRUE(m);
    // With no materials there is no last index to clamp to, so the 3 stays as written.
    EXPECT_EQ(m->mLayers[0].mMaterialID, 3);
    EXPECT_EQ(m->mMaterialCount, 0);

    // The list shrinks under a validated index: the new count validates again and clamps.
    restart();
    ASSERT_TRUE(load(motionObject(R"({"mMaterialID": 1, "mShaderProperty": "_Glow", "mMotionProperty": "Float"})")));
    frames(5);
    auto* r = get<pw::MeshRenderer>("Thing");
    m = get<MaterialMotion>("Thing");
    ASSERT_TRUE(r && m);
    // Going from two materials to one changes the count, and that change triggers the new
    // validation. Index 1 then becomes 0.
    r->materials.resize(1);
    // The time runs on from the load, so the ramp stands at 0.5 and is now written to the
    // remaining material.
    until(0.5);
    EXPECT_EQ(m->mLayers[0].mMaterialID, 0);
    EXPECT_NEAR(r->sharedMaterial(0)->getFloat("_Glow", -9), 0.5f, 1e-3);

    // A group index outside the current list (set after validation, same count) is skipped.
    m->mLayers[0].mMaterialID = 7;
    // The count is still 1, so nothing validates the 7 again. A group still being driven would
    // move on with the time, but the value stays at 0.5.
    frames(3);
    EXPECT_NEAR(r->sharedMaterial(0)->getFloat("_Glow", -9), 0.5f, 1e-3) << "the skipped group changes nothing";
}

TEST_F(MaterialMotionTest, ASecondMaterialMotionRemovesItself) {
    ASSERT_TRUE(load(R"({"name": "Thing", "components": [{"type": "MeshRenderer", "materials": ["bark"]},
        {"type": "MaterialMotion", "mLayers": [{"mShaderProperty": "_Glow", "mMotionProperty": "Float"}]},
        {"type": "MaterialMotion", "mLayers": [{"mShaderProperty": "_Glow", "mMotionProperty": "Float", "mSpeed": 2}]}]})"));
    // The frames up to this moment give the surplus component time to remove itself.
    until(0.25);
    auto all = find("Thing")->getAll<MaterialMotion>();
    ASSERT_EQ(all.size(), 1u) << "exactly one survives";
    EXPECT_EQ(logCount("already has a MaterialMotion"), 1);
    // The test does not fix which of the two survives, so the wanted value follows the speed of
    // the one left: 0.25 at speed 1 and 0.5 at speed 2.
    EXPECT_NEAR(get<pw::MeshRenderer>("Thing")->sharedMaterial(0)->getFloat("_Glow"), 0.25f + 0.25f * (all[0]->mLayers[0].mSpeed - 1), 1e-3)
        << "only the survivor drives the property";
}

TEST_F(MaterialMotionTest, EveryUserOfTheMaterialIsDrawnWithTheChange) {
    // Both objects name the material "bark" and so share it, but only Thing has the motion. At 0.5
    // s the half-speed offset stands at 0.25, and the black-to-white gradient is halfway.
    ASSERT_TRUE(load(motionObject(R"({"mShaderProperty": "_MainTex", "mMotionProperty": "TexEnv", "mSpeed": 0.5},
        {"mShaderProperty": "_Color", "mGradient": {"keys": [{"time": 0, "color": "#000000"}, {"time": 1, "color": "#ffffff"}]}})",
                                  R"(["bark"])") +
                     R"(, {"name": "Other", "position": [3, 0, 0], "components": [{"type": "MeshRenderer", "materials": ["bark"]}]})"));
    until(0.5);
    pw::DrawList list;
    e().service<pw::RenderWorld>().buildDrawList(list, 1.0f);
    int seen = 0;
    for (const pw::DrawBatch& b : list.batches)
        for (const pw::InstanceData& d : b.instances) {
            ++seen;
            // The offset is read from the last two parts of uv.
            EXPECT_NEAR(d.uv.z, 0.25f, 1e-3) << "texture offset reaches the renderer";
            EXPECT_NEAR(d.uv.w, 0.25f, 1e-3);
            // The drawn colour also contains the renderer's own colour, so that is divided out
            // before the comparison with the gradient's 0.5.
            EXPECT_NEAR(d.color.r / get<pw::MeshRenderer>("Thing")->color.r, 0.5f, 0.02f) << "colour reaches the renderer";
        }
    // The count matters because the checks inside the loops would pass on an empty list.
    EXPECT_EQ(seen, 2);
}

TEST_F(MaterialMotionTest, LayerOperationsRegroup) {
    ASSERT_TRUE(load(motionObject(R"({"mShaderProperty": "_Glow", "mMotionProperty": "Float"})")));
    frames(1);
    auto* m = get<MaterialMotion>("Thing");
    ASSERT_TRUE(m);
    m->AddLayer();  // a default Color layer: a group of its own
    EXPECT_EQ(m->mMapping, (std::vector<std::vector<int>>{{0}, {1}}));
    // Writing to the list directly leaves the groups as they were, so UpdateMapping has to follow.
    // AddLayer and RemoveLayer regroup by themselves.
    m->mLayers[1] = m->mLayers[0];
    m->UpdateMapping();
    EXPECT_EQ(m->mMapping, (std::vector<std::vector<int>>{{0, 1}}));
    // Removal by pointer goes by address. This layer lives outside the list, so nothing matches
    // it.
    MotionLayer stranger;
    m->RemoveLayer(&stranger);
    m->RemoveLayer(5);
    m->RemoveLayer(-1);
    EXPECT_EQ(m->mLayers.size(), 2u) << "layers not in the list and indices out of range remove nothing";
    // The two layers are equal copies, so only the address tells them apart. The one that stays
    // moves to index 0, and the group is rebuilt with that number. The pointer must not be used
    // after the call.
    m->RemoveLayer(&m->mLayers[0]);
    EXPECT_EQ(m->mMapping, (std::vector<std::vector<int>>{{0}}));
    m->RemoveLayer(0);
    EXPECT_TRUE(m->mLayers.empty());
    EXPECT_TRUE(m->mMapping.empty());
    // Reset starts from an empty list here and must leave one default layer, not none.
    m->Reset();
    ASSERT_EQ(m->mLayers.size(), 1u);
    EXPECT_EQ(m->mLayers[0].mMotionProperty, MotionPropertyType::Color);
    EXPECT_FLOAT_EQ(m->mLayers[0].mSpeed, 1.0f);

    struct Wrap {
        pw::Vec2 in, out;
    };
    // The whole part is dropped towards zero: 2.25 becomes 0.25, 1.0 becomes 0 and -3.5 becomes
    // -0.5.
    for (const Wrap& w : {Wrap{{2.25f, -0.25f}, {0.25f, -0.25f}}, Wrap{{1.0f, -3.5f}, {0.0f, -0.5f}}}) {
        // WrapVector2 changes its argument, so it gets a copy and the constant row stays as it is.
        pw::Vec2 v = w.in;
        const pw::Vec2 r = MaterialMotion::WrapVector2(v);
        EXPECT_NEAR(r.x, w.out.x, 1e-6);
        EXPECT_NEAR(r.y, w.out.y, 1e-6);
        EXPECT_EQ(r, v) << "the vector itself is wrapped";
    }
}

TEST_F(MaterialMotionTest, CurvesRepeatAndHoldTheirEnds) {
    struct Case {
        std::vector<MotionCurveKey> keys;
        double t;
        float want;
    };
    // The end of a cycle already belongs to the next one, so 1.0 gives 0 while 0.999 gives 0.999.
    // Negative time wraps upwards, -0.25 to 0.75, unlike the texture vectors. Between the keys 2
    // and 0 the point 0.75 lies halfway and gives 1. A single key holds its value at all times,
    // and a curve without keys gives 0.
    const Case cases[] = {
        {{{0, 0}, {1, 1}}, 0.0, 0.0f},  {{{0, 0}, {1, 1}}, 0.999, 0.999f}, {{{0, 0}, {1, 1}}, 1.0, 0.0f},
        {{{0, 0}, {1, 1}}, -0.25, 0.75f}, {{{0, 0}, {1, 1}}, 3600.25, 0.25f},
        {{{0, 0}, {0.5f, 2}, {1, 0}}, 0.75, 1.0f}, {{{2, 4}}, 9.0, 4.0f}, {{}, 1.0, 0.0f},
    };
    for (const Case& c : cases) {
        MotionCurve curve{c.keys};
        EXPECT_NEAR(curve.evaluate(c.t), c.want, 1e-4) << "at " << c.t;
    }
    ColorGradient g;
    EXPECT_EQ(g.evaluate(0.5f), pw::Color(1, 1, 1, 1)) << "the default gradient is white";
}

TEST_F(MaterialMotionTest, MalformedLayersAreLoadErrorsNamingTheField) {
    struct Case {
        std::string layer;
        const char* field;
    };
    // Unknown names and wrong types both count as errors. For a fault inside a key the message
    // must name the inner field, such as time, and not just the curve.
    const Case cases[] = {
        {R"({"mMotionProperty": "Colour"})", "mMotionProperty"},
        {R"({"mTextureMotionType": 7})", "mTextureMotionType"},
        {R"({"mSpeed": "fast"})", "mSpeed"},
        {R"({"mAnimCurveX": {"keys": [{"time": "a", "value": 1}]}})", "time"},
        {R"({"mGradient": {"keys": [{"time": 0, "color": 5}]}})", "color"},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_FALSE(tryLoad(motionObject(c.layer), &why)) << c.layer;
        EXPECT_NE(why.find(c.field), std::string::npos) << why;
    }
}

TEST_F(MaterialMotionTest, ShiftUVOffsetsThisObjectOnly) {
    ASSERT_TRUE(load(R"({"name": "Fixed", "components": [{"type": "MeshRenderer", "materials": ["bark"], "uvOffset": [0.5, 0]},
        {"type": "ShiftUV", "U_Offset": 0.1, "V_Offset": 0.2}]},
        {"name": "Plain", "components": [{"type": "MeshRenderer", "materials": ["bark"]}]},
        {"name": "Random", "components": [{"type": "MeshRenderer", "materials": ["bark"]}, {"type": "ShiftUV", "random_U": true, "V_Offset": 0.3}]})"));
    frames(1);
    // The shift is added to the offset already in the scene, so 0.5 and 0.1 make 0.6.
    EXPECT_NEAR(get<pw::MeshRenderer>("Fixed")->uvOffset.x, 0.6f, 1e-6) << "u + 0.1";
    EXPECT_NEAR(get<pw::MeshRenderer>("Fixed")->uvOffset.y, 0.2f, 1e-6);
    EXPECT_EQ(get<pw::MeshRenderer>("Plain")->uvOffset, pw::Vec2(0));
    EXPECT_EQ(get<pw::MeshRenderer>("Fixed")->sharedMaterial(0)->textureOffset, pw::Vec2(0)) << "the shared material keeps its offset";
    const pw::Vec2 r = get<pw::MeshRenderer>("Random")->uvOffset;
    // The random part is drawn between 0 and 1 and is known only by its range. V is not random
    // here and keeps its exact 0.3.
    EXPECT_GE(r.x, 0.0f);
    EXPECT_LE(r.x, 1.0f);
    EXPECT_NEAR(r.y, 0.3f, 1e-6);
    const float first = r.x;
    restart();
    // The restart brings the random sequence back to its beginning. Fixed in the scene before has
    // no random axis and draws nothing, or Random would have got a later number there than here.
    ASSERT_TRUE(load(R"({"name": "Random", "components": [{"type": "MeshRenderer", "materials": ["bark"]}, {"type": "ShiftUV", "random_U": true}]})"));
    EXPECT_FLOAT_EQ(get<pw::MeshRenderer>("Random")->uvOffset.x, first) << "the same seed draws the same shift";
}
