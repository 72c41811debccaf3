/*
 * Helpers without state of their own: anything that must last between calls, such as the warnings
 * already given, lives with the caller. Missing input ends in a skipped call, an empty optional,
 * null or false, so behaviours can call these without testing first. The two navigation helpers
 * work as a pair: randomMeshPoint finds a spot on the mesh, which may still be cut off from the
 * agent, and reachable then tests the way there.
 */
#include "creatures/creature_kit.h"

#include <algorithm>

#include "game/game_events.h"
#include "platform/anim/animation.h"
#include "platform/anim/animator.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/nav/nav_agent.h"
#include "platform/nav/nav_mesh_service.h"
#include "player/player_attack_state.h"

namespace creature {

float flatDistance(const pw::Vec3& from, const pw::Vec3& to) {
    const pw::Vec3 d(to.x - from.x, 0.0f, to.z - from.z);
    return glm::length(d);
}

pw::Vec3 atHeightOf(const pw::Vec3& to, const pw::Vec3& from) { return pw::Vec3(to.x, from.y, to.z); }

void faceFlat(pw::Transform& t, const pw::Vec3& target) {
    const pw::Vec3 p = t.position();
    const pw::Vec3 d(target.x - p.x, 0.0f, target.z - p.z);
    // Within about 0.00001 units the offset has no usable direction, and normalizing it would
    // divide by almost nothing.
    if (glm::dot(d, d) < 1e-10f) return;
    t.setRotation(pw::lookRotation(glm::normalize(d)));
}

std::optional<int> clipIndex(std::size_t count) {
    if (count == 0) return std::nullopt;
    return pw::Random::range(0, int(count) - 1);
}

std::optional<int> anyIndex(std::size_t count) {
    if (count == 0) return std::nullopt;
    return pw::Random::range(0, int(count));
}

void playOnce(pw::AudioSource* source, const Sound& clip) {
    if (source && clip) source->playOneShot(clip);
}

void replaceWith(pw::AudioSource* source, const Sound& clip) {
    if (!source || !clip) return;
    if (source->isPlaying()) source->stop();
    source->playOneShot(clip);
}

void playRandom(pw::AudioSource* source, const std::vector<Sound>& clips, bool stopFirst) {
    if (!source) return;
    const std::optional<int> i = anyIndex(clips.size());
    // The drawn slot may itself be empty; testing it before the stop lets the current sound play
    // on in that case.
    if (!i || !clips[std::size_t(*i)]) return;
    if (stopFirst && source->isPlaying()) source->stop();
    source->playOneShot(clips[std::size_t(*i)]);
}

void crossFade(pw::Animation* player, const std::string& clip, float seconds) {
    if (!player || clip.empty() || !player->state(clip)) return;
    player->crossFade(clip, seconds);
}

void setBool(pw::Animator* a, const char* name, bool v) {
    if (a) a->setBool(name, v);
}

void setTrigger(pw::Animator* a, const std::string& name) {
    if (a) a->setTrigger(name);
}

std::optional<pw::Vec3> randomMeshPoint(const pw::Vec3& around, float radius) {
    // The probe can lie a full radius out and the sampling can move it as far again, so with
    // radius 10 the result may be up to 20 units from the centre.
    const pw::Vec3 probe = around + pw::Random::insideUnitSphere() * radius;
    auto* nav = pw::engine().findService<pw::NavMeshService>();
    if (!nav || !nav->hasMesh()) return std::nullopt;
    pw::NavHit hit;
    if (!nav->samplePosition(probe, std::max(radius, 0.0f), hit) || !hit.hit) return std::nullopt;
    return hit.position;
}

bool reachable(pw::NavAgent* agent, const pw::Vec3& target) {
    if (!agent) return false;
    pw::NavPath path;
    return agent->calculatePath(target, path) == pw::NavPathStatus::Complete;
}

pw::SceneObject* questDogOrTagged() {
    if (pw::SceneObject* d = questDog()) return d;
    return pw::engine().findWithTag("Player");
}

PlayerAttackState* dogAttackState() {
    pw::SceneObject* d = questDogOrTagged();
    return d ? d->get<PlayerAttackState>() : nullptr;
}

void warnOnce(pw::SceneObject& o, std::vector<std::string>& said, const std::string& what) {
    // Matches on the exact text, so messages must be constant: one with a changing number would
    // log each time and grow the list.
    if (std::find(said.begin(), said.end(), what) != said.end()) return;
    said.push_back(what);
    pw::log::warn("creatures", "{}: {}", o.name(), what);
}

}  // namespace creature
