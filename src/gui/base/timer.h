// Timer: the toolkit's abstract timer service, which the root window is given and every frame reaches through its window.
#ifndef GUI_TIMER_H
#define GUI_TIMER_H

#include "types/signals/method.h"

namespace GUI {

// An interval is at least 1 ms (a smaller one is taken as 1 ms). After a long
// stall one timer fires at most 1024 times in a single poll; the rest of the
// stall is dropped, keeping the timer's phase.
class Timer {
public:
	// A new timer that calls the method every p_interval_ms; its id, or -1 when none is free.
	virtual int create_timer(Method p_method, int p_interval_ms) = 0;
	// Stops the timer; an id that names no running timer is ignored.
	virtual void remove_timer(int p_timer) = 0;
	// The interval in milliseconds; -1 for an id that names no running timer.
	virtual int get_interval(int p_timer) = 0;
	// The new interval counts from the timer's next firing.
	virtual void change_timer_interval(int p_timer, int p_interval_ms) = 0;
	// The service's clock in milliseconds; wraps at 32 bits.
	virtual int get_tick_ms() = 0;
	virtual ~Timer();

	// Whether the pointer names a service that exists now.
	static bool exists(const Timer *p_timer);

	Timer();
	Timer(const Timer &) = delete;
	Timer &operator=(const Timer &) = delete;
};

} // namespace GUI

#endif
