// A small care screen for the kid-care tests: an orthographic camera 10 units in front, the care
// controller with its kid (animator, a "ForFood" mouth at the origin and a "ForToys" body at
// x = 4), effects, a three-step guide, counters with their hints, the two gauges and one item of
// each kind lying at y = -3. Objects are named after the controller's fields.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "care/drag_drop_script.h"
#include "care/kid_care_system.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/camera.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/ui/widgets.h"

namespace care_test {

// `careExtra` is pasted into the KidCareSystem component right after "Mood", so it has to begin
// with a comma and hold whole JSON members, for example `, "instructions": ["only one"]`. A member
// named there a second time is meant to replace the one above. The guide and its first hand start
// active and MainCanvas inactive, as on a first visit. The scene sets no bones, so a test that
// feeds the kid must store some before loading or set BonesCount after.
inline std::string careScene(const std::string& careExtra = {}) {
    return R"({"objects": [
        {"name": "CareCam", "tag": "MainCamera", "position": [0, 0, -10],
         "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 5}]},
        {"id": "care", "name": "Care", "components": [{"type": "KidCareSystem",
            "MainCanvas": "@canvas", "Kid": "@kid", "eatEffect": "@eat", "washEffect": "@wash",
            "joyEffect": "@joy", "FoodDropEffect": "@fooddrop", "BoneBeingEaten": "@bone",
            "ToyBeingPlayedWith": "@toy", "ToyDropEffect": "@toydrop", "GuidePnl": "@guide",
            "instructions": ["Drag the bone", "Drag the ball", "Wash your kid"],
            "HandIcons": ["@h0", "@h1", "@h2"], "BonesLeft": "@bonesleft", "ToysLeft": "@toysleft",
            "WashLeft": "@washleft", "ToysCount": 2, "washCount": 2, "Hunger": "@hunger", "Mood": "@mood")" +
           careExtra + R"(}],
         "children": [
            {"id": "canvas", "name": "MainCanvas", "active": false},
            {"id": "kid", "name": "Kid", "components": [{"type": "Animator", "controller": "care_kid"}], "children": [
                {"name": "Mouth", "tag": "ForFood", "components": [{"type": "Collider2D", "isTrigger": true}]},
                {"name": "Body", "tag": "ForToys", "position": [4, 0, 0], "components": [{"type": "Collider2D", "isTrigger": true}]}]},
            {"id": "eat", "name": "eatEffect", "active": false},
            {"id": "wash", "name": "washEffect", "active": false},
            {"id": "joy", "name": "joyEffect", "active": false},
            {"id": "fooddrop", "name": "FoodDropEffect", "active": false},
            {"id": "bone", "name": "BoneBeingEaten", "active": false},
            {"id": "toy", "name": "ToyBeingPlayedWith", "active": false},
            {"id": "toydrop", "name": "ToyDropEffect", "active": false},
            {"id": "guide", "name": "GuidePnl", "children": [{"name": "GuideText", "components": [{"type": "Text", "text": "Drag the bone"}]}]},
            {"id": "h0", "name": "Hand0"},
            {"id": "h1", "name": "Hand1", "active": false},
            {"id": "h2", "name": "Hand2", "active": false},
            {"id": "bonesleft", "name": "BonesLeft", "components": [{"type": "Text"}], "children": [{"name": "BoneHint", "active": false}]},
            {"id": "toysleft", "name": "ToysLeft", "components": [{"type": "Text"}], "children": [{"name": "ToyHint", "active": false}]},
            {"id": "washleft", "name": "WashLeft", "components": [{"type": "Text"}], "children": [{"name": "WashHint", "active": false}]},
            {"id": "hunger", "name": "Hunger", "components": [{"type": "Image", "fillAmount": 0.5}]},
            {"id": "mood", "name": "Mood", "components": [{"type": "Image", "fillAmount": 0.5}]},
            {"name": "Items", "children": [
                {"name": "BoneItem", "position": [-4, -3, 0], "components": [{"type": "SpriteRenderer", "sortingOrder": 1}, {"type": "DragDropScript", "item": "Bones"}]},
                {"name": "ToyItem", "position": [-2, -3, 0], "components": [{"type": "SpriteRenderer", "sortingOrder": 1}, {"type": "DragDropScript", "item": "Toy"}]},
                {"name": "WashItem", "position": [0, -3, 0], "components": [{"type": "SpriteRenderer", "sortingOrder": 1}, {"type": "DragDropScript", "item": "Wash"}]},
                {"name": "CakeItem", "position": [2, -3, 0], "components": [{"type": "SpriteRenderer", "sortingOrder": 1}, {"type": "DragDropScript", "item": "Cake"}]},
                {"name": "MilkItem", "position": [4, -3, 0], "components": [{"type": "SpriteRenderer", "sortingOrder": 1}, {"type": "Collider2D"}, {"type": "DragDropScript", "item": "Milk", "Draggable": false}]}]}]}
    ]})";
}

// Each test gets its own engine. The helpers look objects up by name every time instead of keeping
// pointers, because fresh() throws the whole engine away in the middle of a test.
class CareTest : public ::testing::Test {
protected:
    // The log is emptied first so that a message from an earlier test cannot satisfy a later check
    // on it.
    void SetUp() override {
        pw::log::clear();
        useContent();
    }
    // The directory belongs to one engine object, so it has to be set again on each new engine.
    // Without the variable the engine keeps its default.
    void useContent() {
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) e->setContentDir(dir);
    }

    // Stages the scene, commits it into the engine and runs one frame before handing back the
    // controller. A scene that does not stage is recorded as a failure with the loader's first
    // message and gives null; that does not stop the test, so callers check the result with
    // ASSERT_NE. Values read from the store must be set before this call.
    KidCareSystem* load(const std::string& careExtra = {}) {
        pw::Loader loader;
        auto staged = loader.stageScene(pw::Json::parse(careScene(careExtra)), "care test scene");
        if (!staged) {
            ADD_FAILURE() << (loader.errorTexts().empty() ? "scene does not load" : loader.errorTexts().front());
            return nullptr;
        }
        e->activateLoaded(loader.commit(*staged, e->sceneId()));
        frames(1);
        return KidCareSystem::ins;
    }
    void frames(int n, float dt = 1.0f / 60) {
        // A count of zero or less runs no frame.
        for (int i = 0; i < n; ++i) e->frame(dt);
    }
    // Adding 0.5 rounds to the nearest frame: 2.6 s gives 156 frames even if the float product
    // lands just under 156, where plain truncation would run 155.
    void seconds(float s) { frames(int(s * 60.0f + 0.5f)); }
    // Finds inactive objects as well, which the checks on hidden hints need. The first match wins,
    // and the pointer stays owned by the engine.
    pw::SceneObject* find(std::string_view name) {
        for (const auto& o : e->objects())
            if (!o->destroyed() && o->name() == name) return o.get();
        return nullptr;
    }
    // Asks for activity in the hierarchy, so an object under an inactive parent is not shown even
    // if its own flag is on. A name that is not found also reads as not shown.
    bool shown(std::string_view name) {
        pw::SceneObject* o = find(name);
        return o && o->activeInHierarchy();
    }
    DragDropScript* item(std::string_view name) {
        pw::SceneObject* o = find(name);
        return o ? o->get<DragDropScript>() : nullptr;
    }
    // The named object has to exist; only a missing Image is passed over.
    void setFill(std::string_view gauge, float v) {
        if (auto* im = find(gauge)->get<pw::Image>()) im->fillAmount = v;
    }
    // Needs both the object and its Image, since neither lookup is checked.
    float fill(std::string_view gauge) { return find(gauge)->get<pw::Image>()->fillAmount; }
    bool animBool(const char* p) { return find("Kid")->get<pw::Animator>()->getBool(p); }
    std::string text(std::string_view label) { return pw::widget::text(pw::Ref<pw::SceneObject>(find(label))); }
    // Turns a world position into the screen point a touch needs, dropping the depth. It uses the
    // main camera, so a scene with one must be loaded first.
    pw::Vec2 screenOf(pw::Vec3 world) {
        const pw::Vec3 s = pw::Camera::main()->worldToScreenPoint(world);
        return {s.x, s.y};
    }

    // A new engine for the next case of a table (the stored settings stay).
    void fresh() {
        // The old engine is destroyed before the new one is built. Assigning directly would
        // construct the second while the first still lives. Pointers taken from the old scene are
        // dead after this.
        e.reset();
        e = std::make_unique<pw::Engine>();
        useContent();
    }

    // Built together with the fixture, so the engine is already there when a test writes stored
    // keys ahead of load().
    std::unique_ptr<pw::Engine> e = std::make_unique<pw::Engine>();
};

}  // namespace care_test
