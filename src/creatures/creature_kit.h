// The small steps every creature behaviour shares: flat distances and facings, picking from a
// list that may be empty, animation and sound calls that skip what is missing, and the random
// destination draw on the navigation mesh with its reachability test.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/audio_source.h"
#include "platform/audio/sound_clip.h"
#include "platform/core/assets.h"
#include "platform/core/math.h"
#include "platform/core/scene_object.h"

namespace pw {
class Animator;
class Animation;
class NavAgent;
}  // namespace pw

class PlayerAttackState;

namespace creature {

using Sound = pw::Asset<pw::SoundClip>;

// Distance from `from` to `to` in the ground plane (the other point taken at `from`'s height).
float flatDistance(const pw::Vec3& from, const pw::Vec3& to);
// `to` raised or lowered to `from`'s height.
pw::Vec3 atHeightOf(const pw::Vec3& to, const pw::Vec3& from);
// Turns `t` to look at `target` at its own height (yaw only). A target straight above or below
// leaves the rotation as it is.
void faceFlat(pw::Transform& t, const pw::Vec3& target);

// An index drawn uniformly from [0, count - 1), the lower bound for a range of one or none:
// the clip choice of a creature's attack list. Nothing for an empty list.
std::optional<int> clipIndex(std::size_t count);
// An index drawn uniformly from [0, count); nothing for an empty list.
std::optional<int> anyIndex(std::size_t count);

// Plays `clip` once on `source`; nothing without either.
void playOnce(pw::AudioSource* source, const Sound& clip);
// Stops `source` if it plays, then plays `clip` once; nothing without either.
void replaceWith(pw::AudioSource* source, const Sound& clip);
// One clip of `clips` drawn at random, stopping the source first when `stopFirst`.
void playRandom(pw::AudioSource* source, const std::vector<Sound>& clips, bool stopFirst);

// Cross-fades the clip player to `clip` over `seconds`; nothing without the player or a clip
// name, or when the player has no such clip.
void crossFade(pw::Animation* player, const std::string& clip, float seconds = 0.2f);
// Sets a bool / fires a trigger on the state machine if there is one.
void setBool(pw::Animator* a, const char* name, bool v);
void setTrigger(pw::Animator* a, const std::string& name);

// A random point on the navigation mesh: a uniform point inside the sphere of `radius` around
// `around`, moved to the nearest mesh point within `radius`. Nothing when the mesh has none
// there (or there is no mesh).
std::optional<pw::Vec3> randomMeshPoint(const pw::Vec3& around, float radius);
// A complete path leads from the agent to `target`; a partial or invalid path does not.
bool reachable(pw::NavAgent* agent, const pw::Vec3& target);

// The dog's attack state (its howl flag): the quest's dog, else the object tagged "Player".
PlayerAttackState* dogAttackState();
// The quest's dog, else the object tagged "Player"; null with neither.
pw::SceneObject* questDogOrTagged();

// A log line naming the object once per creature per kind of problem ("no navigation agent").
void warnOnce(pw::SceneObject& o, std::vector<std::string>& said, const std::string& what);

}  // namespace creature
