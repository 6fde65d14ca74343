// GUI_Timer: creating, removing and polling the timers of its fixed table.
#include "gui_bindings/gui_timer.h"

#include "gui/base/frame.h"

#include "os/time.h"
#include "types/typedefs.h"

// Below 1 ms a timer would fire without end inside one poll.
static int clamped_interval(int p_interval_ms) {
	return p_interval_ms < 1 ? 1 : p_interval_ms;
}

GUI_Timer::GUI_Timer() {
	for (int i = 0; i < MAX_TIMERS; i++) {
		active_list[i] = -1;
	}
	last_tick = (uint32_t)get_tick_ms();
}

GUI_Timer::~GUI_Timer() {
	// The slots' methods go with the table.
}

int GUI_Timer::get_tick_ms() {
	Time *time = Time::get_singleton();
	if (!time) {
		return 0;
	}
	return (int)(uint32_t)(time->get_ticks_usec() / (uint64_t)1000);
}

int GUI_Timer::create_timer(Method p_method, int p_interval_ms) {
	if (active_count >= MAX_TIMERS) {
		return -1;
	}
	for (int i = 0; i < MAX_TIMERS; i++) {
		TimerData &t = timers[i];
		if (t.active) {
			continue;
		}
		t.active = true;
		t.interval = clamped_interval(p_interval_ms);
		t.remaining = (uint32_t)t.interval;
		t.method = p_method;
		t.generation++;
		active_list[active_count++] = i;
		return i;
	}
	return -1;
}

void GUI_Timer::remove_timer(int p_timer) {
	for (int i = 0; i < active_count; i++) {
		if (active_list[i] != p_timer) {
			continue;
		}
		timers[p_timer].active = false;
		active_list[i] = active_list[active_count - 1];
		active_count--;
		return;
	}
}

int GUI_Timer::get_interval(int p_timer) {
	ERR_FAIL_INDEX_V(p_timer, MAX_TIMERS, -1);
	ERR_FAIL_COND_V(!timers[p_timer].active, -1);
	return timers[p_timer].interval;
}

void GUI_Timer::change_timer_interval(int p_timer, int p_interval_ms) {
	ERR_FAIL_INDEX(p_timer, MAX_TIMERS);
	ERR_FAIL_COND(!timers[p_timer].active);
	timers[p_timer].interval = clamped_interval(p_interval_ms);
}

void GUI_Timer::fire_due(int p_index, uint32_t p_elapsed) {
	TimerData &t = timers[p_index];
	uint32_t generation = t.generation;
	uint32_t a = p_elapsed;
	int fired = 0;
	while (a > 0 && t.active && t.generation == generation) {
		if (t.remaining > a) {
			t.remaining -= a;
			a = 0;
			break;
		}
		a -= t.remaining;
		t.remaining = (uint32_t)t.interval;
		if (++fired == MAX_FIRINGS_PER_POLL) {
			a %= (uint32_t)t.interval;
		}
		// A copy: the callback may remove this timer and reuse its slot.
		Method m = t.method;
		m.call();
	}
}

void GUI_Timer::poll() {
	// Callbacks run widget code that a script slot may delete the widget under.
	GUI::HandlerScope scope;
	uint32_t now = (uint32_t)get_tick_ms();
	uint32_t elapsed = now - last_tick;
	if (elapsed == 0) {
		return;
	}
	// Handed out before any callback runs: a poll made from a callback then
	// hands out only the time that passed since this one started.
	last_tick = now;
	// The count is read again at every step: callbacks add and remove timers.
	for (int i = 0; i < active_count; i++) {
		int idx = active_list[i];
		// The report spells the condition as written here.
		ERR_CONTINUE(idx<0 || idx>=MAX_TIMERS);
		TimerData &t = timers[idx];
		ERR_CONTINUE(!t.active);
		fire_due(idx, elapsed);
	}
}
