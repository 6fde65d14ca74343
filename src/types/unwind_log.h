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
// (the engine's calls into Lua, a script's pcall, xpcall and coroutine
// resume) takes the log's size before the call and, when the call failed,
// undoes what was entered after it, newest first, so the state is as it was
// before the call. A scope that ends normally does the same for entries
// left above its own (a protected call that did not undo, such as one of a
// library's own): state comes back at the latest when an outer scope ends.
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

public:
	// How many entries the log holds: a protected call's mark.
	static int size() { return count; }

	// Enters the value that p_target held before the scope changed it; the
	// answer is the scope's index, for pop.
	static int push(Undo p_undo, void *p_target, intptr_t p_value) {
		if (count == capacity && !grow()) {
			return -1; // (no memory: the scope still restores its state when it ends)
		}
		Entry &e = entries[count];
		e.undo = p_undo;
		e.target = p_target;
		e.value = p_value;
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
			target(p_target), old(p_target), index(UnwindLog::push(UnwindLog::restore<T>, &p_target, (intptr_t)p_target)) {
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
