// The time service's singleton, and the services alive behind it.
#include "os/time.h"

Time *Time::singleton = nullptr;
uint32_t Time::changes = 0;

namespace {

// The services alive, oldest first: when the newest goes, the one made before
// it is the clock again (a test's stand-in clock hands back the process's).
// Services are made and destroyed on the main thread; past the room, a service
// simply is not remembered.
const int MAX_REMEMBERED = 16;
Time *alive[MAX_REMEMBERED];
int alive_count = 0;

void forget(Time *p_time) {
	for (int i = alive_count - 1; i >= 0; i--) {
		if (alive[i] == p_time) {
			for (int j = i; j < alive_count - 1; j++) {
				alive[j] = alive[j + 1];
			}
			alive_count--;
			return;
		}
	}
}

} // namespace

Time *Time::get_singleton() {
	return singleton;
}

Time::Time() {
	if (alive_count < MAX_REMEMBERED) {
		alive[alive_count++] = this;
	}
	singleton = this;
	changes++;
}

Time::~Time() {
	forget(this);
	// Leave no dangling singleton behind a destroyed service.
	if (singleton == this) {
		singleton = alive_count > 0 ? alive[alive_count - 1] : nullptr;
	}
	changes++;
}
