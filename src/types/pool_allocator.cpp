// PoolAllocator: first-fit placement in address order, compaction by moving unlocked pieces down, id validation.
#include "types/pool_allocator.h"

#include <stddef.h>

#include "os/memory.h"
#include "types/image/image.h"
#include "types/typedefs.h"

// Hands out pieces of one fixed memory block under integer ids. entry_array holds each piece's
// position, length, lock count and check value, while entry_indices lists the live entries in
// address order, which placement, compaction and removal rely on. alloc takes the first gap that
// fits and compacts only when none does, so the address of an unlocked piece can change at any
// alloc. With needs_locking set, callers lock an id, get its address, use it and then unlock;
// without it, lock and unlock do nothing.
void PoolAllocator::setup(uint8_t *p_pool, int p_size, bool p_needs_locking, int p_max_entries) {
	needs_locking = p_needs_locking;
	entry_array = memnew_arr_template<Entry>((uint32_t)(p_max_entries > 0 ? p_max_entries : 0), "");
	entry_indices = memnew_arr_template<int>((uint32_t)(p_max_entries > 0 ? p_max_entries : 0), "");
	if (!entry_array || !entry_indices) {
		// No tables (a count below 1, or no memory): refuse every piece.
		return;
	}
	entry_max = p_max_entries;
	entry_count = 0;
	check_count = 0;
	pool = p_pool;
	pool_size = p_size;
	free_mem = p_size;
}

PoolAllocator::PoolAllocator(void *p_mem, int p_size, bool p_needs_locking, int p_max_entries) {
	setup((uint8_t *)p_mem, p_size, p_needs_locking, p_max_entries);
}

PoolAllocator::PoolAllocator(int p_size, bool p_needs_locking, int p_max_entries) {
	mem_ptr = Memory::alloc_static((uint32_t)p_size, "PoolAllocator()");
	ERR_FAIL_COND(!mem_ptr);
	setup((uint8_t *)mem_ptr, p_size, p_needs_locking, p_max_entries);
}

// Allocates p_align bytes more than the pool needs, so that the pool can start at an aligned
// address and still have p_size bytes behind it.
PoolAllocator::PoolAllocator(int p_align, int p_size, bool p_needs_locking, int p_max_entries) {
	ERR_FAIL_COND(p_align<1);
	mem_ptr = Memory::alloc_static((uint32_t)p_align + (uint32_t)p_size, "PoolAllocator()");
	ERR_FAIL_COND(!mem_ptr);
	// The first multiple of the alignment in the block: at most p_align - 1 bytes in.
	uintptr_t address = (uintptr_t)mem_ptr;
	// The outer remainder turns a full step into none: with p_align 16, an address 4 past a
	// multiple skips 12 bytes, and one on a multiple skips 16 % 16 = 0.
	uintptr_t skip = ((uintptr_t)p_align - address % (uintptr_t)p_align) % (uintptr_t)p_align;
	align = p_align;
	setup((uint8_t *)mem_ptr + skip, p_size, p_needs_locking, p_max_entries);
}

PoolAllocator::~PoolAllocator() {
	if (mem_ptr) {
		Memory::free_static(mem_ptr);
	}
	if (entry_array) {
		memdelete_arr(entry_array);
	}
	if (entry_indices) {
		memdelete_arr(entry_indices);
	}
}

// Rounds up to a multiple of align: with align 16, a size of 20 leaves 4 over and becomes 20 + 16
// - 4 = 32.
int PoolAllocator::aligned(int p_size) const {
	int rem = p_size % align;
	if (rem == 0) {
		return p_size;
	}
	return p_size + align - rem;
}

// The check value fills the low 8 bits: entry 3 with check 5 gives 3 * 256 + 5 = 773, which
// get_entry splits again.
PoolAllocator::ID PoolAllocator::make_id(int p_entry) const {
	// Shifted unsigned: a large entry number must not overflow a signed shift.
	return (ID)(((uint32_t)p_entry << 8) | ((uint32_t)entry_array[p_entry].check & 0xFF));
}

const PoolAllocator::Entry *PoolAllocator::get_entry(ID p_id) const {
	// An arithmetic shift keeps a negative id negative.
	int entry = p_id < 0 ? -1 : (p_id >> 8);
	int check = p_id & 0xFF;
	ERR_FAIL_INDEX_V(entry, entry_max, __null);
	ERR_FAIL_COND_V(entry_array[entry].check!=check, __null);
	// A freed entry has check 0, which an old id may carry too, so only the length of 0 tells that
	// it is free.
	ERR_FAIL_COND_V(entry_array[entry].len==0, __null);
	return &entry_array[entry];
}

PoolAllocator::Entry *PoolAllocator::get_entry(ID p_id) {
	return const_cast<Entry *>(static_cast<const PoolAllocator *>(this)->get_entry(p_id));
}

// Returns the index in entry_indices at which the new piece belongs, not an address; alloc derives
// the position from the piece before it. -1 means that no single gap is large enough.
int PoolAllocator::find_hole(int p_size) const {
	if (entry_count > 0 && p_size <= entry_array[entry_indices[0]].pos) {
		return 0;
	}
	int prev_end = 0;
	for (int i = 0; i < entry_count; i++) {
		const Entry &e = entry_array[entry_indices[i]];
		if (i > 0 && e.pos - prev_end >= p_size) {
			return i;
		}
		prev_end = e.pos + aligned(e.len);
	}
	if (pool_size - prev_end >= p_size) {
		return entry_count;
	}
	return -1;
}

void PoolAllocator::compact() {
	int running = 0;
	for (int i = 0; i < entry_count; i++) {
		Entry &e = entry_array[entry_indices[i]];
		// A locked piece stays put because a caller may hold its address; packing resumes behind
		// it, so a gap before it can remain.
		if (e.pos > running && e.lock == 0) {
			movemem_system(pool + running, pool + e.pos, aligned(e.len));
			e.pos = running;
		}
		running = e.pos + aligned(e.len);
	}
}

PoolAllocator::ID PoolAllocator::alloc(int p_size) {
	ERR_FAIL_COND_V(p_size<1, POOL_ALLOCATOR_INVALID_ID);
	ERR_FAIL_COND_V(p_size>free_mem, POOL_ALLOCATOR_INVALID_ID);

	MtGuard guard(this);
	if (entry_count == entry_max) {
		ERR_PRINT("entry_count==entry_max");
		return POOL_ALLOCATOR_INVALID_ID;
	}

	int size_to_alloc = aligned(p_size);
	int hole = find_hole(size_to_alloc);
	if (hole < 0) {
		compact();
		hole = find_hole(size_to_alloc);
	}
	if (hole < 0) {
		ERR_PRINT("memory can't be compacted further");
		return POOL_ALLOCATOR_INVALID_ID;
	}

	// Below entry_max live pieces a free entry always exists.
	int entry = -1;
	for (int i = 0; i < entry_max; i++) {
		if (entry_array[i].len == 0) {
			entry = i;
			break;
		}
	}
	bool found_free_entry = entry >= 0;
	ERR_FAIL_COND_V(!found_free_entry, POOL_ALLOCATOR_INVALID_ID);

	for (int i = entry_count; i > hole; i--) {
		entry_indices[i] = entry_indices[i - 1];
	}
	entry_indices[hole] = entry;
	entry_count++;

	Entry &e = entry_array[entry];
	// len keeps the requested size, which get_size returns, while free_mem and the positions count
	// the rounded one.
	e.len = p_size;
	if (hole == 0) {
		e.pos = 0;
	} else {
		const Entry &prev = entry_array[entry_indices[hole - 1]];
		e.pos = prev.pos + aligned(prev.len);
	}
	e.lock = 0;
	// Successive allocations get different check values, repeating every 256, so that get_entry
	// can tell an old id from the entry's present one.
	e.check = (int32_t)(check_count % 256);
	check_count++;
	free_mem -= size_to_alloc;

	return make_id(entry);
}

void PoolAllocator::free(ID p_id) {
	MtGuard guard(this);
	Entry *e = get_entry(p_id);
	if (!e) {
		ERR_PRINT("!e");
		return;
	}
	if (e->lock) {
		ERR_PRINT("e->lock");
		return;
	}

	int entry = (int)(e - entry_array);
	int index = -1;
	for (int i = 0; i < entry_count; i++) {
		if (entry_indices[i] == entry) {
			index = i;
			break;
		}
	}
	bool index_found = index >= 0;
	ERR_FAIL_COND(!index_found);

	for (int i = index; i < entry_count - 1; i++) {
		entry_indices[i] = entry_indices[i + 1];
	}
	entry_count--;
	// Uses the length, so it must run before len is cleared.
	free_mem += aligned(e->len);
	e->pos = 0;
	e->len = 0;
	e->lock = 0;
	e->check = 0;
}

Error PoolAllocator::lock(ID p_id) {
	// Returns OK for any id here, valid or not, since nothing is looked up.
	if (!needs_locking) {
		return OK;
	}
	MtGuard guard(this);
	Entry *e = get_entry(p_id);
	if (!e) {
		ERR_PRINT("!e");
		return ERR_INVALID_PARAMETER;
	}
	e->lock++;
	return OK;
}

void PoolAllocator::unlock(ID p_id) {
	if (!needs_locking) {
		return;
	}
	MtGuard guard(this);
	Entry *e = get_entry(p_id);
	if (!e) {
		return;
	}
	if (e->lock == 0) {
		ERR_PRINT("e->lock == 0");
		return;
	}
	e->lock--;
}

const void *PoolAllocator::get(ID p_id) const {
	MtGuard guard(this);
	const Entry *e = get_entry(p_id);
	ERR_FAIL_COND_V(!e, __null);
	if (needs_locking) {
		if (e->lock == 0) {
			ERR_PRINT("e->lock == 0");
			return nullptr;
		}
		if (e->pos<0 || e->pos>=pool_size) {
			ERR_PRINT("e->pos<0 || e->pos>=pool_size");
			return nullptr;
		}
	}
	return pool + e->pos;
}

void *PoolAllocator::get(ID p_id) {
	return const_cast<void *>(static_cast<const PoolAllocator *>(this)->get(p_id));
}

int PoolAllocator::get_size(ID p_id) const {
	MtGuard guard(this);
	const Entry *e = get_entry(p_id);
	if (!e) {
		ERR_PRINT("!e");
		return 0;
	}
	return e->len;
}

Error PoolAllocator::resize(ID p_id, int p_new_size) {
	(void)p_id;
	(void)p_new_size;
	// Pieces keep the size they were allocated with: every call fails.
	ERR_FAIL_COND_V(true, ERR_UNAVAILABLE);
}
