// Scene and template files: JSON with comments, objects with ids, nested children, components
// with fields, references to objects ("@id") and to components ("@id:Class"), templates and
// assets by name. A file loads as a whole or not at all: every error of the file is reported
// (file, JSON path, reason) and nothing of it reaches the world.
//
// Object keys: id, name, tag, layer, active, static, position, rotation (Euler degrees), scale,
// components (each {"type": Class, "enabled": bool, ...fields}), children, and template (the
// object is a copy of that template, whose root takes this entry's other keys; "overrides"
// sets fields of the copy's root components: {"Class": {field: value}}).
//
// Limits: objects nest at most 64 deep, a template never contains a copy of itself (directly
// or through other templates), and one load builds at most Loader::kMaxObjects objects; each
// is an error naming the template.
#pragma once
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/reflect.h"

namespace pw {

class Prototype;

// An object template from content/templates: a tree of objects with components.
struct ObjectTemplate {
    std::string name;
    std::string file;
    Json root;
    // The tree staged from `root` once, which copies are made from (object_copy.h); owned by
    // the engine that staged it, so it goes with that engine.
    mutable std::weak_ptr<Prototype> prototype;
};

template <>
struct AssetTraits<ObjectTemplate> {
    static constexpr const char* folder = "templates";
    static constexpr const char* extension = ".json";
    static std::shared_ptr<ObjectTemplate> load(const std::filesystem::path& path, std::string& error);
};

// A check over a whole staged file that no single field can make (names that must differ
// between components or records). It runs once every field of the file is read, only when they
// all loaded, and adds LoadErrors (file and JSON path of the component at fault) to `errors`.
struct StagedComponent {
    Component* component;
    const std::string* file;  // the scene or template file the component was read from
    const std::string* path;  // its JSON path there
};
using StagedFileCheck = std::function<void(const std::vector<StagedComponent>& components, std::vector<LoadError>& errors)>;
// Registers a check for every later load (from a static initialiser); returns true.
bool registerStagedFileCheck(StagedFileCheck check);

class Loader {
public:
    // The most objects one load may build (a scene with its template copies, or a template).
    static constexpr std::size_t kMaxObjects = 20000;

    struct Staged {
        std::vector<std::unique_ptr<SceneObject>> objects;  // file order, parents first
    };

    // Parses a file (comments allowed); nothing on failure, with the error recorded.
    std::optional<Json> parseFile(const std::filesystem::path& path);
    std::optional<Staged> stageFile(const std::filesystem::path& path);
    // Builds the objects of a scene document ({"objects": [...]}) without adding them anywhere.
    std::optional<Staged> stageScene(const Json& doc, const std::string& file);
    // Builds one object tree (a template's root; `tpl` names the template being staged, so a
    // copy of it inside itself is an error).
    std::optional<Staged> stageObject(const Json& object, const std::string& file,
                                      const ObjectTemplate* tpl = nullptr);
    // Adds staged objects to the running engine; returns them in file order (awake not yet run).
    std::vector<SceneObject*> commit(Staged& staged, int sceneId);

    const std::vector<LoadError>& errors() const { return m_ctx.errors; }
    std::vector<std::string> errorTexts() const;

    static std::vector<std::string> readSceneList(const std::filesystem::path& path, std::vector<std::string>& errors);
    // The scene list a player sees (content/scenes/list.json: build indices, the loader first)
    // and the list of test and fixture scenes beside it (content/scenes/test_list.json: no build
    // index; they load by name). Neither file is a scene.
    static constexpr const char* kSceneListFile = "list.json";
    static constexpr const char* kTestSceneListFile = "test_list.json";
    static bool isSceneListFile(const std::filesystem::path& file) {
        return file.filename() == kSceneListFile || file.filename() == kTestSceneListFile;
    }

private:
    struct Scope;
    SceneObject* buildObject(const Json& j, const std::string& path, Scope& scope, Staged& out, int depth);
    SceneObject* buildTemplateCopy(const ObjectTemplate& tpl, const std::string& path, Scope& scope, Staged& out,
                                   int depth);
    void readComponentFields(Scope& scope);
    void runFileChecks(const Scope& scope);

    LoadContext m_ctx;
    std::vector<const ObjectTemplate*> m_building;  // templates being built, outermost first
    std::size_t m_objectsBuilt = 0;
    bool m_tooMany = false;
};

// Copies a template into the running scene; awake and onEnable run at once. The template is
// staged once into a prototype (object_copy.h) and each copy is made from it field by field.
// nullptr (with the reasons logged) when the template's content does not load.
SceneObject* instantiate(const ObjectTemplate& tpl, const Vec3& position, const Quat& rotation,
                         SceneObject* parent = nullptr);
SceneObject* instantiate(const Asset<ObjectTemplate>& tpl, const Vec3& position, const Quat& rotation,
                         SceneObject* parent = nullptr);
SceneObject* instantiate(const Asset<ObjectTemplate>& tpl, SceneObject* parent = nullptr);

// Copies a live object with its children and components, as they are now, into the running
// scene under `parent` (a root when null), at world `position` and `rotation`. Every declared
// field is copied; references that point inside the copied tree point at the copy's own objects,
// references outside it keep their target. awake and onEnable run at once where the copy is
// active. nullptr (logged) when a component class of the tree cannot be created by name.
SceneObject* copyObject(const SceneObject& original, const Vec3& position, const Quat& rotation,
                        SceneObject* parent = nullptr);

// Checks every scene and template under `contentDir`; returns the error lines.
std::vector<std::string> checkContent(const std::filesystem::path& contentDir);

}  // namespace pw
