// Material files and the property names that animation and customisation use.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/core/engine.h"
#include "platform/render/material.h"

using namespace pw;

namespace {

// Checks that materials load from JSON files by name, and that their properties can be set and
// read by string. The file tests use this fixture, which points an engine at a temporary content
// folder: a test writes a file there, then loads it by the same name. The property test builds its
// material in memory and needs no folder.
struct MaterialFiles : ::testing::Test {
    Engine e;
    // The process id keeps test processes running at the same time out of each other's folders.
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pw-materials-" + std::to_string(::getpid()));
    void SetUp() override {
        std::filesystem::create_directories(dir / "materials");
        e.setContentDir(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // load reads it.
    void write(const std::string& name, const std::string& text) { std::ofstream(dir / "materials" / (name + ".json")) << text; }
};

TEST_F(MaterialFiles, LoadsOnceAndIsSharedByName) {
    write("fur", R"(// brown fur
        {"color": "#804020", "texture": "fur_tex", "textureScale": [2, 2]})");
    std::string err;
    auto a = loadAsset<Material>("fur", err);
    auto b = loadAsset<Material>("fur", err);
    ASSERT_TRUE(a) << err;
    EXPECT_EQ(a.get(), b.get());
    // Hex 80 is 128, so red is 128/255, about 0.502, with no gamma conversion.
    EXPECT_NEAR(a->color.r, 128.0f / 255.0f, 1e-4f);
    EXPECT_EQ(a->texture, "fur_tex");
    EXPECT_EQ(a->textureScale, Vec2(2, 2));
    EXPECT_EQ(a->name, "fur");
}

TEST_F(MaterialFiles, BadFilesSayWhatIsWrong) {
    struct Case { const char* name; const char* text; const char* expect; };
    for (Case c : {Case{"typo", R"({"colour": "#ffffff"})", "colour"},
                   Case{"badtype", R"({"color": 5})", "color"},
                   Case{"broken", R"({"color": )", "broken"}}) {
        write(c.name, c.text);
        // Fresh for each case, so an earlier message cannot satisfy the search below.
        std::string err;
        EXPECT_FALSE(loadAsset<Material>(c.name, err)) << c.name;
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.name << ": " << err;
    }
    std::string err;
    EXPECT_FALSE(loadAsset<Material>("absent", err));
    EXPECT_NE(err.find("no such file"), std::string::npos) << err;
}

TEST(Material, PropertiesByName) {
    auto m = Material::make("m", Color(1));
    m->setColor("_Color", Color(0.5f, 0, 0, 1));
    EXPECT_EQ(m->color, Color(0.5f, 0, 0, 1));
    m->setColor("_EmissionColor", Color(0, 1, 0, 1));
    EXPECT_EQ(m->emission, Color(0, 1, 0, 1));
    m->setTextureOffset("_MainTex", Vec2(0.25f, 0.5f));
    EXPECT_EQ(m->textureOffset, Vec2(0.25f, 0.5f));
    m->setTextureScale("_MainTex", Vec2(3, 1));
    EXPECT_EQ(m->getTextureScale("_MainTex"), Vec2(3, 1));
    // Other names keep their values for whoever reads them back.
    m->setFloat("_Glossiness", 0.7f);
    EXPECT_FLOAT_EQ(m->getFloat("_Glossiness"), 0.7f);
    EXPECT_FLOAT_EQ(m->getFloat("_Missing", -1.0f), -1.0f);
    m->setTextureOffset("_DetailTex", Vec2(0.1f, 0));
    EXPECT_EQ(m->getTextureOffset("_DetailTex"), Vec2(0.1f, 0));
    // The offset set for _DetailTex must not leak into the main texture's field.
    EXPECT_EQ(m->textureOffset, Vec2(0.25f, 0.5f));
    // Setting just an offset is enough for the name to count as a property.
    EXPECT_TRUE(m->hasProperty("_DetailTex"));
    EXPECT_FALSE(m->hasProperty("_Nothing"));
}

}  // namespace
