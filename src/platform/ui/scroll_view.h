// ScrollView: a viewport (its own rectangle) over a larger content object that slides inside it.
// The normalised position is 0..1 on each axis: horizontally 0 shows the content's left end and
// 1 its right end; vertically 0 shows the bottom and 1 the top. Dragging a pointer across the view
// scrolls it.
#pragma once
#include "platform/core/scene_object.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"

namespace pw {

class SceneObject;

class ScrollView : public Component {
public:
    Ref<SceneObject> content;  // an object with a UiRect, anchored at the viewport's top-left
    bool horizontal = true;
    bool vertical = true;
    float horizontalNormalizedPosition = 0.0f;
    float verticalNormalizedPosition = 1.0f;

    Vec2 normalizedPosition() const { return {horizontalNormalizedPosition, verticalNormalizedPosition}; }
    void setNormalizedPosition(Vec2 p);
    void setHorizontalNormalizedPosition(float x) { setNormalizedPosition({x, verticalNormalizedPosition}); }
    void setVerticalNormalizedPosition(float y) { setNormalizedPosition({horizontalNormalizedPosition, y}); }

    // Moves the content to show the normalised position (the UI service does this every frame).
    void applyToContent();
    // Scrolls by a pointer movement of `screenDelta` pixels (content follows the pointer).
    void scrollBy(Vec2 screenDelta);

    void onEnable() override;
    void onDisable() override;
    static void describe(Describe<ScrollView>& d);
};

}  // namespace pw
