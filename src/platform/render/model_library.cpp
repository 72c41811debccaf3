/*
 * Turns model names into loaded assets and gives each animator a controller copy timed by the
 * clips of the model it drives. resolve answers from m_names after the first request for a name,
 * failures included. bindClips works from a renderer: it retimes a clip player's clips in place,
 * and swaps an animator's controller through withModelClips. That method keeps one copy per
 * controller and model in m_pairs and the way back in m_sources; the two maps must change
 * together, since sourceOf relies on the second to undo a binding.
 */
#include "platform/render/model_library.h"

#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/mesh_renderer.h"

namespace pw {

ModelName::ModelName(std::string_view n) { *this = Engine::current().service<ModelLibrary>().resolve(n); }

ModelName ModelLibrary::resolve(std::string_view contentName) {
    // A name that failed is found here too, so a model file added later is not picked up while
    // this library lives.
    if (auto it = m_names.find(contentName); it != m_names.end()) return it->second;
    ModelName m;
    m.name = std::string(contentName);
    const std::string assetName = modelAssetName(contentName);
    if (assetName.empty()) {
        m.error = "\"" + m.name + "\" cannot name a model file";
    } else {
        const auto path = Engine::current().contentDir() / AssetTraits<ModelAsset>::folder / (assetName + ".glb");
        std::string why;
        m.asset = loadAsset<ModelAsset>(assetName, why);
        std::error_code ec;
        const bool exists = m.asset || std::filesystem::exists(path, ec);
        if (!m.asset) {
            m.error = why;
            // The stand-in of the kind, only while the file is missing: a broken file shows magenta.
            if (!exists) m.def = fallbackModel(assetName);
        }
    }
    m.broken = !m.asset && !m.def;
    if (!m.asset) {
        if (m.broken) log::warn("render", "model \"{}\": {}; drawn as the magenta stand-in", m.name, m.error);
        else log::info("render", "model \"{}\": {}; drawn as the built-in {}", m.name, m.error, m.def->name);
    }
    return m_names.emplace(m.name, m).first->second;
}

Asset<AnimatorController> ModelLibrary::sourceOf(const Asset<AnimatorController>& c) const {
    auto it = m_sources.find(c.get());
    return it == m_sources.end() ? c : it->second;
}

Asset<AnimatorController> ModelLibrary::withModelClips(const Asset<AnimatorController>& controller,
                                                       const Asset<ModelAsset>& modelAsset) {
    // Going back to the source first keeps copies from being made of copies, and lets a call with
    // an already bound controller find its existing pair.
    const Asset<AnimatorController> source = sourceOf(controller);
    if (!source || !modelAsset) return source;
    const ModelAsset& model = *modelAsset;
    const auto key = std::make_pair(source.get(), &model);
    if (auto it = m_pairs.find(key); it != m_pairs.end()) {
        // The key is two raw addresses, which new objects may take over once the old ones are
        // freed. The weak pointers tell whether both originals still live; if not, the copy and
        // its way back are dropped and made anew.
        if (!it->second.source.expired() && !it->second.model.expired()) return it->second.copy;
        m_sources.erase(it->second.copy.get());
        m_pairs.erase(it);
    }
    auto copy = source->withClipTimings([&](std::string_view clip) -> std::optional<AnimatorController::ClipTiming> {
        if (const ModelClip* c = model.clip(clip)) return AnimatorController::ClipTiming{c->duration, &c->events};
        return std::nullopt;
    });
    Asset<AnimatorController> asset(source.name(), copy);
    m_pairs[key] = Pair{source.shared(), modelAsset.shared(), asset};
    m_sources[copy.get()] = source;
    return asset;
}

void ModelLibrary::bindClips(MeshRenderer& r) {
    // The clip player's clips are its own: those the model has take the file's timing.
    if (Animation* an = r.object().getInParent<Animation>(); an && r.model.asset)
        for (AnimationClip& c : an->clips)
            if (const ModelClip* mc = r.model.asset->clip(c.name); mc && mc->duration > 0) {
                c.length = mc->duration;
                c.events = mc->events;
            }
    Animator* a = r.object().getInParent<Animator>();
    if (!a || !a->controller) return;
    // Both branches start from the source controller, so this may run again whenever the
    // renderer's model changes.
    if (r.model.asset) a->controller = withModelClips(a->controller, r.model.asset);
    else a->controller = sourceOf(a->controller);
}

}  // namespace pw
