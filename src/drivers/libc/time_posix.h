// The time service over the C library's clocks.
#ifndef TIME_POSIX_H
#define TIME_POSIX_H

#include "os/time.h"

// Ticks come from the monotonic clock, so a step of the wall clock never makes
// a frame time huge or negative.
class TimePosix : public Time {
	uint64_t ticks_origin = 0;

public:
	void get_date(int &r_year, Month &r_month, int &r_day, Weekday &r_weekday, bool &r_daylight_saving) const override;
	void get_time(int &r_hour, int &r_minute, int &r_second) const override;
	void delay_usec(uint32_t p_usec) const override;
	uint64_t get_ticks_usec() const override;

	TimePosix();
};

#endif
