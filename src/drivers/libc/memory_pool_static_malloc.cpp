// The static memory pool over the C library's malloc, realloc and free.
#include "drivers/libc/memory_pool_static_malloc.h"

#include <stdlib.h>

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

void *MemoryPoolStaticMalloc::realloc(void *p_memory, uint32_t p_bytes) {
	if (p_memory == nullptr) {
		return alloc(p_bytes, "");
	}
	if (p_bytes == 0) {
		free(p_memory);
		return nullptr;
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
