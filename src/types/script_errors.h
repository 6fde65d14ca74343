// ScriptErrors: the count of errors of script code that the engine called, printed and dropped, and the errors that wait to go back to script code, so that an operation can tell whether one happened while it ran.
#ifndef SCRIPT_ERRORS_H
#define SCRIPT_ERRORS_H

#include <stdint.h>

#include "types/error_list.h"
#include "types/save_load_state.h"

// The scripting bridge adds one each time it drops an error of script code
// that the engine called (a signal's slot, an override, a script instance's
// method, a creation function): the error was printed, the engine went on
// with its own or a neutral answer, and no script code will see it. The
// operation that called the script lacks what it would have given.
//
// An error handed back to the script code that called into the engine (an
// override's error, raised in that code when the engine returns to it) is
// not counted: the script may catch it, and one it does not catch fails the
// script code itself, which is counted where the engine drops that failure.
// Until it is handed back it waits, and an operation that runs meanwhile
// sees it: the override gave that operation nothing. Nor is a run counted
// whose failure the engine hands back to its caller as a status (a script's
// load), nor a save's or a load's errors once it answered a failure.
//
// Per thread: script code runs on the thread that calls it, so an operation
// on another thread never sees it.
class ScriptErrors {
	static inline thread_local uint64_t counted = 0;
	// Each waiting error has a serial, newer ones higher. Waiting errors
	// nest as the script calls they wait for do, so the newest one that
	// still waits tells whether any began after a watch was made.
	static inline thread_local uint64_t last_serial = 0;
	static inline thread_local uint64_t newest_waiting = 0; // 0: none waits
	static inline bool (*waits_check)() = nullptr; // the bridge's
	static inline thread_local uint64_t cut_short = 0;

public:
	static uint64_t count() { return counted; }
	// One error of script code that the engine called and dropped.
	static void add() { counted++; }

	// How many calls of script code that the engine made failed at Lua's
	// limit of nested C calls ("C stack overflow"): made where more levels
	// are left, the same call may answer. An operation that went on with a
	// neutral answer from one (a layout) does it again at its next chance.
	static uint64_t cut_short_count() { return cut_short; }
	static void add_cut_short() { cut_short++; }

	// True when an error of script code that the engine called waits to go
	// back to the script code running now (the bridge tells; false without
	// one). The engine call that this code made has then failed, whatever it
	// does next: an operation stops asking script code for more.
	static bool waits() { return waits_check && waits_check(); }
	static void set_waits_check(bool (*p_check)()) { waits_check = p_check; }

	// The serial of a new error that waits to go back to script code.
	static uint64_t next_serial() { return ++last_serial; }
	// The serial of the newest error that still waits (0: none), kept by
	// the bridge as errors wait, are handed back or are dropped.
	static void set_newest_waiting(uint64_t p_serial) { newest_waiting = p_serial; }

	// Whether an error was counted, or began to wait and still waits, since
	// the watch was made. A save makes one when it starts: script code that
	// it called and that failed gave it less than the content it was asked
	// to write.
	class Watch {
	protected:
		uint64_t start;
		uint64_t serials;

	public:
		Watch() :
				start(counted), serials(last_serial) {}
		bool seen() const { return counted != start || newest_waiting > serials; }
	};

	// The watch of a save, or of a load, from its start to its answer. One
	// that answers a failure takes back the errors counted while it ran: its
	// caller has the failure as the answer, so an operation whose script
	// code called it (a save or a load inside a slot or a getter of another
	// save or load) lacks nothing by them. Every way out of the operation
	// but an answer of OK given through answer() is a failure. One that is
	// part of another save or load of its thread's state (SaveLoadState: a
	// load of a stored reference, the reads of a save's values) leaves them
	// to that one, which may have gone on without what it gave.
	class Save : public Watch {
		bool succeeded = false;
		bool outermost;

		Save(const Save &) = delete;
		Save &operator=(const Save &) = delete;

	public:
		Save() :
				outermost(SaveLoadState::begin_operation()) {
			SaveLoadState::Walks &state = SaveLoadState::current();
			if (state.operations == 1) {
				state.errors_at_start = start;
				state.serials_at_start = serials;
			}
		}
		~Save() {
			SaveLoadState::end_operation();
			if (!succeeded && outermost) {
				counted = start;
			}
		}
		// The operation's answer, passed through.
		Error answer(Error p_error) {
			succeeded = p_error == OK;
			return p_error;
		}
	};
	using Load = Save;

	// Whether script code that the running save or load of this thread's
	// state called has failed since the first of them began (false when none
	// runs). Such an operation has failed already: it calls no more script
	// code (getters, the objects' dependencies), or code that saves the same
	// object again in each call would double at each level.
	static bool operation_failed() {
		const SaveLoadState::Walks &state = SaveLoadState::current();
		return state.operations > 0 && (counted != state.errors_at_start || newest_waiting > state.serials_at_start);
	}

	// Whether the running operation asks no more of script code: script code
	// that it called has failed (operation_failed), or an error waits for the
	// script code that called the engine (waits). Either way the call has
	// failed already, and code that calls the engine again in each call it is
	// asked would recur once more for each.
	static bool stop_asking() { return waits() || operation_failed(); }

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
