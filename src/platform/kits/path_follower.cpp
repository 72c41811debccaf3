/*
 * Turns a list of points into a table of positions with their distance along the curve, then moves
 * the object by looking up the distance travelled. startFollowing builds the table, and update
 * advances the distance and places the object through pointAt. Later changes to the points have no
 * effect until startFollowing runs again. On an open path, reaching the last distance stops the
 * motion and reports the end.
 */
#include "platform/kits/path_follower.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"

namespace pw {

namespace {

constexpr int kSamplesPerSegment = 24;

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only bend it.
Vec3 catmullRom(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, float t) {
    float t2 = t * t, t3 = t2 * t;
    return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                   (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

}  // namespace

void PathFollower::start() {
    if (playOnStart) startFollowing();
}

void PathFollower::startFollowing() {
    std::vector<Vec3> pts;
    if (SceneObject* p = path.get()) {
        for (Transform* c : p->transform().children()) pts.push_back(c->position());
    } else {
        pts = points;
    }
    m_table.clear();
    m_distance = 0;
    if (pts.empty()) {
        log::warn("kits", "PathFollower on {}: no points to follow", object().name());
        m_following = false;
        return;
    }
    const std::size_t n = pts.size();
    // Neighbours beyond the ends wrap on a loop and repeat the end point otherwise. With 4 points,
    // index -1 gives 3 or 0. The remainder is taken twice because it is negative for a negative
    // index.
    auto at = [&](long i) -> const Vec3& {
        if (loop) return pts[std::size_t(((i % long(n)) + long(n)) % long(n))];
        return pts[std::size_t(std::clamp(i, 0L, long(n) - 1))];
    };
    // A loop has one more segment, from the last point back to the first. A single point on an
    // open path gives none, so the length is 0 and the end is reached on the next update.
    std::size_t segments = loop ? n : n - 1;
    m_table.push_back({0.0f, pts[0]});
    for (std::size_t s = 0; s < segments; ++s)
        for (int k = 1; k <= kSamplesPerSegment; ++k) {
            float t = float(k) / kSamplesPerSegment;
            Vec3 p = catmullRom(at(long(s) - 1), at(long(s)), at(long(s) + 1), at(long(s) + 2), t);
            // Distances add up the straight steps between samples. Equal steps of t cover unequal
            // lengths, so moving by t would not keep the speed constant.
            m_table.push_back({m_table.back().distance + glm::length(p - m_table.back().position), p});
        }
    m_following = true;
    place(0);
}

Vec3 PathFollower::pointAt(float d) const {
    if (m_table.empty()) return transform().position();
    float len = length();
    // On a loop of length 10, 23 becomes 3 and -1 becomes 9.
    if (loop && len > 0) d = d - std::floor(d / len) * len;
    d = std::clamp(d, 0.0f, len);
    // Finds the first sample at or past d; the one before it is nearer the start, and the position
    // is blended between the two.
    auto it = std::lower_bound(m_table.begin(), m_table.end(), d, [](const Sample& s, float v) { return s.distance < v; });
    if (it == m_table.begin()) return it->position;
    if (it == m_table.end()) return m_table.back().position;
    const Sample& b = *it;
    const Sample& a = *(it - 1);
    float span = b.distance - a.distance;
    return span > 0 ? glm::mix(a.position, b.position, (d - a.distance) / span) : b.position;
}

void PathFollower::place(float d) {
    Vec3 p = pointAt(d);
    transform().setPosition(p);
    if (orientToPath && length() > 0) {
        Vec3 ahead = pointAt(d + 0.05f);
        Vec3 dir = ahead - p;
        // Close to the end of an open path the point ahead is clamped to the end, so the direction
        // is taken from just behind instead.
        if (!loop && d + 0.05f > length()) dir = p - pointAt(d - 0.05f);
        // Normalizing a vector of almost no length would give a meaningless rotation, so the old
        // one is kept.
        if (glm::dot(dir, dir) > 1e-10f) transform().setRotation(lookRotation(glm::normalize(dir)));
    }
}

void PathFollower::update() {
    if (!m_following) return;
    m_distance += speed * Time::deltaTime();
    if (!loop && m_distance >= length()) {
        m_distance = length();
        place(m_distance);
        reachEnd();
        return;
    }
    place(m_distance);
}

void PathFollower::reachEnd() {
    // Cleared before anything is called, so a handler that starts the path again is not undone.
    m_following = false;
    // A bound call may destroy this component; the reference then tests false and no member is
    // touched.
    Ref<PathFollower> self(this);
    invokeAll(onPathEnd);
    if (!self) return;
    if (!endMessage.empty()) object().sendMessage(endMessage);
    // Listeners may add or remove others while running, so the loop goes over a copy; one removed
    // during the round is still called.
    std::vector<Listener> copy = m_listeners;
    for (auto& l : copy) l.fn();
}

int PathFollower::addEndListener(std::function<void()> fn) {
    int id = m_nextId++;
    m_listeners.push_back({id, std::move(fn)});
    return id;
}

void PathFollower::removeEndListener(int id) {
    std::erase_if(m_listeners, [id](const Listener& l) { return l.id == id; });
}

void PathFollower::describe(Describe<PathFollower>& d) {
    d.field("points", &PathFollower::points);
    d.field("path", &PathFollower::path);
    d.field("speed", &PathFollower::speed);
    d.field("loop", &PathFollower::loop);
    d.field("orientToPath", &PathFollower::orientToPath);
    d.field("playOnStart", &PathFollower::playOnStart);
    d.field("onPathEnd", &PathFollower::onPathEnd);
    d.field("endMessage", &PathFollower::endMessage);
    d.op("StartFollowing", &PathFollower::StartFollowingOp);
    d.op("StopFollowing", &PathFollower::StopFollowingOp);
}

PW_COMPONENT(PathFollower)

}  // namespace pw
