// Load check between the menu hub's wardrobe and the customization catalogue: the shop's first
// visit stores 0 under every catalogue item's bare `Name`, and the wardrobe keeps an item's owned
// flag under the item's own name (a hat's or glasses' object name, a body texture's material
// name), so a catalogue item named like a wardrobe item would wipe that flag. Such a file is
// refused at load, naming both.
#include <map>
#include <set>
#include <string>

#include "customization/catalogue_check.h"
#include "platform/core/loader.h"
#include "quest/inappurchase.h"

namespace {

// Every wardrobe item name of the hub, with the field that holds it.
void wardrobeNames(const inappurchase& hub, const std::string& where, std::map<std::string, std::string>& out) {
    for (std::size_t p = 0; p < hub.playerData.size(); ++p) {
        const PlayerIAP& c = hub.playerData[p];
        const std::string at = where + "/playerData/" + std::to_string(p);
        for (std::size_t i = 0; i < c.P_BodyTexture.size(); ++i)
            if (c.P_BodyTexture[i] && !c.P_BodyTexture[i].name().empty())
                out.emplace(c.P_BodyTexture[i].name(), at + "/P_BodyTexture/" + std::to_string(i));
        for (std::size_t i = 0; i < c.Hats.size(); ++i)
            if (const pw::SceneObject* o = c.Hats[i].get()) out.emplace(o->name(), at + "/Hats/" + std::to_string(i));
        for (std::size_t i = 0; i < c.Glasses.size(); ++i)
            if (const pw::SceneObject* o = c.Glasses[i].get()) out.emplace(o->name(), at + "/Glasses/" + std::to_string(i));
    }
}

const bool s_wardrobeNamesChecked = pw::registerStagedFileCheck(
    [](const std::vector<pw::StagedComponent>& components, std::vector<pw::LoadError>& errors) {
        std::map<std::string, std::string> wardrobe;  // item name -> file and path of the field
        for (const pw::StagedComponent& s : components)
            if (auto* hub = dynamic_cast<const inappurchase*>(s.component)) wardrobeNames(*hub, *s.file + ": " + *s.path, wardrobe);
        if (wardrobe.empty()) return;
        std::set<const pw::Component*> seen;
        for (const pw::StagedComponent& s : components) {
            const std::vector<Characters>* catalogue = customization::catalogueOf(*s.component);
            if (!catalogue || !seen.insert(s.component).second) continue;
            for (std::size_t c = 0; c < catalogue->size(); ++c)
                for (std::size_t k = 0; k < (*catalogue)[c].Category.size(); ++k) {
                    const std::vector<Items>& items = (*catalogue)[c].Category[k].Item;
                    for (std::size_t i = 0; i < items.size(); ++i) {
                        auto w = wardrobe.find(items[i].Name);
                        if (items[i].Name.empty() || w == wardrobe.end()) continue;
                        const std::string here = *s.path + "/Character/" + std::to_string(c) + "/Category/" +
                                                 std::to_string(k) + "/Item/" + std::to_string(i) + "/Name";
                        errors.push_back({*s.file, here,
                                          "item name \"" + items[i].Name + "\" is also the wardrobe item of " + w->second +
                                              "; the shop's first visit would clear that item's owned flag"});
                    }
                }
        }
    });

}  // namespace
