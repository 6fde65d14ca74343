// ScriptErrors: the count of errors of script code that the engine called and went on without, so that an operation can tell whether one happened while it ran.
#ifndef SCRIPT_ERRORS_H
#define SCRIPT_ERRORS_H

#include <stdint.h>

// The scripting bridge adds one each time script code that the engine called
// (a signal's slot, an override, a script instance's method, a creation
// function) fails and the engine goes on with its own or a neutral answer:
// the error was printed, or waits for the script that called into the
// engine, and the operation that called the script lacks what it would have
// given. An error that the script catches itself is not counted, nor a run
// whose failure the engine hands back to its caller as a status. Per thread:
// script code runs on the thread that calls it, so an operation on another
// thread never sees it.
class ScriptErrors {
	static inline thread_local uint64_t counted = 0;

public:
	static uint64_t count() { return counted; }
	// One error of script code that the engine called and went on without.
	static void add() { counted++; }

	// Whether an error was counted since the watch was made. A save makes one
	// when it starts: script code that it called and that failed gave it
	// less than the content it was asked to write.
	class Watch {
		uint64_t start;

	public:
		Watch() :
				start(counted) {}
		bool seen() const { return counted != start; }
	};

	// Script code that runs at a moment no operation chose (a garbage
	// collection's) belongs to none: the errors counted while one of these
	// lives are taken back when it ends. An operation that starts and ends
	// inside it still sees them.
	class Excluded {
		uint64_t outer;

		Excluded(const Excluded &) = delete;
		Excluded &operator=(const Excluded &) = delete;

	public:
		Excluded() :
				outer(counted) {}
		~Excluded() { counted = outer; }
	};
};

#endif
