// A time service for tests: ticks set by hand, optionally advancing by a fixed step at every reading.
#ifndef TEST_SUPPORT_FAKE_TIME_H
#define TEST_SUPPORT_FAKE_TIME_H

#include <stdint.h>

#include "os/time.h"

namespace test_support {

// For a helper whose service sleeps on another thread through the time
// service singleton (the network tests' shared resolver): how to end that
// service. A test clock calls it as it starts and as it ends, so that the
// thread never calls a clock that is half made or gone.
inline void (*clock_user_stop)() = nullptr;

inline void stop_clock_users() {
	if (clock_user_stop) {
		clock_user_stop();
	}
}

// Stops the threads that sleep through the singleton before the clock below
// becomes it: first among the bases, so it runs before Time's constructor.
struct ClockUsersStopped {
	ClockUsersStopped() { stop_clock_users(); }
};

// Becomes the time service while it lives (the last one made is the singleton).
// The date is fixed at Thursday 1 January 2009, midnight.
struct FakeTime : ClockUsersStopped, Time {
	mutable uint64_t ticks = 1000;
	// Added to ticks after every reading: 0 keeps the clock still between
	// the test's own changes, 1 makes each reading one microsecond later.
	uint64_t step = 0;

	explicit FakeTime(uint64_t p_step = 0) :
			step(p_step) {}
	// While this is still whole, not from Time's destructor.
	~FakeTime() override { stop_clock_users(); }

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
