// The per-thread log of what running scopes changed outside their frames: its growth, and the undo of what a longjmp skipped.
#include "types/unwind_log.h"

#include <pthread.h>
#include <stdlib.h>

namespace {

// The thread's stack, lowest address first: a target between its low end and
// a frame that is still running lies in a frame that is gone.
struct StackBounds {
	uintptr_t low = 0;
	uintptr_t high = 0;
	bool asked = false;
	bool known = false;
};

thread_local StackBounds bounds;

const uintptr_t UNKNOWN_DEPTH = (uintptr_t)64 << 20;

const StackBounds &thread_stack() {
	if (!bounds.asked) {
		bounds.asked = true;
		pthread_attr_t attr;
		if (pthread_getattr_np(pthread_self(), &attr) == 0) {
			void *base = nullptr;
			size_t size = 0;
			if (pthread_attr_getstack(&attr, &base, &size) == 0) {
				bounds.low = (uintptr_t)base;
				bounds.high = (uintptr_t)base + size;
				bounds.known = true;
			}
			pthread_attr_destroy(&attr);
		}
	}
	return bounds;
}

// The lowest address of the stack that holds p_frame: the thread's stack's
// low end, or as far below p_frame as a stack reaches.
uintptr_t stack_low(uintptr_t p_frame) {
	const StackBounds &stack = thread_stack();
	// (Without known bounds: a stack is never larger than this below a
	// running frame, and the thread's other memory lies elsewhere.)
	return stack.known ? stack.low : (p_frame > UNKNOWN_DEPTH ? p_frame - UNKNOWN_DEPTH : 0);
}

// Frees the thread's entries when it ends (made only once the log grows).
struct Release {
	void **block = nullptr;
	~Release() {
		if (block) {
			free(*block);
			*block = nullptr;
		}
	}
};

} // namespace

bool UnwindLog::grow() {
	static thread_local Release release;
	int more = capacity ? capacity * 2 : 64;
	Entry *grown = (Entry *)realloc(entries, (size_t)more * sizeof(Entry));
	if (!grown) {
		return false;
	}
	entries = grown;
	capacity = more;
	release.block = (void **)&entries;
	return true;
}

void UnwindLog::undo_down_to(int p_mark, const void *p_frame) {
	uintptr_t frame = (uintptr_t)p_frame;
	uintptr_t low = stack_low(frame);
	// (An undo may enter scopes of its own, a protected call into Lua: they
	// go above the entries still to undo.)
	for (int i = count - 1; i >= p_mark && i >= 0; i--) {
		const Entry e = entries[i];
		count = i;
		uintptr_t target = (uintptr_t)e.target;
		bool gone = target >= low && target < frame;
		if (!gone) {
			e.undo(e.target, e.value);
		}
	}
	if (count > p_mark) {
		count = p_mark < 0 ? 0 : p_mark;
	}
}

// Not inlined: its own frame lies below every frame still running, the one
// that makes the new scope included.
__attribute__((noinline)) void UnwindLog::undo_gone(uintptr_t p_scope) {
	uintptr_t below = (uintptr_t)__builtin_frame_address(0);
	uintptr_t low = stack_low(below);
	int mark = count;
	while (mark > 0) {
		uintptr_t scope = (uintptr_t)entries[mark - 1].scope;
		bool gone = (scope >= low && scope < below) || scope == p_scope;
		if (!gone) {
			break;
		}
		mark--;
	}
	if (mark < count) {
		// (Their targets below this frame were in frames that are gone too.)
		undo_down_to(mark, (const void *)below);
	}
}
