// UnwindLog: what the scopes running on a thread changed outside their own frames, so that a Lua error that longjmps over them (running no destructor) is undone where it is caught.
#ifndef UNWIND_LOG_H
#define UNWIND_LOG_H

#include <stdint.h>

// A scope that changes state outside its frame (a guard stack's head, a
// nesting count, the running save's state) enters the value it replaced
// here, and takes the entry off when it ends. A Lua error raised inside a
// Lua API call that engine code makes unwinds by longjmp to the nearest
// protected call and runs no destructor: the scopes it skipped leave their
// entries behind. Every protected call through which engine frames can run
// (the engine's calls into Lua and loads, a script's pcall, xpcall, coroutine
// resume and wrap, load, loadstring and loadfile, whose parser catches too)
// takes the log's size before the call and, once it returns, undoes what was
// entered after it, newest first, so the state is as it was before the call.
// A scope that ends normally does the same for entries left above its own.
//
// A protected call that is not ours undoes nothing (one the host program
// makes itself): so a scope that starts first undoes the entries of scopes
// that are gone, as no scope may start on top of them, and so does code that
// reads what scopes change without a scope of its own (a guard stack's has,
// the running save's state). A scope is known to be gone when its object lies
// deeper in the C stack than the frame that starts the new one or reads (the
// catcher took the frames below it; every coroutine runs on the one C stack),
// or where the new scope's object now is (two scopes alive at once never
// share an address). Each entry names its scope's object for this, and each
// scope calls enter before it reads what it changes. (A catcher whose code
// goes on deeper than the frames it took, before any scope starts or reads,
// would meet them unknown: hence every catcher that scripts reach is ours.)
//
// Entries whose target lay in a frame that is gone (a stack kept on a
// frame, the state of a scope inside the call) are dropped, not undone.
//
// Per thread. Constant-initialised and trivially destroyed, as the guard
// stacks are; the entries live in a block of the heap that grows as scopes
// nest and is kept for the thread's life.
class UnwindLog {
public:
	// Puts p_value back into p_target.
	typedef void (*Undo)(void *p_target, intptr_t p_value);

private:
	struct Entry {
		Undo undo;
		void *target;
		intptr_t value;
		const void *scope; // the object of the scope that entered it
	};

	static inline thread_local Entry *entries = nullptr;
	static inline thread_local int count = 0;
	static inline thread_local int capacity = 0;

	// False when the heap has no room for more entries.
	static bool grow();
	static void undo_nothing(void *, intptr_t) {}
	// Undoes the entries from the newest down to p_mark, those of targets in
	// frames below p_frame excepted.
	static void undo_down_to(int p_mark, const void *p_frame);
	// Undoes the newest entries whose scopes are gone, before the scope whose
	// object is p_scope enters its own.
	static void undo_gone(uintptr_t p_scope);

public:
	// How many entries the log holds: a protected call's mark.
	static int size() { return count; }

	// The scope whose object is p_scope starts: called first, before it reads
	// the state it will change. Entries of scopes that are gone are undone.
	// Cheap where the newest entry is a live scope's (one compare).
	static void enter(const void *p_scope) {
		// (A live scope entered before lies above the new one in the C stack,
		// or in its frame: only a newest entry at or below its object may be
		// a gone scope's.)
		if (count > 0 && (uintptr_t)entries[count - 1].scope <= (uintptr_t)p_scope) {
			undo_gone((uintptr_t)p_scope);
		}
	}

	// For code that reads what scopes change (a guard stack's head, a
	// running state) without starting a scope: the entries of scopes that
	// are gone are undone first, as enter does.
	static void settle() {
		char here = 0;
		enter(&here);
	}

	// Enters the value that p_target held before the scope changed it; the
	// answer is the scope's index, for pop. p_scope is the scope's object
	// (what it passes to pop and gave enter), on the frame of the function
	// that makes it; no other entry of the log may name it while this one is in.
	static int push(Undo p_undo, void *p_target, intptr_t p_value, const void *p_scope) {
		if (count == capacity && !grow()) {
			return -1; // (no memory: the scope still restores its state when it ends)
		}
		Entry &e = entries[count];
		e.undo = p_undo;
		e.target = p_target;
		e.value = p_value;
		e.scope = p_scope;
		return count++;
	}

	// The scope at p_index, whose frame is p_frame, ended normally: its entry
	// goes (the scope restored its state itself), and so do any left above it
	// by scopes an error skipped, undone first.
	static void pop(int p_index, const void *p_frame) {
		if (p_index < 0) {
			return; // the scope found no room for its entry: it has none to take off
		}
		if (count > p_index + 1) {
			undo_down_to(p_index + 1, p_frame);
		}
		if (count > p_index) {
			count = p_index;
		}
	}

	// The scope at p_index can no longer be undone (what it would put back
	// is gone, as a signal destroyed while it emits): its entry stays until
	// the scope ends, and an undo that reaches it does nothing.
	static void cancel(int p_index) {
		if (p_index >= 0 && p_index < count) {
			entries[p_index].undo = &undo_nothing;
		}
	}

	// After a protected call that failed, made from the frame p_frame when the
	// log held p_mark entries: every scope entered since is gone, and what it
	// changed is put back.
	static void unwind_to(int p_mark, const void *p_frame) {
		if (count > p_mark) {
			undo_down_to(p_mark, p_frame);
		}
	}

	// The undo of a plain value of type T.
	template <class T>
	static void restore(void *p_target, intptr_t p_value) {
		*static_cast<T *>(p_target) = (T)p_value;
	}
};

// Sets a variable for the life of the scope, and puts its old value back at
// the scope's end, or where an error that skipped the scope is caught.
template <class T>
class UnwindSet {
	T &target;
	T old;
	int index;

public:
	UnwindSet(T &p_target, T p_value) :
			target((UnwindLog::enter(this), p_target)), old(p_target), index(UnwindLog::push(UnwindLog::restore<T>, &p_target, (intptr_t)old, this)) {
		target = p_value;
	}
	~UnwindSet() {
		UnwindLog::pop(index, this);
		target = old;
	}
	UnwindSet(const UnwindSet &) = delete;
	UnwindSet &operator=(const UnwindSet &) = delete;
};

#endif
