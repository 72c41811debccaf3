// Copies of object trees made field by field: the prototypes templates are copied from, and
// copies of live objects (instantiate and copyObject in loader.h).
//
// A copy takes each object's own state (name, tag, layer, active and static flags, local
// transform), its components (class, enabled flag, every declared field by a typed copy) and its
// children in order; then every reference inside the copy that names an object or component of
// the original tree is pointed at the copy's own, by handle. The copy comes out staged, as the
// loader stages a file: out of the world until Loader::commit.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/loader.h"

namespace pw {

class TreeCopier {
public:
    // The tree under `root` as it is now (removed objects and components left out).
    explicit TreeCopier(const SceneObject& root);
    // Empty when the tree can be copied; else why not (a class that cannot be created by name).
    const std::string& problem() const { return m_problem; }
    // A fresh copy of the tree, parents before children; the first object is the root's copy.
    Loader::Staged copy() const;

private:
    void collect(const SceneObject& o, int parent);

    std::vector<const SceneObject*> m_tree;  // parents before children, children in order
    std::vector<int> m_parent;               // each object's parent in m_tree; -1 for the root
    RefIndex m_index;                        // the objects and their components, in copy order
    std::string m_problem;
};

// A template staged once (objects built and every field read by the loader) and kept out of the
// world: in no frame list, found by no lookup, never awake, known to no service.
class Prototype {
public:
    explicit Prototype(Loader::Staged staged);
    const SceneObject& root() const { return *m_objects.front(); }
    const Engine* engine() const { return m_engine; }
    Loader::Staged copy() const { return m_copier.copy(); }

private:
    std::vector<std::unique_ptr<SceneObject>> m_objects;
    Engine* m_engine;
    TreeCopier m_copier;
};

// The prototypes staged in one engine; they go when it does.
class PrototypeStore : public EngineService {
public:
    std::shared_ptr<Prototype> keep(Loader::Staged staged);

private:
    std::vector<std::shared_ptr<Prototype>> m_prototypes;
};

// The template's prototype in the running engine, staged on first use; nullptr (with the
// reasons logged) when the template does not load.
const Prototype* prototypeOf(const ObjectTemplate& tpl);

}  // namespace pw
