// Shared pieces of the animation tests: an engine stepped by hand, controllers from JSON text,
// and a component that records the clip events it receives.
#pragma once
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/anim/animation_service.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace animtest {

// Receives clip events; records "Op(arg)@time".
struct AnimEventProbe : pw::Component {
    // Entries such as "Hit(3)", "Say(end)" or "Step", in order of delivery, so one comparison
    // checks which operations ran, with what argument and in what order.
    std::vector<std::string> calls;
    // Filled by Hit alone, for tests that only compare numbers.
    std::vector<int> ints;
    void note(const std::string& s) { calls.push_back(s); }
    void Hit(int n) {
        ints.push_back(n);
        note("Hit(" + std::to_string(n) + ")");
    }
    void Step() { note("Step"); }
    void Say(std::string s) { note("Say(" + s + ")"); }
    void ControlEffect(int v) { note("ControlEffect(" + std::to_string(v) + ")"); }
    void EndEmote() { note("EndEmote"); }
    // The strings are the names that the "op" field of a clip event uses. A new operation needs
    // its line here as well as its method.
    static void describe(pw::Describe<AnimEventProbe>& d) {
        d.op("Hit", &AnimEventProbe::Hit);
        d.op("Step", &AnimEventProbe::Step);
        d.op("Say", &AnimEventProbe::Say);
        d.op("ControlEffect", &AnimEventProbe::ControlEffect);
        d.op("EndEmote", &AnimEventProbe::EndEmote);
    }
};

// Counts lines that contain the text, not occurrences within a line. Tests use it to show that a
// repeated mistake is logged once.
inline int countLogLines(const std::string& needle) {
    int n = 0;
    for (auto& l : pw::log::lines())
        if (l.text.find(needle) != std::string::npos) ++n;
    return n;
}

// GoogleTest builds a new fixture for every test, so each starts with its own engine and an empty
// world.
class AnimTest : public ::testing::Test {
protected:
    AnimTest() {
        if (const char* c = std::getenv("PAWPRINT_CONTENT")) e.setContentDir(c);
        // Runs after the engine member is built and the folder set, so anything those logged is
        // not counted by the test.
        pw::log::clear();
    }
    void frames(int n, float dt) {
        for (int i = 0; i < n; ++i) e.frame(dt);
    }
    // A controller from JSON text, registered under `name` so scene fields can name it too.
    pw::Asset<pw::AnimatorController> controller(const std::string& text, const std::string& name = "test") {
        std::vector<pw::LoadError> errors;
        auto c = pw::AnimatorController::fromJson(pw::Json::parse(text, nullptr, true, true), name + ".json", name,
                                                  errors);
        // Load errors fail the test but do not end it; the caller then gets an empty asset.
        for (auto& err : errors) ADD_FAILURE() << err.text();
        if (!c) return {};
        e.service<pw::AssetCache>().put<pw::AnimatorController>(name, c);
        return pw::Asset<pw::AnimatorController>(name, c);
    }
    // The controller is assigned after the component is added, and no frame is run, so the caller
    // decides when time starts.
    pw::Animator* animated(const pw::Asset<pw::AnimatorController>& c, const std::string& name = "Dog") {
        pw::SceneObject* o = pw::createObject(name);
        auto* a = o->add<pw::Animator>();
        a->controller = c;
        return a;
    }
    pw::Engine e;
};

}  // namespace animtest
