// Milliseconds on a monotonic clock, for the bounded waiting loops of tests.
#ifndef TEST_SUPPORT_CLOCK_H
#define TEST_SUPPORT_CLOCK_H

#include <time.h>

namespace test_support {

inline long long now_msec() {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

} // namespace test_support

#endif
