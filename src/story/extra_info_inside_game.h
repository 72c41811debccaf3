// extraInfoInsideGame: an extra instruction for listed quests, shown once per install a fixed
// time into play. It takes the dog out of play while it shows and gives play back on close.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

// One instruction: the quest it belongs to, its text and its pointing hand.
struct extraInfo {
    std::int32_t levelNo = 0;
    std::string instruction;
    pw::Ref<pw::SceneObject> Hand;

    static void describe(pw::Describe<extraInfo>& d);
};

class extraInfoInsideGame : public pw::Component {
public:
    std::vector<extraInfo> Info = std::vector<extraInfo>(4);
    pw::Ref<pw::SceneObject> infoPnl;
    pw::Ref<pw::SceneObject> InfoField;
    float waitTime = 10.0f;  // seconds of play before the instruction shows
    std::int32_t Level = -1; // index of the matching entry; -1 before one is found

    static void describe(pw::Describe<extraInfoInsideGame>& d);
    void start() override;
    void update() override;

    void CheckIfInfoAvailable(int no);
    // Shows the entry: called once the wait has passed and the dog is in play.
    void GiveInfo();
    void CloseInfo();  // the panel's close control

private:
    bool m_waiting = false;    // counting play time toward the instruction
    float m_played = 0;        // seconds of play since the quest's start
    bool m_tookPlay = false;   // the panel took the dog out of play
};
