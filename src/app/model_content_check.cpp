/*
 * Compares the models named in template and scene JSON with the animation controllers and joints
 * used alongside them, and gathers the disagreements as lines of text. checkModelContent hands
 * each file's root objects to Checker::walk, which goes down through the children carrying the
 * controller in force and the parent's model. For an object that draws a model, walk gets it from
 * the cache in Checker and passes it to machine, which compares the states with the clips. JSON
 * that cannot be read or has another shape is skipped without an error here.
 */
#include "app/model_content_check.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "app/content_json.h"
#include "platform/render/gltf_model.h"
#include "platform/render/model.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

using pw::content_json::component;
using pw::content_json::readFile;

// A missing key, a value that is not a string and an empty string all come back as "", so callers
// test for empty only.
std::string text(const Json& c, const char* key) {
    auto it = c.find(key);
    return it != c.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The argument of an event as text, for comparing the machine's with the clip's.
std::string argText(const Json& j) {
    // Null gives "", as does the fallback of the other overload, so an event with no argument
    // matches on both sides.
    if (j.is_null()) return "";
    // Must come before is_number, which is also true for integers. The two print differently: 2
    // gives "2" but 2.0 gives "2.000000", so they do not match.
    if (j.is_number_integer()) return std::to_string(j.get<long long>());
    if (j.is_number()) return std::to_string(j.get<double>());
    if (j.is_boolean()) return j.get<bool>() ? "true" : "false";
    if (j.is_string()) return j.get<std::string>();
    return j.dump();
}
std::string argText(const pw::Value& v) {
    if (auto* i = std::get_if<int>(&v)) return std::to_string(*i);
    // std::to_string keeps six decimals, which hides the float's rounding: 0.1f and a JSON 0.1
    // both give "0.100000".
    if (auto* f = std::get_if<float>(&v)) return std::to_string(double(*f));
    if (auto* b = std::get_if<bool>(&v)) return *b ? "true" : "false";
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return "";
}

// One Checker serves a whole check. It owns the loaded models, so the plain pointers that model()
// returns last as long as it does.
struct Checker {
    fs::path content;
    std::vector<std::string> errors;
    struct Loaded {
        std::shared_ptr<pw::ModelAsset> model;  // nullptr: no file (or one that failed)
        bool reported = false;
    };
    std::map<std::string, Loaded> models;

    // The model file of a content name; reports a missing or broken file once per name.
    const pw::ModelAsset* model(const std::string& name, const std::string& where) {
        auto it = models.find(name);
        if (it != models.end()) return it->second.model.get();
        // The entry goes in before anything can fail, so a failed name stays as nullptr and later
        // calls return early without a second error.
        Loaded& l = models[name];
        const std::string asset = pw::modelAssetName(name);
        if (asset.empty()) return nullptr;  // the loader reports names that name no file
        const fs::path file = content / "models" / (asset + ".glb");
        std::error_code ec;
        if (!fs::exists(file, ec)) {
            errors.push_back(where + ": model \"" + name + "\": no such file " + file.string());
            return nullptr;
        }
        std::string error;
        l.model = pw::loadModelFile(file, error);
        if (!l.model) errors.push_back(where + ": model \"" + name + "\": " + error);
        return l.model.get();
    }

    // Every state of the controller against the model's clips.
    void machine(const std::string& controller, const pw::ModelAsset& m, const std::string& modelName,
                 const std::string& where) {
        // Runs for each object that uses the pair, so one bad state is reported once per such
        // object, each with its own place.
        auto doc = readFile(content / "animation" / (controller + ".json"));
        if (!doc || !doc->contains("layers") || !(*doc)["layers"].is_array()) return;  // the loader reports it
        for (const Json& layer : (*doc)["layers"]) {
            if (!layer.is_object() || !layer.contains("states") || !layer["states"].is_array()) continue;
            for (const Json& st : layer["states"]) {
                if (!st.is_object()) continue;
                const std::string state = text(st, "name");
                // A state without a clip name plays the clip of its own name: state "Run" is
                // looked up as clip "Run".
                const std::string clipName = text(st, "clip").empty() ? state : text(st, "clip");
                const std::string at = where + ": state \"" + state + "\" of animation controller \"" + controller + "\"";
                const pw::ModelClip* clip = m.clip(clipName);
                if (!clip) {
                    errors.push_back(at + " names clip \"" + clipName + "\", which model \"" + modelName + "\" does not have");
                    continue;
                }
                // The length is optional. Differences up to a millisecond pass: 1.0005 against 1.0
                // is accepted, 1.002 is reported.
                if (auto len = st.find("length"); len != st.end() && len->is_number() &&
                                                  std::abs(len->get<double>() - double(clip->duration)) > 1e-3)
                    errors.push_back(at + " gives a length of " + std::to_string(len->get<double>()) + " s; clip \"" +
                                     clipName + "\" of model \"" + modelName + "\" lasts " +
                                     std::to_string(clip->duration) + " s");
                auto evs = st.find("events");
                // Without an events array nothing is compared, but an empty array is, and differs
                // from a clip that has events.
                if (evs == st.end() || !evs->is_array()) continue;
                // Events become text with the time in whole milliseconds: time 0.25, op "Step",
                // arg 2 gives "250 Step(2)".
                std::vector<std::string> mine, theirs;
                for (const Json& e : *evs)
                    if (e.is_object())
                        mine.push_back(std::to_string(std::lround(e.value("time", 0.0) * 1000)) + " " + text(e, "op") +
                                       "(" + (e.contains("arg") ? argText(e["arg"]) : "") + ")");
                for (const pw::AnimationEvent& e : clip->events)
                    theirs.push_back(std::to_string(std::lround(double(e.time) * 1000)) + " " + e.op + "(" +
                                     argText(e.arg.value) + ")");
                // Sorted as text on both sides, so the order of listing does not matter, while a
                // repeated event still counts.
                std::sort(mine.begin(), mine.end());
                std::sort(theirs.begin(), theirs.end());
                if (mine != theirs)
                    errors.push_back(at + " gives other events than clip \"" + clipName + "\" of model \"" + modelName +
                                     "\" keys");
            }
        }
    }

    // `animator`: the controller of the nearest Animator on this object or above; `parentModel`:
    // the model file drawn by the parent object, for attachments.
    void walk(const Json& object, const std::string& where, std::string animator, const pw::ModelAsset* parentModel,
              const std::string& parentModelName) {
        if (!object.is_object()) return;
        if (const Json* a = component(object, "Animator")) {
            // An Animator that names no controller leaves the inherited one in force. The
            // parameter is a copy, so a change reaches this object's subtree but not its siblings.
            if (!text(*a, "controller").empty()) animator = text(*a, "controller");
        }
        const pw::ModelAsset* own = nullptr;
        std::string ownName;
        if (const Json* r = component(object, "MeshRenderer"); r && !text(*r, "model").empty()) {
            ownName = text(*r, "model");
            own = model(ownName, where);
            if (own && !animator.empty()) machine(animator, *own, ownName, where);
        }
        if (const Json* at = component(object, "JointAttachment")) {
            const std::string joint = at->contains("joint") ? text(*at, "joint") : "Head";
            // With no parent model, or one that failed to load, the joint cannot be checked and is
            // passed over.
            if (parentModel && parentModel->findNode(joint) < 0)
                errors.push_back(where + ": JointAttachment names joint \"" + joint + "\", which model \"" +
                                 parentModelName + "\" does not have");
        }
        // Children get this object's own model, even when it is nullptr, so an attachment looks
        // one level up and no further.
        if (auto ch = object.find("children"); ch != object.end() && ch->is_array())
            for (std::size_t i = 0; i < ch->size(); ++i)
                walk((*ch)[i], where + "/children/" + std::to_string(i), animator, own, ownName);
    }
};

}  // namespace

std::vector<std::string> checkModelContent(const fs::path& contentDir) {
    Checker c{contentDir, {}, {}};
    std::error_code ec;
    for (const char* folder : {"templates", "scenes"}) {
        std::vector<fs::path> files;
        // With the error code, a missing folder yields no entries instead of throwing.
        for (auto& entry : fs::recursive_directory_iterator(contentDir / folder, ec))
            if (entry.path().extension() == ".json" && entry.path().filename() != "list.json") files.push_back(entry.path());
        // Directory order is unspecified; sorting keeps the errors, and the place where a missing
        // model is first reported, the same between runs.
        std::sort(files.begin(), files.end());
        for (const fs::path& file : files) {
            auto doc = readFile(file);
            if (!doc || !doc->is_object()) continue;  // the loader reports unreadable files
            if (doc->contains("objects") && (*doc)["objects"].is_array()) {
                const Json& objects = (*doc)["objects"];
                for (std::size_t i = 0; i < objects.size(); ++i)
                    c.walk(objects[i], file.string() + ": /objects/" + std::to_string(i), "", nullptr, "");
            } else {
                c.walk(*doc, file.string() + ": /", "", nullptr, "");
            }
        }
    }
    return c.errors;
}
