/*
 * Finds catalogue items whose name is also the name of a hat, glasses or body texture in a
 * wardrobe. Two collectors turn a component into wardrobe names and catalogue names, each with the
 * path of its field. They serve two checks: one registered with the loader that compares names
 * within a staged file, and checkAcrossScenes(), which stages every scene file and compares each
 * with the others.
 */
#include "quest/wardrobe_names_check.h"

#include <algorithm>
#include <set>

#include "customization/catalogue_check.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "quest/inappurchase.h"

namespace wardrobe_names {

// Adds to `out` without clearing it, so one map can gather several hubs. emplace keeps the first
// entry for a name: if hats 0 and 2 share a name, the message points to /Hats/0.
void collectWardrobe(const pw::Component& c, const std::string& where, std::map<std::string, std::string>& out) {
    const auto* hub = dynamic_cast<const inappurchase*>(&c);
    if (!hub) return;
    for (std::size_t p = 0; p < hub->playerData.size(); ++p) {
        const PlayerIAP& ch = hub->playerData[p];
        const std::string at = where + "/playerData/" + std::to_string(p);
        for (std::size_t i = 0; i < ch.P_BodyTexture.size(); ++i)
            if (ch.P_BodyTexture[i] && !ch.P_BodyTexture[i].name().empty())
                out.emplace(ch.P_BodyTexture[i].name(), at + "/P_BodyTexture/" + std::to_string(i));
        // Empty slots are skipped but still counted, so the index in the path is the slot's own.
        // An unnamed object may be recorded, yet it matches nothing because collectItemNames()
        // leaves out empty names.
        for (std::size_t i = 0; i < ch.Hats.size(); ++i)
            if (const pw::SceneObject* o = ch.Hats[i].get()) out.emplace(o->name(), at + "/Hats/" + std::to_string(i));
        for (std::size_t i = 0; i < ch.Glasses.size(); ++i)
            if (const pw::SceneObject* o = ch.Glasses[i].get()) out.emplace(o->name(), at + "/Glasses/" + std::to_string(i));
    }
}

void collectItemNames(const pw::Component& c, const std::string& where, std::vector<NamedItem>& out) {
    const std::vector<Characters>* catalogue = customization::catalogueOf(c);
    if (!catalogue) return;
    for (std::size_t ch = 0; ch < catalogue->size(); ++ch)
        for (std::size_t k = 0; k < (*catalogue)[ch].Category.size(); ++k) {
            const std::vector<Items>& items = (*catalogue)[ch].Category[k].Item;
            for (std::size_t i = 0; i < items.size(); ++i)
                if (!items[i].Name.empty())
                    out.push_back({items[i].Name, where + "/Character/" + std::to_string(ch) + "/Category/" + std::to_string(k) +
                                                      "/Item/" + std::to_string(i) + "/Name"});
        }
}

namespace {

std::string clash(const std::string& name, const std::string& wardrobeField) {
    return "item name \"" + name + "\" is also the wardrobe item of " + wardrobeField +
           "; the shop's first visit would clear that item's owned flag";
}

// Registered with the loader: the catalogues and wardrobes of one staged file.
const bool s_checked = pw::registerStagedFileCheck(
    [](const std::vector<pw::StagedComponent>& components, std::vector<pw::LoadError>& errors) {
        std::map<std::string, std::string> wardrobe;  // item name -> file and path of the field
        // All wardrobes are gathered before any item is compared, since a catalogue may be listed
        // ahead of the hub it clashes with.
        for (const pw::StagedComponent& s : components) collectWardrobe(*s.component, *s.file + ": " + *s.path, wardrobe);
        if (wardrobe.empty()) return;
        std::set<const pw::Component*> seen;  // a template copy whose root is overridden is listed twice
        for (const pw::StagedComponent& s : components) {
            if (!seen.insert(s.component).second) continue;
            std::vector<NamedItem> items;
            // Here the path goes without the file, which the error carries in its own field; the
            // wardrobe side needs the file because it appears inside the message text.
            collectItemNames(*s.component, *s.path, items);
            for (const NamedItem& it : items)
                if (auto w = wardrobe.find(it.name); w != wardrobe.end()) errors.push_back({*s.file, it.where, clash(it.name, w->second)});
        }
    });

}  // namespace

std::vector<std::string> checkAcrossScenes(const std::filesystem::path& contentDir) {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // With the error code, a scenes folder that cannot be opened gives an empty range instead of
    // an exception, and the result is then no errors.
    for (const auto& entry : std::filesystem::directory_iterator(contentDir / "scenes", ec))
        if (entry.path().extension() == ".json" && entry.path().filename() != "list.json") files.push_back(entry.path());
    // Directory order is unspecified; sorting keeps the order of the error lines the same from run
    // to run.
    std::sort(files.begin(), files.end());

    struct FileNames {
        std::string file;
        std::map<std::string, std::string> wardrobe;
        std::vector<NamedItem> items;
    };
    std::vector<FileNames> all;
    pw::Engine engine;
    engine.setContentDir(contentDir);
    for (const auto& path : files) {
        pw::Loader loader;
        auto staged = loader.stageFile(path);
        if (!staged) continue;  // the loader's own check reports it
        FileNames f{path.string(), {}, {}};
        for (const auto& o : staged->objects)
            for (const auto& c : o->components()) {
                // The collectors append to this, giving for example `a.json: object "Menu"
                // <class>/playerData/0/Hats/2`.
                const std::string where = f.file + ": object \"" + o->name() + "\" " + c->componentClass().name;
                collectWardrobe(*c, where, f.wardrobe);
                collectItemNames(*c, where, f.items);
            }
        all.push_back(std::move(f));
    }
    std::vector<std::string> errors;
    // Every ordered pair of files is compared, so a clash is found whichever file holds the
    // catalogue. A file is not compared with itself, which the loader check covers. An item named
    // like hats in two other files gives two lines.
    for (const FileNames& a : all)
        for (const NamedItem& it : a.items)
            for (const FileNames& b : all)
                if (&a != &b)
                    if (auto w = b.wardrobe.find(it.name); w != b.wardrobe.end()) errors.push_back(it.where + ": " + clash(it.name, w->second));
    return errors;
}

}  // namespace wardrobe_names
