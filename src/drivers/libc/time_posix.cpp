// The time service over the C library's clocks.
#include "drivers/libc/time_posix.h"

#include <errno.h>
#include <time.h>

namespace {

// localtime_r fills the caller's struct, where localtime would share one static buffer between
// callers.
void local_now(struct tm *r_tm) {
	time_t now = time(nullptr);
	localtime_r(&now, r_tm);
}

} // namespace

void TimePosix::get_date(int &r_year, Month &r_month, int &r_day, Weekday &r_weekday, bool &r_daylight_saving) const {
	struct tm lt;
	local_now(&lt);
	// The numbers pass through as the C library counts them: the year from 1900, the month from 0
	// and the weekday from Sunday as 0, so March 2024 gives 124 and 2.
	r_year = lt.tm_year;
	r_month = (Month)lt.tm_mon;
	r_day = lt.tm_mday;
	r_weekday = (Weekday)lt.tm_wday;
	r_daylight_saving = lt.tm_isdst > 0;
}

void TimePosix::get_time(int &r_hour, int &r_minute, int &r_second) const {
	struct tm lt;
	local_now(&lt);
	r_hour = lt.tm_hour;
	r_minute = lt.tm_min;
	r_second = lt.tm_sec;
}

void TimePosix::delay_usec(uint32_t p_usec) const {
	struct timespec rest;
	// 2500000 becomes 2 s and 500000000 ns; nanosleep refuses a nanosecond part of 1000000000 or
	// more.
	rest.tv_sec = p_usec / 1000000;
	rest.tv_nsec = (long)(p_usec % 1000000) * 1000;
	// A signal cuts the sleep short; sleep the remainder so the promise holds.
	while (nanosleep(&rest, &rest) == -1 && errno == EINTR) {
	}
}

uint64_t TimePosix::get_ticks_usec() const {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	uint64_t usec = (uint64_t)ts.tv_sec * 1000000u + (uint64_t)(ts.tv_nsec / 1000);
	return usec - ticks_origin;
}

TimePosix::TimePosix() {
	// Zero first, because get_ticks_usec subtracts the origin; ticks then count from this object's
	// creation.
	ticks_origin = 0;
	ticks_origin = get_ticks_usec();
}
