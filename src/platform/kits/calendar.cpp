/*
 * Decides what day it is for the game: a date fixed in code wins, then a valid setting, then the
 * local clock. A date from the last two is kept in m_today until beginFrame clears m_sampled, so
 * the setting and the clock are consulted at most once a frame.
 */
#include "platform/kits/calendar.h"

#include <charconv>
#include <ctime>

#include "platform/core/log.h"
#include "platform/storage/settings.h"

namespace pw {

namespace {

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table; parse checks it before calling.
int daysInMonth(int y, int m) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

std::optional<int> digits(std::string_view s) {
    int v = 0;
    // Each character is checked first because from_chars stops quietly at the first bad one:
    // "12a4" would read as 12.
    for (char c : s)
        if (c < '0' || c > '9') return std::nullopt;
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

CalendarDate localDate() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return CalendarDate{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

}  // namespace

std::string CalendarDate::text() const {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year, month, day);
    return buf;
}

std::optional<CalendarDate> CalendarDate::parse(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    auto y = digits(t.substr(0, 4)), m = digits(t.substr(5, 2)), d = digits(t.substr(8, 2));
    if (!y || !m || !d || *y < 1 || *m < 1 || *m > 12 || *d < 1 || *d > daysInMonth(*y, *m)) return std::nullopt;
    return CalendarDate{*y, *m, *d};
}

Calendar& Calendar::get() { return Engine::current().service<Calendar>(); }

CalendarDate Calendar::today() {
    if (m_fixed) return *m_fixed;
    if (m_sampled) return m_today;
    m_sampled = true;
    const std::string fixed = Settings::getString(kTodaySetting);
    if (!fixed.empty()) {
        if (auto d = CalendarDate::parse(fixed)) return m_today = *d;
        // The setting is read again each frame, so a bad value is reported only when it differs
        // from the last one reported.
        if (fixed != m_badSetting) {
            m_badSetting = fixed;
            log::warn("clock", "Calendar: setting \"{}\" is \"{}\", not a date (YYYY-MM-DD); using the clock",
                      kTodaySetting, fixed);
        }
    }
    return m_today = localDate();
}

}  // namespace pw
