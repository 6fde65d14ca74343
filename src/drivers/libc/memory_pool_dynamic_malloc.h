// The dynamic memory pool over the C library: a fixed table of 32768 block records.
#ifndef MEMORY_POOL_DYNAMIC_MALLOC_H
#define MEMORY_POOL_DYNAMIC_MALLOC_H

#include "os/memory.h"

class MemoryPoolDynamicMalloc : public MemoryPoolDynamic {
public:
	enum {
		MAX_ALLOCS = 32768,
	};

private:
	struct AllocItem {
		void *ptr = nullptr; // null marks a free record
		uint32_t size = 0;
		uint16_t check = 0;
		uint16_t lock = 0;
		const char *descr = nullptr; // the caller's pointer, never read
	};

	AllocItem *alloc_items;
	int32_t check_count = 1;
	int32_t last_alloc = 0;

	static uint16_t get_check(const MemoryPoolDynamic_Handle &p_handle) { return (uint16_t)p_handle._check; }
	AllocItem *get_item(const MemoryPoolDynamic_Handle &p_handle) { return (AllocItem *)p_handle._item; }

public:
	MemoryPoolDynamic_Handle alloc_mem(uint32_t p_amount, const char *p_description) override;
	bool is_mem_valid(const MemoryPoolDynamic_Handle &p_handle) override;
	void free_mem(const MemoryPoolDynamic_Handle &p_handle) override;
	Error realloc_mem(const MemoryPoolDynamic_Handle &p_handle, uint32_t p_new_amount) override;
	int32_t get_mem_size(const MemoryPoolDynamic_Handle &p_handle) override;
	Error lock_mem(const MemoryPoolDynamic_Handle &p_handle) override;
	void *get_mem(const MemoryPoolDynamic_Handle &p_handle) override;
	void unlock_mem(const MemoryPoolDynamic_Handle &p_handle) override;
	bool is_locked(const MemoryPoolDynamic_Handle &p_handle) override;
	uint32_t get_total_mem_used() override;

	// The number of records that hold a block.
	uint32_t get_total_mem_allocs_used();

	MemoryPoolDynamicMalloc();
	// Frees no block: the pool lives until the process ends.
	~MemoryPoolDynamicMalloc() override;
};

#endif
