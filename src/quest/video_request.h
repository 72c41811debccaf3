// VideoRequest: one screen's request for a rewarded video from the ad network. It listens to the
// network's rewarded events for its own request only, and stops listening when the reward is
// granted, when the video closes or fails to show, when a new request replaces it and when its
// owner is destroyed, so a late or foreign completion grants nothing here.
#pragma once
#include <functional>
#include <string>

class VideoRequest {
public:
    VideoRequest() = default;
    VideoRequest(const VideoRequest&) = delete;
    VideoRequest& operator=(const VideoRequest&) = delete;
    ~VideoRequest() { cancel(); }

    // Shows a rewarded video of ad unit `unit`; `granted` runs once if it earns its reward.
    // Without a ready video nothing is granted (one is loaded for the next request).
    void request(const std::string& unit, std::function<void()> granted);
    void cancel();
    bool pending() const { return m_reward != 0; }

private:
    int m_reward = 0, m_hidden = 0, m_failed = 0;
};
