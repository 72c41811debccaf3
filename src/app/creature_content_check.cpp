/*
 * Cross-checks templates and scenes against the animation controllers and the quest rules, and
 * returns the problems as text. For each file, walk visits the objects depth first, checks each
 * one's animal behaviour against its controller and records objects by id. Only then can
 * reversedQuest run on a scene, since it resolves animal references through those ids. One Checker
 * serves all files, so errors pile up in it and each controller is read once.
 */
#include "app/creature_content_check.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/content_json.h"
#include "creatures/herding_animal.h"
#include "platform/core/loader.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using pw::content_json::component;
using pw::content_json::readFile;

// A missing field and one that is not a boolean both count as false.
bool flag(const Json& c, const char* name) {
    auto it = c.find(name);
    return it != c.end() && it->is_boolean() && it->get<bool>();
}

struct Checker {
    fs::path content;
    std::vector<std::string> errors;
    std::map<std::string, std::set<std::string>> controllers;  // parameters by controller name

    // A controller that cannot be read is cached as an empty set, so every parameter a behaviour
    // needs is then reported as undefined. The returned pointer stays valid as more controllers
    // are added, because std::map does not move its elements.
    const std::set<std::string>* parameters(const std::string& name) {
        auto found = controllers.find(name);
        if (found != controllers.end()) return &found->second;
        std::set<std::string> params;
        if (auto doc = readFile(content / "animation" / (name + ".json")); doc && doc->contains("parameters"))
            for (const Json& p : (*doc)["parameters"])
                if (p.is_object() && p.contains("name") && p["name"].is_string()) params.insert(p["name"].get<std::string>());
        return &controllers.emplace(name, std::move(params)).first->second;
    }

    // The animal behaviour on `object` and the parameters it sets, checked against the state
    // machine on the same object.
    void animal(const Json& object, const std::string& where) {
        // The first matching behaviour decides and the others are not looked at. The first two
        // count only when their flag is on, so a HerdingAnimal without UseMecanim falls through to
        // the next test; AIController has no such switch. If `need` stays empty, the object is not
        // checked at all.
        std::vector<std::string> need;
        std::string who;
        if (const Json* h = component(object, "HerdingAnimal"); h && flag(*h, "UseMecanim")) {
            // Names are compared exactly, so "walk" and "Walk" are two parameters and the
            // controller has to define both.
            need = {"run", "walk", "idle", "Walk", "Idle", "Hit", "Dead"};
            who = "HerdingAnimal";
        } else if (const Json* p = component(object, "MyPatrollingAIScript"); p && flag(*p, "isMecanim")) {
            need = {"run", "walk", "inMouth"};
            who = "MyPatrollingAIScript";
        } else if (const Json* a = component(object, "AIController")) {
            need = {"Idle", "Walk", "Follow", "Hit", "Dead"};
            // Each attack has its own numbered parameter: three entries in Attacks require
            // Attack0, Attack1 and Attack2.
            if (auto at = a->find("Attacks"); at != a->end() && at->is_array())
                for (std::size_t i = 0; i < at->size(); ++i) need.push_back("Attack" + std::to_string(i));
            who = "AIController";
        }
        if (need.empty()) return;
        const Json* anim = component(object, "Animator");
        if (!anim || !anim->contains("controller") || !(*anim)["controller"].is_string()) {
            errors.push_back(where + ": " + who + " animates through a state machine but its object has no Animator controller");
            return;
        }
        const std::string name = (*anim)["controller"].get<std::string>();
        const std::set<std::string>* have = parameters(name);
        for (const std::string& p : need)
            if (!have->count(p))
                errors.push_back(where + ": " + who + " sets \"" + p + "\", which animation controller \"" + name +
                                 "\" does not define");
    }

    // `ids` holds pointers into the parsed document, so the document must outlive the map and stay
    // unchanged. When an id occurs twice, the object visited last replaces the earlier one.
    void walk(const Json& object, const std::string& where, std::map<std::string, const Json*>& ids) {
        if (!object.is_object()) return;
        if (object.contains("id") && object["id"].is_string()) ids[object["id"].get<std::string>()] = &object;
        animal(object, where);
        if (auto ch = object.find("children"); ch != object.end() && ch->is_array())
            for (std::size_t i = 0; i < ch->size(); ++i) walk((*ch)[i], where + "/children/" + std::to_string(i), ids);
    }

    // The HerdingAnimal of an object or of the template it is made from.
    const Json* herdOf(const Json& object, Json& keep) {
        // The object's own component wins over the template's. In the template case the result
        // points into `keep`, which the caller must hold for as long as it uses the pointer.
        if (const Json* h = component(object, "HerdingAnimal")) return h;
        if (object.contains("template") && object["template"].is_string())
            if (auto t = readFile(content / "templates" / (object["template"].get<std::string>() + ".json"))) {
                keep = std::move(*t);
                return component(keep, "HerdingAnimal");
            }
        return nullptr;
    }

    void reversedQuest(const Json& scene, const std::string& file, const std::map<std::string, const Json*>& ids) {
        for (const auto& [id, object] : ids) {
            const Json* qm = component(*object, "QuestManager");
            if (!qm || !qm->contains("Quest") || !(*qm)["Quest"].is_array()) continue;
            const Json& quests = (*qm)["Quest"];
            const std::size_t k = HerdingAnimal::kReversedQuest;
            // A list with k or fewer entries has no quest at that index, which is not an error.
            if (quests.size() <= k) continue;
            const Json& q = quests[k];
            const std::string where = file + ": quest " + std::to_string(k);
            auto animals = q.find("AnimalsInLevel");
            if (animals == q.end() || !animals->is_array() || animals->empty()) {
                errors.push_back(where + " is the reversed herding quest but has no AnimalsInLevel");
                continue;
            }
            // A missing target is reported without leaving the quest, so its animals are still
            // checked in the same run.
            if (!q.contains("TargetPosition")) errors.push_back(where + " is the reversed herding quest but has no TargetPosition");
            for (const Json& a : *animals) {
                if (!a.is_string()) continue;
                std::string ref = a.get<std::string>();
                if (!ref.empty() && ref[0] == '@') ref.erase(0, 1);
                // A reference may carry a part after a colon: "@sheep1:HerdingAnimal" loses its
                // '@' above and is looked up as "sheep1". Without a colon the whole text is the
                // id.
                auto found = ids.find(ref.substr(0, ref.find(':')));
                if (found == ids.end()) continue;  // the loader reports dangling references
                Json keep;
                const Json* h = herdOf(*found->second, keep);
                if (!h || !flag(*h, "MoveToTarget"))
                    errors.push_back(where + ": animal @" + ref +
                                     " must be a HerdingAnimal with MoveToTarget (the reversed quest's animals walk to the point)");
            }
        }
        (void)scene;
    }
};

}  // namespace

std::vector<std::string> checkCreatureContent(const fs::path& contentDir) {
    Checker c{contentDir, {}, {}};
    std::error_code ec;
    for (const char* folder : {"templates", "scenes"}) {
        std::vector<fs::path> files;
        for (auto& entry : fs::recursive_directory_iterator(contentDir / folder, ec))
            if (entry.path().extension() == ".json" && !pw::Loader::isSceneListFile(entry.path())) files.push_back(entry.path());
        // Directory order is unspecified; sorting gives the errors the same order on every run.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            auto doc = readFile(file);
            if (!doc || !doc->is_object()) continue;  // the loader reports unreadable files
            // Ids are collected afresh for each file, so a reference resolves only within its own
            // scene.
            std::map<std::string, const Json*> ids;
            if (doc->contains("objects") && (*doc)["objects"].is_array()) {
                const Json& objects = (*doc)["objects"];
                for (std::size_t i = 0; i < objects.size(); ++i)
                    c.walk(objects[i], file.string() + ": /objects/" + std::to_string(i), ids);
                c.reversedQuest(*doc, file.string(), ids);
            } else {
                // A file without an `objects` array is taken as a single root object, as templates
                // are, and gets no quest check.
                c.walk(*doc, file.string() + ": /", ids);
            }
        }
    }
    return c.errors;
}
