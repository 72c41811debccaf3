// MeshRenderer: draws its object as a primitive shape or as a model file (content/models/
// <name>.glb, see model_library.h), with materials by slot (a model's own materials unless the
// renderer gives some; 0 coat, 1 details for the built-in stand-ins; 0 for shapes). The object's
// active flag and the component's enabled flag decide visibility.
//
//   {"type": "MeshRenderer", "model": "dog", "materials": ["dog_coat"], "castShadows": true}
//   {"type": "MeshRenderer", "shape": "box", "materials": ["stone"], "color": "#ffffff"}
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/component.h"
#include "platform/render/material.h"
#include "platform/render/mesh_data.h"
#include "platform/render/model.h"
#include "platform/render/model_library.h"

namespace pw {

class AnimatorController;

template <>
struct FieldCodec<ModelName> {
    static bool read(ModelName& out, const Json& j, LoadContext& ctx, const std::string& path);
    static Json write(const ModelName& m);
};

// The pose of a model file, kept by the render world: each node's local pose and its matrix in
// the model's frame, and the skinning matrices of the model's first skin.
struct SkinnedPose {
    std::vector<NodePose> local;
    std::vector<Mat4> nodes;
    std::vector<Mat4> skin;
    const ModelAsset* model = nullptr;  // what the pose was made for
    bool posed = false;                 // false: the rest pose
};

class MeshRenderer : public Component {
public:
    Shape shape = Shape::Box;
    ModelName model;                       // non-empty: draw this model instead of `shape`
    std::vector<Asset<Material>> materials;  // shared materials by slot
    Color color{1, 1, 1, 1};               // tint multiplied with the material's colour
    bool castShadows = true;               // a blob shadow under a moving (non-static) object
    bool procedural = true;                // models move with their animation state
    Vec2 uvOffset{0, 0};                   // added to this object's texture coordinates only

    static void describe(Describe<MeshRenderer>& d);

    void onEnable() override;
    void onDisable() override;

    // The shared material of a slot (nullptr when none); changing it changes every user.
    Material* sharedMaterial(std::size_t slot = 0) const;
    void setSharedMaterial(std::size_t slot, Asset<Material> m);
    // This object's own copy of a slot's material, made on first use from the shared one, so a
    // change affects this object only.
    Material& material(std::size_t slot = 0);
    // What draws in a slot: the object's own copy, else the shared material, else nullptr.
    const Material* drawnMaterial(std::size_t slot) const;
    std::size_t materialCount() const { return materials.size(); }

    // Motion shown by the model, kept by the render world.
    MotionState motion;
    Vec3 lastPosition{0};
    bool hasLastPosition = false;
    float groundSpeed = 0;     // smoothed metres per second over the ground
    std::vector<Mat4> pose;    // part matrices in the model's frame, posed in the animation phase
    // The motion of the animator state last seen, resolved when that state changes.
    const AnimatorController* motionController = nullptr;
    int motionStateIndex = -1;
    Motion stateMotion = Motion::Idle;
    std::size_t worldIndex = ~std::size_t(0);
    SkinnedPose skinned;  // posed in the animation phase while something draws a model file

    // Draws another model; an animator paired with this renderer follows its clips.
    void setModel(std::string_view name);

private:
    std::vector<std::shared_ptr<Material>> m_own;
};

}  // namespace pw
