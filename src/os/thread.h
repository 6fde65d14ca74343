// The engine's threads: a Method run once on a new thread, joined with wait_to_finish.
#ifndef OS_THREAD_H
#define OS_THREAD_H

#include <stdint.h>

#include "types/signals/method.h"

// The caller owns a created thread and deletes it (memdelete) after
// wait_to_finish. Each call may be made from any thread.
class Thread {
public:
	enum Priority {
		PRIORITY_HIGH,
		PRIORITY_NORMAL,
		PRIORITY_LOW,
	};

	struct Settings {
		int priority = PRIORITY_NORMAL;
	};

	typedef Thread *(*CreateFunc)(const Method &p_method, const Settings &p_settings);
	typedef void (*WaitToFinishFunc)(Thread *p_thread);
	typedef uint32_t (*GetThreadIDFunc)();

protected:
	// Set once at start-up by the driver's set_as_default.
	static CreateFunc create_func;
	static WaitToFinishFunc wait_to_finish_func;
	static GetThreadIDFunc get_thread_ID_func;

public:
	// Starts a thread that calls its own copy of the method once and ends when
	// it returns; the caller's method may go away at once. Null without a
	// driver (no report) or when the system cannot start a thread.
	static Thread *create(const Method &p_method);
	static Thread *create(const Method &p_method, const Settings &p_settings);
	// Waits until the thread has ended; returns at once without a driver.
	static void wait_to_finish(Thread *p_thread);
	// The calling thread's ID; 0 without a driver.
	static uint32_t get_thread_ID();

	Thread() {}
	virtual ~Thread() {}
};

#endif
