// What an engine owns: its handle table, its routines and its stores. Two engines in one process
// share none of it, and the static Settings and Wallet helpers store nothing without an engine.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/core/scheduler.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"
#include "test_data_dir.h"

using namespace pw;

namespace {

// Reads a Ref and the current engine from inside the frame.
struct RefProbe : Component {
    Ref<SceneObject> target;
    SceneObject* seen = nullptr;
    Engine* engineSeen = nullptr;
    void update() override {
        // Resolved here, not in the test body, because a Ref is looked up in the table of
        // whichever engine is current at that moment.
        seen = target.get();
        engineSeen = &Engine::current();
    }
    static void describe(Describe<RefProbe>&) {}
};
PW_COMPONENT(RefProbe)

struct Ticker : Component {
    int ticks = 0;
    // Never returns, so once started it counts as running until something stops it; the running
    // counts at the end of the routine test rely on that.
    Routine Tick(double every) {
        for (;;) {
            co_await wait(every);
            ++ticks;
        }
    }
    static void describe(Describe<Ticker>&) {}
};
PW_COMPONENT(Ticker)

constexpr float kFrame = 1.0f / 60.0f;

TEST(EngineStateTest, TheCurrentEngineIsTheOneAtWorkElseTheNewestAlive) {
    auto a = std::make_unique<Engine>();
    RefProbe* probe = a->create("Probe")->add<RefProbe>();
    auto b = std::make_unique<Engine>();
    EXPECT_EQ(&Engine::current(), b.get()) << "the newest engine is current";
    // B is still the newest engine here, so the probe can only see A if frame() itself makes A
    // current for its duration.
    a->frame(kFrame);
    EXPECT_EQ(probe->engineSeen, a.get()) << "an engine is current while it runs its frame";
    EXPECT_EQ(&Engine::current(), b.get()) << "and hands back afterwards";
    {
        Engine::Scope use(*a);
        EXPECT_EQ(&Engine::current(), a.get());
    }
    EXPECT_EQ(&Engine::current(), b.get());
    // Ending an engine that is not the current one must leave the current one in place.
    a.reset();  // the older engine ends first
    EXPECT_EQ(&Engine::current(), b.get());
    b.reset();
    EXPECT_FALSE(Engine::exists()) << "no engine outlives its end as the current one";
}

TEST(EngineStateTest, RefsResolveOnlyUnderTheEngineThatMadeTheirTarget) {
    Engine a;
    SceneObject* x = a.create("X");
    const Ref<SceneObject> rx(x);
    RefProbe* probe = x->add<RefProbe>();
    // The same Ref is read in two places: by the probe inside A's frame and by the test body while
    // B is current.
    probe->target = rx;
    EXPECT_EQ(rx.get(), x);

    Engine b;
    SceneObject* y = b.create("Y");
    const Ref<SceneObject> ry(y);
    EXPECT_EQ(ry.get(), y);
    EXPECT_EQ(rx.get(), nullptr) << "B's table does not know A's objects";
    a.frame(kFrame);
    EXPECT_EQ(probe->seen, x) << "inside A's frame, A's Refs resolve";
    EXPECT_EQ(ry.get(), y);
    EXPECT_EQ(rx.get(), nullptr);
}

TEST(EngineStateTest, AnObjectGivesItsSlotBackToItsOwnEnginesTable) {
    Engine a;
    const std::size_t aBefore = a.handles().liveCount();
    auto loose = std::make_unique<SceneObject>("Loose");  // takes a slot in A's table
    ASSERT_GT(a.handles().liveCount(), aBefore);

    Engine b;  // current from here on
    SceneObject* y = b.create("Y");
    const Ref<SceneObject> ry(y);
    const std::size_t bLive = b.handles().liveCount();
    // B is current when A's object dies. The slot must be released in the table that issued it;
    // going through the current engine would lower B's live count or free a slot that B's own
    // object holds.
    loose.reset();
    EXPECT_EQ(a.handles().liveCount(), aBefore);
    EXPECT_EQ(b.handles().liveCount(), bLive);
    EXPECT_EQ(ry.get(), y);
}

TEST(EngineStateTest, ARefKeptPastItsEngineReadsEmptyUnderTheNext) {
    Ref<SceneObject> kept;  // as a class-wide instance would be kept
    {
        Engine a;
        kept = a.create("Old");
        ASSERT_TRUE(kept);
    }
    Engine b;
    // Fill B's table until the old slot index is taken again.
    SceneObject* reuser = nullptr;
    // The bound allows index + 2 objects: with an old index of 3, i runs from 0 to 4 and up to
    // five are made. The loop stops early once one of them lands on the old index.
    for (std::uint32_t i = 0; i <= kept.handle().index + 1 && !reuser; ++i) {
        SceneObject* o = b.create("New");
        if (Ref<SceneObject>(o).handle().index == kept.handle().index) reuser = o;
    }
    ASSERT_TRUE(reuser) << "the new engine's table reuses the index";
    // Both handles now share an index, so a matching index alone must not make the old Ref resolve
    // to the new object.
    EXPECT_FALSE(kept);
    EXPECT_TRUE(Ref<SceneObject>(reuser));
}

TEST(EngineStateTest, EachEngineResumesOnlyItsOwnRoutines) {
    Engine a;
    Ticker* ta = a.create("A")->add<Ticker>();
    ta->startRoutine(ta->Tick(0.5));
    Engine b;
    Ticker* tb = b.create("B")->add<Ticker>();
    tb->startRoutine(tb->Tick(0.25));

    for (int i = 0; i < 60; ++i) {  // one second of both, frames interleaved
        a.frame(kFrame);
        b.frame(kFrame);
    }
    // In one second the 0.5 s wait ends twice and the 0.25 s wait four times. Were the routines
    // shared, each engine's frames would also push the other's along.
    EXPECT_EQ(ta->ticks, 2);
    EXPECT_EQ(tb->ticks, 4);
    for (int i = 0; i < 60; ++i) b.frame(kFrame);  // B alone
    // A's clock stood still while B ran a second alone, so only B's count moves, from 4 to 8.
    EXPECT_EQ(ta->ticks, 2);
    EXPECT_EQ(tb->ticks, 8);
    EXPECT_EQ(a.scheduler().runningCount(), 1u);
    EXPECT_EQ(b.scheduler().runningCount(), 1u);
}

TEST(EngineStateTest, TwoEnginesKeepStoresOfTheirOwn) {
    Engine a;
    Settings::setInt("Level", 3);
    EXPECT_TRUE(Wallet::increase("coins", 40).ok);

    // Has to come before B is constructed, since B is expected to use another settings file than
    // A.
    test::FreshInstall other;
    Engine b;
    EXPECT_NE(b.settings().file(), a.settings().file());
    // B never stored this key, so the fallback 1 comes back and not A's 3.
    EXPECT_EQ(Settings::getInt("Level", 1), 1);
    EXPECT_EQ(Wallet::get("coins"), 0);
    Settings::setInt("Level", 9);
    // The static call above wrote to B, the current engine; A's value is read through A's own
    // store to show it kept its 3.
    EXPECT_EQ(a.settings().getInt("Level"), 3);
    EXPECT_EQ(b.settings().getInt("Level"), 9);
    EXPECT_EQ(a.wallet().get("coins"), 40);
}

TEST(EngineStateTest, WithNoEngineTheStaticHelpersStoreNothing) {
    // The rest means nothing if an engine is left alive, so the test stops here in that case.
    ASSERT_FALSE(Engine::exists());
    // Emptied first, so that the messages found below come from this test's own calls.
    log::clear();
    Settings::setInt("Level", 5);
    EXPECT_EQ(Settings::getInt("Level", 1), 1);
    EXPECT_FALSE(Settings::hasKey("Level"));
    EXPECT_TRUE(log::contains("Settings::setInt(\"Level\"): no engine"));
    const WalletStore::Result r = Wallet::increase("coins", 10);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "no engine: wallet unavailable");
    EXPECT_EQ(Wallet::get("coins"), 0);
    EXPECT_TRUE(log::contains("Wallet::increase(\"coins\") refused"));

    Engine e;  // nothing was kept aside for the next engine
    EXPECT_FALSE(Settings::hasKey("Level"));
    EXPECT_EQ(Wallet::get("coins"), 0);
}

}  // namespace
