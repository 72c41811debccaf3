// The crowd of a headless run (--crowd N): N extra creatures of the world's own templates kept
// living round the dog while a quest is in play, to measure how fast the game plays with many
// creatures active. Wolves and big cats (not set to hunt, so they keep to themselves and flee
// the dog), prey rabbits and free-walking sheep and goats, in fixed shares. Boars are left out:
// they charge the dog whenever it comes near, and a crowd of them would end every quest.
//
// The crowd appears round the dog when play starts in a play scene, drawn from the run's seeded
// random engine, so a run repeats exactly for its seed and input. A creature that dies, is
// removed, or is left more than kFarAway behind the dog is replaced by a new one round the dog
// (a few each frame), so the dog always has N creatures about it. A scene load takes the crowd
// away with the scene; the next play brings a new one.
//
// Crowd creatures carry "_Crowd" at the end of their name; the autoplay leaves them alone, so
// the quests play as they do without a crowd. What the creatures do on their own (a companion
// biting one, a crowd sheep bolting in a scare quest) still reaches the quest as it would.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/ref.h"
#include "platform/core/scene_object.h"

class HerdingAnimal;
class StatusC;

namespace pw {

class Engine;
struct ObjectTemplate;

class Crowd {
public:
    // Creatures a run may ask for.
    static constexpr int kMaxCreatures = 5000;
    // Metres behind the dog after which a creature is replaced round it.
    static constexpr float kFarAway = 60.0f;
    // Replacements made in one frame at most, so a burst of losses spreads over frames.
    static constexpr int kPerFrame = 8;

    explicit Crowd(int count) : m_count(count) {}

    // Whether an object is one of a crowd's creatures (by the name suffix).
    static bool isCrowd(const SceneObject& o);
    // The templates a world's crowd is made of (empty for a scene without one).
    static std::vector<std::string_view> templatesFor(std::string_view scene);

    // Call before every frame: spawns, tops up and replaces the crowd.
    void step(Engine& engine);

    int count() const { return m_count; }
    // Creatures of the crowd alive now.
    int alive() const { return int(m_creatures.size()); }
    // Creatures made so far (first spawns and replacements).
    long made() const { return m_made; }

private:
    bool spawnOne(Engine& engine, const SceneObject& dog);

    int m_count;
    std::string m_scene;
    int m_sceneId = -1;
    bool m_noCrowd = false;  // the scene's world has no crowd templates (noted once)
    std::vector<Asset<ObjectTemplate>> m_templates;
    // A creature with the parts that tell whether it still lives, found once.
    struct Creature {
        Ref<SceneObject> object;
        Ref<StatusC> status;
        Ref<HerdingAnimal> herd;
        bool living() const;
    };
    std::vector<Creature> m_creatures;
    long m_made = 0;
};

}  // namespace pw
