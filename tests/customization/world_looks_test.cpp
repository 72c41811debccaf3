// The worlds dress the dog from the shop's stored keys, so the applier's catalogue in each world
// must be the shop's: same characters, categories and item indices, names and prices. The
// scenes are staged from content/ as the game loads them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "customization/charactercustomization.h"
#include "customization/customizationapplyer.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "player/status_c.h"

namespace fs = std::filesystem;

namespace {

// An unset PAWPRINT_CONTENT gives an empty path. The test asserts against that before joining file
// names, or the scenes would be looked up relative to the working directory.
fs::path contentDir() {
    const char* dir = std::getenv("PAWPRINT_CONTENT");
    return dir ? fs::path(dir) : fs::path();
}

// Walks the staged objects in order and returns the first T found, or null. The pointer leads into
// the staging, so the test keeps menu and staged in locals while it reads from them.
template <class T>
const T* firstIn(const pw::Loader::Staged& staged) {
    for (const auto& o : staged.objects)
        if (const T* c = o->get<T>()) return c;
    return nullptr;
}

// An empty reference reads as "(none)", so two empty ones compare equal, and an empty one against
// a set one fails with both names in the message.
std::string nameOf(const pw::Ref<pw::SceneObject>& r) { return r ? r->name() : std::string("(none)"); }

// Keeps order and duplicates, so two lists match when the same names stand at the same positions.
std::vector<std::string> materialNames(const std::vector<pw::Asset<pw::Material>>& v) {
    std::vector<std::string> out;
    for (const auto& m : v) out.push_back(m.name());
    return out;
}

// The climb starts at o itself, so an object counts as below itself. A null o gives false, and so
// does a null root, because the loop ends at the first null.
bool isBelow(const pw::SceneObject* o, const pw::SceneObject* root) {
    for (; o; o = o->parent())
        if (o == root) return true;
    return false;
}

}  // namespace

TEST(WorldLooks, EachWorldsApplierCarriesTheShopsCatalogue) {
    ASSERT_FALSE(contentDir().empty()) << "PAWPRINT_CONTENT is not set";
    pw::Engine engine;
    engine.setContentDir(contentDir());
    pw::Loader shopLoader;
    auto menu = shopLoader.stageFile(contentDir() / "scenes" / "MainMenu.json");
    ASSERT_TRUE(menu) << (shopLoader.errorTexts().empty() ? "" : shopLoader.errorTexts().front());
    const Charactercustomization* shop = firstIn<Charactercustomization>(*menu);
    ASSERT_NE(shop, nullptr) << "the main menu has no shop";

    for (const char* world : {"GamePlay.json", "CityMode.json"}) {
        SCOPED_TRACE(world);
        pw::Loader loader;
        auto staged = loader.stageFile(contentDir() / "scenes" / world);
        ASSERT_TRUE(staged) << (loader.errorTexts().empty() ? "" : loader.errorTexts().front());
        const Customizationapplyer* applier = firstIn<Customizationapplyer>(*staged);
        ASSERT_NE(applier, nullptr);
        const auto& want = shop->Character;
        const auto& got = applier->Character;
        // Fatal, like the category and item counts further in: the loops index got by the shop's
        // sizes, so a shorter list would be read past its end.
        ASSERT_EQ(got.size(), want.size()) << "characters";
        for (std::size_t c = 0; c < want.size(); ++c) {
            SCOPED_TRACE("character " + std::to_string(c));
            // The two scenes hold separate objects, so references are matched by object name, not
            // identity.
            EXPECT_EQ(nameOf(got[c].Character), nameOf(want[c].Character));
            EXPECT_EQ(got[c].Price, want[c].Price);
            EXPECT_EQ(got[c].ispurchaseable, want[c].ispurchaseable);
            EXPECT_EQ(got[c].isUseCategory, want[c].isUseCategory);
            // The look is worn by the world's play dog: a child of the object with the status.
            ASSERT_TRUE(got[c].Character);
            // StatusC must sit on the look's grandparent. With fewer than two ancestors carrier
            // stays null, which fails the check below instead of being dereferenced.
            const pw::SceneObject* carrier = got[c].Character->parent() ? got[c].Character->parent()->parent() : nullptr;
            EXPECT_TRUE(carrier && carrier->get<StatusC>()) << "the look hangs under the play dog";
            ASSERT_EQ(got[c].Category.size(), want[c].Category.size()) << "categories";
            for (std::size_t k = 0; k < want[c].Category.size(); ++k) {
                const Categories& a = got[c].Category[k];
                const Categories& b = want[c].Category[k];
                SCOPED_TRACE("category " + b.Name);
                EXPECT_EQ(a.Name, b.Name);
                ASSERT_EQ(a.Item.size(), b.Item.size()) << "items";
                for (std::size_t i = 0; i < b.Item.size(); ++i) {
                    const Items& x = a.Item[i];
                    const Items& y = b.Item[i];
                    SCOPED_TRACE("item " + std::to_string(i));
                    EXPECT_EQ(x.Type, y.Type);
                    EXPECT_EQ(x.Name, y.Name);
                    EXPECT_EQ(x.sprites, y.sprites);
                    EXPECT_EQ(x.Coin_price, y.Coin_price);
                    EXPECT_EQ(x.is_colorizeable, y.is_colorizeable);
                    EXPECT_EQ(x.Colorize_Texture, y.Colorize_Texture);
                    EXPECT_EQ(x.Texturize_Material.name(), y.Texturize_Material.name());
                    EXPECT_EQ(x.texture, y.texture);
                    EXPECT_EQ(materialNames(x.Texture_Change_object), materialNames(y.Texture_Change_object));
                    EXPECT_EQ(nameOf(x.Object), nameOf(y.Object));
                    // A matching name could also belong to an object under another character, so
                    // the object must hang under this one too. An empty Object has no place to
                    // check.
                    if (x.Object) {
                        EXPECT_TRUE(isBelow(x.Object.get(), got[c].Character.get())) << "on its own build";
                    }
                }
            }
        }
    }
}
