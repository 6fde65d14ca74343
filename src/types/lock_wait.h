// LockWait: one operation's wait for a database that another program holds locked, shared by every statement the operation makes.
#ifndef LOCK_WAIT_H
#define LOCK_WAIT_H

#include "types/unwind_log.h"

// An operation of the object store or of a database (a load by path, a save
// and the loads and statements inside it) holds one while it runs. The
// outermost scope of a thread opens the operation and nested ones join it: a
// client that meets a locked database adds its waits to the operation's, and
// gives up once the operation as a whole has waited the time allowed, however
// many statements it makes. Outside every scope each statement waits on its
// own. A Lua error that skips the scopes leaves no operation open (UnwindLog).
class LockWait {
	static inline thread_local int *running = nullptr; // the outermost scope's count

	int waited_ms = 0;
	UnwindSet<int *> scope;

public:
	LockWait() :
			scope(running, running ? running : &waited_ms) {}
	LockWait(const LockWait &) = delete;
	LockWait &operator=(const LockWait &) = delete;

	// What the running operation has waited so far, in ms, for the client to
	// add to; null outside every operation.
	static int *operation_waited_ms() { return running; }
};

#endif
