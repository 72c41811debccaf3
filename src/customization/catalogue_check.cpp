/*
 * Finds recolourable items of a customization catalogue that would store their colour under the
 * same key. A static initializer registers the check with the loader; for a staged file it picks
 * out the components that carry a catalogue and passes each catalogue on once. Clashes are added
 * to the loader's error list, so one pass reports all of them.
 */
#include "customization/catalogue_check.h"

#include <map>
#include <set>

#include "customization/charactercustomization.h"
#include "customization/customizationapplyer.h"
#include "game/stored_keys.h"
#include "platform/core/loader.h"

namespace customization {

namespace {
// Gives paths such as "/Character/1/Category/0/Item/11", to be appended to the component's own
// path.
std::string itemPath(std::size_t c, std::size_t k, std::size_t i) {
    return "/Character/" + std::to_string(c) + "/Category/" + std::to_string(k) + "/Item/" + std::to_string(i);
}
}  // namespace

// The result points into the component itself, so it is valid only as long as the component lives.
const std::vector<Characters>* catalogueOf(const pw::Component& c) {
    if (auto* shop = dynamic_cast<const Charactercustomization*>(&c)) return &shop->Character;
    if (auto* applier = dynamic_cast<const Customizationapplyer*>(&c)) return &applier->Character;
    return nullptr;
}

void checkColourKeys(const std::vector<Characters>& catalogue, const std::string& file, const std::string& path,
                     std::vector<pw::LoadError>& errors) {
    std::map<std::string, std::string> firstWith;  // key -> the item that gave it first
    for (std::size_t c = 0; c < catalogue.size(); ++c)
        for (std::size_t k = 0; k < catalogue[c].Category.size(); ++k) {
            const std::vector<Items>& items = catalogue[c].Category[k].Item;
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (!items[i].is_colorizeable) continue;
                // The category k is not part of the key: item 3 of category 0 and item 3 of
                // category 2 of one character clash.
                const std::string key = keys::HairColor(int(c), int(i)).name;
                const std::string here = itemPath(c, k, i);
                // emplace leaves an existing entry alone, so a third item with the same key is
                // also reported against the first.
                auto [it, isNew] = firstWith.emplace(key, here);
                if (!isNew)
                    errors.push_back({file, path + here,
                                      "recolourable items " + path + it->second + " and " + path + here +
                                          " would share the stored colour key \"" + key + "\""});
            }
        }
}

namespace {
// Registered with the loader: every catalogue of a staged file, each component once (a template
// copy whose root is overridden is listed twice).
const bool s_colourKeysChecked = pw::registerStagedFileCheck(
    [](const std::vector<pw::StagedComponent>& components, std::vector<pw::LoadError>& errors) {
        std::set<const pw::Component*> seen;
        for (const pw::StagedComponent& s : components) {
            const std::vector<Characters>* catalogue = catalogueOf(*s.component);
            // insert().second is false for a component already met, which keeps its clashes from
            // being reported twice.
            if (!catalogue || !seen.insert(s.component).second) continue;
            checkColourKeys(*catalogue, *s.file, *s.path, errors);
        }
    });
}  // namespace

}  // namespace customization
