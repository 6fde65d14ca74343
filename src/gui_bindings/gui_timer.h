// GUI_Timer: the toolkit's timer service over the engine clock, a fixed table of timers that fire from poll().
#ifndef GUI_BINDINGS_GUI_TIMER_H
#define GUI_BINDINGS_GUI_TIMER_H

#include <stdint.h>

#include "gui/base/timer.h"

class GUI_Timer : public GUI::Timer {
public:
	enum {
		MAX_TIMERS = 2048,
		// How often one timer may fire in one poll before the rest of a long
		// stall is dropped (its phase kept), so that a short interval cannot
		// keep poll busy for minutes after the program was held up.
		MAX_FIRINGS_PER_POLL = 1024,
	};

private:
	struct TimerData {
		Method method;
		int interval = 0;
		uint32_t remaining = 0;
		bool active = false;
		// Counts the slot's creations, so that a firing whose callback removed
		// the timer and made a new one in the same slot stops at once.
		uint32_t generation = 0;
	};

	TimerData timers[MAX_TIMERS];
	int active_list[MAX_TIMERS];
	int active_count = 0;
	uint32_t last_tick = 0;

	void fire_due(int p_index, uint32_t p_elapsed);

public:
	// Intervals below 1 ms are taken as 1 ms.
	int create_timer(Method p_method, int p_interval_ms) override;
	void remove_timer(int p_timer) override;
	int get_interval(int p_timer) override;
	void change_timer_interval(int p_timer, int p_interval_ms) override;
	// The engine clock in milliseconds, cut to 32 bits; 0 without a time service.
	int get_tick_ms() override;
	// Fires every timer whose interval has run out since the last poll, as
	// often as it fits, in the order the timers were created.
	void poll();

	GUI_Timer();
	~GUI_Timer() override;
};

#endif
