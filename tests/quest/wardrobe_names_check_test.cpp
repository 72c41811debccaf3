// A catalogue item named like a wardrobe item refuses the file at load, and --check-content
// finds the same clash between two scene files.
#include "quest/wardrobe_names_check.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "test_data_dir.h"

namespace {

// A fragment without the enclosing array, to be pasted into "objects". It fills indexes 0 to 2,
// which puts a shop added after it at /objects/3. Hats and glasses clash by the name of the object
// they refer to ("Cap", not the id "cap"), the body texture by its own string.
const char* kHub = R"({"id": "cap", "name": "Cap"}, {"id": "shades", "name": "Shades"},
        {"name": "Hub", "components": [{"type": "inappurchase", "playerData": [
            {"P_BodyTexture": ["wardrobe_sand"], "Hats": ["@cap"], "Glasses": ["@shades"]}]}]})";

// `itemNames` is a comma-separated list of JSON objects, pasted as is into the Item array, so its
// order gives the item index in the error paths.
std::string shop(const std::string& itemNames) {
    return R"({"name": "Shop", "components": [{"type": "Charactercustomization", "Character": [
            {"Category": [{"Name": "Hats", "Item": [)" + itemNames + "]}]}]}]}";
}

TEST(WardrobeNamesCheckTest, CatalogueItemNamesMustDifferFromTheWardrobes) {
    struct Case {
        std::string items;
        std::string error;  // expected in the one error; empty: the file loads
    };
    // The first case must load: only a whole name clashes, so "Cap 2" passes beside "Cap", and an
    // item without a name is accepted.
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
        const std::string menu = std::string(R"({"objects": [)") + kHub + ", " + shop(c.items) + "]}";
        const bool loaded = loader.stageScene(pw::Json::parse(menu), "menu.json").has_value();
        if (c.error.empty()) {
            EXPECT_TRUE(loaded) << (loader.errorTexts().empty() ? "" : loader.errorTexts().front());
            continue;
        }
        EXPECT_FALSE(loaded);
        // Stops the test here unless there is exactly one error, since the lines below index the
        // first.
        ASSERT_EQ(loader.errors().size(), 1u);
        // The clashing item comes second only where "Hats 0" precedes it: `Hats 0, Cap` gives
        // Item/1, a lone "Shades" gives Item/0.
        EXPECT_EQ(loader.errors()[0].path, "/objects/3/components/0/Character/0/Category/0/Item/" +
                                               std::to_string(c.items.find("Hats 0") == std::string::npos ? 0 : 1) + "/Name");
        EXPECT_NE(loader.errors()[0].reason.find(c.error), std::string::npos) << loader.errors()[0].reason;
    }
}

TEST(WardrobeNamesCheckTest, ContentCheckFindsTheClashBetweenTwoScenes) {
    const std::filesystem::path content = pw::test::dataDir() / "wardrobe_content";
    std::filesystem::create_directories(content / "scenes");
    const char* hub = R"({"id": "cap", "name": "Cap"}, {"name": "Hub", "components": [{"type": "inappurchase",
        "playerData": [{"Hats": ["@cap"]}]}]})";
    // The temporary stream closes at the end of the statement, so the file is fully written before
    // the check reads it.
    std::ofstream(content / "scenes" / "Menu.json") << R"({"objects": [)" << hub << "]}";
    std::ofstream(content / "scenes" / "Yard.json") << R"({"objects": [)" << shop(R"({"Name": "Bow"}, {"Name": "Cap"})") << "]}";
    // "Bow" is in both shops but in no wardrobe, so the single error expected below also shows
    // that catalogues may share a name.
    std::ofstream(content / "scenes" / "Other.json") << R"({"objects": [)" << shop(R"({"Name": "Bow"})") << "]}";

    const std::vector<std::string> errors = wardrobe_names::checkAcrossScenes(content);
    ASSERT_EQ(errors.size(), 1u);
    // Across scenes the error gives the file and the object's name on both sides, catalogue item
    // first, instead of an /objects index.
    EXPECT_NE(errors[0].find("Yard.json: object \"Shop\" Charactercustomization/Character/0/Category/0/Item/1/Name: "
                             "item name \"Cap\" is also the wardrobe item of "),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[0].find("Menu.json: object \"Hub\" inappurchase/playerData/0/Hats/0"), std::string::npos) << errors[0];
}

}  // namespace
