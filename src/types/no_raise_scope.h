// NoRaiseScope: marks the code that no script error may leave (a destructor, a noexcept function) for the script layer it calls into.
#ifndef NO_RAISE_SCOPE_H
#define NO_RAISE_SCOPE_H

// Opened by each destructor (or noexcept function) that may call into
// scripts, for the whole of its work: while one is open on the thread, the
// script layer makes every call through which a script error could be raised
// in a protected call of its own, and keeps the error for the running script
// instead. Outside one nothing changes (one test of a thread-local count).
// Needs no initialisation code and holds no memory, so any code may open it.
class NoRaiseScope {
	static inline thread_local int depth = 0;

public:
	NoRaiseScope() { depth++; }
	~NoRaiseScope() { depth--; }
	NoRaiseScope(const NoRaiseScope &) = delete;
	NoRaiseScope &operator=(const NoRaiseScope &) = delete;
	// True while a scope is open on this thread.
	static bool is_open() { return depth > 0; }

	// Closes the open scopes for its life: the code that opens it catches
	// every error of what runs meanwhile itself (a protected call).
	class Caught {
		int outer;

	public:
		Caught() :
				outer(depth) {
			if (outer) {
				depth = 0;
			}
		}
		~Caught() {
			if (outer) {
				depth = outer;
			}
		}
		Caught(const Caught &) = delete;
		Caught &operator=(const Caught &) = delete;
	};
};

#endif
