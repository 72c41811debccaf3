// Small physics scenes built in code, shared by the physics tests.
#pragma once
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"
#include "platform/physics/terrain_collider.h"

namespace pw::test {

class PhysicsScene : public ::testing::Test {
protected:
    PhysicsWorld& physics() { return e.service<PhysicsWorld>(); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 50.0f);  // one fixed step per frame
    }

    // Objects are built inactive and switched on once their fields are set, as a loaded scene is.
    template <class T, class F>
    T* make(const std::string& name, const Vec3& pos, bool isStatic, F&& setup, SceneObject* parent = nullptr) {
        SceneObject* o = createObject(name, parent);
        o->setActive(false);
        o->setStatic(isStatic);
        o->transform().setPosition(pos);
        T* c = o->add<T>();
        setup(*c);
        o->setActive(true);
        return c;
    }
    BoxCollider* box(const std::string& name, const Vec3& center, const Vec3& size, bool isStatic = true,
                     const Vec3& euler = Vec3(0)) {
        return make<BoxCollider>(name, center, isStatic, [&](BoxCollider& b) {
            b.size = size;
            b.transform().setEulerAngles(euler);
        });
    }
    // A floor whose top is at y = 0.
    BoxCollider* floor() { return box("Floor", Vec3(0, -0.5f, 0), Vec3(200, 1, 200)); }
    CharacterController* controller(const std::string& name, const Vec3& pos, float stepOffset = 0.3f) {
        return make<CharacterController>(name, pos, false, [&](CharacterController& c) {
            c.center = Vec3(0, 1, 0);
            c.radius = 0.5f;
            c.height = 2.0f;
            c.stepOffset = stepOffset;
        });
    }
    // Lets a controller drop onto what is below it.
    void settle(CharacterController& c) {
        for (int i = 0; i < 20; ++i) c.move(Vec3(0, -0.3f, 0));
    }

    Engine e;
};

// Counts the events an object hears.
struct EventLog : Component {
    int enters = 0, stays = 0, exits = 0, collisions = 0;
    std::vector<std::string> hits;  // collider object names of controller hits, in order
    std::vector<std::string> others;
    void onTriggerEnter(Collider& c) override {
        ++enters;
        others.push_back(c.object().name());
    }
    void onTriggerStay(Collider&) override { ++stays; }
    void onTriggerExit(Collider&) override { ++exits; }
    void onCollisionEnter(const Collision& c) override {
        ++collisions;
        if (c.collider) others.push_back(c.collider->object().name());
    }
    void onControllerHit(const ControllerHit& h) override { hits.push_back(h.object() ? h.object()->name() : "?"); }
};

}  // namespace pw::test
