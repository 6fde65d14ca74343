// The static memory pool over the C library's malloc, realloc and free.
#include "drivers/libc/memory_pool_static_malloc.h"

#include <malloc.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The largest block the C library will take from the heap on 64-bit machines,
// and the free top of the heap it keeps before handing memory back.
const int MMAP_THRESHOLD_BYTES = 32 << 20;
const int TRIM_THRESHOLD_BYTES = 64 << 20;

} // namespace

MemoryPoolStaticMalloc::MemoryPoolStaticMalloc() {
	// Meshes, bundles and images are freed and made again whole on every
	// rebuild. By default the C library maps such blocks on their own and
	// hands freed memory back to the system, so each rebuild faults its pages
	// in again one by one (a 64x8x64 map's bundles spent a fifth of their build
	// so). Kept in the heap up to these sizes, freed blocks are reused as they
	// are; the heap returns what it holds beyond the trim size.
	mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD_BYTES);
	mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD_BYTES);
}

void MemoryPoolStaticMalloc::set_debug_level(int p_level) {
	debug_level = p_level; // stored only: this pool has nothing to report
}

void *MemoryPoolStaticMalloc::alloc(uint32_t p_bytes, const char *p_description) {
	(void)p_description;
	ERR_FAIL_COND_V(p_bytes==0, 0);
	void *mem = ::malloc(p_bytes);
	ERR_FAIL_COND_V(!mem, 0);
	return mem;
}

namespace {

// The largest block the C library keeps in its per-thread cache.
const uint32_t SMALL_BLOCK_BYTES = 1024;

} // namespace

void *MemoryPoolStaticMalloc::realloc(void *p_memory, uint32_t p_bytes) {
	if (p_memory == nullptr) {
		return alloc(p_bytes, "");
	}
	if (p_bytes == 0) {
		free(p_memory);
		return nullptr;
	}
	// A small block that must move is copied into a fresh one: the C library's
	// realloc always takes the new block the slow way, past the per-thread
	// cache that malloc and free use for small sizes, so growing texts paid
	// for a search of the bins at every step.
	size_t usable = malloc_usable_size(p_memory);
	if (p_bytes > usable && p_bytes <= SMALL_BLOCK_BYTES) {
		void *moved = ::malloc(p_bytes);
		if (!moved) {
			return nullptr; // the old block stays valid, as with realloc
		}
		memcpy(moved, p_memory, usable);
		::free(p_memory);
		return moved;
	}
	// On failure the old block stays valid and null is returned, as realloc does.
	return ::realloc(p_memory, p_bytes);
}

void MemoryPoolStaticMalloc::free(void *p_ptr) {
	ERR_FAIL_COND(p_ptr==0);
	::free(p_ptr);
}

uint32_t MemoryPoolStaticMalloc::get_total_mem_used() {
	return 0;
}

int MemoryPoolStaticMalloc::get_alloc_count() {
	return 0;
}

void *MemoryPoolStaticMalloc::get_alloc_ptr(int p_alloc_idx) {
	(void)p_alloc_idx;
	return nullptr;
}

const char *MemoryPoolStaticMalloc::get_alloc_description(int p_alloc_idx) {
	(void)p_alloc_idx;
	return "";
}

uint32_t MemoryPoolStaticMalloc::get_alloc_size(int p_alloc_idx) {
	(void)p_alloc_idx;
	return 0;
}

void MemoryPoolStaticMalloc::debug_print_all_memory() {}
