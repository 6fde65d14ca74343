// LockedWrite: a DVector write-locked for the life of the scope, whose lock also goes when a Lua error unwinds the scope.
#ifndef LOCKED_WRITE_H
#define LOCKED_WRITE_H

// For a fill of the elements that calls out while the block is locked (a
// script's stream or reader, whose every read is script code): an error
// raised there unwinds through the destructor, so the block is never left
// locked (a locked block is never freed, nor resized again).
template <class V>
class LockedWrite {
	V &vector;

public:
	explicit LockedWrite(V &p_vector) :
			vector(p_vector) {
		vector.write_lock();
	}
	~LockedWrite() {
		vector.write_unlock();
	}
	LockedWrite(const LockedWrite &) = delete;
	LockedWrite &operator=(const LockedWrite &) = delete;
};

#endif
