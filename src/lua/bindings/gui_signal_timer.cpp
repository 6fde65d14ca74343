// SignalTimer: its timer's life and the signal each firing emits.
#include "lua/bindings/gui_signal_timer.h"

#include "gui/base/gui_types.h"
#include "gui/base/timer.h"
#include "gui/base/window.h"
#include "types/no_raise_scope.h"

namespace GUI {

// The id starts invalid and the service null, so when a check below fails the object is still
// usable: its other methods find that it has no timer.
SignalTimer::SignalTimer(Window *p_window, int p_interval_ms) :
		timer_id(INVALID_TIMER_ID), window(p_window), service(nullptr) {
	ERR_FAIL_COND(!window);
	service = window->get_timer();
	ERR_FAIL_COND(!service);
	timer_id = service->create_timer(Method(this, &SignalTimer::timeout), p_interval_ms);
}

SignalTimer::~SignalTimer() {
	// (The timer service may be a script's: no script error may leave.)
	NoRaiseScope no_raise;
	Timer *t = live_service();
	if (timer_id != INVALID_TIMER_ID && t) {
		t->remove_timer(timer_id);
	}
}

// The stored pointer can outlive the service, so callers take it from here and test for null
// before each use.
Timer *SignalTimer::live_service() const {
	return Timer::exists(service) ? service : nullptr;
}

// Bound to the timer at its creation; hands a firing on to whatever is connected to the signal.
void SignalTimer::timeout() {
	timeout_signal.call();
}

int SignalTimer::get_interval(int p_unused) {
	(void)p_unused;
	int id = timer_id;
	// A timer that was never made and a service that has gone both answer -1.
	ERR_FAIL_COND_V(id == INVALID_TIMER_ID, -1);
	Timer *t = live_service();
	ERR_FAIL_COND_V(!t, -1);
	return t->get_interval(id);
}

void SignalTimer::change_timer_interval(int p_unused, int p_interval_ms) {
	(void)p_unused;
	int id = timer_id;
	ERR_FAIL_COND(id == INVALID_TIMER_ID);
	Timer *t = live_service();
	ERR_FAIL_COND(!t);
	t->change_timer_interval(id, p_interval_ms);
}

} // namespace GUI
