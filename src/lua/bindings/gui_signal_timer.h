// SignalTimer: a script's timer; owns one timer of its window's timer service and turns each firing into a signal.
#ifndef LUA_BINDINGS_GUI_SIGNAL_TIMER_H
#define LUA_BINDINGS_GUI_SIGNAL_TIMER_H

#include "types/signals/signals.h"

namespace GUI {

class Timer;
class Window;

// Removes its timer from the service it was made in, even when its window has
// gone.
class SignalTimer : public SignalTarget {
	int timer_id;
	Window *window; // not owned
	// The service the timer was made in, kept so that the timer is removed from
	// it even when the window has gone or changed its service since.
	Timer *service;

	void timeout();
	// The service while it still exists, else null.
	Timer *live_service() const;

public:
	Signal<> timeout_signal; // emitted at every firing

	// Asks the window's timer service for a timer of that interval; keeps -1 when it is full.
	SignalTimer(Window *p_window, int p_interval_ms);
	~SignalTimer();

	// The argument is not used: the interval of this object's timer, or -1 without one.
	int get_interval(int p_unused);
	// The first argument is not used: sets this object's timer's interval.
	void change_timer_interval(int p_unused, int p_interval_ms);

	SignalTimer(const SignalTimer &) = delete;
	SignalTimer &operator=(const SignalTimer &) = delete;
};

} // namespace GUI

#endif
