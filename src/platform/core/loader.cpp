/*
 * Turns scene and template JSON into object trees that are handed over whole or dropped with a
 * list of errors. Staging has two passes: the first creates objects and attaches components,
 * noting each component's JSON in a Scope; the second reads the fields, once every id of the file
 * is known. File-wide checks follow if no error was recorded, and a separate commit moves the
 * objects into the engine. Each template copy gets a nested Scope, while the error context, the
 * stack of templates being built and the object count belong to the whole Loader.
 */
#include "platform/core/loader.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/json_text.h"
#include "platform/core/log.h"
#include "platform/core/object_copy.h"
#include "platform/core/reflect_json.h"
#include "platform/storage/paths.h"

namespace pw {

namespace {

// Escapes a key for use in a JSON Pointer: "a/b~c" becomes "a~1b~0c". Going character by character
// means that a '~' added by one replacement is not escaped again.
std::string escapeKey(const std::string& k) {
    std::string out;
    for (char c : k) {
        if (c == '~') out += "~0";
        else if (c == '/') out += "~1";
        else out += c;
    }
    return out;
}

// A key that buildObject reads must also be listed here, or files that use it are refused as
// having an unknown key.
const char* kObjectKeys[] = {"id", "name", "tag", "layer", "active", "static", "position", "rotation",
                             "scale", "components", "children", "template", "overrides"};
// The outermost object has depth 0, so depth 64 is still accepted and 65 is an error.
constexpr int kMaxDepth = 64;

}  // namespace

// What one file, or one copy of a template, needs between the two passes: its ids and the
// components whose fields are still unread. The object and component pointers do not own; the
// objects belong to the Staged being filled.
struct Loader::Scope {
    std::string file;
    std::unordered_map<std::string, SceneObject*> ids;
    struct Pending {
        Component* component;
        // Points into the parsed document, which therefore has to stay alive and unchanged until
        // readComponentFields has run.
        const Json* json;
        std::string path;
        // Keys of the JSON that are not fields and that the field pass skips. Empty for overrides,
        // where each key is taken as a field.
        std::vector<std::string_view> reserved;
    };
    std::vector<Pending> pending;
    std::vector<std::unique_ptr<Scope>> nested;  // templates copied inside this file
};

// Parses the template, caches it, stages it to find out whether it builds, and keeps the staged
// tree as its prototype. On failure it returns null with `error` set to the first parse error or
// to all staging errors joined by "; ".
std::shared_ptr<ObjectTemplate> AssetTraits<ObjectTemplate>::load(const std::filesystem::path& path, std::string& error) {
    Loader loader;
    auto doc = loader.parseFile(path);
    if (!doc) {
        error = loader.errorTexts().empty() ? "unreadable" : loader.errorTexts().front();
        return nullptr;
    }
    auto tpl = std::make_shared<ObjectTemplate>();
    tpl->name = path.stem().string();
    tpl->file = path.string();
    tpl->root = std::move(*doc);
    // Put it in the cache (under the name scenes use for it) before checking it, so templates
    // that name each other resolve.
    std::string cacheName = tpl->name;
    {
        // By the paths' text first: the cache hands out paths under the content folder, and
        // resolving links (a stat of every part of both paths) is only needed for other forms.
        std::error_code ec;
        // The cache name is the path below the templates folder without its extension:
        // props/lamp.json there gives "props/lamp". A file outside the folder keeps its bare stem
        // as the name.
        const std::filesystem::path folder = Engine::current().contentDir() / AssetTraits<ObjectTemplate>::folder;
        // A relative path that starts with ".." leads out of the folder, and an empty one means
        // that no relative form was found.
        auto under = [](const std::filesystem::path& rel) { return !rel.empty() && *rel.begin() != ".."; };
        std::error_code ec2;
        std::filesystem::path rel = std::filesystem::absolute(path, ec).lexically_normal().lexically_relative(
            std::filesystem::absolute(folder, ec2).lexically_normal());
        if (ec || ec2 || !under(rel)) {
            ec.clear();
            rel = std::filesystem::relative(path, folder, ec);
        }
        if (!ec && under(rel)) cacheName = (rel.parent_path() / rel.stem()).generic_string();
    }
    Engine::current().service<AssetCache>().put<ObjectTemplate>(cacheName, tpl);
    // Passing the template itself puts it on the stack of templates being built, so a copy of it
    // further down is recognised as a cycle.
    auto staged = loader.stageObject(tpl->root, tpl->file, tpl.get());
    if (!staged) {
        std::string all;
        for (auto& e : loader.errors()) all += (all.empty() ? "" : "; ") + e.text();
        error = "template " + tpl->name + " does not load: " + all;
        // Replaces the early entry, so the cache does not go on holding a template that failed its
        // check.
        Engine::current().service<AssetCache>().put<ObjectTemplate>(cacheName, nullptr);
        return nullptr;
    }
    // The checked tree is the prototype that instantiate copies.
    tpl->prototype = Engine::current().service<PrototypeStore>().keep(std::move(*staged));
    return tpl;
}

// Sets the context's file before anything can fail, so that both the open error and the parse
// error name it.
std::optional<Json> Loader::parseFile(const std::filesystem::path& path) {
    m_ctx.file = path.string();
    const std::optional<std::string> text = readFile(path);
    if (!text) {
        m_ctx.error("", "cannot open the file");
        return std::nullopt;
    }
    JsonProblem problem;
    auto doc = parseJson(*text, problem);
    if (!doc) m_ctx.error(problem.path, problem.reason);
    return doc;
}

std::vector<std::string> Loader::errorTexts() const {
    std::vector<std::string> out;
    for (auto& e : m_ctx.errors) out.push_back(e.text());
    return out;
}

std::optional<Loader::Staged> Loader::stageFile(const std::filesystem::path& path) {
    auto doc = parseFile(path);
    if (!doc) return std::nullopt;
    return stageScene(*doc, path.string());
}

// Wrong keys and bad objects are only recorded, so one run reports as many errors as it can. It
// gives up early just where there is no list of objects to go through.
std::optional<Loader::Staged> Loader::stageScene(const Json& doc, const std::string& file) {
    m_ctx.file = file;
    Staged out;
    Scope scope;
    scope.file = file;
    if (!doc.is_object()) {
        m_ctx.error("", "a scene file is an object with \"objects\"");
        return std::nullopt;
    }
    for (auto& [k, v] : doc.items())
        if (k != "objects" && k != "comment") m_ctx.error("/" + escapeKey(k), "unknown key of a scene file");
    auto it = doc.find("objects");
    if (it == doc.end() || !it->is_array()) {
        m_ctx.error("/objects", "expected an array of objects");
        return std::nullopt;
    }
    // Every object is built before any field is read, so a field may refer to an object that comes
    // later in the file.
    for (std::size_t i = 0; i < it->size(); ++i) buildObject((*it)[i], "/objects/" + std::to_string(i), scope, out, 0);
    readComponentFields(scope);
    if (m_ctx.ok()) runFileChecks(scope);
    // With an error recorded, the objects built so far are destroyed along with `out`.
    if (!m_ctx.ok()) return std::nullopt;
    return out;
}

std::optional<Loader::Staged> Loader::stageObject(const Json& object, const std::string& file,
                                                  const ObjectTemplate* tpl) {
    m_ctx.file = file;
    Staged out;
    Scope scope;
    scope.file = file;
    // On the stack only while objects are built: that is the pass which can meet further
    // templates, and the field pass does not consult it.
    if (tpl) m_building.push_back(tpl);
    buildObject(object, "", scope, out, 0);
    if (tpl) m_building.pop_back();
    readComponentFields(scope);
    if (m_ctx.ok()) runFileChecks(scope);
    if (!m_ctx.ok()) return std::nullopt;
    return out;
}

// Builds one entry and, through recursion, its children, appending each object to `out` before its
// descendants. Returns null when the entry yields no object: not a JSON object, too deep, a failed
// template, or the object limit reached. Other errors are recorded and the build goes on, since
// the caller drops the whole result anyway.
SceneObject* Loader::buildObject(const Json& j, const std::string& path, Scope& scope, Staged& out, int depth) {
    if (!j.is_object()) {
        m_ctx.error(path, "expected an object, got " + jsonTypeName(j));
        return nullptr;
    }
    if (depth > kMaxDepth) {
        m_ctx.error(path, "objects nested too deeply (or a template that contains itself)");
        return nullptr;
    }
    for (auto& [k, v] : j.items()) {
        bool known = false;
        for (const char* key : kObjectKeys) known |= k == key;
        if (!known) m_ctx.error(path + "/" + escapeKey(k), "unknown key of an object");
    }

    SceneObject* obj = nullptr;
    auto tplIt = j.find("template");
    if (tplIt != j.end()) {
        std::string error;
        Asset<ObjectTemplate> tpl;
        if (!tplIt->is_string()) {
            m_ctx.error(path + "/template", "expected a template name");
        } else {
            const std::string& name = tplIt->get_ref<const std::string&>();
            // A template not loaded yet is staged here by a Loader of its own, with its own stack
            // and object count.
            tpl = loadAsset<ObjectTemplate>(name, error);
            // An empty reason: the template is being loaded further out, so it contains itself.
            if (!tpl) m_ctx.error(path + "/template", error.empty() ? "template " + name + " is built inside itself" : error);
        }
        if (!tpl) return nullptr;
        // The copy's root becomes this entry's object, and the keys below are applied over what
        // the template set. With layer 3 in the template and layer 5 here, the object ends on 5;
        // with no layer here it stays on 3.
        obj = buildTemplateCopy(*tpl, path + "/template", scope, out, depth);
        if (!obj) return nullptr;
    } else {
        // Template copies need no counting of their own, because buildTemplateCopy comes back
        // through here for each object it makes. The count is not reset between calls, so the
        // limit covers everything one Loader builds.
        if (m_objectsBuilt >= kMaxObjects) {
            // Reported once; every object after it is refused at once, so the work stays bounded.
            if (!m_tooMany) {
                m_tooMany = true;
                std::string chain;
                for (const ObjectTemplate* t : m_building) chain += (chain.empty() ? "" : " > ") + t->name;
                m_ctx.error(path, "more than " + std::to_string(kMaxObjects) + " objects in one load" +
                                      (chain.empty() ? std::string() : " (while building " + chain + ")"));
            }
            return nullptr;
        }
        ++m_objectsBuilt;
        out.objects.push_back(std::make_unique<SceneObject>());
        obj = out.objects.back().get();
    }

    // A missing key leaves the object's value alone, which is what lets a template's name or tag
    // show through.
    auto str = [&](const char* key, auto&& set) {
        auto it = j.find(key);
        if (it == j.end()) return;
        if (!it->is_string()) m_ctx.error(path + "/" + key, "expected a string, got " + jsonTypeName(*it));
        else set(it->template get<std::string>());
    };
    str("name", [&](std::string s) { obj->setName(std::move(s)); });
    str("tag", [&](std::string s) { obj->m_tag = std::move(s); });
    // The id goes into the scope of the file that holds this entry. For a template copy it
    // therefore names the copy's root, while ids inside the template stay in the nested scope.
    str("id", [&](std::string s) {
        // The ':' is kept out of ids because it separates the id from the class in a reference
        // such as "@door:Lamp".
        if (s.empty() || s.find(':') != std::string::npos) {
            m_ctx.error(path + "/id", "an id is a non-empty name without ':'");
        } else if (!scope.ids.emplace(s, obj).second) {
            m_ctx.error(path + "/id", "duplicate id \"" + s + "\"");
        }
    });
    // Read into a local first, so that a layer of the wrong type or out of range leaves the
    // object's own value untouched.
    if (auto it = j.find("layer"); it != j.end()) {
        int layer = 0;
        if (FieldCodec<int>::read(layer, *it, m_ctx, path + "/layer")) {
            if (layer < 0 || layer > 31) m_ctx.error(path + "/layer", "a layer is 0..31");
            else obj->m_layer = layer;
        }
    }
    if (auto it = j.find("active"); it != j.end()) {
        bool a = true;
        if (FieldCodec<bool>::read(a, *it, m_ctx, path + "/active")) obj->m_active = a;
    }
    if (auto it = j.find("static"); it != j.end()) {
        bool s = false;
        if (FieldCodec<bool>::read(s, *it, m_ctx, path + "/static")) obj->m_static = s;
    }
    if (auto it = j.find("position"); it != j.end()) {
        Vec3 p;
        if (FieldCodec<Vec3>::read(p, *it, m_ctx, path + "/position")) obj->transform().setLocalPosition(p);
    }
    if (auto it = j.find("rotation"); it != j.end()) {
        Quat q;
        if (FieldCodec<Quat>::read(q, *it, m_ctx, path + "/rotation")) obj->transform().setLocalRotation(q);
    }
    if (auto it = j.find("scale"); it != j.end()) {
        Vec3 s;
        if (FieldCodec<Vec3>::read(s, *it, m_ctx, path + "/scale")) obj->transform().setLocalScale(s);
    }

    // Components are created and attached now, but their fields wait in `pending`. This way a
    // reference to a component of any object in the file can find it later.
    if (auto it = j.find("components"); it != j.end()) {
        if (!it->is_array()) {
            m_ctx.error(path + "/components", "expected an array of components");
        } else {
            for (std::size_t i = 0; i < it->size(); ++i) {
                const Json& cj = (*it)[i];
                std::string cpath = path + "/components/" + std::to_string(i);
                if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
                    m_ctx.error(cpath, "a component is an object with a \"type\"");
                    continue;
                }
                std::string type = cj["type"].get<std::string>();
                const ComponentClass* cls = ClassRegistry::instance().find(type);
                if (!cls || !cls->create) {
                    m_ctx.error(cpath + "/type", "unknown component \"" + type + "\"");
                    continue;
                }
                auto c = cls->create();
                Component* raw = c.get();
                // The class must be set before the field pass, which gets the list of fields
                // through componentClass().
                raw->m_class = cls;
                if (auto e = cj.find("enabled"); e != cj.end()) {
                    bool en = true;
                    if (FieldCodec<bool>::read(en, *e, m_ctx, cpath + "/enabled")) raw->m_enabled = en;
                }
                obj->attach(std::move(c));
                scope.pending.push_back({raw, &cj, cpath, {"type", "enabled"}});
            }
        }
    }
    // Comes after the components, so overrides can address those of this entry as well as those
    // that came with the template copy.
    if (auto it = j.find("overrides"); it != j.end()) {
        if (!it->is_object()) {
            m_ctx.error(path + "/overrides", "expected {\"Class\": {field: value}}");
        } else {
            for (auto& [cls, fields] : it->items()) {
                Component* target = obj->getByName(cls);
                if (!target) {
                    m_ctx.error(path + "/overrides/" + escapeKey(cls), "the object has no component \"" + cls + "\"");
                    continue;
                }
                if (!fields.is_object()) {
                    m_ctx.error(path + "/overrides/" + escapeKey(cls), "expected an object of field values");
                    continue;
                }
                // The target is queued again with the override JSON. Its first values are read
                // earlier, from a nested scope or from earlier in this list, so the override wins:
                // a field set to 2 in the template and 5 here ends as 5.
                scope.pending.push_back({target, &fields, path + "/overrides/" + escapeKey(cls), {}});
            }
        }
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) {
            m_ctx.error(path + "/children", "expected an array of objects");
        } else {
            for (std::size_t i = 0; i < it->size(); ++i) {
                SceneObject* child = buildObject((*it)[i], path + "/children/" + std::to_string(i), scope, out, depth + 1);
                // A child that failed to build is left out, but its siblings are still built so
                // that their errors are reported too.
                if (child) child->transform().setParent(&obj->transform(), false);
            }
        }
    }
    return obj;
}

// Builds the template's root from its JSON into the caller's `out`, with the error file switched
// to the template's own for the duration. Returns null when the template is already being built or
// its root fails.
SceneObject* Loader::buildTemplateCopy(const ObjectTemplate& tpl, const std::string& path, Scope& scope, Staged& out,
                                       int depth) {
    // Suppose A holds B and B holds A. Loading A starts a load of B, whose stack is B; there a
    // copy of A is built, and inside it B turns up again. The error then shows the chain "B > A >
    // B".
    if (std::find(m_building.begin(), m_building.end(), &tpl) != m_building.end()) {
        std::string chain;
        auto first = std::find(m_building.begin(), m_building.end(), &tpl);
        for (auto it = first; it != m_building.end(); ++it) chain += (*it)->name + " > ";
        m_ctx.error(path, "template " + tpl.name + " is built inside itself (" + chain + tpl.name + ")");
        return nullptr;
    }
    // A copy of a template: its own ids stay inside it.
    auto nested = std::make_unique<Scope>();
    nested->file = tpl.file;
    std::string savedFile = m_ctx.file;
    m_ctx.file = tpl.file;
    m_building.push_back(&tpl);
    // Paths restart at "" because they now refer to the template's file. The copy's root counts
    // one level deeper than the entry that named it, so chains of templates also run into the
    // depth limit.
    SceneObject* obj = buildObject(tpl.root, "", *nested, out, depth + 1);
    m_building.pop_back();
    m_ctx.file = savedFile;
    // Kept with the enclosing scope, since the copy's fields are still to be read against its own
    // ids.
    scope.nested.push_back(std::move(nested));
    return obj;
}

// Second pass: reads the fields of every pending component, with references resolved among the ids
// of the scope that the component belongs to.
void Loader::readComponentFields(Scope& scope) {
    // Nested copies go first for two reasons: overrides in this scope must be written after the
    // template's values, and each nested call ends by clearing resolveRef, which would wipe a
    // resolver already set here.
    for (auto& n : scope.nested) readComponentFields(*n);
    std::string savedFile = m_ctx.file;
    m_ctx.file = scope.file;
    // Resolves "@door" to the object and "@door:Lamp" to its component: the first character is
    // dropped, and the rest is split at the first ':'. The requested type is not checked here. The
    // reference must not be empty, as substr(1) would throw.
    m_ctx.resolveRef = [&scope](std::string_view ref, const std::type_info&, std::string& why) -> Handled* {
        std::string_view body = ref.substr(1);
        auto colon = body.find(':');
        std::string id(body.substr(0, colon));
        auto it = scope.ids.find(id);
        if (it == scope.ids.end()) {
            why = "no object with id \"" + id + "\" in this file";
            return nullptr;
        }
        if (colon == std::string_view::npos) return it->second;
        std::string_view cls = body.substr(colon + 1);
        Component* c = it->second->getByName(cls);
        if (!c) why = "object \"" + id + "\" has no component \"" + std::string(cls) + "\"";
        return c;
    };
    std::string fpath;  // one buffer for every field's path, so that its memory is reused
    for (auto& p : scope.pending) {
        const ComponentClass& cls = p.component->componentClass();
        bool ok = true;
        for (auto& [key, val] : p.json->items()) {
            bool reserved = false;
            for (auto r : p.reserved) reserved |= key == r;
            if (reserved) continue;
            fpath.assign(p.path);
            fpath += '/';
            fpath += escapeKey(key);
            const FieldInfo* f = cls.findField(key);
            if (!f) {
                m_ctx.error(fpath, "unknown field of " + cls.name);
                ok = false;
                continue;
            }
            // A value that fails the range check is not read, so the field keeps what it had.
            if (!checkRange(*f, val, m_ctx, fpath)) continue;
            ok &= f->read(p.component, val, m_ctx, fpath);
        }
        (void)ok;
    }
    // The resolver holds a reference to `scope`, so it must not outlive this call.
    m_ctx.resolveRef = nullptr;
    m_ctx.file = savedFile;
}

namespace {
// Built on first use, so static initialisers in other source files can register checks whatever
// order they run in.
std::vector<StagedFileCheck>& stagedFileChecks() {
    static std::vector<StagedFileCheck> checks;
    return checks;
}
}  // namespace

bool registerStagedFileCheck(StagedFileCheck check) {
    stagedFileChecks().push_back(std::move(check));
    return true;
}

// Hands each check one flat list of the file's components, those of template copies included. A
// component with overrides appears more than once: for its own entry and again for the override
// entry. The file and path pointers lead into the scopes and are good only during the call.
void Loader::runFileChecks(const Scope& scope) {
    if (stagedFileChecks().empty()) return;
    std::vector<StagedComponent> all;
    // The lambda receives itself as `self`, because a lambda stored in an auto variable cannot
    // name itself in its own body.
    auto collect = [&all](const Scope& s, auto& self) -> void {
        for (const auto& p : s.pending) all.push_back({p.component, &s.file, &p.path});
        for (const auto& n : s.nested) self(*n, self);
    };
    collect(scope, collect);
    for (const StagedFileCheck& check : stagedFileChecks()) check(all, m_ctx.errors);
}

// Moves ownership of the objects to the engine and returns plain pointers to them.
std::vector<SceneObject*> Loader::commit(Staged& staged, int sceneId) {
    std::vector<SceneObject*> out;
    out.reserve(staged.objects.size());
    Engine& e = Engine::current();
    for (auto& o : staged.objects) {
        SceneObject* raw = o.get();
        raw->m_sceneId = sceneId;
        // Active-in-hierarchy follows the staged parents.
        raw->m_activeInHierarchy = raw->m_active && (!raw->parent() || raw->parent()->m_activeInHierarchy);
        e.registerObject(std::move(o));
        out.push_back(raw);
    }
    // The entries are empty after the moves; clearing them makes a second commit of the same
    // Staged add nothing.
    staged.objects.clear();
    return out;
}

// Entries that are not strings are reported and skipped while the rest are kept: ["a", 3, "b"]
// gives a and b, plus an error at /scenes/1.
std::vector<std::string> Loader::readSceneList(const std::filesystem::path& path, std::vector<std::string>& errors) {
    Loader l;
    auto doc = l.parseFile(path);
    std::vector<std::string> out;
    if (!doc) {
        for (auto& e : l.errorTexts()) errors.push_back(e);
        return out;
    }
    auto it = doc->find("scenes");
    if (!doc->is_object() || it == doc->end() || !it->is_array()) {
        errors.push_back(path.string() + ": /scenes: expected an array of scene names");
        return out;
    }
    for (std::size_t i = 0; i < it->size(); ++i) {
        if (!(*it)[i].is_string()) errors.push_back(path.string() + ": /scenes/" + std::to_string(i) + ": expected a scene name");
        else out.push_back((*it)[i].get<std::string>());
    }
    return out;
}

// One list for the process, built on first use and returned by reference so that callers can add
// to it.
std::vector<ContentKind>& contentKinds() {
    static std::vector<ContentKind> kinds;
    return kinds;
}

// Accepts relative names of 1 to 200 bytes with forward slashes. Only whole path parts are
// compared with "." and "..", so "a..b" passes and "a/../b" does not.
bool AssetCache::validName(const std::string& name) {
    if (name.empty() || name.size() > 200 || name[0] == '/' || name.find('\\') != std::string::npos) return false;
    std::filesystem::path p(name);
    for (auto& part : p)
        if (part == ".." || part == ".") return false;
    return true;
}

std::vector<std::string> checkContent(const std::filesystem::path& contentDir) {
    std::vector<std::string> errors;
    // Template loading asks the current engine for its content folder, asset cache and prototype
    // store, so the check needs an engine set to this folder.
    Engine e;
    e.setContentDir(contentDir);
    auto list = e.sceneList();
    std::error_code ec;
    if (!std::filesystem::exists(contentDir / "scenes" / "list.json")) errors.push_back((contentDir / "scenes/list.json").string() + ": missing");
    std::vector<std::string> listErrors;
    // Read directly as well, to collect the error texts along with the names.
    Loader::readSceneList(contentDir / "scenes" / "list.json", listErrors);
    for (auto& x : listErrors) errors.push_back(x);
    for (auto& name : list)
        if (!std::filesystem::exists(contentDir / "scenes" / (name + ".json")))
            errors.push_back((contentDir / "scenes/list.json").string() + ": scene \"" + name + "\" has no file");
    // The test scenes' list is optional; when present, each of its names has a file and none is
    // in the player's list as well.
    const std::filesystem::path testList = contentDir / "scenes" / Loader::kTestSceneListFile;
    if (std::filesystem::exists(testList)) {
        for (auto& name : Loader::readSceneList(testList, errors)) {
            if (!std::filesystem::exists(contentDir / "scenes" / (name + ".json")))
                errors.push_back(testList.string() + ": scene \"" + name + "\" has no file");
            if (std::find(list.begin(), list.end(), name) != list.end())
                errors.push_back(testList.string() + ": scene \"" + name + "\" is in the player's scene list too");
        }
    }
    // With `ec` passed, a folder that cannot be opened gives an empty range instead of an
    // exception. The same holds for the loops below.
    for (auto& entry : std::filesystem::recursive_directory_iterator(contentDir / "scenes", ec)) {
        if (entry.path().extension() != ".json" || Loader::isSceneListFile(entry.path())) continue;
        // A new Loader for each file, so errors and the object count do not carry over. The staged
        // objects are dropped at once, as only the errors matter.
        Loader l;
        if (!l.stageFile(entry.path()))
            for (auto& t : l.errorTexts()) errors.push_back(t);
    }
    for (auto& entry : std::filesystem::recursive_directory_iterator(contentDir / "templates", ec)) {
        if (entry.path().extension() != ".json") continue;
        std::string why;
        auto rel = std::filesystem::relative(entry.path(), contentDir / "templates");
        // Rebuilds the name that content uses: templates/props/lamp.json becomes "props/lamp".
        std::string name = (rel.parent_path() / rel.stem()).string();
        if (!loadAsset<ObjectTemplate>(name, why)) errors.push_back(why);
    }
    // Every other asset kind, file by file, so files no scene names are checked too.
    for (const ContentKind& kind : contentKinds()) {
        for (auto& entry : std::filesystem::recursive_directory_iterator(contentDir / kind.folder, ec)) {
            if (entry.path().extension() != kind.extension) continue;
            auto rel = std::filesystem::relative(entry.path(), contentDir / kind.folder);
            // An empty string from the check means the file has no problem.
            std::string why = kind.check((rel.parent_path() / rel.stem()).string());
            if (!why.empty()) errors.push_back(entry.path().string() + ": " + why);
        }
    }
    return errors;
}

}  // namespace pw
