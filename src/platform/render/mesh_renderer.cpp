/*
 * Connects an object to the render world while it is enabled and decides which material each slot
 * draws. Shared materials come from the scene or from code; material() makes a private copy on
 * demand, and drawnMaterial prefers that copy. Changing the model discards the poses of the
 * previous one and binds the clips again.
 */
#include "platform/render/mesh_renderer.h"

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/render/render_world.h"

namespace pw {

bool FieldCodec<ModelName>::read(ModelName& out, const Json& j, LoadContext& ctx, const std::string& path) {
    if (!j.is_string()) {
        ctx.error(path, "expected a model name, got " + jsonTypeName(j));
        return false;
    }
    std::string name = j.get<std::string>();
    if (name.empty()) {
        // An empty string is valid and clears the model; the error paths return false with the
        // output untouched.
        out = {};
        return true;
    }
    if (modelAssetName(name).empty()) {
        ctx.error(path, "\"" + name + "\" cannot name a model file (a bare name, name.glb or models/.../name.glb)");
        return false;
    }
    // A file that is missing or does not load is the library's to report; the scene still loads.
    out = ModelName(name);
    return true;
}

void MeshRenderer::describe(Describe<MeshRenderer>& d) {
    d.field("shape", &MeshRenderer::shape);
    d.field("model", &MeshRenderer::model);
    d.field("materials", &MeshRenderer::materials);
    d.field("color", &MeshRenderer::color);
    d.field("castShadows", &MeshRenderer::castShadows);
    d.field("procedural", &MeshRenderer::procedural);
    d.field("uvOffset", &MeshRenderer::uvOffset);
}

void MeshRenderer::onEnable() {
    engine().service<RenderWorld>().add(*this);
    if (model.asset) engine().service<ModelLibrary>().bindClips(*this);
}

void MeshRenderer::setModel(std::string_view name) {
    model = name.empty() ? ModelName() : ModelName(name);
    // The old poses are laid out for the previous model's nodes and parts, so they must not
    // outlive the change.
    skinned = SkinnedPose{};
    pose.clear();
    engine().service<ModelLibrary>().bindClips(*this);
}

void MeshRenderer::onDisable() {
    // The lookup may find no render world; disabling then has nothing to leave.
    if (auto* w = engine().findService<RenderWorld>()) w->remove(*this);
}

Material* MeshRenderer::sharedMaterial(std::size_t slot) const {
    return slot < materials.size() ? materials[slot].get() : nullptr;
}

void MeshRenderer::setSharedMaterial(std::size_t slot, Asset<Material> m) {
    // Slots skipped by the growth stay empty.
    if (materials.size() <= slot) materials.resize(slot + 1);
    materials[slot] = std::move(m);
    // The private copy would otherwise keep hiding the new material in drawnMaterial. References
    // obtained earlier from material() for this slot end here.
    if (slot < m_own.size()) m_own[slot].reset();
}

Material& MeshRenderer::material(std::size_t slot) {
    // The vector holds pointers, so growing it leaves references to other slots' copies valid.
    if (m_own.size() <= slot) m_own.resize(slot + 1);
    if (!m_own[slot]) {
        if (const Material* shared = sharedMaterial(slot)) {
            // This copies the values as they are now; later changes to the shared material do not
            // reach the copy.
            m_own[slot] = std::make_shared<Material>(*shared);
            m_own[slot]->name = shared->name + " (instance)";
        } else {
            // No shared material: start from what the slot shows now.
            Color c{1, 1, 1, 1};
            if (model.def)
                for (const ModelPart& p : model.def->parts)
                    if (std::size_t(p.slot) == slot) {
                        c = p.color;
                        break;
                    }
            m_own[slot] = Material::make(object().name() + " (instance)", c);
        }
    }
    return *m_own[slot];
}

const Material* MeshRenderer::drawnMaterial(std::size_t slot) const {
    if (slot < m_own.size() && m_own[slot]) return m_own[slot].get();
    return sharedMaterial(slot);
}

PW_COMPONENT(MeshRenderer)

Json FieldCodec<ModelName>::write(const ModelName& m) {
    return m.name;
}

}  // namespace pw
