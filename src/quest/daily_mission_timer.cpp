/*
 * Decides at creation whether the daily mission is open, from the stored day, today's date, the
 * tutorial flag and the stored progress. A day later than the stored one resets the progress and
 * stores today, so the reset happens once a day. Playing then marks the progress as 1 and goes to
 * the loading scene.
 */
#include "quest/daily_mission_timer.h"

#include "game/stored_keys.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/reflect_json.h"
#include "platform/kits/calendar.h"
#include "platform/ui/widgets.h"
#include "quest/daily_mission.h"
#include "quest/scene_flow.h"

void DailyMissionTimer::describe(pw::Describe<DailyMissionTimer>& d) {
    d.field("DailyMissionButton", &DailyMissionTimer::DailyMissionButton);
    d.field("SavedDate", &DailyMissionTimer::SavedDate);
    d.field("TodaysDate", &DailyMissionTimer::TodaysDate);
    d.field("DateInLogs", &DailyMissionTimer::DateInLogs);
    d.field("MissionStatus", &DailyMissionTimer::MissionStatus);
    d.field("Test", &DailyMissionTimer::Test);
    d.field("TestNewDate", &DailyMissionTimer::TestNewDate);
    d.op("PlayDailyMission", &DailyMissionTimer::PlayDailyMission);
}

void DailyMissionTimer::awake() {
    MissionStatus = keys::DM_Progress.get();

    pw::CalendarDate today = pw::Calendar::get().today();
    if (Test) {
        if (auto d = pw::CalendarDate::parse(TestNewDate)) today = *d;
        else pw::log::warn("quest", "DailyMissionTimer: TestNewDate \"{}\" is not a date (YYYY-MM-DD)", TestNewDate);
    }
    TodaysDate = today.text();
    DateInLogs = keys::C_Date.get();
    // An absent or unreadable stamp is a day before any other.
    const auto saved = pw::CalendarDate::parse(DateInLogs);
    SavedDate = saved ? saved->text() : std::string();

    const int tutorial = keys::Tutorial.get();
    // Strictly later: on the same day, or with a clock set back before the stored day, the
    // progress is left alone.
    if (tutorial == 1 && (!saved || today > *saved)) {
        pw::widget::setClickable(DailyMissionButton, true);
        MissionStatus = 0;
        keys::DM_Progress.set(0);
        SavedDate = TodaysDate;
        keys::C_Date.set(TodaysDate);
    }
    // Progress is read again after the possible reset, so a 2 from an earlier day no longer blocks
    // the button but a 2 from today does.
    if (keys::DM_Progress.get() == 2 || tutorial == 0) pw::widget::setClickable(DailyMissionButton, false);
}

void DailyMissionTimer::PlayDailyMission() {
    const int n = keys::Current_DM.get();
    // A stored 6 or -1 becomes 0.
    keys::Current_DM.set(n >= 0 && n < kDailyMissions ? n : 0);
    keys::DM_Progress.set(1);
    pw::engine().loadScene(menus::kLoading);
}

PW_COMPONENT(DailyMissionTimer)
