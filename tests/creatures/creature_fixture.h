// Shared by the creature tests: an engine stepped at 60 frames a second, a quest stand-in that
// records what the creatures report, a dog with a howl flag, and a damage carrier that notes
// when it was spawned and how it was set.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "creatures/damage_carrier.h"
#include "game/game_events.h"
#include "game/world_flags.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/random.h"
#include "platform/core/reflect.h"
#include "player/player_attack_state.h"

namespace creaturetest {

// The quest as the creatures see it.
struct FakeQuest : GameEvents {
    LevelType type = LevelType::None;
    int index = 0;
    bool over = false;
    // Running totals for the life of the quest object; tests with several rounds compare against
    // the value before the round.
    int herded = 0, scared = 0, lost = 0;
    pw::SceneObject* theDog = nullptr;
    pw::SceneObject* pet = nullptr;
    FakeQuest() { setReceiver(this); }
    ~FakeQuest() { clearReceiver(this); }
    // Reports of another kind than the current quest are dropped: a Scare report during Herding
    // changes nothing, and with type None neither total moves.
    void objectiveReached(LevelType kind, int) override {
        if (kind != type) return;
        if (kind == LevelType::Herding) ++herded;
        if (kind == LevelType::Scare) ++scared;
    }
    LevelType questType() const override { return type; }
    int questIndex() const override { return index; }
    bool questOver() const override { return over; }
    // Counts every call, so a loss reported on several frames gives more than one.
    void questLost(bool) override { ++lost; }
    pw::SceneObject* dog() override { return theDog; }
    void petSummoned(pw::SceneObject* p) override { pet = p; }
};

// A concrete attack state for the dog; tests raise its isHowling flag and read its pet.
struct DogHowl : PlayerAttackState {};

// The record is static, shared by all carriers, so it can be read without finding the carrier's
// object. It must be cleared between tests.
struct ProbeCarrier : pw::Component, DamageCarrier {
    static inline std::vector<float> spawnedAt;  // game time of each set carrier
    static inline std::string lastTag;
    pw::Ref<pw::SceneObject> from;
    void setCarrier(int, int, const std::string& tag, pw::SceneObject* owner) override {
        // Noted when the carrier is set, not when it is created; one added by hand and never set
        // leaves no entry.
        spawnedAt.push_back(pw::Time::time());
        lastTag = tag;
        from = owner;
    }
    pw::SceneObject* carrierShooter() const override { return from.get(); }
};

class CreatureTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed seed makes the random draws repeat from run to run.
        pw::Random::seed(7);
        WorldFlags::reset();
        ProbeCarrier::spawnedAt.clear();
        auto tpl = std::make_shared<pw::ObjectTemplate>();
        tpl->name = "probe_carrier";
        tpl->root = pw::Json::parse(R"({"name": "Bite", "components": [{"type": "ProbeCarrier"}]})");
        e.service<pw::AssetCache>().put<pw::ObjectTemplate>("probe_carrier", tpl);
    }
    // A test that stops early may leave a flag such as freezeAll raised; this keeps it from the
    // next test.
    void TearDown() override { WorldFlags::reset(); }
    pw::Asset<pw::ObjectTemplate> carrier() {
        std::string why;
        return e.service<pw::AssetCache>().get<pw::ObjectTemplate>("probe_carrier", why);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60.0f);
    }
    // The added half rounds to the nearest frame, so a product just under 144 still gives 144
    // frames.
    void seconds(float s) { frames(int(s * 60.0f + 0.5f)); }
    // Steps a frame before each check, so the shortest answer is one frame even if the condition
    // already holds. Returns -1 when the limit passes, which callers catch by asking for at least
    // 0.
    template <class F>
    float secondsUntil(float limit, F&& done) {
        const float t0 = pw::Time::time();
        for (int i = 0; i < int(limit * 60); ++i) {
            e.frame(1.0f / 60.0f);
            if (done()) return pw::Time::time() - t0;
        }
        return -1;
    }
    pw::SceneObject* dogAt(const pw::Vec3& p) {
        pw::SceneObject* d = pw::createObject("Dog");
        d->setTag("Player");
        d->transform().setPosition(p);
        // Points to the howl of the newest dog; the dog's object owns it.
        howl = d->add<DogHowl>();
        return d;
    }
    pw::Engine e;
    DogHowl* howl = nullptr;
};

}  // namespace creaturetest
