// Shared by the story tests: an engine stepped at 60 frames a second and a quest stand-in with
// the screen objects the tutorials switch, a dog, and a record of what the story asked of it.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/game_events.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/storage/settings.h"

namespace storytest {

// Lets story tests run components against a scripted quest in an engine they step by hand. While a
// FakeQuest lives it is the GameEvents receiver, so story code reads the fields a test sets, and
// its calls come back as counters or as the dog's tag. StoryTest creates the objects behind those
// fields in SetUp and advances the engine in steps of 1/60 s. The object pointers are raw, so a
// test that causes a scene load calls forgetObjects() before the frame that runs it and SetUp()
// again afterwards.
struct FakeQuest : GameEvents {
    pw::SceneObject* theDog = nullptr;
    pw::SceneObject* hud[6] = {};
    pw::SceneObject* root0 = nullptr;
    int index = 0;
    bool daily = false, freeMode = false, started = false, over = false, met = false;
    int progressChecks = 0, cutScenesFinished = 0;
    FakeQuest() { setReceiver(this); }
    ~FakeQuest() { clearReceiver(this); }
    pw::SceneObject* dog() override { return theDog; }
    pw::SceneObject* storyHud(StoryHud part) override { return hud[int(part)]; }
    void tagPlayer(bool inPlay) override {
        if (theDog) theDog->setTag(inPlay ? "Player" : "Untagged");
    }
    void checkQuestProgress() override { ++progressChecks; }
    pw::SceneObject* questRoot(int i) override { return i == 0 ? root0 : nullptr; }
    int currentQuestIndex() const override { return index; }
    bool inDailyMission() const override { return daily; }
    bool freeModePlaying() const override { return freeMode; }
    bool playStarted() const override { return started; }
    bool questOver() const override { return over; }
    bool objectiveMet() const override { return met; }
    void cutSceneFinished() override { ++cutScenesFinished; }
};

class StoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        pw::log::clear();
        if (const char* dir = std::getenv("PAWPRINT_CONTENT")) e.setContentDir(dir);
        quest.theDog = obj("Dog");
        quest.theDog->setTag("Player");
        const char* names[] = {"MainCanvas", "mapPnl", "GameBtns", "TargetPnl", "PauseBtn", "MainCam"};
        // The slot, not the name, decides which StoryHud part an object answers for.
        for (int i = 0; i < 6; ++i) quest.hud[i] = obj(names[i]);
    }
    pw::SceneObject* obj(const std::string& name, bool on = true, pw::Vec3 at = {0, 0, 0}) {
        pw::SceneObject* o = pw::createObject(name);
        o->transform().setPosition(at);
        o->setActive(on);
        return o;
    }
    // Null counts as off, so a false result does not prove that the object exists.
    static bool on(const pw::SceneObject* o) { return o && o->activeSelf(); }
    static bool on(const pw::Ref<pw::SceneObject>& o) { return o && o->activeSelf(); }
    // A scene load removes every object: the stand-in forgets its own.
    void forgetObjects() {
        quest.theDog = nullptr;
        for (auto*& h : quest.hud) h = nullptr;
        quest.root0 = nullptr;
    }
    bool hudOn(GameEvents::StoryHud part) const { return on(quest.hud[int(part)]); }
    void frames(int n) {
        for (int i = 0; i < n; ++i) e.frame(1.0f / 60.0f);
    }
    // Adding 0.5 rounds to the nearest frame, so a product just under a whole number does not lose
    // one.
    void seconds(double s) { frames(int(s * 60.0 + 0.5)); }
    // Seconds of game time until `done` holds, checked after each frame; -1 past `limit`.
    template <class F>
    double secondsUntil(double limit, F&& done) {
        const double t0 = pw::Time::time();
        for (int i = 0; i < int(limit * 60); ++i) {
            e.frame(1.0f / 60.0f);
            if (done()) return pw::Time::time() - t0;
        }
        return -1;
    }
    static int logCount(std::string_view text) {
        int n = 0;
        // Counts matching lines; a line that holds the text twice adds one.
        for (const auto& l : pw::log::lines())
            if (l.text.find(text) != std::string::npos) ++n;
        return n;
    }

    pw::Engine e;
    FakeQuest quest;
};

}  // namespace storytest
