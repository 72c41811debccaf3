// A catalogue item named like a wardrobe item refuses the file at load.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/loader.h"

namespace {

std::string menu(const std::string& itemNames) {
    return R"({"objects": [
        {"id": "cap", "name": "Cap"}, {"id": "shades", "name": "Shades"},
        {"name": "Hub", "components": [{"type": "inappurchase", "playerData": [
            {"P_BodyTexture": ["wardrobe_sand"], "Hats": ["@cap"], "Glasses": ["@shades"]}]}]},
        {"name": "Shop", "components": [{"type": "Charactercustomization", "Character": [
            {"Category": [{"Name": "Hats", "Item": [)" + itemNames + R"(]}]}]}]}]})";
}

TEST(WardrobeNamesCheckTest, CatalogueItemNamesMustDifferFromTheWardrobes) {
    struct Case {
        std::string items;
        std::string error;  // expected in the one error; empty: the file loads
    };
    const Case cases[] = {
        {R"({"Name": "Hats 0"}, {"Name": "Cap 2"}, {})", ""},
        {R"({"Name": "Hats 0"}, {"Name": "Cap"})",
         "item name \"Cap\" is also the wardrobe item of menu.json: /objects/2/components/0/playerData/0/Hats/0"},
        {R"({"Name": "Shades"})", "/playerData/0/Glasses/0"},
        {R"({"Name": "wardrobe_sand"})", "/playerData/0/P_BodyTexture/0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.items);
        pw::Engine e;
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) e.setContentDir(dir);
        pw::Loader loader;
        const bool loaded = loader.stageScene(pw::Json::parse(menu(c.items)), "menu.json").has_value();
        if (c.error.empty()) {
            EXPECT_TRUE(loaded) << (loader.errorTexts().empty() ? "" : loader.errorTexts().front());
            continue;
        }
        EXPECT_FALSE(loaded);
        ASSERT_EQ(loader.errors().size(), 1u);
        EXPECT_EQ(loader.errors()[0].path, "/objects/3/components/0/Character/0/Category/0/Item/" +
                                               std::to_string(c.items.find("Hats 0") == std::string::npos ? 0 : 1) + "/Name");
        EXPECT_NE(loader.errors()[0].reason.find(c.error), std::string::npos) << loader.errors()[0].reason;
    }
}

}  // namespace
