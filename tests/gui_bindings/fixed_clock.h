// A stand-in for the engine clock that the timer tests set by hand.
#ifndef TESTS_GUI_BINDINGS_FIXED_CLOCK_H
#define TESTS_GUI_BINDINGS_FIXED_CLOCK_H

#include "os/time.h"

// The time service while it lives; its ticks are what the test sets.
class FixedClock : public Time {
public:
	uint64_t usec = 0;
	void get_date(int &r_year, Month &r_month, int &r_day, Weekday &r_weekday, bool &r_dst) const override {
		r_year = 109;
		r_month = MONTH_JANUARY;
		r_day = 1;
		r_weekday = DAY_SUNDAY;
		r_dst = false;
	}
	void get_time(int &r_hour, int &r_minute, int &r_second) const override { r_hour = r_minute = r_second = 0; }
	void delay_usec(uint32_t) const override {}
	uint64_t get_ticks_usec() const override { return usec; }
	void set_ms(uint64_t p_ms) { usec = p_ms * 1000; }
};

#endif
