// The built-in player (see autoplay.h).
//
// Contents: helpers, results, screens (the run's flow, story panels), movement and controls,
// strategies (fight, herd and scare, find, feed, wander), the care view.
#include "app/autoplay.h"
#include "app/crowd.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "care/drag_drop_script.h"
#include "care/kid_care_system.h"
#include "creatures/herding_animal.h"
#include "game/stored_keys.h"
#include "platform/core/bound_call.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect.h"
#include "platform/input/collider_2d.h"
#include "platform/input/input.h"
#include "platform/input/key.h"
#include "platform/nav/nav_mesh_service.h"
#include "platform/physics/collider.h"
#include "platform/storage/wallet.h"
#include "platform/ui/button.h"
#include "platform/ui/camera.h"
#include "platform/ui/widgets.h"
#include "player/game_play.h"
#include "player/player_animation_c.h"
#include "player/player_input_controller_c.h"
#include "player/player_mecanim_animation_c.h"
#include "player/player_status.h"
#include "player/status_c.h"
#include "quest/level_manger.h"
#include "quest/levels.h"
#include "quest/quest_manager.h"
#include "quest/scene_flow.h"
#include "story/tutorial.h"

namespace pw {

namespace {

double realNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Vec3 flat(Vec3 v) {
    v.y = 0;
    return v;
}

float flatDistance(const Vec3& a, const Vec3& b) { return glm::length(flat(b - a)); }

// From the dog's middle to a foe's middle: a bite lands within this.
constexpr float kBiteReach = 2.0f;
// Seconds a story panel is read before its button is pressed.
constexpr double kReadSeconds = 1.0;
// Seconds without making a metre of way while walking somewhere: stuck.
constexpr double kStuckSeconds = 2.5;

bool shown(const Ref<SceneObject>& o) { return o && o->activeInHierarchy(); }

template <class F>
void eachShown(SceneObject& o, F& f) {
    if (!o.activeInHierarchy()) return;  // nor is anything below it
    f(o);
    for (Transform* c : o.transform().children()) eachShown(c->object(), f);
}

// Every shown object below `root` (itself included), depth first in child order; a run's crowd
// is left out (the player leaves it alone, and it holds no screen or marker).
template <class F>
void eachBelow(SceneObject* root, F&& f) {
    if (!root || Crowd::isCrowd(*root)) return;
    eachShown(*root, f);
}

// Whether a button's bound argument is `want` (a number or a text).
bool sameArg(const Value& have, const Value& want) {
    if (const auto* text = std::get_if<std::string>(&want)) return valueAs<std::string>(have) == *text;
    if (const auto* n = std::get_if<int>(&want)) return valueAs<int>(have) == *n;
    return false;
}

// The shown, clickable button below `root` whose bound calls include `op` (with `arg`).
Button* buttonWithOp(SceneObject* root, std::string_view op, const std::optional<Value>& arg) {
    Button* found = nullptr;
    eachBelow(root, [&](SceneObject& o) {
        if (found || !o.activeInHierarchy()) return;
        Button* b = o.get<Button>();
        if (!b || !b->enabled() || !b->interactable) return;
        for (const BoundCall& call : b->onClick)
            if (call.op == op && (!arg || sameArg(call.arg, *arg))) {
                found = b;
                return;
            }
    });
    return found;
}

// Shown objects of the scene with `tag` that are not dead characters (a run's crowd left out:
// the player leaves it alone).
std::vector<SceneObject*> livingWithTag(Engine& engine, std::string_view tag) {
    std::vector<SceneObject*> out;
    for (SceneObject* o : engine.findAllWithTag(tag)) {
        if (!o->activeInHierarchy() || Crowd::isCrowd(*o)) continue;
        if (const StatusC* s = o->get<StatusC>(); s && (s->dead || s->health <= 0)) continue;
        out.push_back(o);
    }
    return out;
}

// A marker the dog can still touch: its trigger volume is there and switched on.
bool touchable(const SceneObject& o) {
    for (const Collider* c : o.getAll<Collider>())
        if (c->isTrigger && c->enabled()) return true;
    return false;
}

SceneObject* nearest(const std::vector<SceneObject*>& list, const Vec3& from) {
    SceneObject* best = nullptr;
    float bestD = 0;
    for (SceneObject* o : list) {
        const float d = flatDistance(from, o->transform().position());
        if (!best || d < bestD) {
            best = o;
            bestD = d;
        }
    }
    return best;
}

}  // namespace

std::string formatAutoplayResult(const AutoplayResult& r) {
    char text[160];
    const auto type = EnumNames<LevelType>::names[std::size_t(std::clamp(int(r.type), 0, 4))];
    int n = std::snprintf(text, sizeof text, "quest %d %.*s %s %.2f s", r.index, int(type.size()), type.data(),
                          r.won ? "won" : "lost", r.gameSeconds);
    if (r.attempts > 1 && n > 0 && std::size_t(n) < sizeof text)
        n += std::snprintf(text + n, sizeof text - std::size_t(n), " (%d plays)", r.attempts);
    if (n > 0 && std::size_t(n) < sizeof text)
        std::snprintf(text + n, sizeof text - std::size_t(n), " real %.2f s load %.2f s", r.realSeconds, r.loadSeconds);
    return text;
}

Autoplay::Autoplay(std::string worldScene) : Autoplay(std::vector<World>{{std::move(worldScene), ""}}) {}

Autoplay::Autoplay(std::vector<World> worlds) : m_worlds(std::move(worlds)) {
    if (!m_worlds.empty()) m_worldScene = m_worlds.front().scene;
}

void Autoplay::worldDone() {
    if (m_world + 1 >= m_worlds.size()) {
        if (m_rounds > 0 && m_round + 1 >= m_rounds) {
            m_finished = true;
            return;
        }
        ++m_round;
        m_world = 0;
        m_shopStep = 0;
        log::info("autoplay", "Autoplay: round {}", m_round + 1);
    } else {
        ++m_world;
    }
    m_worldScene = m_worlds[m_world].scene;
    m_quest = -1;
    m_attempts = 0;
    m_nextLevel = 0;
    m_lastQuest = false;
    log::info("autoplay", "Autoplay: on to \"{}\"", m_worldScene);
}

int Autoplay::exitCode() const {
    if (m_results.empty() || !m_stopReason.empty()) return 1;
    for (const auto& r : m_results)
        if (!r.won) return 1;
    return 0;
}

void Autoplay::stop(std::string reason) {
    if (m_finished) return;
    m_finished = true;
    m_stopReason = std::move(reason);
}

// ---- screens --------------------------------------------------------------------------------

bool Autoplay::click(Engine& engine, SceneObject* root, std::string_view op, std::optional<Value> arg) {
    if (m_now < m_nextPress) return false;
    Button* b = buttonWithOp(root, op, arg);
    if (!b) return false;
    std::string why;
    if (!engine.service<InputService>().pressButtonObject(&b->object(), &why)) return false;
    // One press, then a short look at what it did, as a person's next tap would wait.
    m_nextPress = m_now + 0.25;
    return true;
}

void Autoplay::step(Engine& engine, float frameTime) {
    if (m_finished) return;
    m_dt = frameTime;
    m_now = engine.time().unscaledTime;
    const std::string& scene = engine.sceneName();
    // A new scene: the frame since the last step loaded it.
    const double real = realNow();
    if (scene != m_lastScene) {
        m_lastLoad = m_lastStepReal >= 0 ? real - m_lastStepReal : 0;
        m_lastScene = scene;
    }
    m_lastStepReal = real;

    // A screen left unanswered for too long ends the run.
    std::string screen = scene;
    if (QuestManager* q = QuestManager::ins)
        screen += "/" + std::to_string(q->currentQuest) + (q->playStarted() ? "/play" : "/menu");
    const bool inPlay = QuestManager::ins && QuestManager::ins->playStarted() && !QuestManager::ins->questOver();
    // Time in play is not time on a screen: the clock starts when play ends or the screen changes.
    if (screen != m_screen || inPlay) {
        m_screen = screen;
        m_screenSince = m_now;
    }
    if (!inPlay && m_now - m_screenSince > kStallLimit) {
        stop("nothing to do on the screen of " + screen + " for " + std::to_string(int(kStallLimit)) + " s");
        return;
    }

    if (scene == m_worldScene) {
        if (QuestManager* q = QuestManager::ins) playScene(engine, *q);
        else stop("the scene \"" + scene + "\" has no quests to play");
    } else if (scene == menus::kLevelSelection) {
        levelGrid(engine);
    } else if (scene == menus::kMainMenu) {
        mainMenu(engine);
    } else if (engine.findObjectOfType<loading>()) {
        loadingScreen(engine);
    }
}

void Autoplay::levelGrid(Engine& engine) {
    // Another world's grid: back to the main menu, where the worlds are chosen.
    const std::string& mode = m_worlds[m_world].mode;
    if (!mode.empty() && menus::chosenWorld() != mode) {
        for (SceneObject* root : engine.rootObjects())
            if (click(engine, root, "MainMenu")) break;
        return;
    }
    // A world starts here: the level to play is the one the grid offers as current.
    if (m_quest < 0 && m_nextLevel == 0)
        m_nextLevel = m_round > 0 ? 1 : LevelManger::ins ? LevelManger::ins->currentLevel : keys::CurrentLevel.get();
    if (m_nextLevel <= 0) return;
    for (Levels* l : engine.findObjectsOfType<Levels>()) {
        if (l->object().name() != std::to_string(m_nextLevel)) continue;
        SceneObject* target = l->btn ? l->btn.get() : &l->object();
        if (click(engine, target, "Play")) m_nextLevel = 0;
        return;
    }
}

namespace {
// The shop visit's presses, by object path, and the game seconds to look before each.
struct ShopPress {
    const char* path;
    double look;
};
constexpr ShopPress kShopVisit[] = {
    {"MenuUI/InAppPnl/ShopBtn", 0.5},
    {"Shop/ShopUI/CharacterPanel/NextBtn", 1.0},
    {"Shop/ShopUI/CharacterPanel/PacksBtn", 1.0},
    {"Shop/ShopUI/PacksPanel/Pack0", 0.5},
    {"Shop/ShopUI/PacksPanel/CloseBtn", 8.0},  // the video plays first
    {"Shop/ShopUI/CharacterPanel/BackBtn", 0.5},
};
}  // namespace

bool Autoplay::shopVisit(Engine& engine) {
    constexpr int steps = int(std::size(kShopVisit));
    if (m_shopStep < 0 || m_shopStep >= steps) return false;
    if (m_shopStepSince <= 0) m_shopStepSince = m_now;
    const ShopPress& press = kShopVisit[m_shopStep];
    if (m_now - m_shopStepSince < press.look) return true;
    SceneObject* button = engine.find(press.path);
    std::string why;
    if (button && engine.service<InputService>().pressButtonObject(button, &why)) {
        ++m_shopStep;
        m_shopStepSince = m_now;
        if (m_shopStep == steps) log::info("autoplay", "Autoplay: the shop visited (the next dog, the packs, a video asked for)");
        return m_shopStep < steps;
    }
    // A shop laid out otherwise (or a test scene without one): the visit is given up, not the run.
    if (m_now - m_shopStepSince > press.look + 10.0) {
        log::info("autoplay", "Autoplay: the shop visit stops at \"{}\" ({})", press.path, why.empty() ? "not shown" : why);
        m_shopStep = steps;
        return false;
    }
    return true;
}

void Autoplay::mainMenu(Engine& engine) {
    if (shopVisit(engine)) return;
    // The button of the world to play (the city's opens once the village is finished).
    const std::string& mode = m_worlds[m_world].mode;
    if (mode.empty()) return;
    for (SceneObject* root : engine.rootObjects())
        if (click(engine, root, "ChooseMode", Value(mode))) return;
}

void Autoplay::loadingScreen(Engine& engine) {
    const loading* l = engine.findObjectOfType<loading>();
    const std::string& dest = menus::chosenWorld() == "City" ? l->CityScene : l->VillageScene;
    if (dest == m_worldScene || m_nextPress > m_now) return;
    // The other world: its progress is the other world's file, so only its own menus lead there.
    if (m_worldScene == l->VillageScene || m_worldScene == l->CityScene) {
        stop("the menus chose the " + menus::chosenWorld() + ", whose scene is \"" + dest + "\", not \"" +
             m_worldScene + "\"");
        return;
    }
    // The loading scene leads elsewhere: start the played scene as --scene did.
    log::info("autoplay", "Autoplay: the loading scene leads to \"{}\"; starting \"{}\" again", dest, m_worldScene);
    engine.loadScene(m_worldScene);
    m_nextPress = m_now + 1.0;
}

void Autoplay::finishQuest(Engine& engine, const QuestManager& q, bool won) {
    (void)engine;
    m_resultTaken = true;
    if (!won && m_attempts < kMaxAttempts) return;  // played again
    AutoplayResult r;
    r.world = m_worldScene;
    r.index = m_quest;
    const QuestReqs* qr = q.currentQuestReqs();
    r.type = qr ? qr->QuestType : LevelType::None;
    r.won = won;
    r.attempts = m_attempts;
    r.gameSeconds = engine.time().time - m_questStart;
    r.realSeconds = realNow() - m_questRealStart;
    r.loadSeconds = m_questLoad;
    m_results.push_back(r);
    if (onResult) onResult(r);
}

void Autoplay::playScene(Engine& engine, QuestManager& q) {
    // A new load of the play scene: a new play of the stored quest.
    if (m_manager.get() != &q.object()) {
        m_manager = &q.object();
        m_resultTaken = false;
        m_path.clear();
        m_pathGoal = Vec3(1e9f);
        m_lastMoved = m_now;
        if (q.currentQuest != m_quest) {
            m_quest = q.currentQuest;
            m_attempts = 0;
            m_questStart = engine.time().time;
            m_questRealStart = realNow();
            m_questLoad = m_lastLoad;
        }
        ++m_attempts;
    }
    if (q.isInDailyMission || q.inFreeMode) {
        stop("the play scene plays a daily mission or free mode, not a quest");
        return;
    }
    if (q.GameEnd && !q.questInList()) {
        stop(m_results.empty() ? "no quest left to play" : "");
        return;
    }
    // The screens, in the order they cover each other. The world's last quest won: its final
    // panel's button, when the scene has the panel.
    if (q.GameEnd && q.questInList() && q.isCompleted) {
        if (!m_resultTaken) finishQuest(engine, q, true);
        if (!q.QuestEndPanel) stop("");
        else if (shown(q.QuestEndPanel) && click(engine, q.QuestEndPanel.get(), "QuestEndNext")) worldDone();
        return;
    }
    if (shown(q.SuccessPanel)) {
        if (!m_resultTaken) {
            finishQuest(engine, q, true);
            m_nextLevel = q.currentQuest + 2;  // level numbers count from 1
        }
        click(engine, q.SuccessPanel.get(), "NextQuest");
        return;
    }
    if (shown(q.FailurePanel)) {
        if (!m_resultTaken) finishQuest(engine, q, false);
        if (m_attempts >= kMaxAttempts) {
            stop("quest " + std::to_string(m_quest) + " was lost " + std::to_string(m_attempts) + " times");
            return;
        }
        click(engine, q.FailurePanel.get(), "RetryQuest");
        return;
    }
    if (shown(q.RevivePanel)) {
        // Pay for the revive when the coins allow it, else decline.
        const bool affordable = engine.wallet().get("coins") >= 1000;
        if (!(affordable && click(engine, q.RevivePanel.get(), "RevivePlayer"))) click(engine, q.RevivePanel.get(), "QuestFail");
        return;
    }
    if (shown(q.pausePanel)) {
        click(engine, q.pausePanel.get(), "Resume");
        return;
    }
    // A cut scene on screen: its dialogue box, or a scripted scene's own objects.
    if (shown(q.dialogPnl) || (q.CS_Script && q.CS_Script->object().activeInHierarchy())) {
        // Skip where the screen offers it, else read on (scripted scenes) or wait.
        for (SceneObject* root : engine.rootObjects())
            if (click(engine, root, "SkipCutScene") || click(engine, root, "ShowNextCutSceneDialogue")) break;
        return;
    }
    if (shown(q.InstructionPanel)) {
        click(engine, q.InstructionPanel.get(), "StartGame");
        return;
    }
    // A story or tutorial panel's button (read for a moment first).
    if (storyButton(engine)) return;
    if (shown(q.careCanvas)) {
        care(engine, q);
        return;
    }
    if (!q.playStarted() || q.questOver()) return;
    if (engine.time().time - m_questStart > kQuestTimeLimit) {
        stop("quest " + std::to_string(m_quest) + " took longer than " + std::to_string(int(kQuestTimeLimit)) + " s");
        return;
    }
    const QuestReqs* qr = q.currentQuestReqs();
    if (!qr || !q.Player || !q.Player->compareTag("Player")) return;  // out of play for now
    play(engine, q, *qr);
}

bool Autoplay::storyButton(Engine& engine) {
    // What a story or tutorial panel offers to go on, the skip first.
    static constexpr std::string_view kOps[] = {"SkipTutorial", "NextScene", "NextDialogue", "CloseInfo", "Next"};
    constexpr std::size_t kOpCount = std::size(kOps);
    // One walk of the scene: the first shown button (in scene order) for each of the ops.
    Button* firstFor[kOpCount] = {};
    for (SceneObject* root : engine.rootObjects()) {
        eachBelow(root, [&](SceneObject& o) {
            if (!o.activeInHierarchy()) return;
            Button* b = o.get<Button>();
            if (!b || !b->enabled() || !b->interactable) return;
            for (std::size_t k = 0; k < kOpCount; ++k) {
                if (firstFor[k]) continue;
                for (const BoundCall& call : b->onClick) {
                    if (call.op != kOps[k]) continue;
                    // "Next" is the tutorial panels' own; other screens use the name too.
                    if (kOps[k] == "Next" && !dynamic_cast<const Tutorial*>(call.target.get())) continue;
                    firstFor[k] = b;
                }
            }
        });
    }
    Button* found = nullptr;
    for (Button* b : firstFor)
        if (!found) found = b;
    if (!found) {
        m_storyButton = nullptr;
        return false;
    }
    if (m_storyButton.get() != &found->object()) {
        m_storyButton = &found->object();
        m_storySince = m_now;
    }
    if (m_now - m_storySince < kReadSeconds || m_now < m_nextPress) return false;
    if (engine.service<InputService>().pressButtonObject(&found->object())) {
        m_nextPress = m_now + 0.25;
        m_storyButton = nullptr;
    }
    return true;
}

// ---- movement and controls ------------------------------------------------------------------

void Autoplay::hold(Engine& engine, std::string_view button) { engine.service<InputService>().holdButton(button, m_dt); }

void Autoplay::keepRunning(Engine& engine, bool run) {
    // The run switch the dog's controls use: the state-machine driver's or the clip player's.
    const QuestManager* q = QuestManager::ins;
    const PlayerInputControllerC* controls = q && q->Player ? q->Player->getInChildren<PlayerInputControllerC>() : nullptr;
    const bool running = controls && !controls->useMecanim ? PlayerAnimationC::isRunning : PlayerMecanimAnimationC::isRunning;
    if (running == run || m_now < m_nextRunToggle) return;
    engine.service<InputService>().holdKey(Key::R, m_dt);
    m_nextRunToggle = m_now + 0.5;
}

void Autoplay::steer(Engine& engine, SceneObject& dog, const Vec3& toward, float speed) {
    InputService& input = engine.service<InputService>();
    const Vec3 to = flat(toward - dog.transform().position());
    if (glm::length(to) < 1e-3f) return;
    const Vec3 facing = flat(dog.transform().forward());
    const float error = signedAngle(facing, to, kUp);
    // The steering axis turns the dog at about 180 degrees per second at full deflection.
    const float turn = std::clamp(error / 25.0f, -1.0f, 1.0f);
    const float ahead = std::abs(error) < 50.0f ? speed : speed * 0.25f;
    if (turn != 0) input.holdAxis("Horizontal", turn, m_dt);
    if (ahead != 0) input.holdAxis("Vertical", ahead, m_dt);
}

bool Autoplay::unstick(Engine& engine, SceneObject& dog) {
    const Vec3 here = dog.transform().position();
    if (glm::length(here - m_lastPlace) > 1.0f) {
        m_lastPlace = here;
        m_lastMoved = m_now;
    }
    if (m_now < m_unstickUntil) {
        // Back off a step, then walk round to the side point (a jump on the way), then take a
        // fresh path.
        InputService& input = engine.service<InputService>();
        if (m_now < m_backOffUntil) {
            input.holdAxis("Vertical", -0.6f, m_dt);
            return true;
        }
        if (flatDistance(here, m_detour) < 1.0f) {
            m_unstickUntil = -1;
            return false;
        }
        steer(engine, dog, m_detour, 1.0f);
        if (m_now - m_backOffUntil < m_dt * 1.5) hold(engine, "Jump");
        return true;
    }
    if (m_now - m_lastMoved > kStuckSeconds) {
        // Stuck against something the walking mesh does not know: sidestep, to alternate sides
        // and a wider step each time it happens again before a goal is reached.
        ++m_stuckCount;
        const Vec3 ahead = flat(dog.transform().forward());
        const Vec3 side = glm::cross(kUp, glm::length(ahead) > 1e-3f ? glm::normalize(ahead) : kForward);
        const float sign = m_stuckCount % 2 == 1 ? 1.0f : -1.0f;
        const float width = 3.0f + 2.0f * float(m_stuckCount);
        m_detour = here - ahead * 1.5f + side * (sign * width);
        NavHit hit;
        NavMeshService& nav = engine.service<NavMeshService>();
        if (nav.hasMesh() && nav.samplePosition(m_detour, 3.0f, hit)) m_detour = hit.position;
        m_backOffUntil = m_now + 0.5;
        m_unstickUntil = m_now + 0.5 + 1.0 + width / 6.0;
        m_lastMoved = m_now;
        m_pathGoal = Vec3(1e9f);
        return true;
    }
    return false;
}

bool Autoplay::goTo(Engine& engine, SceneObject& dog, const Vec3& target, float reach, bool run) {
    const Vec3 here = dog.transform().position();
    if (flatDistance(here, target) <= reach) {
        m_lastMoved = m_now;  // standing at the goal is not being stuck
        m_stuckCount = 0;
        return true;
    }
    if (unstick(engine, dog)) return false;
    // A path for a goal that moved, or every second.
    if (flatDistance(m_pathGoal, target) > 1.5f || m_now - m_pathAt > 1.0) {
        m_pathGoal = target;
        m_pathAt = m_now;
        m_path.clear();
        m_corner = 0;
        NavMeshService& nav = engine.service<NavMeshService>();
        NavPath path;
        if (nav.hasMesh() && nav.calculatePath(here, target, path) != NavPathStatus::Invalid) m_path = path.corners;
    }
    Vec3 next = target;
    while (m_corner < m_path.size() && flatDistance(here, m_path[m_corner]) < 0.8f) ++m_corner;
    if (m_corner < m_path.size()) next = m_path[m_corner];
    const float left = flatDistance(here, target);
    keepRunning(engine, run && left > 6.0f);
    steer(engine, dog, next, left < 2.0f ? 0.5f : 1.0f);
    return false;
}

// ---- strategies -----------------------------------------------------------------------------

void Autoplay::play(Engine& engine, QuestManager& q, const QuestReqs& qr) {
    SceneObject& dog = *q.Player;
    // Hungry, thirsty or hurt: eat or drink where the screen offers it.
    if (feed(engine, q, dog, false)) return;
    // A creature at the dog's throat is fought first, whatever the quest.
    if (fight(engine, q, dog, 5.0f)) return;
    // A reward that has come out is picked up.
    if (qr.CanGetReward && shown(qr.RewardItem)) {
        goTo(engine, dog, qr.RewardItem->transform().position(), 0.3f);
        return;
    }
    // A quest with a counter and nothing to go to: the kid may need care, through its button.
    if (qr.QuestType == LevelType::None && qr.Targets > 0 && q.CareSystem && shown(q.CareBtn) && !hasMarker(engine, qr)) {
        if (m_now >= m_nextCareOpen && click(engine, q.CareBtn.get(), "OpenCloseCare", 1)) m_nextCareOpen = m_now + 3.0;
        return;
    }
    switch (qr.QuestType) {
        case LevelType::Fight:
            if (!fight(engine, q, dog, 1e9f)) find(engine, q, qr, dog);
            break;
        case LevelType::Herding:
        case LevelType::Scare: herd(engine, q, qr, dog); break;
        case LevelType::Find: find(engine, q, qr, dog); break;
        case LevelType::None:
            // Whatever the quest shows to go to, else a meal or a drink.
            if (!hasMarker(engine, qr) && feed(engine, q, dog, true)) break;
            find(engine, q, qr, dog);
            break;
    }
}

bool Autoplay::fight(Engine& engine, QuestManager& q, SceneObject& dog, float maxRange, std::string_view tag) {
    const Vec3 here = dog.transform().position();
    std::vector<SceneObject*> foes = livingWithTag(engine, tag);
    // Only what a bite can hurt: a creature with a status.
    std::erase_if(foes, [](SceneObject* o) { return !o->get<StatusC>(); });
    SceneObject* enemy = nearest(foes, here);
    if (!enemy) return false;
    const Vec3 at = enemy->transform().position();
    const float d = flatDistance(here, at);
    if (d > maxRange) return false;
    // Close in, then face it and bite (a bite holds the dog still, so only once in reach); a
    // skill now and then while the mana lasts.
    const float error = signedAngle(flat(dog.transform().forward()), flat(at - here), kUp);
    if (d > kBiteReach) {
        goTo(engine, dog, at, kBiteReach - 0.3f);
        return true;
    }
    m_lastMoved = m_now;
    steer(engine, dog, at, 0.0f);
    if (std::abs(error) > 30.0f) return true;
    hold(engine, "Fire1");
    if (const StatusC* s = q.status.get(); s && s->mana >= 20.0f && m_now >= m_nextSkill) {
        hold(engine, "Fire2");
        m_nextSkill = m_now + 3.0;
    }
    return true;
}

void Autoplay::herd(Engine& engine, QuestManager& q, const QuestReqs& qr, SceneObject& dog) {
    const Vec3 here = dog.transform().position();
    std::vector<SceneObject*> loose;
    for (HerdingAnimal* a : engine.findObjectsOfType<HerdingAnimal>())
        // Herded, on its way to the pen, bolted or dead: nothing more to do with it (in the
        // reversed quest the animals walk to the point by themselves and are driven off).
        // An animal that is still hidden (asleep at a check point) hears no howl: it is found first.
        if (a->enabled() && a->object().activeInHierarchy() && !Crowd::isCrowd(a->object()) && !a->FreezeAll && !a->isDead && !a->RunningAway &&
            (!a->isFollowing || a->MoveToTarget))
            loose.push_back(&a->object());
    SceneObject* animal = nearest(loose, here);
    if (!animal) {
        find(engine, q, qr, dog);
        return;
    }
    // Come up behind the animal, on its far side from the pen, then howl.
    const Vec3 at = animal->transform().position();
    Vec3 behind = at;
    if (qr.TargetPosition && qr.QuestType == LevelType::Herding) {
        Vec3 away = flat(at - qr.TargetPosition->transform().position());
        if (glm::length(away) > 0.1f) behind = at + glm::normalize(away) * 6.0f;
    }
    const bool close = goTo(engine, dog, behind, 3.0f) || flatDistance(here, at) < 10.0f;
    if (close && m_now >= m_nextHowl && click(engine, q.HowlButton.get(), "Howl")) m_nextHowl = m_now + 2.5;
}

std::vector<SceneObject*> Autoplay::markers(Engine& engine, const QuestReqs& qr) {
    // The objective markers: check points of this quest, else any shown in the world.
    std::vector<SceneObject*> points;
    eachBelow(qr.Quest.get(), [&](SceneObject& o) {
        if (o.activeInHierarchy() && o.compareTag("CheckPoint") && touchable(o)) points.push_back(&o);
    });
    const auto touchableWithTag = [&](std::string_view tag) {
        std::vector<SceneObject*> out = livingWithTag(engine, tag);
        std::erase_if(out, [](SceneObject* o) { return !touchable(*o); });
        return out;
    };
    if (points.empty()) points = touchableWithTag("CheckPoint");
    if (points.empty()) points = touchableWithTag("Reward");
    return points;
}

void Autoplay::find(Engine& engine, QuestManager& q, const QuestReqs& qr, SceneObject& dog) {
    (void)q;
    const Vec3 here = dog.transform().position();
    if (SceneObject* p = nearest(markers(engine, qr), here)) {
        goTo(engine, dog, p->transform().position(), 0.3f);
        return;
    }
    wander(engine, dog);
}

bool Autoplay::feed(Engine& engine, QuestManager& q, SceneObject& dog, bool wantIt) {
    GamePlay* gp = dog.getInChildren<GamePlay>();
    if (!gp || gp->inAction) return gp && gp->inAction;
    const PlayerStatus* needs = dog.getInChildren<PlayerStatus>();
    const StatusC* s = q.status.get();
    const bool hungry = needs && needs->EatStatus > 0 && needs->CurrentEatStatus < 0.35f * float(needs->EatStatus);
    const bool thirsty = needs && needs->DrinkStatus > 0 && needs->CurrentDrinkStatus < 0.35f * float(needs->DrinkStatus);
    const bool hurt = s && s->maxHealth > 0 && s->health < s->maxHealth / 3;
    if (shown(gp->DrinkBtn) && (thirsty || wantIt)) return click(engine, gp->DrinkBtn.get(), "DrinkWater") || true;
    if (shown(gp->EatBtn) && (hungry || hurt || wantIt)) return click(engine, gp->EatBtn.get(), "EatAnAnimal") || true;
    const Vec3 here = dog.transform().position();
    if (thirsty || (wantIt && !hungry)) {
        if (SceneObject* water = nearest(livingWithTag(engine, "Swim"), here)) {
            goTo(engine, dog, water->transform().position(), 0.5f, false);
            return true;
        }
    }
    if (hungry || hurt || wantIt) {
        if (SceneObject* food = nearest(livingWithTag(engine, "DeathBody"), here)) {
            goTo(engine, dog, food->transform().position(), 1.0f, false);
            return true;
        }
        // No carcass in view: hunt the nearest prey for one.
        if (fight(engine, q, dog, 60.0f, "Animals")) return true;
    }
    return false;
}

void Autoplay::wander(Engine& engine, SceneObject& dog) {
    // Nothing in view: roam to points on the mesh around the dog, as a person looking about.
    const Vec3 here = dog.transform().position();
    if (m_wanderGoal.x > 1e8f || flatDistance(here, m_wanderGoal) < 2.0f) {
        NavMeshService& nav = engine.service<NavMeshService>();
        const float a = float(m_now) * 1.7f;
        Vec3 guess = here + Vec3(std::sin(a), 0, std::cos(a)) * 15.0f;
        NavHit hit;
        m_wanderGoal = nav.hasMesh() && nav.samplePosition(guess, 10.0f, hit) ? hit.position : guess;
    }
    goTo(engine, dog, m_wanderGoal, 1.5f);
}

// ---- the care view --------------------------------------------------------------------------

namespace {

// The finger the care view's drags use.
constexpr std::int64_t kCareFinger = -4000;

// Where a finger touches `o` on screen: the middle of its 2D collider, else its position.
std::optional<Vec2> screenPointOf(const SceneObject& o) {
    const Camera* view = Camera::main();
    if (!view) return std::nullopt;
    Vec3 aim = o.transform().position();
    if (const Collider2D* c2 = o.get<Collider2D>()) aim = Vec3(c2->center(), c2->planeZ());
    const Vec3 p = view->worldToScreenPoint(aim);
    if (p.z <= 0) return std::nullopt;
    return Vec2(p.x, p.y);
}

}  // namespace

bool Autoplay::dragging(Engine& engine) {
    if (m_drag.frame < 0) return false;
    InputService& input = engine.service<InputService>();
    const int f = m_drag.frame++;
    const auto from = m_drag.item ? screenPointOf(*m_drag.item) : std::nullopt;
    const auto to = m_drag.zone ? screenPointOf(*m_drag.zone) : std::nullopt;
    // Down on the item, a short hold, a glide of six frames to the drop place, a rest, up.
    constexpr int kDown = 0, kGlide = 3, kGlideFrames = 6, kUp = kGlide + kGlideFrames + 2;
    if (f == kDown) {
        if (!from || !to) {
            m_drag.frame = -1;
            return false;
        }
        m_dragFrom = *from;
        m_dragTo = *to;
        input.touchDown(kCareFinger, m_dragFrom);
    } else if (f >= kGlide && f < kGlide + kGlideFrames) {
        const float t = float(f - kGlide + 1) / float(kGlideFrames);
        input.touchMove(kCareFinger, m_dragFrom + (m_dragTo - m_dragFrom) * t);
    } else if (f >= kUp) {
        input.touchUp(kCareFinger);
        m_drag.frame = -1;
        m_nextPress = m_now + 0.25;
    }
    return true;
}

void Autoplay::care(Engine& engine, QuestManager& q) {
    if (dragging(engine)) return;
    KidCareSystem* kid = engine.findObjectOfType<KidCareSystem>();
    if (!kid) return;
    SceneObject* screen = q.careCanvas.get();
    if (shown(kid->GuidePnl)) {
        click(engine, screen, "initiateTutorial");
        return;
    }
    if (kid->inAction || m_now < m_nextPress) return;
    // The counter is full (or the quest is over): back to the world, where the quest's end shows.
    const QuestReqs* qr = q.currentQuestReqs();
    if (q.questOver() || (qr && q.TargetsAchieved >= qr->Targets)) {
        click(engine, screen, "OpenCloseCare", 0);
        return;
    }
    const bool hungry = widget::fill(kid->Hunger) != 1.0f;
    const bool sad = widget::fill(kid->Mood) != 1.0f;
    // The first item the kid wants and the screen has left, with where it is dropped.
    for (DragDropScript* item : engine.findObjectsOfType<DragDropScript>()) {
        if (!item->object().activeInHierarchy() || !item->Draggable) continue;
        const Item_Type kind = item->item;
        const bool wanted = (kind == Item_Type::Bones && hungry && kid->BonesCount > 0) ||
                            (kind == Item_Type::Toy && sad && kid->ToysCount > 0) ||
                            (kind == Item_Type::Wash && sad && kid->washCount > 0);
        if (!wanted) continue;
        SceneObject* zone = nearest(livingWithTag(engine, kind == Item_Type::Bones ? "ForFood" : "ForToys"),
                                    item->object().transform().position());
        if (!zone) continue;
        m_drag = {&item->object(), zone, 0};
        dragging(engine);
        return;
    }
    // Nothing left to give: the screen's item rewards (bones 1, toys 3).
    if (hungry && kid->BonesCount <= 0 && click(engine, screen, "watchVideoToGetItems", 1)) return;
    if (sad && kid->ToysCount <= 0 && kid->washCount <= 0) click(engine, screen, "watchVideoToGetItems", 3);
}

}  // namespace pw
