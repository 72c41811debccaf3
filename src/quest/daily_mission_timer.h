// DailyMissionTimer: the main menu's daily-mission button. It opens once the tutorial is done, a
// mission a day: winning one (the quest manager) stores "DM_Progress" 2 and the day in "C_Date"
// (YYYY-MM-DD), which keeps the button off until a later day. Today comes from the engine's
// calendar (pw::Calendar), or from TestNewDate while Test is set.
#pragma once
#include <cstdint>
#include <string>

#include "platform/core/component.h"
#include "platform/core/reflect.h"
#include "platform/core/scene_object.h"

class DailyMissionTimer : public pw::Component {
public:
    pw::Ref<pw::SceneObject> DailyMissionButton;  // may be empty
    std::string SavedDate;       // the stored day, YYYY-MM-DD ("" when absent or unreadable)
    std::string TodaysDate;      // today, YYYY-MM-DD
    std::string DateInLogs;      // the stored "C_Date" as read
    std::int32_t MissionStatus = 0;  // "DM_Progress" at creation (after a day change)
    bool Test = false;           // TestNewDate stands for today
    std::string TestNewDate;     // YYYY-MM-DD

    static void describe(pw::Describe<DailyMissionTimer>& d);
    void awake() override;
    // Plays daily mission "Current_DM" (kept when 0..5, else 0) through the loading scene.
    void PlayDailyMission();
};
