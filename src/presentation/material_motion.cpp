/*
 * Evaluates the layers' curves and gradients at game time and writes one combined value per group
 * to a shared material. UpdateMapping() sorts layers into groups of indices,
 * ValidateMaterialIndices() fits those groups to the renderer's material list, and update() passes
 * the engine's time to apply(), which does the writing. The groups hold positions in mLayers, so
 * code that adds, removes or retargets layers must rebuild the mapping before the next apply().
 */
#include "presentation/material_motion.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene_object.h"
#include "platform/render/material.h"
#include "platform/render/mesh_renderer.h"
#include "platform/core/reflect_json.h"

namespace {

// Remainder after division by 1 that keeps the sign of the dividend (-0.25 stays -0.25).
float wrap1(double v) { return std::isfinite(v) ? float(std::fmod(v, 1.0)) : 0.0f; }

// The motion type is part of the target because scale and offset are separate values of one
// texture: a scrolling and a scaling layer must not be summed.
bool sameTarget(const MotionLayer& a, const MotionLayer& b) {
    return a.mMaterialID == b.mMaterialID && a.mMotionProperty == b.mMotionProperty &&
           a.mShaderProperty == b.mShaderProperty && a.mTextureMotionType == b.mTextureMotionType;
}

}  // namespace

void MotionLayer::describe(pw::Describe<MotionLayer>& d) {
    d.field("mMaterialID", &MotionLayer::mMaterialID);
    d.field("mShaderProperty", &MotionLayer::mShaderProperty);
    d.field("mMotionProperty", &MotionLayer::mMotionProperty);
    d.field("mAnimCurveX", &MotionLayer::mAnimCurveX);
    d.field("mAnimCurveY", &MotionLayer::mAnimCurveY);
    d.field("mTextureMotionType", &MotionLayer::mTextureMotionType);
    d.field("mSpeed", &MotionLayer::mSpeed);
    d.field("mRows", &MotionLayer::mRows);
    d.field("mCollumns", &MotionLayer::mCollumns);
    d.field("mStartFrame", &MotionLayer::mStartFrame);
    d.field("mEndFrame", &MotionLayer::mEndFrame);
    d.field("mGradient", &MotionLayer::mGradient);
}

void MaterialMotion::describe(pw::Describe<MaterialMotion>& d) {
    d.field("mUpdate", &MaterialMotion::mUpdate);
    d.field("mLayers", &MaterialMotion::mLayers);
    d.field("mMaterialCount", &MaterialMotion::mMaterialCount);
    d.op("AddLayer", &MaterialMotion::AddLayer);
    d.op("RemoveLayer", &MaterialMotion::RemoveLayerAt);
    d.op("Reset", &MaterialMotion::Reset);
}

pw::MeshRenderer* MaterialMotion::renderer() const { return get<pw::MeshRenderer>(); }

void MaterialMotion::start() {
    // Only siblings that stay count, so of two duplicates starting together exactly one remains.
    int staying = 0;
    // The count includes this component, so 1 means it is alone. Of two, the first to start counts
    // 2 and leaves; the second then counts 1 and stays.
    for (MaterialMotion* m : object().getAll<MaterialMotion>())
        if (!m->destroyed() && !m->m_removing) ++staying;
    if (staying > 1) {
        pw::log::warn("presentation", "MaterialMotion on \"{}\": the object already has a MaterialMotion; this one is removed",
                      object().name());
        // Set first, so siblings stop counting this one and update() does nothing from here on.
        m_removing = true;
        setEnabled(false);
        pw::engine().destroy(this);
        return;
    }
    // The mapping comes first, since validation walks its groups.
    UpdateMapping();
    ValidateMaterialIndices();
}

void MaterialMotion::update() {
    if (m_removing || mLayers.empty()) return;
    pw::MeshRenderer* r = renderer();
    if (!r) return;
    // A changed material count calls for new clamping; with no materials left the frame is
    // skipped.
    if (int(r->materialCount()) != mMaterialCount && !ValidateMaterialIndices()) return;
    apply(pw::engine().time().time);
}

void MaterialMotion::apply(double t) {
    pw::MeshRenderer* r = renderer();
    if (!r) return;
    for (const std::vector<int>& group : mMapping) {
        if (group.empty()) continue;
        // The first layer speaks for the group: its target fields matched the others' when the
        // group was formed, and validation clamps the index in this layer alone.
        const MotionLayer& head = mLayers[std::size_t(group.front())];
        // The material list may have changed since validation: a slot outside it is skipped.
        if (head.mMaterialID < 0 || std::size_t(head.mMaterialID) >= r->materialCount()) continue;
        pw::Material* m = r->sharedMaterial(std::size_t(head.mMaterialID));
        if (!m) continue;
        switch (head.mMotionProperty) {
        case MotionPropertyType::Float:
        case MotionPropertyType::Range: {
            double sum = 0;
            for (int i : group) {
                const MotionLayer& L = mLayers[std::size_t(i)];
                // The product is taken in double, so motion stays smooth when the game time grows
                // large.
                sum += L.mAnimCurveX.evaluate(double(L.mSpeed) * t);
            }
            m->setFloat(head.mShaderProperty, float(sum));
            break;
        }
        case MotionPropertyType::Color: {
            pw::Color sum(0);
            for (int i : group) {
                const MotionLayer& L = mLayers[std::size_t(i)];
                // The gradient covers one cycle: speed 0.5 at 3 seconds gives 1.5, which reads the
                // gradient at 0.5.
                sum += L.mGradient.evaluate(wrap1(double(L.mSpeed) * t));
            }
            m->setColor(head.mShaderProperty, sum / float(group.size()));
            break;
        }
        case MotionPropertyType::TexEnv: {
            double x = 0, y = 0;
            for (int i : group) {
                const MotionLayer& L = mLayers[std::size_t(i)];
                x += L.mAnimCurveX.evaluate(double(L.mSpeed) * t);
                y += L.mAnimCurveY.evaluate(double(L.mSpeed) * t);
            }
            // Scale is written unwrapped, since 2.5 cut to 0.5 would be a different size. An
            // offset may drop whole units because a repeating texture looks the same after each.
            if (head.mTextureMotionType == TextureMotionType::scale)
                m->setTextureScale(head.mShaderProperty, pw::Vec2(float(x), float(y)));
            else
                m->setTextureOffset(head.mShaderProperty, pw::Vec2(wrap1(x), wrap1(y)));
            break;
        }
        // A Vector layer is grouped and validated but writes nothing.
        case MotionPropertyType::Vector:
            break;
        }
    }
}

void MaterialMotion::AddLayer() {
    mLayers.emplace_back();
    UpdateMapping();
}

void MaterialMotion::RemoveLayer(const MotionLayer* pLayer) {
    // Matched by address, so the pointer must be to an element of mLayers; an equal copy removes
    // nothing.
    for (std::size_t i = 0; i < mLayers.size(); ++i)
        if (&mLayers[i] == pLayer) {
            mLayers.erase(mLayers.begin() + std::ptrdiff_t(i));
            UpdateMapping();
            return;
        }
}

void MaterialMotion::RemoveLayer(int pIndex) {
    if (pIndex < 0 || std::size_t(pIndex) >= mLayers.size()) return;
    mLayers.erase(mLayers.begin() + pIndex);
    // Erasing moves later layers down one place; the old groups could then point at the wrong
    // layer or past the end.
    UpdateMapping();
}

void MaterialMotion::Reset() {
    mLayers.clear();
    // One default layer remains, so the list is not empty after a reset.
    mLayers.emplace_back();
    UpdateMapping();
    ValidateMaterialIndices();
}

// Groups follow the order of their first layers: targets A, B, A give {0, 2} and {1}. Each layer
// lands in exactly one group.
void MaterialMotion::UpdateMapping() {
    mMapping.clear();
    std::vector<bool> grouped(mLayers.size(), false);
    for (std::size_t i = 0; i < mLayers.size(); ++i) {
        if (grouped[i]) continue;
        std::vector<int> group{int(i)};
        grouped[i] = true;
        for (std::size_t j = i + 1; j < mLayers.size(); ++j)
            if (!grouped[j] && sameTarget(mLayers[i], mLayers[j])) {
                group.push_back(int(j));
                grouped[j] = true;
            }
        mMapping.push_back(std::move(group));
    }
}

bool MaterialMotion::ValidateMaterialIndices() {
    pw::MeshRenderer* r = renderer();
    const int count = r ? int(r->materialCount()) : 0;
    if (count == 0) return false;
    for (const std::vector<int>& group : mMapping) {
        if (group.empty()) continue;
        MotionLayer& head = mLayers[std::size_t(group.front())];
        // With 3 materials an index of 5 becomes 2 and -1 becomes 0. The clamped value replaces
        // the stored one, so it does not return when the list grows again.
        head.mMaterialID = std::clamp(head.mMaterialID, 0, count - 1);
    }
    mMaterialCount = count;
    return true;
}

// Changes its argument as well as returning it: (1.25, -0.25) becomes (0.25, -0.25), and a
// component that is not finite becomes 0.
pw::Vec2 MaterialMotion::WrapVector2(pw::Vec2& pVector) {
    pVector = pw::Vec2(wrap1(pVector.x), wrap1(pVector.y));
    return pVector;
}

PW_COMPONENT(MaterialMotion)
