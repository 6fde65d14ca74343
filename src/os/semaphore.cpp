// The semaphore factory.
#include "os/semaphore.h"

#include "types/typedefs.h"

// Hands creation to the driver's hook, or reports and returns null.
Semaphore *(*Semaphore::create_func)() = nullptr;

Semaphore *Semaphore::create() {
	ERR_FAIL_COND_V(!create_func, 0);
	return create_func();
}
