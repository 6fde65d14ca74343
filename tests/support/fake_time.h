// A time service for tests: ticks set by hand, optionally advancing by a fixed step at every reading.
#ifndef TEST_SUPPORT_FAKE_TIME_H
#define TEST_SUPPORT_FAKE_TIME_H

#include <stdint.h>

#include "os/time.h"

namespace test_support {

// Becomes the time service while it lives (the last one made is the singleton).
// The date is fixed at Thursday 1 January 2009, midnight.
struct FakeTime : Time {
	mutable uint64_t ticks = 1000;
	// Added to ticks after every reading: 0 keeps the clock still between
	// the test's own changes, 1 makes each reading one microsecond later.
	uint64_t step = 0;

	explicit FakeTime(uint64_t p_step = 0) :
			step(p_step) {}

	void get_date(int &r_year, Month &r_month, int &r_day, Weekday &r_weekday, bool &r_dst) const override {
		r_year = 109;
		r_month = MONTH_JANUARY;
		r_day = 1;
		r_weekday = DAY_THURSDAY;
		r_dst = false;
	}
	void get_time(int &r_hour, int &r_minute, int &r_second) const override { r_hour = r_minute = r_second = 0; }
	void delay_usec(uint32_t p_usec) const override { (void)p_usec; }
	uint64_t get_ticks_usec() const override {
		uint64_t now = ticks;
		ticks += step;
		return now;
	}
};

} // namespace test_support

#endif
