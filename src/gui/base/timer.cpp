// Timer: the set of live timer services.
#include "gui/base/timer.h"

#include "gui/base/pointer_index.h"

namespace GUI {

// Every live service (the GUI runs on one thread), so that a holder of a
// timer id can tell whether its service still exists. Made once and never
// freed: a service may go during exit's static destructors.
static PointerIndex<bool> &live_timers() {
	static PointerIndex<bool> *timers = new PointerIndex<bool>;
	return *timers;
}

Timer::Timer() {
	live_timers().set(this, true);
}

Timer::~Timer() {
	live_timers().erase(this);
}

bool Timer::exists(const Timer *p_timer) {
	return live_timers().has(p_timer);
}

} // namespace GUI
