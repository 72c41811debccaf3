// 100 motors (the player's and the companions' motor) walking in wide circles on the player's
// test level, one physics step each per iteration, against the character controller's sweeps
// alone, in the same run: each iteration times the motors' step, then puts the controllers back
// where the step began and times the same moves (the offsets the motors gave their controllers)
// on the controllers alone, then lets the walk go on from the motors' outcome. The motor's own
// cost is the difference; target: at most 0.5 of the sweeps' cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "player/character_motor_c.h"

using namespace pw;

namespace {

constexpr int kMotors = 100;
constexpr float kDt = 0.02f;

using Clock = std::chrono::steady_clock;

struct Level {
    Engine e;
    std::vector<CharacterMotorC*> motors;
    std::vector<CharacterController*> controllers;
    std::vector<float> turnRates;  // degrees per step, so each dog walks its own circle
    std::vector<Vec3> before, after;
    double motorSeconds = 0, sweepSeconds = 0;
    long steps = 0;
    bool ok = false;

    Level() {
        log::setQuiet(true);
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) e.setContentDir(dir);
        std::vector<std::string> errors;
        if (!e.loadSceneNow("PlayerPark", &errors)) {
            std::fprintf(stderr, "player_motor_bench: the test level does not load (set PAWPRINT_CONTENT): %s\n",
                         errors.empty() ? "" : errors.front().c_str());
            return;
        }
        // A 10 x 10 grid of dogs on the middle of the park, 3 m apart: open ground, the steps,
        // the boulder and each other.
        for (int i = 0; i < kMotors; ++i) {
            SceneObject* o = createObject("Walker");
            o->setActive(false);
            o->transform().setPosition(Vec3(-13.5f + 3.0f * float(i % 10), 0.1f, -13.5f + 3.0f * float(i / 10)));
            o->transform().setEulerAngles(Vec3(0, float(i * 37 % 360), 0));
            auto* c = o->add<CharacterController>();
            c->center = Vec3(0, 0.6f, 0);
            c->radius = 0.4f;
            c->height = 1.2f;
            auto* m = o->add<CharacterMotorC>();
            o->setActive(true);
            motors.push_back(m);
            controllers.push_back(c);
            turnRates.push_back(0.4f + 0.05f * float(i % 7));
        }
        e.frame(kDt);  // starts the components
        before.resize(kMotors);
        after.resize(kMotors);
        for (int i = 0; i < 50; ++i) stepMotors();  // onto the ground and up to speed
        motorSeconds = sweepSeconds = 0;
        steps = 0;
        ok = true;
    }

    void place(const std::vector<Vec3>& at) {
        for (int i = 0; i < kMotors; ++i) controllers[std::size_t(i)]->transform().setPosition(at[std::size_t(i)]);
        e.service<PhysicsWorld>().syncTransforms();
    }

    // One physics step: the motors' (timed), then the same moves on the controllers alone
    // (timed, the motors switched off so no hit handler runs), then on from the motors' outcome.
    void stepMotors() {
        TimeState& t = e.time();
        t.inFixedStep = true;
        t.fixedTime += kDt;
        for (int i = 0; i < kMotors; ++i) {
            Transform& tr = motors[std::size_t(i)]->transform();
            tr.rotate(Vec3(0, turnRates[std::size_t(i)], 0), Space::World);
            motors[std::size_t(i)]->inputMoveDirection = tr.forward();
            before[std::size_t(i)] = tr.position();
        }
        auto t0 = Clock::now();
        for (CharacterMotorC* m : motors) m->fixedUpdate();
        auto t1 = Clock::now();
        for (int i = 0; i < kMotors; ++i) after[std::size_t(i)] = controllers[std::size_t(i)]->transform().position();

        for (CharacterMotorC* m : motors) m->setEnabled(false);
        place(before);
        auto t2 = Clock::now();
        for (int i = 0; i < kMotors; ++i) controllers[std::size_t(i)]->move(motors[std::size_t(i)]->lastMoveOffset());
        auto t3 = Clock::now();
        place(after);
        for (CharacterMotorC* m : motors) m->setEnabled(true);
        t.inFixedStep = false;

        motorSeconds += std::chrono::duration<double>(t1 - t0).count();
        sweepSeconds += std::chrono::duration<double>(t3 - t2).count();
        ++steps;
    }
};

Level& level() {
    static Level l;
    return l;
}

void BM_MotorsAgainstTheirSweeps(benchmark::State& state) {
    Level& L = level();
    if (!L.ok) {
        state.SkipWithError("the test level did not load");
        return;
    }
    L.motorSeconds = L.sweepSeconds = 0;
    L.steps = 0;
    for (auto _ : state) L.stepMotors();
    double grounded = 0;
    for (auto* m : L.motors) grounded += m->IsGrounded() ? 1.0 / kMotors : 0.0;
    const double n = double(std::max(1L, L.steps));
    state.counters["motor_us"] = L.motorSeconds / n * 1e6;
    state.counters["sweeps_us"] = L.sweepSeconds / n * 1e6;
    state.counters["own_ratio"] = L.sweepSeconds > 0 ? (L.motorSeconds - L.sweepSeconds) / L.sweepSeconds : 0;
    state.counters["grounded"] = grounded;
}
BENCHMARK(BM_MotorsAgainstTheirSweeps)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Level& L = level();
    if (L.ok && L.sweepSeconds > 0) {
        const double own = (L.motorSeconds - L.sweepSeconds) / L.sweepSeconds;
        std::printf("\nratio motor's own cost / controller sweeps = %.3f (target <= 0.50) %s\n", own,
                    own <= 0.5 ? "met" : "NOT MET");
        std::printf("  (per step of %d motors: %.1f us in all, %.1f us of it the controllers' sweeps)\n", kMotors,
                    L.motorSeconds / double(L.steps) * 1e6, L.sweepSeconds / double(L.steps) * 1e6);
    }
    benchmark::Shutdown();
    return 0;
}
