// RunningOperation: marks an object while the engine runs one of its operations, so that a script called from inside it cannot delete it.
#ifndef RUNNING_OPERATION_H
#define RUNNING_OPERATION_H

#include "types/reentry_guard.h"

#include <type_traits>

// An operation that calls out (to a script, a signal's slots, a body's
// overrides) holds one for the object it runs on; a delete of that object
// asks runs() and is refused while the answer is true. Guards nest as scopes
// do. One stack per thread: the marks live in the guards, so nothing is
// allocated and nothing outlives the operation.
class RunningOperation {
	ReentryGuard<const void *> guard;

	static ReentryStack<const void *> &running() {
		static thread_local ReentryStack<const void *> stack;
		return stack;
	}

public:
	// The address an object is known by, whichever of its classes' pointers
	// is given: a polymorphic object by its most derived one.
	template <class T>
	static const void *key_of(const T *p_object) {
		if constexpr (std::is_polymorphic<T>::value) {
			return p_object ? dynamic_cast<const void *>(p_object) : nullptr;
		} else {
			return p_object;
		}
	}

	// True while an operation of the object runs (false for null).
	template <class T>
	static bool runs(const T *p_object) {
		const void *key = key_of(p_object);
		return key && running().has(key);
	}

	// Marks the object (null marks nothing) for the life of the guard; the
	// object must be fully made (its most derived class is asked for).
	template <class T>
	explicit RunningOperation(const T *p_object) :
			guard(running(), key_of(p_object)) {}

	RunningOperation(const RunningOperation &) = delete;
	RunningOperation &operator=(const RunningOperation &) = delete;
};

#endif
