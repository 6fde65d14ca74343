// LockedRead: a DVector read-locked for the life of the scope, whose lock also goes where a Lua error that skipped the scope is caught.
#ifndef LOCKED_READ_H
#define LOCKED_READ_H

#include <stdint.h>

#include "os/memory.h"
#include "types/unwind_log.h"

// For a walk over the elements that calls out (to script code, through an
// object's operations): the lock is logged in the thread's UnwindLog, so an
// error that longjmps over the walk does not leave the block locked.
template <class V>
class LockedRead {
	const V &vector;
	int logged;

	// The handle, in the log's target (its record) and value (the rest).
	static intptr_t rest_of(const MID &p_mid) {
		return (intptr_t)(((uint64_t)(uint16_t)p_mid._pool_index << 32) | p_mid._check);
	}
	static void undo(void *p_item, intptr_t p_rest) {
		uint64_t rest = (uint64_t)p_rest;
		Memory::unlock(MID((int16_t)(uint16_t)(rest >> 32), (uint32_t)rest, p_item));
	}

public:
	explicit LockedRead(const V &p_vector) :
			vector(p_vector), logged(-1) {
		UnwindLog::enter(this);
		MID mid = vector.get_mid();
		vector.read_lock();
		if (!mid.is_null()) {
			logged = UnwindLog::push(undo, mid._item, rest_of(mid), this);
		}
	}
	~LockedRead() {
		if (logged >= 0) {
			UnwindLog::pop(logged, this);
		}
		vector.read_unlock();
	}
	LockedRead(const LockedRead &) = delete;
	LockedRead &operator=(const LockedRead &) = delete;
};

#endif
