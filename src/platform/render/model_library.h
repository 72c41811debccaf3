// ModelLibrary: resolves the model names content gives (`"model": "sheep"`) to model files and
// pairs each model with the state machines that animate it.
//
// - A name resolves to content/models/<name>.glb once per engine. A file that is missing falls
//   back to the built-in stand-in of its kind (model.h) where there is one; a file that does not
//   load, or a missing one without a stand-in, is logged once and drawn as the magenta stand-in.
// - An animator paired with a model file (the same object's Animator, or its parent's) runs a copy
//   of its controller whose states take length and events from the model's clip of the same
//   clip name; states whose clip the model lacks keep the controller's own timing. A clip
//   player (Animation) beside the model takes the same for the clips of its list the model has.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/anim/animator_controller.h"
#include "platform/core/engine.h"
#include "platform/render/gltf_model.h"
#include "platform/render/model.h"

namespace pw {

class MeshRenderer;

// What a model name stands for.
struct ModelName {
    std::string name;
    const ModelDef* def = nullptr;  // the built-in stand-in, drawn while there is no file
    Asset<ModelAsset> asset;        // the model file, when it loaded
    std::string error;              // why the file is not used ("" when it is, or no name)
    bool broken = false;            // no file and no stand-in, or a file that does not load
    ModelName() = default;
    // Resolves through the current engine's library.
    ModelName(std::string_view n);
};

class ModelLibrary : public EngineService {
public:
    // The model a content name stands for; the first failure of a name is logged.
    ModelName resolve(std::string_view contentName);

    // The controller an animator runs when it animates `model`: the same controller with the
    // model's clip timings (one copy per pair, kept while both live).
    Asset<AnimatorController> withModelClips(const Asset<AnimatorController>& controller, const Asset<ModelAsset>& model);
    // The controller a specialised copy was made from (itself when it is no copy).
    Asset<AnimatorController> sourceOf(const Asset<AnimatorController>& controller) const;
    // Points the animator that animates `r` at the controller copy for r's model file (or back at
    // the source controller when r draws no file).
    void bindClips(MeshRenderer& r);

private:
    std::map<std::string, ModelName, std::less<>> m_names;
    struct Pair {
        std::weak_ptr<AnimatorController> source;
        std::weak_ptr<ModelAsset> model;
        Asset<AnimatorController> copy;
    };
    std::map<std::pair<const AnimatorController*, const ModelAsset*>, Pair> m_pairs;
    std::map<const AnimatorController*, Asset<AnimatorController>> m_sources;  // copy -> source
};

}  // namespace pw
