// The time service's singleton.
#include "os/time.h"

Time *Time::singleton = nullptr;

Time *Time::get_singleton() {
	return singleton;
}

Time::Time() {
	singleton = this;
}

Time::~Time() {
	// Leave no dangling singleton behind a destroyed service.
	if (singleton == this) {
		singleton = nullptr;
	}
}
