// The engine's counting semaphore, made by the driver installed at start-up.
#ifndef OS_SEMAPHORE_H
#define OS_SEMAPHORE_H

#include "types/error_list.h"

// Failures come back as Error values; nothing is reported.
class Semaphore {
protected:
	static Semaphore *(*create_func)();

public:
	// Waits until the value is above 0 and lowers it by one.
	virtual Error wait() = 0;
	// Lowers the value when above 0; ERR_TIMEOUT instead of waiting.
	virtual Error try_wait() = 0;
	// As wait, giving up with ERR_TIMEOUT after the time.
	virtual Error wait_with_timeout(int p_msec) = 0;
	// Raises the value by one, waking one waiter.
	virtual Error post() = 0;
	virtual int get() const = 0;

	// A new semaphore of value 0 from the installed driver, owned by the caller, or null.
	static Semaphore *create();

	virtual ~Semaphore() {}
};

#endif
