// The engine allocator: argument checks and forwarding to the installed pools.
#include "os/memory.h"

#include <string.h>

// Forwards allocation requests to one static pool or to one of up to sixteen dynamic pools, after
// testing that the pool and handle can be used. Static calls go through the singleton, so a static
// pool must be constructed before the first of them. Dynamic calls find their pool by the index
// that alloc_dynamic writes into the MID, so a pool must be added before blocks are asked of it.
// The operator new forms at the end sit on top of both kinds, or use storage the caller supplies.
MemoryPoolStatic *MemoryPoolStatic::singleton = nullptr;

MemoryPoolStatic *MemoryPoolStatic::get_singleton() {
	return singleton;
}

MemoryPoolStatic::MemoryPoolStatic() {
	singleton = this;
}

// The singleton is deliberately left as it is: pools live until the process ends.
MemoryPoolStatic::~MemoryPoolStatic() {}

// Slots 0 to memory_pools_in_use - 1 are filled, in the order of the add_dynamic_pool calls. A
// handle stores its slot number, so moving an entry would send existing handles to the wrong pool.
MemoryPoolDynamic *Memory::memory_pools[Memory::MAX_MEMORY_POOLS] = {};
int Memory::memory_pools_in_use = 0;

void *Memory::alloc_static(uint32_t p_bytes, const char *p_description) {
	ERR_FAIL_COND_V(!MemoryPoolStatic::get_singleton(), __null);
	return MemoryPoolStatic::get_singleton()->alloc(p_bytes, p_description);
}

void *Memory::realloc_static(void *p_memory, uint32_t p_bytes) {
	ERR_FAIL_COND_V(!MemoryPoolStatic::get_singleton(), __null);
	return MemoryPoolStatic::get_singleton()->realloc(p_memory, p_bytes);
}

void Memory::free_static(void *p_ptr) {
	ERR_FAIL_COND(!MemoryPoolStatic::get_singleton());
	MemoryPoolStatic::get_singleton()->free(p_ptr);
}

void *Memory::calloc_static(uint32_t p_count, uint32_t p_size, const char *p_description) {
	uint32_t bytes = p_count * p_size;
	void *data = alloc_static(bytes, p_description);
	// Stops before memset writes through a null pointer.
	ERR_FAIL_COND_V(!data, data);
	memset(data, 0, bytes);
	return data;
}

uint32_t Memory::get_static_mem_usage() {
	ERR_FAIL_COND_V(!MemoryPoolStatic::get_singleton(), 0);
	return MemoryPoolStatic::get_singleton()->get_total_mem_used();
}

void Memory::add_dynamic_pool(MemoryPoolDynamic *p_pool) {
	ERR_FAIL_COND(memory_pools_in_use == MAX_MEMORY_POOLS);
	memory_pools[memory_pools_in_use++] = p_pool;
}

MID Memory::alloc_dynamic(int p_bytes, const char *p_descr, int p_pool_index) {
	ERR_FAIL_INDEX_V(p_pool_index, memory_pools_in_use, MID());
	// A negative size cannot be a request; the pool sees it as a huge one.
	MID mem = memory_pools[p_pool_index]->alloc_mem((uint32_t)p_bytes, p_descr ? p_descr : "");
	ERR_FAIL_COND_V(mem.is_null(), MID());
	// The position in memory_pools is known here, so the index is written into the handle after
	// the pool returns it. Every later call on the handle depends on it to reach the same pool.
	mem._pool_index = (int16_t)p_pool_index;
	return mem;
}

Error Memory::resize_dynamic(const MID &p_MID, int p_bytes) {
	ERR_FAIL_COND_V(p_MID.is_null(), ERR_PARAMETER_RANGE_ERROR);
	if (p_MID._pool_index < 0 || p_MID._pool_index >= memory_pools_in_use) {
		ERR_PRINT("Index p_MID._pool_index out of size (memory_pools_in_use).");
		return ERR_PARAMETER_RANGE_ERROR;
	}
	return memory_pools[p_MID._pool_index]->realloc_mem(p_MID, (uint32_t)p_bytes);
}

// The index test comes first and already stops a default handle, whose index is -1; the null test
// catches a handle with a usable index but no record. The locking and reading methods below keep
// this order.
void Memory::free_dynamic(const MID &p_MID) {
	ERR_FAIL_INDEX(p_MID._pool_index, memory_pools_in_use);
	ERR_FAIL_COND(p_MID.is_null());
	memory_pools[p_MID._pool_index]->free_mem(p_MID);
}

bool Memory::is_locked(const MID &p_MID) {
	ERR_FAIL_INDEX_V(p_MID._pool_index, memory_pools_in_use, false);
	ERR_FAIL_COND_V(p_MID.is_null(), false);
	return memory_pools[p_MID._pool_index]->is_locked(p_MID);
}

Error Memory::lock(const MID &p_MID) {
	ERR_FAIL_INDEX_V(p_MID._pool_index, memory_pools_in_use, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(p_MID.is_null(), ERR_INVALID_PARAMETER);
	return memory_pools[p_MID._pool_index]->lock_mem(p_MID);
}

void *Memory::get(const MID &p_MID) {
	ERR_FAIL_INDEX_V(p_MID._pool_index, memory_pools_in_use, __null);
	ERR_FAIL_COND_V(p_MID.is_null(), __null);
	return memory_pools[p_MID._pool_index]->get_mem(p_MID);
}

void Memory::unlock(const MID &p_MID) {
	ERR_FAIL_INDEX(p_MID._pool_index, memory_pools_in_use);
	ERR_FAIL_COND(p_MID.is_null());
	memory_pools[p_MID._pool_index]->unlock_mem(p_MID);
}

int Memory::get_size(const MID &p_MID) {
	ERR_FAIL_INDEX_V(p_MID._pool_index, memory_pools_in_use, -1);
	ERR_FAIL_COND_V(p_MID.is_null(), -1);
	return memory_pools[p_MID._pool_index]->get_mem_size(p_MID);
}

bool Memory::is_valid(const MID &p_MID) {
	ERR_FAIL_INDEX_V(p_MID._pool_index, memory_pools_in_use, false);
	if (p_MID.is_null()) {
		return false;
	}
	return memory_pools[p_MID._pool_index]->is_mem_valid(p_MID);
}

uint32_t Memory::get_dynamic_mem_usage() {
	uint32_t total = 0;
	for (int i = 0; i < memory_pools_in_use; i++) {
		total += memory_pools[i]->get_total_mem_used();
	}
	return total;
}

void *operator new(size_t p_size, const char *p_description) noexcept {
	// Without this test the cast would cut the size: 4294967300 bytes would become a request for
	// 4.
	if (p_size > 0xFFFFFFFFu) {
		return nullptr; // the 32-bit allocator cannot serve it
	}
	return Memory::alloc_static((uint32_t)p_size, p_description);
}

// The language calls this form by itself only when a constructor throws after the matching new;
// memdelete calls free_static directly.
void operator delete(void *p_mem, const char *p_description) noexcept {
	(void)p_description;
	Memory::free_static(p_mem);
}

void *operator new(size_t p_size, void *p_pointer, size_t check, const char *p_description) noexcept {
	(void)p_description;
	void *failptr = nullptr;
	// memnew_placement passes sizeof of the class as the room, so there the two sizes are equal. A
	// null result makes the new expression skip the constructor.
	ERR_FAIL_COND_V(check < p_size, failptr);
	return p_pointer;
}

// Releases nothing, because the storage belongs to whoever passed the pointer.
void operator delete(void *p_mem, void *p_pointer, size_t p_check, const char *p_description) noexcept {
	(void)p_mem;
	(void)p_pointer;
	(void)p_check;
	(void)p_description;
}

void *operator new(size_t p_size, MID *p_mid, int p_ignored, size_t p_header) noexcept {
	(void)p_ignored;
	void *failptr = nullptr;
	// A handle that already refers to a block is refused, since overwriting it would lose the only
	// reference this call has to that block.
	ERR_FAIL_COND_V(!p_mid->is_null(), failptr);
	*p_mid = Memory::alloc_dynamic((int)(p_size + p_header), "");
	ERR_FAIL_COND_V(p_mid->is_null(), failptr);
	// The lock stays held on return, which keeps the address below valid; the holder of the MID
	// has to unlock it. With an object of 24 bytes and a header of 16, the block has 40 bytes and
	// the object starts at byte 16.
	ERR_FAIL_COND_V(Memory::lock( *p_mid ), failptr);
	return (uint8_t *)Memory::get(*p_mid) + p_header;
}

void operator delete(void *p_mem, MID *p_mid, int p_ignored, size_t p_header) noexcept {
	(void)p_mem;
	(void)p_mid;
	(void)p_ignored;
	(void)p_header;
}
