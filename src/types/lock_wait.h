// LockWait: one operation's wait for a database that another program holds locked, shared by every statement the operation makes.
#ifndef LOCK_WAIT_H
#define LOCK_WAIT_H

#include <stdint.h>

#include "types/unwind_log.h"

// An operation of the object store or of a database (a load by path, a save
// and the loads and statements inside it) holds one while it runs. The
// outermost scope of a thread opens the operation and nested ones join it: a
// client that meets a locked database adds its waits to the operation's, and
// gives up once the operation as a whole has waited the time allowed, however
// many statements it makes. Outside every scope each statement waits on its
// own.
//
// A Lua error that longjmps over the scopes runs no destructor: where the
// error is caught, the log ends the operation (UnwindLog). A protected call
// that does not undo the log (a library's own) leaves it to the address:
// the outermost scope is known by its frame, so one that an error skipped
// counts as ended once it is asked about from above the frame it lay in (the
// stack grows down; coroutines run on the one C stack). Nothing points into
// a frame.
class LockWait {
	static inline thread_local uintptr_t outermost = 0; // the outermost scope's address; 0: none
	static inline thread_local int waited = 0; // what its operation has waited, in ms

	bool owns;
	int logged = -1;

	// True while the outermost scope's frame stands, as a frame below the
	// caller's sees it: a scope whose frame lies below that one is gone.
	__attribute__((noinline)) static bool running() {
		UnwindLog::settle();
		volatile char here = 0;
		if (outermost != 0 && outermost < (uintptr_t)&here) {
			outermost = 0; // skipped by an error that nothing undid
		}
		return outermost != 0;
	}

public:
	LockWait() :
			owns((UnwindLog::enter(this), !running())) {
		if (owns) {
			logged = UnwindLog::push(UnwindLog::restore<uintptr_t>, &outermost, 0, this);
			outermost = (uintptr_t)this;
			waited = 0;
		}
	}
	~LockWait() {
		if (owns) {
			UnwindLog::pop(logged, this);
			outermost = 0;
		}
	}
	LockWait(const LockWait &) = delete;
	LockWait &operator=(const LockWait &) = delete;

	// What the running operation has waited so far, in ms, for the client to
	// add to; null outside every operation.
	static int *operation_waited_ms() { return running() ? &waited : nullptr; }
};

#endif
