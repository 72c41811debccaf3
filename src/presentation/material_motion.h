// MaterialMotion: animates properties of the shared materials of its object's renderer over
// game time: scrolls or scales a texture, drives a number, or cycles a colour. Layers that drive
// the same property of the same material form one group: numbers and texture vectors add up,
// colours average. Changing the shared material moves every object that uses it.
//
//   {"type": "MaterialMotion", "mLayers": [{"mMaterialID": 0, "mShaderProperty": "_MainTex",
//    "mMotionProperty": "TexEnv", "mTextureMotionType": "scroll", "mSpeed": 0.2}]}
//
// One MaterialMotion per object: a second one warns and removes itself at start-up.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "presentation/motion_curve.h"

namespace pw {
class MeshRenderer;
}

enum class MotionPropertyType : std::int32_t { Color = 0, Vector = 1, Float = 2, Range = 3, TexEnv = 4 };
enum class TextureMotionType : std::int32_t { scroll = 0, scale = 1, flipbook = 2 };

template <>
struct pw::EnumNames<MotionPropertyType> {
    static constexpr std::array<std::string_view, 5> names{"Color", "Vector", "Float", "Range", "TexEnv"};
};
template <>
struct pw::EnumNames<TextureMotionType> {
    static constexpr std::array<std::string_view, 3> names{"scroll", "scale", "flipbook"};
};

struct MotionLayer {
    std::int32_t mMaterialID = 0;       // index into the object's material list
    std::string mShaderProperty;        // material property driven, e.g. "_MainTex", "_Color"
    MotionPropertyType mMotionProperty = MotionPropertyType::Color;
    MotionCurve mAnimCurveX;            // a number, or x of a texture vector, over time
    MotionCurve mAnimCurveY;            // y of a texture vector
    TextureMotionType mTextureMotionType = TextureMotionType::scroll;
    float mSpeed = 1;                   // time multiplier
    // Flipbook grid, kept for content: a flipbook moves like a scroll.
    std::int32_t mRows = 0, mCollumns = 0, mStartFrame = 0, mEndFrame = 0;
    ColorGradient mGradient;            // colour over one cycle

    static void describe(pw::Describe<MotionLayer>& d);
};

class MaterialMotion : public pw::Component {
public:
    bool mUpdate = true;                       // kept for content; the game always animates
    std::vector<MotionLayer> mLayers;
    std::vector<std::vector<int>> mMapping;    // groups of indices into mLayers (computed)
    std::int32_t mMaterialCount = 0;           // materials when the indices were last validated

    static void describe(pw::Describe<MaterialMotion>& d);

    void start() override;
    void update() override;

    void AddLayer();
    void RemoveLayer(const MotionLayer* pLayer);
    void RemoveLayer(int pIndex);
    void Reset();
    void UpdateMapping();
    // Clamps each group's material index into the renderer's material list; false (nothing
    // stored) when the renderer has no materials.
    bool ValidateMaterialIndices();
    static pw::Vec2 WrapVector2(pw::Vec2& pVector);

    // Applies every group at game time `t` (seconds): what each frame does.
    void apply(double t);

private:
    void RemoveLayerAt(int pIndex) { RemoveLayer(pIndex); }
    pw::MeshRenderer* renderer() const;
    bool m_removing = false;  // a duplicate that has asked to be removed
};
