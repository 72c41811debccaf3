// Copies of a 10-object template (instantiate from its prototype) against copying the same
// objects' fields by hand into objects made beforehand; for scale, the same copies made by
// re-running the loader over the template's JSON (the way before prototypes), and by building
// the objects by hand (create, add, assign) in the engine.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench_ratio.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/reflect_json.h"

using namespace pw;

namespace {

constexpr int kCopies = 1000;
constexpr int kObjects = 10;

// A carrier-like component: the kind of fields bullets and popups have.
struct Shot : Component {
    float damage = 0, speed = 0, duration = 0;
    int element = 0;
    bool penetrate = false;
    std::string shooterTag;
    Vec3 direction{0};
    Ref<SceneObject> aim;
    static void describe(Describe<Shot>& d) {
        d.field("damage", &Shot::damage);
        d.field("speed", &Shot::speed);
        d.field("duration", &Shot::duration);
        d.field("element", &Shot::element);
        d.field("penetrate", &Shot::penetrate);
        d.field("shooterTag", &Shot::shooterTag);
        d.field("direction", &Shot::direction);
        d.field("aim", &Shot::aim);
    }
};
PW_COMPONENT(Shot)

struct Glow : Component {
    Color color{1};
    int order = 0;
    float fade = 0;
    Ref<Shot> owner;
    static void describe(Describe<Glow>& d) {
        d.field("color", &Glow::color);
        d.field("order", &Glow::order);
        d.field("fade", &Glow::fade);
        d.field("owner", &Glow::owner);
    }
};
PW_COMPONENT(Glow)

// A root and nine children; every object has a Shot aimed at the root and a Glow owned by its
// own Shot.
Json burstJson() {
    auto object = [](int i) {
        Json o = {{"id", "o" + std::to_string(i)},
                  {"name", "Spark" + std::to_string(i)},
                  {"position", {i * 0.5, 0, 0}},
                  {"components",
                   {{{"type", "Shot"}, {"damage", 15 + i}, {"speed", 18}, {"duration", 1.5}, {"element", 1},
                     {"penetrate", true}, {"shooterTag", "Player"}, {"direction", {0, 0, 1}}, {"aim", "@o0"}},
                    {{"type", "Glow"}, {"color", "#ff6020"}, {"order", i}, {"fade", 0.25},
                     {"owner", "@o" + std::to_string(i) + ":Shot"}}}}};
        return o;
    };
    Json root = object(0);
    root["name"] = "Burst";
    root["children"] = Json::array();
    for (int i = 1; i < kObjects; ++i) root["children"].push_back(object(i));
    return root;
}

struct BurstFixture {
    Engine e;
    std::shared_ptr<ObjectTemplate> tpl = std::make_shared<ObjectTemplate>();
    BurstFixture() {
        tpl->name = "burst";
        tpl->root = burstJson();
        e.service<AssetCache>().put<ObjectTemplate>("burst", tpl);
    }
    // Removes the copies (outside the timed part).
    void clear() {
        for (SceneObject* o : e.rootObjects()) destroy(o);
        e.frame(1.0f / 60);
    }
};

void BM_Instantiate1000Copies(benchmark::State& state) {
    BurstFixture f;
    f.clear();
    instantiate(*f.tpl, Vec3(0), Quat(1, 0, 0, 0));  // stages the prototype
    f.clear();
    for (auto _ : state) {
        for (int i = 0; i < kCopies; ++i) benchmark::DoNotOptimize(instantiate(*f.tpl, Vec3(float(i), 0, 0), Quat(1, 0, 0, 0)));
        state.PauseTiming();
        f.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Instantiate1000Copies)->Unit(benchmark::kMicrosecond);

// The same members assigned by hand into objects made before the timed part, references
// pointed at the destination's own objects.
void BM_HandCopyFields1000(benchmark::State& state) {
    BurstFixture f;
    SceneObject* src = instantiate(*f.tpl, Vec3(0), Quat(1, 0, 0, 0));
    std::vector<SceneObject*> srcObjects{src};
    for (Transform* c : src->transform().children()) srcObjects.push_back(&c->object());
    std::vector<SceneObject*> dst;
    for (int i = 0; i < kCopies; ++i) {
        SceneObject* root = createObject("x");
        dst.push_back(root);
        for (int k = 1; k < kObjects; ++k) dst.push_back(createObject("x", root));
        for (int k = 0; k < kObjects; ++k) {
            dst[dst.size() - kObjects + k]->add<Shot>();
            dst[dst.size() - kObjects + k]->add<Glow>();
        }
    }
    for (auto _ : state) {
        for (int i = 0; i < kCopies; ++i) {
            SceneObject** to = &dst[std::size_t(i) * kObjects];
            for (int k = 0; k < kObjects; ++k) {
                const SceneObject& s = *srcObjects[std::size_t(k)];
                SceneObject& d = *to[k];
                d.setName(s.name());
                d.setLayer(s.layer());
                d.setStatic(s.isStatic());
                d.transform().setLocalPosition(s.transform().localPosition());
                d.transform().setLocalRotation(s.transform().localRotation());
                d.transform().setLocalScale(s.transform().localScale());
                const Shot& ss = *s.get<Shot>();
                Shot& ds = *d.get<Shot>();
                ds.damage = ss.damage;
                ds.speed = ss.speed;
                ds.duration = ss.duration;
                ds.element = ss.element;
                ds.penetrate = ss.penetrate;
                ds.shooterTag = ss.shooterTag;
                ds.direction = ss.direction;
                ds.aim = Ref<SceneObject>(to[0]);
                const Glow& sg = *s.get<Glow>();
                Glow& dg = *d.get<Glow>();
                dg.color = sg.color;
                dg.order = sg.order;
                dg.fade = sg.fade;
                dg.owner = Ref<Shot>(&ds);
            }
            benchmark::ClobberMemory();
        }
    }
}
BENCHMARK(BM_HandCopyFields1000)->Unit(benchmark::kMicrosecond);

// For scale: the copies made by the loader from the template's JSON each time.
void BM_LoaderCopies1000(benchmark::State& state) {
    BurstFixture f;
    for (auto _ : state) {
        for (int i = 0; i < kCopies; ++i) {
            Loader loader;
            auto staged = loader.stageObject(f.tpl->root, "burst");
            auto objects = loader.commit(*staged, f.e.sceneId());
            f.e.activateLoaded(objects);
        }
        state.PauseTiming();
        f.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoaderCopies1000)->Unit(benchmark::kMicrosecond);

// For scale: the objects built by hand in the engine (create, add, assign), the least any copy
// into the world costs.
void BM_HandBuild1000(benchmark::State& state) {
    BurstFixture f;
    for (auto _ : state) {
        for (int i = 0; i < kCopies; ++i) {
            SceneObject* root = nullptr;
            for (int k = 0; k < kObjects; ++k) {
                SceneObject* o = createObject("Spark", root);
                if (!root) root = o;
                o->transform().setLocalPosition(Vec3(k * 0.5f, 0, 0));
                Shot* s = o->add<Shot>();
                s->damage = float(15 + k);
                s->speed = 18;
                s->duration = 1.5f;
                s->element = 1;
                s->penetrate = true;
                s->shooterTag = "Player";
                s->direction = Vec3(0, 0, 1);
                s->aim = Ref<SceneObject>(root);
                Glow* g = o->add<Glow>();
                g->color = Color(1, 0.376f, 0.125f, 1);
                g->order = k;
                g->fade = 0.25f;
                g->owner = Ref<Shot>(s);
            }
            benchmark::DoNotOptimize(root);
        }
        state.PauseTiming();
        f.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandBuild1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Never touch the user's settings from a benchmark.
    auto dir = std::filesystem::temp_directory_path() / "pawprint-bench";
    std::filesystem::create_directories(dir);
    ::setenv("PAWPRINT_DATA_DIR", dir.c_str(), 1);
    return pw::bench::runWithRatios(argc, argv,
                                    {{"BM_Instantiate1000Copies", "BM_HandCopyFields1000", 2.0},
                                     {"BM_Instantiate1000Copies", "BM_HandBuild1000", 2.0},
                                     {"BM_LoaderCopies1000", "BM_Instantiate1000Copies", 1.0, true}});
}
