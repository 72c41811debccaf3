// The colour-key check of a catalogue at load: clashing "HairColor" keys refuse the file.
#include "customization/catalogue_check.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/core/loader.h"

namespace {

// An object item, recolourable or not.
std::string item(bool colour) {
    // An item that is not recolourable is an empty object, so it takes up an index without
    // claiming a colour key.
    return colour ? R"({"is_colorizeable": true, "Colorize_Texture": ["red"]})" : "{}";
}
// A category of `n` items whose item `colourAt` (if any) is recolourable.
std::string category(int n, int colourAt) {
    // A `colourAt` outside 0..n-1 matches no item and gives a category without a recolourable one.
    std::string s = R"({"Name": "C", "Item": [)";
    for (int i = 0; i < n; ++i) s += item(i == colourAt) + (i + 1 < n ? "," : "");
    return s + "]}";
}
// The categories arrive as ready JSON joined by commas; an empty string gives a character with an
// empty category list.
std::string character(const std::string& categories) { return R"({"Category": [)" + categories + "]}"; }
// The component type is a parameter so that one catalogue can be tried on the shop and on the
// applier.
std::string scene(const std::string& cls, const std::string& characters) {
    return R"({"objects": [{"name": "Shop", "components": [{"type": ")" + cls + R"(", "Character": [)" + characters + "]}]}]}";
}
// Characters 0..n-1 with no categories, then `last`.
std::string padded(int n, const std::string& last) {
    // Each filler is followed by a comma, so `last` must not be empty. It ends up n places after
    // the position where the padding starts.
    std::string s;
    for (int i = 0; i < n; ++i) s += character("") + ",";
    return s + last;
}

TEST(CatalogueCheckTest, RecolourableItemsWithOneStoredColourKeyRefuseTheFile) {
    struct Case {
        const char* what;
        std::string scene;
        std::string error;  // expected in the one error; empty: the file loads
    };
    // The key is "HairColor", the character's index and the item's index with nothing between
    // them, and the category is left out. Item 3 in two categories of character 0 therefore gives
    // "HairColor03" twice, while items 3 and 2 stay apart. Character 1's item 11 and character
    // 11's item 1 both give "HairColor111". For that case padded(1, ...) puts the first at index
    // 1, and padded(9, ...) fills 2 to 10 so that the second lands on 11.
    const Case cases[] = {
        {"one recolourable item per character", scene("Charactercustomization", character(category(4, 3)) + "," + character(category(4, 3))), ""},
        {"same index in two categories of a character differs once not recolourable",
         scene("Charactercustomization", character(category(4, 3) + "," + category(4, 2))), ""},
        {"same index in two categories of a character",
         scene("Charactercustomization", character(category(4, 3) + "," + category(4, 3))),
         "recolourable items /objects/0/components/0/Character/0/Category/0/Item/3 and "
         "/objects/0/components/0/Character/0/Category/1/Item/3 would share the stored colour key \"HairColor03\""},
        {"character 1's item 11 and character 11's item 1",
         scene("Charactercustomization", padded(1, character(category(12, 11))) + "," + padded(9, character(category(2, 1)))),
         "Character/1/Category/0/Item/11 and /objects/0/components/0/Character/11/Category/0/Item/1 would share the stored "
         "colour key \"HairColor111\""},
        {"the applier's catalogue too",
         scene("Customizationapplyer", character(category(2, 1) + "," + category(2, 1))), "\"HairColor01\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pw::Engine e;
        pw::Loader loader;
        // The scene is staged and never committed, so the check has to refuse it before any object
        // enters the engine.
        const bool loaded = loader.stageScene(pw::Json::parse(c.scene), "shop.json").has_value();
        if (c.error.empty()) {
            EXPECT_TRUE(loaded) << (loader.errorTexts().empty() ? "" : loader.errorTexts().front());
            continue;
        }
        EXPECT_FALSE(loaded);
        // One clash must give one error, not one for each of the two items.
        ASSERT_EQ(loader.errors().size(), 1u);
        EXPECT_EQ(loader.errors()[0].file, "shop.json");
        // A substring match, because some cases spell out only the telling part of the message.
        EXPECT_NE(loader.errors()[0].reason.find(c.error), std::string::npos) << loader.errors()[0].reason;
    }
}

}  // namespace
