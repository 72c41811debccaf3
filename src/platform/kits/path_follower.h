// PathFollower: moves its object along a smooth path (a Catmull-Rom spline through the points)
// at a constant speed once started, and reports the end of the path: the bound calls of
// `onPathEnd`, the message `endMessage` to its own object (no receiver required) and listeners
// added by code. The points come from `path` (the children of that object, in order, where they
// stand when following starts) or else from `points` (world positions).
//
//   {"type": "PathFollower", "path": "@route", "speed": 7,
//    "onPathEnd": [{"target": "@fox:RaceController", "op": "EndRace"}]}
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/scene_object.h"
#include "platform/core/bound_call.h"

namespace pw {

class PathFollower : public Component {
public:
    std::vector<Vec3> points;
    Ref<SceneObject> path;
    float speed = 5.0f;  // units per second along the curve
    bool loop = false;   // a closed path that goes round for ever (no end event)
    bool orientToPath = true;
    bool playOnStart = false;
    std::vector<BoundCall> onPathEnd;
    std::string endMessage = "OnPathEnd";

    // Builds the curve from the points as they are now and starts at its beginning.
    void startFollowing();
    void stopFollowing() { m_following = false; }
    bool isFollowing() const { return m_following; }
    float length() const { return m_table.empty() ? 0.0f : m_table.back().distance; }
    float distanceTravelled() const { return m_distance; }
    // The point of the curve `distance` units from its start (clamped, or wrapped when looping).
    Vec3 pointAt(float distance) const;

    int addEndListener(std::function<void()> fn);
    void removeEndListener(int id);

    void start() override;
    void update() override;
    static void describe(Describe<PathFollower>& d);

private:
    void StartFollowingOp() { startFollowing(); }
    void StopFollowingOp() { stopFollowing(); }
    void place(float distance);
    void reachEnd();
    struct Sample {
        float distance;
        Vec3 position;
    };
    std::vector<Sample> m_table;
    float m_distance = 0;
    bool m_following = false;
    struct Listener {
        int id;
        std::function<void()> fn;
    };
    std::vector<Listener> m_listeners;
    int m_nextId = 1;
};

}  // namespace pw
