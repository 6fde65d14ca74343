// The engine's one clock: local date and time of day, sleeping, and the microsecond tick counter.
#ifndef OS_TIME_H
#define OS_TIME_H

#include <stdint.h>

// Both the main thread and worker threads call it: a driver changes no state
// after construction, so no operation takes a lock.
class Time {
	static Time *singleton;
	static uint32_t changes;

public:
	enum Month {
		MONTH_JANUARY,
		MONTH_FEBRUARY,
		MONTH_MARCH,
		MONTH_APRIL,
		MONTH_MAY,
		MONTH_JUNE,
		MONTH_JULY,
		MONTH_AUGUST,
		MONTH_SEPTEMBER,
		MONTH_OCTOBER,
		MONTH_NOVEMBER,
		MONTH_DECEMBER,
	};

	enum Weekday {
		DAY_SUNDAY,
		DAY_MONDAY,
		DAY_TUESDAY,
		DAY_WEDNESDAY,
		DAY_THURSDAY,
		DAY_FRIDAY,
		DAY_SATURDAY,
	};

	// The most recently constructed time service still alive, or null when none is.
	static Time *get_singleton();
	// Counts the services made and destroyed: while it stays the same, so
	// does the singleton (a clock reader checks one number, not the service).
	static uint32_t get_changes() { return changes; }

	// Local calendar date; the year counts from 1900 (2009 is 109).
	virtual void get_date(int &r_year, Month &r_month, int &r_day, Weekday &r_weekday, bool &r_daylight_saving) const = 0;
	// Local time of day: hour 0-23, minute 0-59, second 0-60.
	virtual void get_time(int &r_hour, int &r_minute, int &r_second) const = 0;
	// Suspends the calling thread for at least the given time.
	virtual void delay_usec(uint32_t p_usec) const = 0;
	// Microseconds since the service was made; never goes backwards.
	virtual uint64_t get_ticks_usec() const = 0;

	Time();
	virtual ~Time();
};

#endif
