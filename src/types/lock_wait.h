// LockWait: one operation's wait for a database that another program holds locked, shared by every statement the operation makes.
#ifndef LOCK_WAIT_H
#define LOCK_WAIT_H

// An operation of the object store or of a database (a load by path, a save
// and the loads and statements inside it) holds one while it runs. The
// outermost scope of a thread opens the operation and nested ones join it: a
// client that meets a locked database adds its waits to the operation's, and
// gives up once the operation as a whole has waited the time allowed, however
// many statements it makes. Outside every scope each statement waits on its
// own. A Lua error that unwinds the outermost scope ends the operation as
// the scope's destructor runs.
class LockWait {
	static inline thread_local bool running = false; // an outermost scope stands
	static inline thread_local int waited = 0; // what its operation has waited, in ms
	static inline thread_local unsigned long gave_up = 0; // statements of this thread that gave up waiting

	bool owns;

public:
	LockWait() :
			owns(!running) {
		if (owns) {
			running = true;
			waited = 0;
		}
	}
	~LockWait() {
		if (owns) {
			running = false;
		}
	}
	LockWait(const LockWait &) = delete;
	LockWait &operator=(const LockWait &) = delete;

	// What the running operation has waited so far, in ms, for the client to
	// add to; null outside every operation.
	static int *operation_waited_ms() { return running ? &waited : nullptr; }
	// The client counts each statement that gives up on a database still
	// locked past the time allowed. A caller compares the count before and
	// after a lookup to tell a lock from any other failure of it, which the
	// databases answer with the same error.
	static void count_gave_up() { gave_up++; }
	static unsigned long gave_up_count() { return gave_up; }
};

#endif
