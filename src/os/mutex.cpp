// The mutex factory.
#include "os/mutex.h"

#include "types/typedefs.h"

// Creates mutexes through an installed driver function; without one, create returns null.
Mutex *(*Mutex::create_func)() = nullptr;

Mutex *Mutex::create() {
	ERR_FAIL_COND_V(!create_func, 0);
	return create_func();
}
