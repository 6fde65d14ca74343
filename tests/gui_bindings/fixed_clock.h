// The engine clock of the GUI timer tests: still, in milliseconds counted from 0.
#ifndef TESTS_GUI_BINDINGS_FIXED_CLOCK_H
#define TESTS_GUI_BINDINGS_FIXED_CLOCK_H

#include "support/fake_time.h"

struct FixedClock : test_support::FakeTime {
	FixedClock() { ticks = 0; }
	void set_ms(uint64_t p_ms) { ticks = p_ms * 1000; }
};

#endif
