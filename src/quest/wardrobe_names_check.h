// Catalogue item names against the menu hub's wardrobe. The shop's first visit stores 0 under
// every catalogue item's bare `Name`, and the wardrobe keeps an item's owned flag under the
// item's own name (a hat's or glasses' object name, a body texture's material name), so a
// catalogue item named like a wardrobe item would wipe that flag. A file holding both is refused
// at load (a staged-file check registered by this unit); --check-content also compares the
// catalogues and wardrobes of different scene files, since the stored keys are shared by all.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/core/component.h"

namespace wardrobe_names {

// Every wardrobe item name of a menu hub component, with `where` + the field that holds it;
// nothing for other components.
void collectWardrobe(const pw::Component& c, const std::string& where, std::map<std::string, std::string>& out);

// A catalogue item with a bare name: the name and where it is (`where` + its field's path).
struct NamedItem {
    std::string name, where;
};
// The named items of a component's catalogue; nothing for components without one.
void collectItemNames(const pw::Component& c, const std::string& where, std::vector<NamedItem>& out);

// The scene files of `contentDir` whose catalogue item names are wardrobe item names of another
// scene file: one error line each, naming both.
std::vector<std::string> checkAcrossScenes(const std::filesystem::path& contentDir);

}  // namespace wardrobe_names
