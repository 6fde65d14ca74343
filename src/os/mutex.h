// The engine's mutual-exclusion lock, made by the driver installed at start-up.
#ifndef OS_MUTEX_H
#define OS_MUTEX_H

class Mutex {
protected:
	static Mutex *(*create_func)();

public:
	// Waits while another thread holds the mutex. The installed driver lets the
	// holder lock again; it is released after as many unlocks as locks.
	virtual void lock() = 0;
	virtual void unlock() = 0;
	// True when the mutex was taken without waiting.
	virtual bool try_lock() = 0;

	// A new mutex of the installed driver, owned by the caller (memdelete), or null.
	static Mutex *create();

	virtual ~Mutex() {}
};

#endif
