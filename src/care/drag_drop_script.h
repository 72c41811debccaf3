// DragDropScript: a care item on the kid-care screen (a bone, a toy, the washing item...). The
// player presses it, drags it with a finger or the mouse and lets go; it then glides back to
// where it lay. Touching one of the kid's 2D trigger volumes while held gives it to the kid:
// "ForFood" takes cakes and bones, "ForToys" toys and the washing item, and the care controller
// decides whether an action starts. Pick-ups and releases are told to the controller too, so
// its drop highlights and hints follow the item.
#pragma once
#include <cstdint>

#include "care/item_type.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/reflect.h"

class DragDropScript;

// What the items ask of the care controller; KidCareSystem implements it. The controller that
// started last is the current one (null when there is none).
class CareController {
public:
    virtual void PerformAction(Item_Type Type, DragDropScript* Obj) = 0;
    virtual void CheckWhatIsPickedOrDropped(Item_Type Type, bool isDropped) = 0;
    static CareController* current() { return s_current; }

protected:
    CareController() = default;
    ~CareController() = default;
    static void setCurrent(CareController* c) { s_current = c; }
    static void clearCurrent(const CareController* c) {
        if (s_current == c) s_current = nullptr;
    }

private:
    static inline CareController* s_current = nullptr;
};

class DragDropScript : public pw::Component {
public:
    Item_Type item = Item_Type::None;
    bool Draggable = true;         // false: the item only reports presses
    pw::Vec2 DragPosOffset{0, 0};  // added to the dragged position
    pw::Vec3 InitialPos{0};        // local position at start-up: the resting place
    float MousePositionOffsetZ = 0;  // depth in front of the main camera
    std::int32_t OwnLayerOrder = 0;  // drawing order at start-up
    // The care controller, looked up again at every use (it may start after the item, or go).
    CareController* KidCare = nullptr;

    static void describe(pw::Describe<DragDropScript>& d);
    void start() override;
    void onPointerDown(const pw::PointerEvent& e) override;
    void onPointerDrag(const pw::PointerEvent& e) override;
    void onPointerUp(const pw::PointerEvent& e) override;
    void onTriggerEnter2D(pw::Collider2D& other) override;
    void onDisable() override;

    // Glides back to InitialPos, one step per frame, then restores the drawing order.
    pw::Routine ReturnToPlace();

private:
    CareController* kidCare();
    void setOrder(std::int32_t order);
    pw::RoutineId m_return{};
};
