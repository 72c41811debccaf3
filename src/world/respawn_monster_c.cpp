/*
 * Runs as a single pass: start() launches Respawn(), which picks a tagged point, waits, copies the
 * template there and then schedules the removal of its own object. Each way through the routine
 * ends in that removal, so a spawner that could make nothing disappears as well.
 */
#include "world/respawn_monster_c.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/object_copy.h"
#include "platform/core/random.h"
#include "platform/core/reflect_json.h"

void RespawnMonsterC::describe(pw::Describe<RespawnMonsterC>& d) {
    d.field("enemy", &RespawnMonsterC::enemy);
    d.field("pointName", &RespawnMonsterC::pointName);
    d.field("delay", &RespawnMonsterC::delay).range(0, 1e6);
    d.field("randomPoint", &RespawnMonsterC::randomPoint).range(0, 1e5);
}

void RespawnMonsterC::start() { startRoutine(Respawn()); }

pw::Routine RespawnMonsterC::Respawn() {
    const std::vector<pw::SceneObject*> points = pw::engine().findAllWithTag(pointName);
    if (points.empty()) {
        // With the default delay of 1.5 this removes the object after 2.5 seconds.
        pw::destroy(&object(), delay + 1.0f);
        co_return;
    }
    // Held as a Ref because the wait below lets frames pass, in which the point may be destroyed.
    pw::Ref<pw::SceneObject> point = points[std::size_t(pw::Random::range(0, int(points.size())))];
    co_await pw::wait(1.5);
    if (!point) {
        pw::log::warn("world", "RespawnMonsterC on \"{}\": its spawn point is gone; nothing spawns", object().name());
    } else if (!enemy) {
        pw::log::warn("world", "RespawnMonsterC on \"{}\": no enemy template; nothing spawns", object().name());
    } else if (const pw::Prototype* proto = pw::prototypeOf(*enemy)) {
        // Both shifts start at 0, so copies land only towards +x and +z of the point.
        const pw::Vec3 shift(pw::Random::range(0.0f, randomPoint), 0.0f, pw::Random::range(0.0f, randomPoint));
        if (pw::SceneObject* copy = pw::instantiate(enemy, point->transform().position() + shift,
                                                    point->transform().rotation()))
            copy->setName(proto->root().name());
    }
    pw::destroy(&object(), delay);
}

PW_COMPONENT(RespawnMonsterC)
