// LockedRead: a DVector read-locked for the life of the scope, whose lock also goes when a Lua error unwinds the scope.
#ifndef LOCKED_READ_H
#define LOCKED_READ_H

// For a walk over the elements that calls out (to script code, through an
// object's operations): an error raised there unwinds through the scope's
// destructor, so the block is never left locked.
template <class V>
class LockedRead {
	const V &vector;

public:
	explicit LockedRead(const V &p_vector) :
			vector(p_vector) {
		vector.read_lock();
	}
	~LockedRead() {
		vector.read_unlock();
	}
	LockedRead(const LockedRead &) = delete;
	LockedRead &operator=(const LockedRead &) = delete;
};

#endif
