// PoolAllocator: movable pieces of one fixed memory block, addressed by id and compacted when the free space is fragmented.
#ifndef POOL_ALLOCATOR_H
#define POOL_ALLOCATOR_H

#include <stdint.h>

#include "types/error_list.h"

// An id is the entry number shifted left by 8 bits, or-ed with an 8-bit check
// that catches ids of freed pieces (by chance an id reused after exactly a
// multiple of 256 allocations on the same entry is accepted again).
//
// Without locking, the address of a piece is valid only until the next alloc,
// which may compact. With locking, a piece must be locked to obtain its
// address; a locked piece is never moved, and its address stays valid until
// it is unlocked. Nothing is allocated after construction.
//
// Takes no lock itself: every operation on the tables runs between mt_lock()
// and mt_unlock(), which are empty here so that a subclass can add a mutex.
class PoolAllocator {
public:
	typedef int ID;

	enum {
		POOL_ALLOCATOR_INVALID_ID = -1,
	};

private:
	struct Entry {
		int32_t pos = 0; // from the start of the pool
		int32_t len = 0; // as asked for; 0 marks a free entry
		int32_t lock = 0;
		int32_t check = 0;
	};

	Entry *entry_array = nullptr;
	// The first entry_count hold the entry numbers of the live pieces, by position.
	int *entry_indices = nullptr;
	int entry_max = 0;
	int entry_count = 0;

	uint8_t *pool = nullptr;
	void *mem_ptr = nullptr; // the block allocated here, null for the caller's memory
	int pool_size = 0;
	int free_mem = 0; // bytes not taken by live pieces, each rounded up to align
	uint32_t check_count = 0;
	int align = 1;
	bool needs_locking = false;

	// Calls mt_unlock() on every way out of a public operation.
	struct MtGuard {
		const PoolAllocator *allocator;
		explicit MtGuard(const PoolAllocator *p_allocator) :
				allocator(p_allocator) { allocator->mt_lock(); }
		~MtGuard() { allocator->mt_unlock(); }
	};

	void setup(uint8_t *p_pool, int p_size, bool p_needs_locking, int p_max_entries);
	int aligned(int p_size) const;
	// The entry of a valid id, or null after the validation report.
	Entry *get_entry(ID p_id);
	const Entry *get_entry(ID p_id) const;
	// The list position where a piece of p_size rounded bytes fits first in
	// address order, or -1.
	int find_hole(int p_size) const;
	void compact();
	ID make_id(int p_entry) const;

protected:
	virtual void mt_lock() const {}
	virtual void mt_unlock() const {}

public:
	// Manages memory the caller owns (and keeps alive).
	PoolAllocator(void *p_mem, int p_size, bool p_needs_locking, int p_max_entries);
	// Allocates p_size bytes itself.
	PoolAllocator(int p_size, bool p_needs_locking, int p_max_entries);
	// Allocates p_size bytes itself at an address that is a multiple of
	// p_align; piece sizes and positions are rounded up to it.
	PoolAllocator(int p_align, int p_size, bool p_needs_locking, int p_max_entries);
	// A constructor that reported a failure leaves an allocator without a pool
	// that refuses every allocation.
	virtual ~PoolAllocator();

	PoolAllocator(const PoolAllocator &) = delete;
	PoolAllocator &operator=(const PoolAllocator &) = delete;

	// A new piece of p_size bytes (contents unspecified), or POOL_ALLOCATOR_INVALID_ID.
	ID alloc(int p_size);
	// Releases an unlocked piece.
	void free(ID p_id);
	// Without locking OK at once; with locking adds one to the piece's lock
	// count, or ERR_INVALID_PARAMETER for an invalid id.
	Error lock(ID p_id);
	void unlock(ID p_id);
	// The piece's address (see the class comment for how long it holds), or null.
	void *get(ID p_id);
	const void *get(ID p_id) const;
	// The size asked for (not rounded), 0 for an invalid id.
	int get_size(ID p_id) const;
	int get_free_mem() const { return free_mem; }
	// Not supported: ERR_UNAVAILABLE.
	Error resize(ID p_id, int p_new_size);
};

#endif
