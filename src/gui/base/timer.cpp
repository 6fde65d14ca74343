// Timer: the list of live timer services.
#include "gui/base/timer.h"

namespace GUI {

static Timer *live_timers = nullptr;

Timer::Timer() {
	next_timer = live_timers;
	if (live_timers) {
		live_timers->prev_timer = this;
	}
	live_timers = this;
}

Timer::~Timer() {
	if (prev_timer) {
		prev_timer->next_timer = next_timer;
	} else {
		live_timers = next_timer;
	}
	if (next_timer) {
		next_timer->prev_timer = prev_timer;
	}
}

bool Timer::exists(const Timer *p_timer) {
	for (const Timer *t = live_timers; t; t = t->next_timer) {
		if (t == p_timer) {
			return true;
		}
	}
	return false;
}

} // namespace GUI
