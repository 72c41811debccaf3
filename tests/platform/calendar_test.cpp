// The calendar: strict YYYY-MM-DD dates, their order, and today fixed by code or by the setting.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/kits/calendar.h"
#include "platform/storage/settings.h"

using pw::CalendarDate;

TEST(CalendarTest, OnlyRealDaysInTheIsoFormParse) {
    struct Case {
        const char* text;
        bool ok;
    };
    // The leap years cover the whole Gregorian rule: 1900 divides by 100 but not by 400, so it has
    // no 29 February, while 2000 divides by 400 and has one. Near misses, such as a trailing space
    // or a sign in the year's place, must fail too.
    for (const Case& c : std::initializer_list<Case>{
             {"2024-02-29", true}, {"2023-02-29", false}, {"1900-02-29", false}, {"2000-02-29", true},
             {"2024-12-31", true}, {"2024-13-01", false}, {"2024-00-10", false}, {"2024-04-31", false},
             {"0000-01-01", false}, {"2024-1-01", false}, {"2024/01/01", false}, {"01/02/2024", false},
             {"", false}, {"2024-01-01 ", false}, {"+024-01-01", false}, {"2024-01-0x", false}}) {
        auto d = CalendarDate::parse(c.text);
        EXPECT_EQ(bool(d), c.ok) << c.text;
        if (d) {
            // The text written back must equal the input, so zero padding survives the round trip.
            EXPECT_EQ(d->text(), c.text);
        }
    }
    EXPECT_LT(*CalendarDate::parse("2023-12-31"), *CalendarDate::parse("2024-01-01"));
    EXPECT_LT(*CalendarDate::parse("2024-01-09"), *CalendarDate::parse("2024-01-10"));
}

TEST(CalendarTest, TodayIsFixedByCodeOrBySettingElseTheClock) {
    pw::Engine e;
    pw::Calendar& cal = pw::Calendar::get();
    pw::Settings::setString(pw::Calendar::kTodaySetting, "2031-07-04");
    e.frame(1.0f / 60);
    EXPECT_EQ(cal.today().text(), "2031-07-04");
    // A date fixed by code wins over the setting, which still holds 2031-07-04, and it needs no
    // frame to take effect.
    cal.setToday(CalendarDate{2030, 1, 2});
    EXPECT_EQ(cal.today().text(), "2030-01-02");
    // Drops the code's date, which would otherwise hide the setting tested next.
    cal.setToday(std::nullopt);
    // An unreadable setting falls back to the clock: some real day.
    pw::Settings::setString(pw::Calendar::kTodaySetting, "tomorrow");
    e.frame(1.0f / 60);
    EXPECT_TRUE(CalendarDate::parse(cal.today().text()));
    EXPECT_NE(cal.today().text(), "2031-07-04");
    pw::Settings::deleteKey(pw::Calendar::kTodaySetting);
}
