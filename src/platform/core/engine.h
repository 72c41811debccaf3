// The engine: the world of scene objects, the frame loop, time, routines, services and scenes.
//
// Frame order (Engine::frame): input -> start of new components -> fixed steps (fixedUpdate,
// physics step, contact callbacks; 0.02 s of scaled time each, by accumulator) -> update ->
// routines and delayed calls due -> animation and navigation agents -> lateUpdate -> GUI ->
// end of frame (removals due, a pending scene load, settings flush).
//
// Contents: 1. time  2. services  3. engine
#pragma once
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/frame_timing.h"
#include "platform/core/handle.h"
#include "platform/core/scene_object.h"

namespace pw {

class SettingsStore;
class WalletStore;

// ---- 1. Time --------------------------------------------------------------------------------

struct TimeState {
    double time = 0;          // scaled game time since start
    double unscaledTime = 0;  // real time since start
    double fixedTime = 0;
    float deltaTime = 0;          // scaled frame time (the fixed step inside fixedUpdate)
    float unscaledDeltaTime = 0;
    float fixedDeltaTime = 0.02f;
    float timeScale = 1.0f;
    float maximumDeltaTime = 1.0f / 3.0f;  // longest scaled frame the fixed steps catch up on
    long frameCount = 0;
    bool inFixedStep = false;
};

// Read access to the running engine's clock, as game code uses it.
struct Time {
    static float deltaTime();
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float time();
    static float unscaledTime();
    static float timeScale();
    static void setTimeScale(float scale);
    static long frameCount();
};

// ---- 2. Services ----------------------------------------------------------------------------
// Engine services (physics, navigation, animation, input, audio, UI...) live in platform/ and
// hook into the frame through this interface. They are created on first use of
// Engine::service<S>() and called in ascending `order()`.

class EngineService {
public:
    virtual ~EngineService() = default;
    virtual int order() const { return 0; }
    // The subsystem its time is charged to in the frame timings (the F3 overlay's lines).
    virtual Subsystem subsystem() const { return Subsystem::Game; }
    virtual void beginFrame(float unscaledDt) {}   // input phase
    virtual void fixedStep(float dt) {}            // after fixedUpdate of every component
    virtual void animate(float dt) {}              // after routines: animation, agents
    virtual void gui() {}                          // after onGui of every component
    virtual void endFrame() {}                     // after removals
    virtual void sceneUnloading() {}               // before a scene's objects go
    virtual void sceneLoaded(const std::string& sceneName) {}  // after the new scene's awake
    virtual void objectRemoved(SceneObject& object) {}
    virtual void pauseChanged(bool paused) {}
};

// ---- 3. Engine ------------------------------------------------------------------------------

struct SceneLoadRequest {
    std::string name;
    float progress = 0;              // 0..0.9 while held, 1 when done
    bool allowSceneActivation = true;
    bool isDone = false;
};

// An engine owns everything its world needs: objects, the handle table their Refs resolve in,
// the routine scheduler, services, and the stored settings and wallet. Two engines in one process
// (as tests make) share none of it.
class Engine {
public:
    // Opens the stores in the data directory (DataDir: --data-dir, PAWPRINT_DATA_DIR, ...).
    Engine();
    // Removes every object, then closes the stores (settings flushed and waited).
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that game code talks to: the one running a frame (or loading, or ending), else
    // the newest one alive. Its handle table is the one Refs resolve in.
    static Engine& current();
    static bool exists();

    // One frame of `unscaledDt` seconds of real time.
    void frame(float unscaledDt);
    TimeState& time() { return m_time; }
    const TimeState& time() const { return m_time; }
    // Paused windows keep drawing but game time stands still (see the front end).
    void setPaused(bool paused);
    bool paused() const { return m_paused; }
    // CPU time of the last frames per subsystem (timing only; game code never reads it).
    FrameTimings& timings() { return m_timings; }
    const FrameTimings& timings() const { return m_timings; }

    // Objects.
    SceneObject* create(std::string name = "Object", SceneObject* parent = nullptr);
    void destroy(SceneObject* object, float delay = 0.0f);
    void destroy(Component* component, float delay = 0.0f);
    void dontDestroyOnLoad(SceneObject* object);
    SceneObject* find(std::string_view nameOrPath) const;  // active objects only, as game lookups are
    SceneObject* findWithTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;
    template <class T> T* findObjectOfType(bool includeInactive = false) const;
    template <class T> std::vector<T*> findObjectsOfType(bool includeInactive = false) const;
    const std::vector<std::unique_ptr<SceneObject>>& objects() const { return m_objects; }
    std::vector<SceneObject*> rootObjects() const;
    std::size_t objectCount() const { return m_objects.size(); }

    // Scenes. Loads happen at the end of the frame in which they are asked for.
    void setContentDir(std::filesystem::path dir);
    const std::filesystem::path& contentDir() const { return m_contentDir; }
    const std::vector<std::string>& sceneList();
    void loadScene(std::string_view name);
    void loadScene(int buildIndex);
    std::shared_ptr<SceneLoadRequest> loadSceneAsync(std::string_view name);
    // Loads a scene at once (between frames): the runner and tests use this. False with the
    // errors logged when the file does not load; the running scene is then untouched.
    bool loadSceneNow(std::string_view name, std::vector<std::string>* errors = nullptr);
    const std::string& sceneName() const { return m_sceneName; }
    int sceneBuildIndex() const;
    int sceneId() const { return m_sceneId; }
    // Registers a reset of this engine's own that runs whenever a scene loads (class-wide game
    // flags register theirs once per class instead: platform/core/class_reset.h).
    void onSceneReset(std::function<void()> reset);
    // Ends the run after this frame; settings are flushed at once.
    void quit();
    bool quitRequested() const { return m_quitRequested; }

    // The stores this engine owns (the static Settings and Wallet helpers forward to the current
    // engine's). Settings are flushed at the end of a frame (at most once a second), at pause,
    // scene load and quit.
    SettingsStore& settings() { return *m_settings; }
    WalletStore& wallet() { return *m_wallet; }

    // Services.
    template <class S> S& service();
    template <class S> S* findService() const;

    // Internal: used by components, objects and the loader.
    void componentAttached(Component& c);
    void activationChanged(Component& c);
    void tagChanged(SceneObject& o, const std::string& oldTag);
    void registerObject(std::unique_ptr<SceneObject> o);
    void activateLoaded(const std::vector<SceneObject*>& objects);  // awake + onEnable in order
    class Scheduler& scheduler() { return *m_scheduler; }

    HandleTable& handles() { return m_handles; }

    // Makes an engine current for a block and puts the one before back afterwards. The engine
    // does this itself around frames, object creation, loads and its end; code outside those that
    // drives an engine which is not the newest (a test with two engines) uses it too, since the
    // free functions, SceneObject::add and Refs act on the current engine.
    class Scope {
    public:
        explicit Scope(Engine& e);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Engine* m_before;
        Engine* m_engine;
    };

private:
    static void makeCurrent(Engine* e);

    void runStarts();
    void runFixedSteps();
    template <class F> void forEachLive(std::vector<Component*>& list, F&& f);
    void endFrame();
    void removeNow(SceneObject* o);
    void unloadScene();
    void compactRemoved();
    bool performLoad(const std::string& name, std::vector<std::string>* errors);
    void enableComponent(Component& c);
    void disableComponent(Component& c);
    void destroyComponentNow(Component& c);
    template <class F> void eachService(F&& f);
    template <class F> void eachServiceTimed(F&& f);
    void sortServices();

    // First member: the table outlives every object and service of this engine.
    HandleTable m_handles;
    std::unique_ptr<SettingsStore> m_settings;
    std::unique_ptr<WalletStore> m_wallet;
    TimeState m_time;
    FrameTimings m_timings;
    double m_fixedAccumulator = 0;
    bool m_paused = false;
    bool m_quitRequested = false;
    std::vector<std::unique_ptr<SceneObject>> m_objects;
    std::unordered_map<std::string, std::vector<SceneObject*>> m_byTag;
    std::vector<Component*> m_startQueue;
    std::vector<Component*> m_update, m_fixedUpdate, m_lateUpdate, m_onGui;
    bool m_listsNeedCompaction = false;
    struct PendingRemoval {
        Ref<Handled> target;
        double due;
    };
    std::vector<PendingRemoval> m_removals;
    std::unique_ptr<class Scheduler> m_scheduler;
    std::unordered_map<std::type_index, std::unique_ptr<EngineService>> m_services;
    std::vector<EngineService*> m_serviceOrder;
    bool m_serviceOrderDirty = false;
    std::filesystem::path m_contentDir;
    std::vector<std::string> m_sceneList;
    bool m_sceneListRead = false;
    std::string m_sceneName;
    int m_sceneId = 1;
    std::string m_pendingScene;
    std::shared_ptr<SceneLoadRequest> m_asyncLoad;
    std::vector<std::function<void()>> m_sceneResets;
    Engine* m_older = nullptr;  // the engine made before this one and still alive
};

inline Engine& engine() { return Engine::current(); }

template <class S>
S& Engine::service() {
    auto it = m_services.find(typeid(S));
    if (it != m_services.end()) return static_cast<S&>(*it->second);
    auto s = std::make_unique<S>();
    S& ref = *s;
    m_services.emplace(typeid(S), std::move(s));
    // Joins the phases at once (at the end of the order); sorted at the next frame's start.
    m_serviceOrder.push_back(&ref);
    m_serviceOrderDirty = true;
    return ref;
}

template <class S>
S* Engine::findService() const {
    auto it = m_services.find(typeid(S));
    return it == m_services.end() ? nullptr : static_cast<S*>(it->second.get());
}

template <class T>
T* Engine::findObjectOfType(bool includeInactive) const {
    for (const auto& o : m_objects) {
        if (o->destroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
        if (T* t = o->get<T>()) return t;
    }
    return nullptr;
}

template <class T>
std::vector<T*> Engine::findObjectsOfType(bool includeInactive) const {
    std::vector<T*> out;
    for (const auto& o : m_objects) {
        if (o->destroyed() || (!includeInactive && !o->activeInHierarchy())) continue;
        for (T* t : o->getAll<T>()) out.push_back(t);
    }
    return out;
}

}  // namespace pw
