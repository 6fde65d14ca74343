// Shared state of the signal test helpers.
#include "types/signals/signals_test_support.h"

namespace signals_test {

std::vector<std::string> calls;
int CountedSlot::references_alive = 0;
int CountedSlot::copies_made = 0;

void SignalsFixture::SetUp() {
	pool = CountingPool::get();
	pool->fail_in = -1;
	live_at_start = pool->live;
	calls.clear();
	CountedSlot::references_alive = 0;
}

} // namespace signals_test
