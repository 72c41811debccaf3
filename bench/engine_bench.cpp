// Frame overhead of the component model, the cost of resuming routines and of sending a message
// by name, each against the bare loop or direct calls it has to stay close to.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "platform/core/engine.h"
#include "platform/core/reflect_json.h"

using namespace pw;

namespace {

constexpr int kCount = 10000;

struct Ticker : Component {
    int ticks = 0;
    void update() override { ++ticks; }
};

struct Sleeper : Component {
    int ticks = 0;
    Routine Loop() {
        for (;;) {
            ++ticks;
            co_await nextFrame();
        }
    }
};

void BM_EngineFrame10kUpdates(benchmark::State& state) {
    Engine e;
    for (int i = 0; i < kCount; ++i) createObject("T")->add<Ticker>();
    e.frame(1.0f / 60);
    for (auto _ : state) e.frame(1.0f / 60);
}
BENCHMARK(BM_EngineFrame10kUpdates);

// The same components' update called in a bare loop: what the frame loop adds is the rest.
void BM_BareVirtualLoop10k(benchmark::State& state) {
    Engine e;
    std::vector<Component*> ptrs;
    for (int i = 0; i < kCount; ++i) ptrs.push_back(createObject("T")->add<Ticker>());
    for (auto _ : state) {
        for (Component* p : ptrs) p->update();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareVirtualLoop10k);

void BM_Resume10kRoutines(benchmark::State& state) {
    Engine e;
    for (int i = 0; i < kCount; ++i) {
        auto* s = createObject("S")->add<Sleeper>();
        s->startRoutine(s->Loop());
    }
    e.frame(1.0f / 60);
    for (auto _ : state) e.frame(1.0f / 60);
}
BENCHMARK(BM_Resume10kRoutines);

// The routines' work called directly on the same components.
__attribute__((noinline)) void tick(Sleeper* s) {
    ++s->ticks;
    benchmark::ClobberMemory();
}

void BM_Direct10kCalls(benchmark::State& state) {
    Engine e;
    std::vector<Sleeper*> sleepers;
    for (int i = 0; i < kCount; ++i) sleepers.push_back(createObject("S")->add<Sleeper>());
    void (*volatile fn)(Sleeper*) = tick;
    for (auto _ : state)
        for (Sleeper* s : sleepers) fn(s);
}
BENCHMARK(BM_Direct10kCalls);

// ---- a message to an object of 8 components, 2 of which have the operation ---------------------

// Receivers count hits through a noinline function, so the direct baseline does the same work.
__attribute__((noinline)) void addHit(int& hits, int n) {
    hits += n;
    benchmark::ClobberMemory();
}

struct HitReceiver : Component {
    int hits = 0;
    void Hit(int n) { addHit(hits, n); }
    void Heal(int) {}
    static void describe(Describe<HitReceiver>& d) {
        d.op("Heal", &HitReceiver::Heal);
        d.op("Hit", &HitReceiver::Hit);
    }
};

// Components with operations of other names, as a real object's siblings have.
template <int K>
struct Bystander : Component {
    int n = 0;
    void Poke() { ++n; }
    void Nudge(float) {}
    void Stop() {}
    static void describe(Describe<Bystander>& d) {
        d.op("Poke", &Bystander::Poke);
        d.op("Nudge", &Bystander::Nudge);
        d.op("Stop", &Bystander::Stop);
    }
};

SceneObject* makeMessageTarget(HitReceiver*& a, HitReceiver*& b) {
    SceneObject* o = createObject("M");
    o->add<Bystander<0>>();
    a = o->add<HitReceiver>();
    o->add<Bystander<1>>();
    o->add<Bystander<2>>();
    o->add<Bystander<3>>();
    b = o->add<HitReceiver>();
    o->add<Bystander<4>>();
    o->add<Bystander<5>>();
    return o;
}

void BM_SendMessage8Components(benchmark::State& state) {
    Engine e;
    HitReceiver *a, *b;
    SceneObject* o = makeMessageTarget(a, b);
    const Value arg = 1;
    for (auto _ : state) benchmark::DoNotOptimize(o->sendMessage("Hit", arg));
}
BENCHMARK(BM_SendMessage8Components);

// The same with the name resolved beforehand: what the name lookup adds is the difference.
void BM_SendMessageById8Components(benchmark::State& state) {
    Engine e;
    HitReceiver *a, *b;
    SceneObject* o = makeMessageTarget(a, b);
    const Value arg = 1;
    const OpId hit = findOpName("Hit");
    for (auto _ : state) benchmark::DoNotOptimize(o->sendMessage(hit, arg));
}
BENCHMARK(BM_SendMessageById8Components);

void BM_DirectCallTwoReceivers(benchmark::State& state) {
    Engine e;
    HitReceiver *a, *b;
    makeMessageTarget(a, b);
    HitReceiver* volatile pa = a;
    HitReceiver* volatile pb = b;
    for (auto _ : state) {
        pa->Hit(1);
        pb->Hit(1);
    }
}
BENCHMARK(BM_DirectCallTwoReceivers);
// Ref::get, the hottest path of game code: 10,000 Refs resolved through the current engine's
// handle table, against reading the same components through raw pointers.
void BM_Resolve10kRefs(benchmark::State& state) {
    Engine e;
    std::vector<Ref<Ticker>> refs;
    for (int i = 0; i < kCount; ++i) refs.emplace_back(createObject("T")->add<Ticker>());
    for (auto _ : state) {
        int sum = 0;
        for (const Ref<Ticker>& r : refs)
            if (Ticker* t = r.get()) sum += t->ticks;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Resolve10kRefs);

void BM_Read10kPointers(benchmark::State& state) {
    Engine e;
    std::vector<Ticker*> ptrs;
    for (int i = 0; i < kCount; ++i) ptrs.push_back(createObject("T")->add<Ticker>());
    for (auto _ : state) {
        int sum = 0;
        for (Ticker* t : ptrs)
            if (t) sum += t->ticks;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Read10kPointers);

}  // namespace

int main(int argc, char** argv) {
    // Never touch the user's settings from a benchmark.
    auto dir = std::filesystem::temp_directory_path() / "pawprint-bench";
    std::filesystem::create_directories(dir);
    ::setenv("PAWPRINT_DATA_DIR", dir.c_str(), 1);
    return pw::bench::runWithRatios(argc, argv,
                                    {{"BM_EngineFrame10kUpdates", "BM_BareVirtualLoop10k", 1.5},
                                     {"BM_Resume10kRoutines", "BM_Direct10kCalls", 2.0},
                                     // One name lookup and a walk of 8 class tables; a lookup per
                                     // component would cost about 8 of these lookups (ratio 25+).
                                     {"BM_SendMessage8Components", "BM_DirectCallTwoReceivers", 12.0},
                                     {"BM_Resolve10kRefs", "BM_Read10kPointers", 3.0}});
}
