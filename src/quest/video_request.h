// VideoRequest: one screen's request for a rewarded video. With an ad manager in the run the video
// is asked of it in the screen's name, and only a reward raised for that screen is granted here;
// without one (small scenes that drive the ad network themselves) it is asked of the network
// directly and only this request's reward counts. Either way it stops listening when the reward is
// granted, when the video closes or fails to show, when a new request replaces it and when its
// owner is destroyed, so a late or foreign completion grants nothing here.
#pragma once
#include <functional>
#include <string>

namespace pw {
class Component;
}

class VideoRequest {
public:
    VideoRequest() = default;
    VideoRequest(const VideoRequest&) = delete;
    VideoRequest& operator=(const VideoRequest&) = delete;
    ~VideoRequest() { cancel(); }

    // Shows a rewarded video for `owner` (of ad unit `unit` when no ad manager exists);
    // `granted` runs once if it earns its reward. Without a ready video nothing is granted (one is
    // loaded for the next request).
    void request(pw::Component& owner, const std::string& unit, std::function<void()> granted);
    void cancel();
    bool pending() const { return m_reward != 0 || m_mediation != 0; }

private:
    int m_reward = 0, m_hidden = 0, m_failed = 0, m_mediation = 0;
};
