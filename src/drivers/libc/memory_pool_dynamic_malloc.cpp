// The dynamic memory pool over the C library: a fixed table of 32768 block records.
#include "drivers/libc/memory_pool_dynamic_malloc.h"

#include <stdlib.h>

#include <new>
#include <type_traits>

MemoryPoolDynamicMalloc::MemoryPoolDynamicMalloc() {
	// All-zero bytes are a free record, so a zeroed block is a table of them.
	static_assert(std::is_trivially_copyable<AllocItem>::value, "records are plain bytes");
	// The table comes from the system heap: the engine's own pools cannot serve
	// themselves. Taken zeroed from calloc, its 768 KiB are mapped page by page
	// as records are first used instead of being written whole at start-up.
	alloc_items = static_cast<AllocItem *>(calloc(MAX_ALLOCS, sizeof(AllocItem)));
	if (!alloc_items) {
		throw std::bad_alloc(); // the pool cannot work without its table, as with new[]
	}
}

MemoryPoolDynamicMalloc::~MemoryPoolDynamicMalloc() {
	free(alloc_items);
}

MemoryPoolDynamic_Handle MemoryPoolDynamicMalloc::alloc_mem(uint32_t p_amount, const char *p_description) {
	int free_idx = -1;
	for (int i = 0; i < MAX_ALLOCS; i++) {
		int idx = (last_alloc + i) % MAX_ALLOCS;
		if (alloc_items[idx].ptr == nullptr) {
			free_idx = idx;
			break;
		}
	}
	ERR_FAIL_COND_V(free_idx==-1, MemoryPoolDynamic_Handle());
	last_alloc = free_idx;

	AllocItem &item = alloc_items[free_idx];
	// malloc(0) may answer null; a block always has at least one byte behind it.
	void *mem = ::malloc(p_amount ? p_amount : 1);
	if (!mem) {
		return MemoryPoolDynamic_Handle();
	}
	item.ptr = mem;
	item.size = p_amount;
	item.check = (uint16_t)(check_count & 0xFFFF);
	check_count++;
	item.lock = 0;
	item.descr = p_description;
	return MemoryPoolDynamic_Handle(-1, item.check, &item);
}

bool MemoryPoolDynamicMalloc::is_mem_valid(const MemoryPoolDynamic_Handle &p_handle) {
	ERR_FAIL_COND_V(p_handle.is_null(), false);
	AllocItem *alloc_item = get_item(p_handle);
	ERR_FAIL_COND_V(alloc_item<&alloc_items[0] || alloc_item>&alloc_items[MAX_ALLOCS-1], false);
	ERR_FAIL_COND_V(alloc_item->ptr==__null, false);
	ERR_FAIL_COND_V(alloc_item->check!=get_check( p_handle ), false);
	return true;
}

void MemoryPoolDynamicMalloc::free_mem(const MemoryPoolDynamic_Handle &p_handle) {
	ERR_FAIL_COND(!is_mem_valid(p_handle));
	AllocItem *alloc_item = get_item(p_handle);
	if (alloc_item->lock > 0) {
		ERR_FAIL_COND(true); // a locked block is never freed
	}
	::free(alloc_item->ptr);
	*alloc_item = AllocItem();
}

Error MemoryPoolDynamicMalloc::realloc_mem(const MemoryPoolDynamic_Handle &p_handle, uint32_t p_new_amount) {
	ERR_FAIL_COND_V(!is_mem_valid(p_handle), ERR_INVALID_PARAMETER);
	AllocItem *alloc_item = get_item(p_handle);
	ERR_FAIL_COND_V(alloc_item->lock>0, ERR_LOCKED);
	if (alloc_item->size == p_new_amount) {
		return OK;
	}
	void *new_mem = ::realloc(alloc_item->ptr, p_new_amount ? p_new_amount : 1);
	ERR_FAIL_COND_V(!new_mem, ERR_OUT_OF_MEMORY);
	alloc_item->ptr = new_mem;
	alloc_item->size = p_new_amount;
	return OK;
}

int32_t MemoryPoolDynamicMalloc::get_mem_size(const MemoryPoolDynamic_Handle &p_handle) {
	ERR_FAIL_COND_V(!is_mem_valid(p_handle), -1);
	return (int32_t)get_item(p_handle)->size;
}

Error MemoryPoolDynamicMalloc::lock_mem(const MemoryPoolDynamic_Handle &p_handle) {
	ERR_FAIL_COND_V(!is_mem_valid(p_handle), ERR_INVALID_PARAMETER);
	AllocItem *alloc_item = get_item(p_handle);
	// The count is 16 bits: refuse a lock that would wrap it to "unlocked".
	ERR_FAIL_COND_V(alloc_item->lock==0xFFFF, ERR_LOCKED);
	alloc_item->lock++;
	return OK;
}

void *MemoryPoolDynamicMalloc::get_mem(const MemoryPoolDynamic_Handle &p_handle) {
	ERR_FAIL_COND_V(!is_mem_valid(p_handle), __null);
	AllocItem *alloc_item = get_item(p_handle);
	ERR_FAIL_COND_V(alloc_item->lock==0, __null);
	return alloc_item->ptr;
}

void MemoryPoolDynamicMalloc::unlock_mem(const MemoryPoolDynamic_Handle &p_handle) {
	ERR_FAIL_COND(!is_mem_valid(p_handle));
	AllocItem *alloc_item = get_item(p_handle);
	ERR_FAIL_COND(alloc_item->lock==0);
	alloc_item->lock--;
}

bool MemoryPoolDynamicMalloc::is_locked(const MemoryPoolDynamic_Handle &p_handle) {
	ERR_FAIL_COND_V(!is_mem_valid(p_handle), false);
	return get_item(p_handle)->lock > 0;
}

uint32_t MemoryPoolDynamicMalloc::get_total_mem_used() {
	uint32_t total = 0;
	for (int i = 0; i < MAX_ALLOCS; i++) {
		if (alloc_items[i].ptr) {
			total += alloc_items[i].size;
		}
	}
	return total;
}

uint32_t MemoryPoolDynamicMalloc::get_total_mem_allocs_used() {
	uint32_t count = 0;
	for (int i = 0; i < MAX_ALLOCS; i++) {
		if (alloc_items[i].ptr) {
			count++;
		}
	}
	return count;
}
