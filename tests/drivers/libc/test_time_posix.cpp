// The POSIX time service: tick origin and steadiness, sleeping, local date and time.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include "drivers/libc/time_posix.h"

TEST(TimePosix, BecomesTheSingletonAndLeavesNoneBehind) {
	{
		TimePosix first;
		EXPECT_EQ(Time::get_singleton(), &first);
		// Destroyed before first, in reverse order of declaration, so the singleton passes back
		// through first before it becomes null.
		TimePosix second;
		EXPECT_EQ(Time::get_singleton(), &second);
	}
	EXPECT_EQ(Time::get_singleton(), nullptr);
}

TEST(TimePosix, WhenTheNewestGoesTheOneBeforeItIsTheClockAgain) {
	// Compared with at the end instead of null, so the test also holds if a clock is already
	// alive.
	Time *before = Time::get_singleton();
	TimePosix *first = new TimePosix;
	TimePosix *second = new TimePosix;
	TimePosix *third = new TimePosix;
	delete third;
	EXPECT_EQ(Time::get_singleton(), second);
	delete first; // not the clock: nothing changes
	EXPECT_EQ(Time::get_singleton(), second);
	// The one before it, first, is already gone, so the singleton must skip it and return to
	// before.
	delete second;
	EXPECT_EQ(Time::get_singleton(), before);
}

TEST(TimePosix, TicksStartNearZeroNotAtTheEpoch) {
	TimePosix time;
	// Well under a minute of microseconds, whatever the wall clock says.
	EXPECT_LT(time.get_ticks_usec(), 60u * 1000000u);
}

TEST(TimePosix, TicksNeverGoBackwards) {
	TimePosix time;
	uint64_t last = time.get_ticks_usec();
	for (int i = 0; i < 100000; i++) {
		uint64_t now = time.get_ticks_usec();
		// Equal readings pass, since two samples can fall within the same microsecond.
		ASSERT_GE(now, last) << "sample " << i;
		last = now;
	}
}

TEST(TimePosix, TicksCountMicroseconds) {
	TimePosix time;
	uint64_t before = time.get_ticks_usec();
	// Ten million nanoseconds are 10,000 microseconds; ticks in milliseconds would show about 10
	// and fail.
	struct timespec ten_ms = { 0, 10 * 1000 * 1000 };
	nanosleep(&ten_ms, nullptr);
	EXPECT_GE(time.get_ticks_usec() - before, 10000u);
}

TEST(TimePosix, DelayWaitsAtLeastTheTimeGiven) {
	TimePosix time;
	uint64_t before = time.get_ticks_usec();
	time.delay_usec(500000);
	// No upper bound, because the system may wake the program late.
	EXPECT_GE(time.get_ticks_usec() - before, 500000u);
}

TEST(TimePosix, DateAndTimeAreTheLocalBreakdownWithYearsSince1900) {
	// With UTC as the local zone, local time must match gmtime_r and daylight saving is off; tzset
	// makes the C library take up the change.
	setenv("TZ", "UTC", 1);
	tzset();
	TimePosix time;
	time_t now = ::time(nullptr);
	struct tm utc;
	gmtime_r(&now, &utc);

	int year = 0, day = 0;
	Time::Month month = Time::MONTH_JANUARY;
	Time::Weekday weekday = Time::DAY_SUNDAY;
	// Starts as true, and the time fields as -1, so an output left unwritten is noticed.
	bool dst = true;
	time.get_date(year, month, day, weekday, dst);
	int hour = -1, minute = -1, second = -1;
	time.get_time(hour, minute, second);

	// A second may tick over between the reads; the minute test tolerates one step.
	EXPECT_EQ(year, utc.tm_year);
	// 124 stands for 2024, counted from 1900.
	EXPECT_GE(year, 124);
	EXPECT_EQ((int)month, utc.tm_mon);
	EXPECT_EQ(day, utc.tm_mday);
	EXPECT_EQ((int)weekday, utc.tm_wday);
	EXPECT_FALSE(dst);
	EXPECT_EQ(hour, utc.tm_hour);
	EXPECT_GE(second, 0);
	EXPECT_LE(second, 60);
	// A step from 59 to 0 differs by 59, and 59 % 59 is 0, so it passes like a step of 1; a
	// difference of 30 stays 30 and fails.
	EXPECT_LE(abs(minute - utc.tm_min) % 59, 1);
}
