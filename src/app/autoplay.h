// Autoplay: the built-in player of `pawprint --headless --autoplay`. It plays the quests of a
// world in order, as a person would: it reads the screen (the panels that show, the quest's type
// and text, the objective markers, the creatures in view) and answers only through the input kit
// (the movement axes, the attack and run controls, key presses, and clicks on the on-screen
// buttons). It never moves the dog or calls the game's operations itself.
//
// The run starts on the level grid, where a player picks a level, and between quests it follows
// the game's own flow: the success panel's next button, the grid's button of the next level, the
// loading scene. A run of several worlds goes on after a world's final panel as a player does:
// from the grid back to the main menu, the next world's button there, its grid, its first open
// level. The one step no player makes: when the loading scene leads to another world than
// the one played (a fixture scene named with --scene), that scene is started again as --scene
// started it.
//
// Contents: results, the player, screens, movement, strategies.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/level_type.h"
#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"
#include "platform/core/value.h"

namespace pw {
class Engine;
}  // namespace pw
class QuestManager;
struct QuestReqs;

namespace pw {

// One played quest: its index, type, result, the game time from its briefing to its result, the
// real time that took, and the real time of the frame that loaded its scene for its first play
// (the load and one frame: an upper bound of the load).
struct AutoplayResult {
    std::string world;  // the play scene
    int index = 0;
    LevelType type = LevelType::None;
    bool won = false;
    int attempts = 1;       // plays of the quest, retries included
    double gameSeconds = 0;
    double realSeconds = 0;
    double loadSeconds = 0;
};

// "quest 3 Find won 41.52 s real 0.84 s load 0.12 s", with " (3 plays)" after the game time when
// it took retries. All but the real times repeats for a seed.
std::string formatAutoplayResult(const AutoplayResult& r);

class Autoplay {
public:
    // Plays of a quest (the first and its retries) before the run gives up on it.
    static constexpr int kMaxAttempts = 3;
    // Game seconds a quest may take, and a screen may stay unanswered, before the run gives up.
    static constexpr double kQuestTimeLimit = 600.0;
    static constexpr double kStallLimit = 60.0;

    // A world to play: the play scene whose quests are played and the world the main menu's
    // button chooses for it ("Village", "City"; empty: whatever the menus chose).
    struct World {
        std::string scene;
        std::string mode;
    };
    explicit Autoplay(std::string worldScene);
    // The worlds in the order they are played, each to its end.
    explicit Autoplay(std::vector<World> worlds);

    // Looks at the screen and gives this frame's input; call before every frame. `frameTime` is
    // the frame loop's step (held controls last one frame).
    void step(Engine& engine, float frameTime);

    // Rounds of all the worlds to play (0: no end; the default is one). A later round starts
    // each world again from its first level, as a player replaying the game does.
    void setRounds(int rounds) { m_rounds = rounds; }
    int round() const { return m_round; }
    // Rounds without end: the run's frame limit (or a stop request) ends it, and that is no fault.
    bool endless() const { return m_rounds == 0; }

    bool finished() const { return m_finished; }
    // The play scene of the world being played (the last one once the run is over).
    const std::string& worldScene() const { return m_worldScene; }
    // 0 when every quest played was won and at least one was played; 1 otherwise.
    int exitCode() const;
    const std::vector<AutoplayResult>& results() const { return m_results; }
    // Why the run stopped early (empty when it played to the end).
    const std::string& stopReason() const { return m_stopReason; }
    // Called for each finished quest, as it finishes.
    std::function<void(const AutoplayResult&)> onResult;

private:
    // ---- screens ----
    void playScene(Engine& engine, QuestManager& q);
    void levelGrid(Engine& engine);
    void mainMenu(Engine& engine);
    // Between rounds, at the main menu: the shop as a player browses it (the next dog, the packs,
    // a rewarded video asked for, back to the hub); true while the visit goes on.
    bool shopVisit(Engine& engine);
    void loadingScreen(Engine& engine);
    // The world's last quest is won: on to the next world, if any.
    void worldDone();
    // Presses the shown button below `root` bound to `op` (with the argument `arg`, when given).
    bool click(Engine& engine, SceneObject* root, std::string_view op, std::optional<Value> arg = std::nullopt);
    void finishQuest(Engine& engine, const QuestManager& q, bool won);
    void stop(std::string reason);
    // Presses the button a story or tutorial panel shows to go on; true while one shows.
    bool storyButton(Engine& engine);

    // ---- movement and controls ----
    void play(Engine& engine, QuestManager& q, const QuestReqs& qr);
    // Steers toward `target` along the navigation mesh; true once within `reach`.
    bool goTo(Engine& engine, SceneObject& dog, const Vec3& target, float reach, bool run = true);
    void steer(Engine& engine, SceneObject& dog, const Vec3& toward, float speed);
    void hold(Engine& engine, std::string_view button);
    bool unstick(Engine& engine, SceneObject& dog);
    void keepRunning(Engine& engine, bool run);

    // ---- strategies ----
    // Closes in on the nearest living creature tagged `tag` within `maxRange` and bites it.
    bool fight(Engine& engine, QuestManager& q, SceneObject& dog, float maxRange, std::string_view tag = "Enemy");
    void herd(Engine& engine, QuestManager& q, const QuestReqs& qr, SceneObject& dog);
    void find(Engine& engine, QuestManager& q, const QuestReqs& qr, SceneObject& dog);
    // The places the quest shows to go to (check points, rewards) that the dog can still touch.
    static std::vector<SceneObject*> markers(Engine& engine, const QuestReqs& qr);
    static bool hasMarker(Engine& engine, const QuestReqs& qr) { return !markers(engine, qr).empty(); }
    bool feed(Engine& engine, QuestManager& q, SceneObject& dog, bool wantIt);
    void wander(Engine& engine, SceneObject& dog);
    // The kid's care view: the guide read through, items dragged onto the kid by a finger.
    void care(Engine& engine, QuestManager& q);
    bool dragging(Engine& engine);

    std::vector<World> m_worlds;
    std::size_t m_world = 0;       // the world being played
    int m_rounds = 1, m_round = 0; // rounds to play (0: no end) and the one being played
    int m_shopStep = -1;           // the shop visit's next press (-1: none this round)
    double m_shopStepSince = 0;
    std::string m_worldScene;      // its play scene
    std::vector<AutoplayResult> m_results;
    bool m_finished = false;
    std::string m_stopReason;

    // The quest being played.
    int m_quest = -1;
    int m_attempts = 0;
    bool m_resultTaken = false;    // this load's success or failure is counted
    bool m_lastQuest = false;      // the quest just won was the world's last
    double m_questStart = 0, m_questRealStart = 0, m_questLoad = 0;
    // Real time at the last step and the scene seen then, to time the frame that loads a scene.
    double m_lastStepReal = -1, m_lastLoad = 0;
    std::string m_lastScene;
    Ref<SceneObject> m_manager;    // the quest manager's object of the play scene seen last
    int m_nextLevel = 0;           // level number to pick on the grid (0: none)
    double m_screenSince = 0;      // game time the current screen first showed
    std::string m_screen;
    double m_now = 0;              // unscaled game time of this frame
    float m_dt = 1.0f / 60.0f;

    // Path following.
    Vec3 m_pathGoal{1e9f};
    std::vector<Vec3> m_path;
    std::size_t m_corner = 0;
    double m_pathAt = -1;
    // Stuck detection: where the dog stood when it was last seen making way.
    Vec3 m_lastPlace{1e9f};
    double m_lastMoved = 0;
    double m_unstickUntil = -1, m_backOffUntil = -1;
    Vec3 m_detour{0};
    int m_stuckCount = 0;  // times stuck since a goal was last reached
    double m_nextRunToggle = 0;
    double m_nextHowl = 0;
    double m_nextSkill = 0;
    double m_nextPress = 0;
    Vec3 m_wanderGoal{1e9f};
    double m_nextCareOpen = 0;
    Ref<SceneObject> m_storyButton;  // the story button in view, and since when
    double m_storySince = 0;
    // A finger dragging a care item to where it is dropped, one step per frame.
    struct Drag {
        Ref<SceneObject> item, zone;
        int frame = -1;  // -1: no drag
    } m_drag;
    Vec2 m_dragFrom{0}, m_dragTo{0};
};

}  // namespace pw
