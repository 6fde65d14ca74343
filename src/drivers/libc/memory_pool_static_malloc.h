// The static memory pool over the C library's malloc, realloc and free.
#ifndef MEMORY_POOL_STATIC_MALLOC_H
#define MEMORY_POOL_STATIC_MALLOC_H

#include "os/memory.h"

// Keeps no records: every statistic is 0 and the dump prints nothing.
class MemoryPoolStaticMalloc : public MemoryPoolStatic {
	int debug_level = LEVEL_NONE;

public:
	// Tunes the C library's heap for the engine's large blocks (see the .cpp).
	MemoryPoolStaticMalloc();
	void set_debug_level(int p_level) override;
	void *alloc(uint32_t p_bytes, const char *p_description) override;
	void *realloc(void *p_memory, uint32_t p_bytes) override;
	void free(void *p_ptr) override;
	uint32_t get_total_mem_used() override;
	int get_alloc_count() override;
	void *get_alloc_ptr(int p_alloc_idx) override;
	const char *get_alloc_description(int p_alloc_idx) override;
	uint32_t get_alloc_size(int p_alloc_idx) override;
	void debug_print_all_memory() override;
};

#endif
