#include "care/drag_drop_script.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scene_object.h"
#include "platform/core/transform.h"
#include "platform/input/collider_2d.h"
#include "platform/input/input.h"
#include "platform/input/pointer_event.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/camera.h"

using pw::Vec2;
using pw::Vec3;

namespace {
constexpr std::int32_t kHeldOrder = 2;   // a held item draws above the others
constexpr float kDragDepth = -2.0f;      // local z of a dragged item
constexpr float kFollow = 0.8f;          // share of the gap to the finger closed each frame
constexpr float kReturnRate = 5.0f;      // per second of frame time, while gliding back
constexpr float kAtRest = 0.01f;         // closer than this to its place the item stops
}  // namespace

void DragDropScript::describe(pw::Describe<DragDropScript>& d) {
    d.field("item", &DragDropScript::item);
    d.field("Draggable", &DragDropScript::Draggable);
    d.field("DragPosOffset", &DragDropScript::DragPosOffset);
    d.field("InitialPos", &DragDropScript::InitialPos);
    d.field("MousePositionOffsetZ", &DragDropScript::MousePositionOffsetZ);
    d.field("OwnLayerOrder", &DragDropScript::OwnLayerOrder);
}

CareController* DragDropScript::kidCare() {
    KidCare = CareController::current();
    return KidCare;
}

void DragDropScript::setOrder(std::int32_t order) {
    if (auto* sr = get<pw::SpriteRenderer>()) sr->sortingOrder = order;
}

void DragDropScript::start() {
    pw::Input::setSimulateMouseWithTouches(true);
    KidCare = CareController::current();
    // Every item keeps its order to go back to after a press, draggable or not.
    if (auto* sr = get<pw::SpriteRenderer>()) OwnLayerOrder = sr->sortingOrder;
    if (Draggable) {
        // The engine's 2D colliders need no body to touch; an item without one gets a box the
        // size of its sprite.
        if (!get<pw::Collider2D>()) {
            auto* box = object().add<pw::Collider2D>();
            if (auto* sr = get<pw::SpriteRenderer>()) box->size = sr->size;
        }
    }
    InitialPos = transform().localPosition();
    if (const pw::Camera* cam = pw::Camera::main())
        MousePositionOffsetZ = transform().position().z - cam->transform().position().z;
}

void DragDropScript::onPointerDown(const pw::PointerEvent&) {
    if (CareController* kc = kidCare()) kc->CheckWhatIsPickedOrDropped(item, false);
    setOrder(kHeldOrder);
}

void DragDropScript::onPointerDrag(const pw::PointerEvent& e) {
    if (!Draggable) return;
    const pw::Camera* cam = pw::Camera::main();
    if (!cam) return;  // no view to turn the finger into the world: the item stays
    Vec3 p = cam->screenToWorldPoint(Vec3(e.position.x, e.position.y, MousePositionOffsetZ));
    // The item moves in its parent's space, so the finger's point is turned into it.
    if (pw::Transform* parent = transform().parent()) p = parent->inverseTransformPoint(p);
    const Vec3 cur = transform().localPosition();
    transform().setLocalPosition(Vec3(cur.x + (p.x - cur.x) * kFollow + DragPosOffset.x,
                                      cur.y + (p.y - cur.y) * kFollow + DragPosOffset.y, kDragDepth));
}

void DragDropScript::onPointerUp(const pw::PointerEvent&) {
    if (Draggable) {
        if (m_return) stopRoutine(m_return);
        m_return = startRoutine(ReturnToPlace());
    } else {
        setOrder(OwnLayerOrder);
    }
}

pw::Routine DragDropScript::ReturnToPlace() {
    if (CareController* kc = kidCare()) kc->CheckWhatIsPickedOrDropped(item, true);
    while (glm::distance(transform().localPosition(), InitialPos) >= kAtRest) {
        const float t = std::clamp(pw::Time::deltaTime() * kReturnRate, 0.0f, 1.0f);
        const Vec3 cur = transform().localPosition();
        transform().setLocalPosition(cur + (InitialPos - cur) * t);
        co_await pw::nextFrame();
    }
    setOrder(OwnLayerOrder);
}

void DragDropScript::onTriggerEnter2D(pw::Collider2D& other) {
    const std::string& tag = other.object().tag();
    const bool given = (tag == "ForToys" && (item == Item_Type::Toy || item == Item_Type::Wash)) ||
                       (tag == "ForFood" && (item == Item_Type::Cake || item == Item_Type::Bones));
    if (!given) return;
    if (CareController* kc = kidCare()) kc->PerformAction(item, this);
}

void DragDropScript::onDisable() {
    // Hidden while held (the kid took it): its release never comes, so it lies flat again now.
    setOrder(OwnLayerOrder);
}

PW_COMPONENT(DragDropScript)
