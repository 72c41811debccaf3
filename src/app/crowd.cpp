// The crowd of a headless run (see crowd.h).
#include "app/crowd.h"

#include <algorithm>
#include <cmath>

#include "creatures/ai_set_c.h"
#include "creatures/herding_animal.h"
#include "platform/core/engine.h"
#include "platform/core/loader.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/nav/nav_mesh_service.h"
#include "player/status_c.h"
#include "quest/quest_manager.h"

namespace pw {

namespace {

constexpr std::string_view kSuffix = "_Crowd";

// A world's crowd: its own templates of each kind with their share of a hundred.
struct Kind {
    std::string_view scene;
    std::string_view hostile[2];  // wolf, big cat
    std::string_view sheep, goat;
};
constexpr Kind kWorlds[] = {
    {"GamePlay", {"village_wolf", "enemy_jaguar"}, "village_sheep", "village_goat"},
    {"CityMode", {"city_wolf", "city_jaguar"}, "city_sheep", "city_goat"},
};
// Shares of a hundred, in the order of templatesFor: wolves, big cats, rabbits, sheep, goats.
constexpr int kShares[] = {18, 18, 36, 14, 14};

}  // namespace

bool Crowd::Creature::living() const {
    const SceneObject* o = object.get();
    if (!o || o->destroyed() || !o->activeInHierarchy()) return false;
    if (const StatusC* s = status.get(); s && (s->dead || s->health <= 0)) return false;
    if (const HerdingAnimal* h = herd.get(); h && h->isDead) return false;
    return true;
}

bool Crowd::isCrowd(const SceneObject& o) {
    const std::string& n = o.name();
    return n.size() >= kSuffix.size() && std::string_view(n).substr(n.size() - kSuffix.size()) == kSuffix;
}

std::vector<std::string_view> Crowd::templatesFor(std::string_view scene) {
    for (const Kind& k : kWorlds)
        if (k.scene == scene) return {k.hostile[0], k.hostile[1], "prey_rabbit", k.sheep, k.goat};
    return {};
}

bool Crowd::spawnOne(Engine& engine, const SceneObject& dog) {
    // The kind by the shares, drawn as a whole so the mix holds for any count.
    int pick = Random::range(0, 100), kind = 0;
    while (kind + 1 < int(std::size(kShares)) && pick >= kShares[kind]) pick -= kShares[kind++];
    if (!m_templates[std::size_t(kind)]) return false;
    // A point on the mesh in a ring round the dog: 5 m at least, wider for a bigger crowd so the
    // density stays that of 300 creatures in a 40 m square.
    NavMeshService& nav = engine.service<NavMeshService>();
    const float half = 20.0f * std::sqrt(std::max(1.0f, float(m_count) / 300.0f));
    const Vec3 at = dog.transform().position();
    for (int tries = 0; tries < 20; ++tries) {
        const Vec3 want = at + Vec3(Random::range(-half, half), 0, Random::range(-half, half));
        NavHit hit;
        if (!nav.samplePosition(want, 3.0f, hit)) continue;
        if (glm::length(Vec2(hit.position.x - at.x, hit.position.z - at.z)) < 5.0f) continue;
        const Quat facing = glm::angleAxis(Random::range(0.0f, 6.2831853f), Vec3(0, 1, 0));
        SceneObject* o = instantiate(m_templates[std::size_t(kind)], hit.position, facing);
        if (!o) return false;
        o->setName(o->name() + std::string(kSuffix));
        // Hunters of the world's own kinds keep to themselves: they flee the dog, never hunt it.
        if (auto* ai = o->get<AIsetC>()) ai->Agressive = false;
        m_creatures.push_back({o, o->get<StatusC>(), o->get<HerdingAnimal>()});
        ++m_made;
        return true;
    }
    return false;
}

void Crowd::step(Engine& engine) {
    if (m_count <= 0) return;
    // A new scene: the old crowd went with the old one.
    if (engine.sceneId() != m_sceneId) {
        m_sceneId = engine.sceneId();
        m_creatures.clear();
        if (engine.sceneName() != m_scene) {
            m_scene = engine.sceneName();
            m_templates.clear();
            m_noCrowd = false;
        }
    }
    const QuestManager* q = QuestManager::ins;
    if (!q || !q->playStarted() || q->questOver()) return;
    const SceneObject* dog = q->Player.get();
    if (!dog || !dog->compareTag("Player")) return;  // out of play for now
    if (m_templates.empty() && !m_noCrowd) {
        const auto names = templatesFor(m_scene);
        m_noCrowd = names.empty();
        if (m_noCrowd) log::info("crowd", "Crowd: the scene \"{}\" has no crowd", m_scene);
        for (std::string_view name : names) {
            std::string error;
            m_templates.push_back(loadAsset<ObjectTemplate>(std::string(name), error));
            if (!m_templates.back()) log::warn("crowd", "Crowd: template {}: {}", name, error);
        }
    }
    if (m_noCrowd || !engine.service<NavMeshService>().hasMesh()) return;

    // Drop the dead, the removed and those left far behind; then top up, all at once when play
    // starts, a few a frame after that.
    const Vec3 here = dog->transform().position();
    const bool none = m_creatures.empty();
    std::erase_if(m_creatures, [&](const Creature& c) {
        if (!c.living()) return true;
        SceneObject* o = c.object.get();
        const Vec3 p = o->transform().position();
        if (glm::length(Vec2(p.x - here.x, p.z - here.z)) <= kFarAway) return false;
        engine.destroy(o);
        return true;
    });
    const int room = m_count - int(m_creatures.size());
    const int now = none ? room : std::min(room, kPerFrame);
    for (int i = 0; i < now; ++i) spawnOne(engine, *dog);
}

}  // namespace pw
