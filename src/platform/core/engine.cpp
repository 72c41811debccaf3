/*
 * Runs the game's frame loop and owns the life of scene objects, components and services. Each
 * frame updates the clock, runs starts, fixed steps, updates, scheduled calls, animation, late
 * updates and GUI, then endFrame carries out queued removals and scene switches. Removal happens
 * in two stages: hooks run and flags are set first, and compactRemoved frees the memory later, so
 * raw pointers in the lists stay readable in between. Several engines can exist; the statics and
 * handles work on the current one, which Scope sets for the length of a call.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>

#include "platform/core/class_reset.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/scheduler.h"
#include "platform/storage/paths.h"
#include "platform/storage/settings.h"
#include "platform/storage/wallet.h"

namespace pw {

namespace {
Engine* g_current = nullptr;  // the engine game code talks to (its table is the current one)
Engine* g_newest = nullptr;   // the newest engine alive; older ones hang off its m_older
}  // namespace

// ---- time -----------------------------------------------------------------------------------

float Time::deltaTime() {
    const TimeState& t = Engine::current().time();
    // Game code gets the right step from either hook: inside fixedUpdate this is the fixed step,
    // elsewhere the scaled frame time.
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::unscaledDeltaTime() { return Engine::current().time().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return Engine::current().time().fixedDeltaTime; }
float Time::time() { return float(Engine::current().time().time); }
float Time::unscaledTime() { return float(Engine::current().time().unscaledTime); }
float Time::timeScale() { return Engine::current().time().timeScale; }
void Time::setTimeScale(float s) { Engine::current().time().timeScale = std::max(0.0f, s); }
long Time::frameCount() { return Engine::current().time().frameCount; }

// ---- engine ---------------------------------------------------------------------------------

void Engine::makeCurrent(Engine* e) {
    g_current = e;
    // The handle table switches together with the engine, because handles are resolved through the
    // current table.
    HandleTable::setCurrent(e ? &e->m_handles : nullptr);
}

Engine::Scope::Scope(Engine& e) : m_before(g_current), m_engine(&e) {
    if (m_before != m_engine) makeCurrent(m_engine);
}

Engine::Scope::~Scope() {
    // Goes back to the engine that was current before, so scopes nest: entering B from A and
    // leaving again makes A current.
    if (m_before != m_engine) makeCurrent(m_before);
}

Engine::Engine()
    : m_settings(std::make_unique<SettingsStore>()),
      m_wallet(std::make_unique<WalletStore>()),
      m_scheduler(std::make_unique<Scheduler>()) {
    // Engines form a list from newest to oldest, which the destructor uses to pick a successor.
    m_older = g_newest;
    g_newest = this;
    makeCurrent(this);
    runClassResets();  // a new engine starts with the game's class-wide flags cleared
    // A store that cannot use its file says so in the log and in its notices (shown on screen):
    // settings then live in memory only, and the wallet refuses every change.
    m_settings->open(DataDir::file("settings.db", DataKind::Config));
    m_wallet->open(DataDir::file("wallet.db"));
    // Progress that a payment recorded but a crash kept from the settings is restored first.
    settlePayments(*m_wallet, *m_settings);
}

Engine::~Engine() {
    {
        // Everything goes, with its onDisable and onDestroy, while this engine is current.
        Scope scope(*this);
        eachService([&](EngineService* s) { s->sceneUnloading(); });
        m_settings->flush();
        std::vector<SceneObject*> roots = rootObjects();
        for (SceneObject* o : roots) removeNow(o);
        // The order matters: removal above still uses the scheduler to stop routines and the
        // services for objectRemoved, so both go after the objects.
        m_objects.clear();
        m_scheduler.reset();
        m_services.clear();
        // What the last onDestroy wrote is durable before the engine is gone.
        m_settings->close();
        m_wallet->close();
    }
    if (g_newest == this) {
        g_newest = m_older;
    } else {
        // With A, B and C created in that order, removing B finds C, whose m_older is B, and
        // points it at A.
        for (Engine* e = g_newest; e; e = e->m_older)
            if (e->m_older == this) {
                e->m_older = m_older;
                break;
            }
    }
    if (g_current == this) makeCurrent(g_newest);
}

Engine& Engine::current() {
    assert(g_current && "no engine: create a pw::Engine first");
    return *g_current;
}

bool Engine::exists() { return g_current != nullptr; }

void Engine::sortServices() {
    if (!m_serviceOrderDirty) return;
    m_serviceOrderDirty = false;
    std::stable_sort(m_serviceOrder.begin(), m_serviceOrder.end(),
                     [](EngineService* a, EngineService* b) { return a->order() < b->order(); });
}

// By index: a service created during a phase joins it without invalidating the walk.
template <class F>
void Engine::eachService(F&& f) {
    for (std::size_t i = 0; i < m_serviceOrder.size(); ++i) f(m_serviceOrder[i]);
}

// The same, charging each service's time to its subsystem; what follows runs as game code.
template <class F>
void Engine::eachServiceTimed(F&& f) {
    for (std::size_t i = 0; i < m_serviceOrder.size(); ++i) {
        m_timings.switchTo(m_serviceOrder[i]->subsystem());
        f(m_serviceOrder[i]);
    }
    m_timings.switchTo(Subsystem::Game);
}

void Engine::setPaused(bool paused) {
    if (m_paused == paused) return;
    m_paused = paused;
    Scope scope(*this);
    m_settings->flush();  // a paused game may never come back
    eachService([&](EngineService* s) { s->pauseChanged(paused); });
}

template <class F>
void Engine::forEachLive(std::vector<Component*>& list, F&& f) {
    // Size and data pointer are read once, so f must not add to or erase from this list. m_live is
    // tested at each step, which lets one hook disable a component later in the list and have it
    // skipped in the same pass.
    const std::size_t n = list.size();
    Component** data = list.data();
    for (std::size_t i = 0; i < n; ++i) {
        Component* c = data[i];
        if (c->m_live) f(c);
    }
}

void Engine::frame(float unscaledDt) {
    Scope scope(*this);
    TimeState& t = m_time;
    t.unscaledDeltaTime = unscaledDt;
    // The cap comes before the scale: with a maximum of 0.1 and a scale of 2, a frame of 0.5 gives
    // 0.2, while unscaledTime still advances by 0.5. Paused gives 0, yet the frame and its update
    // hooks still run.
    t.deltaTime = m_paused ? 0.0f : std::min(unscaledDt, t.maximumDeltaTime) * t.timeScale;
    t.time += t.deltaTime;
    t.unscaledTime += unscaledDt;
    ++t.frameCount;
    m_timings.beginFrame(unscaledDt);
    sortServices();
    m_scheduler->clock(t.time, t.unscaledTime, t.frameCount);

    eachServiceTimed([&](EngineService* s) { s->beginFrame(unscaledDt); });
    runStarts();
    runFixedSteps();
    forEachLive(m_update, [](Component* c) { c->update(); });
    m_scheduler->resumeDue();
    m_scheduler->runInvokes(t.time);
    eachServiceTimed([&](EngineService* s) { s->animate(t.deltaTime); });
    forEachLive(m_lateUpdate, [](Component* c) { c->lateUpdate(); });
    m_timings.switchTo(Subsystem::Ui);
    forEachLive(m_onGui, [](Component* c) { c->onGui(); });
    eachServiceTimed([&](EngineService* s) { s->gui(); });
    endFrame();
    m_timings.endFrame();
}

void Engine::runStarts() {
    if (m_startQueue.empty()) return;
    std::vector<Component*> queue;
    // The swap means components queued by a start() here wait for the next frame instead of
    // growing the list being walked.
    queue.swap(m_startQueue);
    for (Component* c : queue) {
        c->m_startQueued = false;
        if (c->m_destroyed || c->m_started) continue;
        if (!c->isActiveAndEnabled()) continue;  // starts when it is next enabled
        c->m_started = true;
        // Live from here on, so a component that starts this frame can also get its first update
        // this frame.
        c->m_live = true;
        unsigned hooks = c->m_class ? c->m_class->hooks : ~0u;
        if (hooks & HookUpdate) m_update.push_back(c);
        if (hooks & HookFixedUpdate) m_fixedUpdate.push_back(c);
        if (hooks & HookLateUpdate) m_lateUpdate.push_back(c);
        if (hooks & HookOnGui) m_onGui.push_back(c);
        c->start();
    }
}

void Engine::runFixedSteps() {
    TimeState& t = m_time;
    m_fixedAccumulator += t.deltaTime;
    const double step = t.fixedDeltaTime;
    // Whole steps are taken and the rest is carried over: with a step of 0.02, 0.05 of time runs
    // two steps and leaves 0.01. The 1e-7 lets a sum that rounding left just short of a step still
    // count. The step must be above zero for the loop to end.
    while (m_fixedAccumulator + 1e-7 >= step) {
        m_fixedAccumulator -= step;
        t.inFixedStep = true;
        t.fixedTime += step;
        forEachLive(m_fixedUpdate, [](Component* c) { c->fixedUpdate(); });
        eachServiceTimed([&](EngineService* s) { s->fixedStep(float(step)); });
        t.inFixedStep = false;
    }
}

SceneObject* Engine::create(std::string name, SceneObject* parent) {
    Scope scope(*this);  // the new object's slot is in this engine's table
    auto o = std::make_unique<SceneObject>(std::move(name));
    SceneObject* raw = o.get();
    // A child takes its parent's scene, so one created under a kept object (id 0) is kept as well.
    raw->m_sceneId = parent ? parent->m_sceneId : m_sceneId;
    registerObject(std::move(o));
    if (parent) raw->setParent(parent, false);
    return raw;
}

void Engine::registerObject(std::unique_ptr<SceneObject> o) {
    o->m_registered = true;
    // Indexed before the push, because the move empties o.
    m_byTag[o->m_tag].push_back(o.get());
    m_objects.push_back(std::move(o));
}

void Engine::activateLoaded(const std::vector<SceneObject*>& objects) {
    // Awake and onEnable per object in file order; start comes before the first update.
    for (SceneObject* o : objects) {
        if (o->m_destroyed || !o->activeInHierarchy()) continue;
        // By index, since awake or onEnable may attach more components to this object.
        for (std::size_t i = 0; i < o->m_components.size(); ++i) enableComponent(*o->m_components[i]);
    }
}

void Engine::componentAttached(Component& c) {
    if (c.m_object->activeInHierarchy()) enableComponent(c);
}

void Engine::activationChanged(Component& c) {
    if (c.isActiveAndEnabled()) {
        enableComponent(c);
    } else {
        disableComponent(c);
        // Deactivating the object (not disabling the component) ends its routines.
        if (!c.m_object->activeInHierarchy()) c.stopAllRoutines();
    }
}

void Engine::enableComponent(Component& c) {
    if (c.m_destroyed || !c.m_object->activeInHierarchy()) return;
    // awake runs once, the first time the object is active, even if the component itself is
    // disabled. It may remove the component or deactivate the object, hence the second test.
    if (!c.m_awoken) {
        c.m_awoken = true;
        c.awake();
        if (c.m_destroyed || !c.m_object->activeInHierarchy()) return;
    }
    if (c.m_enabled && !c.m_enabledCalled) {
        c.m_enabledCalled = true;
        // A component that has started before is live again at once; a new one waits in the start
        // queue for runStarts.
        c.m_live = c.m_started;
        c.onEnable();
        if (!c.m_started && !c.m_startQueued) {
            c.m_startQueued = true;
            m_startQueue.push_back(&c);
        }
    }
}

void Engine::disableComponent(Component& c) {
    // Pairs each onDisable with an onEnable: a component that was never enabled, or is already
    // disabled, gets no hook.
    if (!c.m_enabledCalled) return;
    c.m_enabledCalled = false;
    c.m_live = false;
    c.onDisable();
}

void Engine::tagChanged(SceneObject& o, const std::string& oldTag) {
    // o.m_tag already holds the new tag here; the object moves to the end of that tag's list, so
    // findWithTag prefers objects that had it earlier.
    auto it = m_byTag.find(oldTag);
    if (it != m_byTag.end()) std::erase(it->second, &o);
    m_byTag[o.m_tag].push_back(&o);
}

void Engine::destroy(SceneObject* object, float delay) {
    if (!object || object->m_destroyed) return;
    // Only queued: removal comes in endFrame, and due is in scaled time. At time 10 a delay of 2
    // gives 12; with a delay of 0 the object stays until the next endFrame.
    m_removals.push_back({Ref<Handled>(object), m_time.time + std::max(0.0f, delay)});
}

void Engine::destroy(Component* component, float delay) {
    if (!component || component->m_destroyed) return;
    m_removals.push_back({Ref<Handled>(component), m_time.time + std::max(0.0f, delay)});
}

void Engine::dontDestroyOnLoad(SceneObject* object) {
    if (!object) return;
    SceneObject* root = &object->transform().root()->object();
    std::vector<SceneObject*> stack{root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        // Every object of the tree is marked, not just the root that unloadScene tests, so a child
        // detached later still survives a scene change.
        o->m_sceneId = 0;
        for (Transform* c : o->transform().children()) stack.push_back(&c->object());
    }
}

void Engine::destroyComponentNow(Component& c) {
    if (c.m_destroyed) return;
    disableComponent(c);
    c.stopAllRoutines();
    // onDestroy is paired with awake: a component that never woke is dropped without it. Memory is
    // left for compactRemoved, since lists may still hold the pointer.
    if (c.m_awoken) c.onDestroy();
    c.m_destroyed = true;
    c.m_live = false;
    m_listsNeedCompaction = true;
}

void Engine::removeNow(SceneObject* o) {
    if (!o || o->m_destroyed) return;
    // Children first, then the object; every component gets onDisable and onDestroy.
    auto children = o->transform().children();
    for (Transform* ch : children) removeNow(&ch->object());
    for (std::size_t i = 0; i < o->m_components.size(); ++i) destroyComponentNow(*o->m_components[i]);
    o->m_destroyed = true;
    m_listsNeedCompaction = true;
    eachService([&](EngineService* s) { s->objectRemoved(*o); });
    // The tag index drops removed objects in one pass at compaction (lookups skip them until).
}

void Engine::endFrame() {
    // Removals that fall due this frame.
    if (!m_removals.empty()) {
        // The due entries are copied out first because the hooks run by a removal may call destroy
        // and add to m_removals.
        std::vector<PendingRemoval> due;
        for (auto& r : m_removals)
            if (r.due <= m_time.time + 1e-7) due.push_back(r);
        std::erase_if(m_removals, [&](const PendingRemoval& r) { return r.due <= m_time.time + 1e-7 || !r.target; });
        for (auto& r : due) {
            Handled* h = r.target.get();
            if (auto* o = dynamic_cast<SceneObject*>(h)) removeNow(o);
            else if (auto* c = dynamic_cast<Component*>(h)) destroyComponentNow(*c);
        }
    }
    if (m_listsNeedCompaction) compactRemoved();
    eachServiceTimed([&](EngineService* s) { s->endFrame(); });
    // Changed settings reach the disk at least once a second (on the writer thread).
    m_settings->frameEnd(m_time.unscaledTime);

    if (m_asyncLoad && m_asyncLoad->allowSceneActivation && !m_asyncLoad->isDone) {
        m_pendingScene = m_asyncLoad->name;
    }
    if (!m_pendingScene.empty()) {
        std::string name = std::move(m_pendingScene);
        // Cleared before the load, so a loadScene call made by a hook during it is kept for the
        // next endFrame.
        m_pendingScene.clear();
        performLoad(name, nullptr);
        if (m_asyncLoad && m_asyncLoad->name == name) {
            m_asyncLoad->progress = 1.0f;
            m_asyncLoad->isDone = true;
            m_asyncLoad.reset();
        }
    } else if (m_asyncLoad && !m_asyncLoad->allowSceneActivation) {
        m_asyncLoad->progress = 0.9f;  // loaded as far as it goes while activation is held
    }
}

SceneObject* Engine::find(std::string_view path) const {
    // "A/B/C" splits into "A" and "B/C". An object named A whose B/C is absent or inactive does
    // not end the search; the next A is tried.
    std::string_view first = path.substr(0, path.find('/'));
    std::string_view rest = first.size() < path.size() ? path.substr(first.size() + 1) : std::string_view();
    bool rooted = !path.empty() && path[0] == '/';
    if (rooted) return find(path.substr(1));
    for (const auto& o : m_objects) {
        if (o->m_destroyed || !o->activeInHierarchy() || o->name() != first) continue;
        if (rest.empty()) return o.get();
        if (Transform* t = o->transform().find(rest))
            if (t->object().activeInHierarchy()) return &t->object();
    }
    return nullptr;
}

SceneObject* Engine::findWithTag(std::string_view tag) const {
    auto it = m_byTag.find(std::string(tag));
    if (it == m_byTag.end()) return nullptr;
    for (SceneObject* o : it->second)
        if (!o->m_destroyed && o->activeInHierarchy()) return o;
    return nullptr;
}

std::vector<SceneObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> out;
    auto it = m_byTag.find(std::string(tag));
    if (it == m_byTag.end()) return out;
    for (SceneObject* o : it->second)
        if (!o->m_destroyed && o->activeInHierarchy()) out.push_back(o);
    return out;
}

std::vector<SceneObject*> Engine::rootObjects() const {
    std::vector<SceneObject*> out;
    for (const auto& o : m_objects)
        if (!o->m_destroyed && !o->transform().parent()) out.push_back(o.get());
    return out;
}

// ---- scenes ---------------------------------------------------------------------------------

void Engine::setContentDir(std::filesystem::path dir) {
    m_contentDir = std::move(dir);
    m_sceneListRead = false;
}

const std::vector<std::string>& Engine::sceneList() {
    if (!m_sceneListRead) {
        // Set before reading, so a broken list is reported once and not read again until
        // setContentDir clears the flag.
        m_sceneListRead = true;
        std::vector<std::string> errors;
        m_sceneList = Loader::readSceneList(m_contentDir / "scenes" / "list.json", errors);
        for (auto& e : errors) log::error("scene", "{}", e);
    }
    return m_sceneList;
}

int Engine::sceneBuildIndex() const {
    auto& list = const_cast<Engine*>(this)->sceneList();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i] == m_sceneName) return int(i);
    return -1;
}

// Only notes the name; endFrame does the switch, and a later call replaces an earlier one.
void Engine::loadScene(std::string_view name) { m_pendingScene = std::string(name); }

void Engine::loadScene(int buildIndex) {
    auto& list = sceneList();
    if (buildIndex < 0 || buildIndex >= int(list.size())) {
        log::error("scene", "no scene at build index {} (the scene list has {})", buildIndex, list.size());
        return;
    }
    m_pendingScene = list[buildIndex];
}

std::shared_ptr<SceneLoadRequest> Engine::loadSceneAsync(std::string_view name) {
    m_asyncLoad = std::make_shared<SceneLoadRequest>();
    m_asyncLoad->name = std::string(name);
    return m_asyncLoad;
}

bool Engine::loadSceneNow(std::string_view name, std::vector<std::string>* errors) {
    Scope scope(*this);
    // Frees the old scene's objects before returning, so it must not be called from a hook of one
    // of them.
    return performLoad(std::string(name), errors);
}

void Engine::quit() {
    m_quitRequested = true;
    m_settings->flush();
}

void Engine::onSceneReset(std::function<void()> reset) { m_sceneResets.push_back(std::move(reset)); }

void Engine::unloadScene() {
    eachService([&](EngineService* s) { s->sceneUnloading(); });
    // Only roots are tested; their children go with them. Id 0 marks what dontDestroyOnLoad keeps.
    for (SceneObject* o : rootObjects())
        if (o->m_sceneId != 0) removeNow(o);
    // Delayed removals of kept objects stay queued; those whose target went with the scene are
    // dropped.
    std::erase_if(m_removals, [](const PendingRemoval& r) {
        auto* o = dynamic_cast<SceneObject*>(r.target.get());
        auto* c = dynamic_cast<Component*>(r.target.get());
        return (!o && !c) || (o && o->m_destroyed) || (c && c->m_destroyed);
    });
    compactRemoved();
    // After the removals, so flags written by the last onDestroy hooks do not carry over into the
    // next scene.
    runClassResets();
    for (auto& r : m_sceneResets) r();
}

void Engine::compactRemoved() {
    auto dead = [](Component* c) { return c->m_destroyed; };
    // Pointers leave the hook lists and start queue first, as the test reads each component and
    // must run before it is freed.
    std::erase_if(m_update, dead);
    std::erase_if(m_fixedUpdate, dead);
    std::erase_if(m_lateUpdate, dead);
    std::erase_if(m_onGui, dead);
    std::erase_if(m_startQueue, dead);
    // Free removed components, then removed objects (detached from their parents first).
    for (auto& o : m_objects)
        if (!o->m_destroyed)
            std::erase_if(o->m_components, [](const std::unique_ptr<Component>& c) { return c->m_destroyed; });
    for (auto& o : m_objects)
        if (o->m_destroyed) {
            Transform& t = o->transform();
            // Cuts the links both ways, so neither a surviving parent nor a child keeps a pointer
            // to a freed transform.
            if (t.m_parent) std::erase(t.m_parent->m_children, &t);
            t.m_parent = nullptr;
            for (Transform* ch : t.m_children) ch->m_parent = nullptr;
            t.m_children.clear();
        }
    // The index is cleaned before m_objects, which owns the objects that this test reads.
    for (auto& [tag, list] : m_byTag) std::erase_if(list, [](SceneObject* o) { return o->m_destroyed; });
    std::erase_if(m_objects, [](const std::unique_ptr<SceneObject>& o) { return o->m_destroyed; });
    m_listsNeedCompaction = false;
}

bool Engine::performLoad(const std::string& name, std::vector<std::string>* errors) {
    std::filesystem::path file = m_contentDir / "scenes" / (name + ".json");
    // Parse and build the new scene before touching the running one: a file that fails leaves
    // the current scene as it is.
    Loader loader;
    auto staged = loader.stageFile(file);
    if (!staged) {
        log::error("scene", "scene \"{}\" did not load:", name);
        for (auto& e : loader.errors()) {
            log::error("scene", "{}", e.text());
            if (errors) errors->push_back(e.text());
        }
        return false;
    }
    m_settings->flush();
    unloadScene();
    // Name and id change only after staging has succeeded and before activation, so awake already
    // sees the new scene.
    m_sceneName = name;
    ++m_sceneId;
    auto objects = loader.commit(*staged, m_sceneId);
    activateLoaded(objects);
    // Services hear of the scene after awake and onEnable have run, but before its components
    // start.
    eachService([&](EngineService* s) { s->sceneLoaded(name); });
    log::info("scene", "loaded scene \"{}\" ({} objects)", name, objects.size());
    return true;
}

}  // namespace pw
