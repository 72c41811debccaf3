// Calendar: the date of today for game rules that count days (the daily mission). The local
// date is read from the system clock once at the start of every frame, so a rule sees one date
// for the whole frame, and no game code reads the clock itself. The setting "clock.today"
// (YYYY-MM-DD) fixes the date, so a scripted or replayed run is the same on any day; tests may
// also fix it in code with setToday.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/engine.h"

namespace pw {

// A day of the Gregorian calendar, years 1..9999.
struct CalendarDate {
    int year = 1;
    int month = 1;
    int day = 1;

    auto operator<=>(const CalendarDate&) const = default;
    // "YYYY-MM-DD".
    std::string text() const;
    // Exactly "YYYY-MM-DD" naming a real day; anything else is nullopt.
    static std::optional<CalendarDate> parse(std::string_view text);
};

class Calendar : public EngineService {
public:
    static constexpr const char* kTodaySetting = "clock.today";
    static Calendar& get();

    void beginFrame(float) override { m_sampled = false; }
    // Today: a date fixed in code, else the setting "clock.today", else the local date as read
    // at the start of this frame.
    CalendarDate today();
    // Fixes today's date (nullopt: back to the setting or the clock).
    void setToday(std::optional<CalendarDate> date) { m_fixed = date; }

private:
    std::optional<CalendarDate> m_fixed;
    CalendarDate m_today;
    bool m_sampled = false;
    std::string m_badSetting;  // the last unparseable setting reported
};

}  // namespace pw
