// Counts every heap allocation of a benchmark program, so a benchmark can show that its frames ask for no memory. Included by one file of the program only.
#ifndef TEST_SUPPORT_HEAP_COUNT_H
#define TEST_SUPPORT_HEAP_COUNT_H

#include <stdint.h>
#include <stdlib.h>

#include <atomic>

// Every allocation of the process goes through malloc (operator new and the
// engine's static pool both end there), so counting it here shows whether a
// frame asked for any memory at all.
extern "C" void *__libc_malloc(size_t p_size);
extern "C" void *__libc_calloc(size_t p_count, size_t p_size);
extern "C" void *__libc_realloc(void *p_ptr, size_t p_size);

static std::atomic<uint64_t> heap_allocations{ 0 };

extern "C" void *malloc(size_t p_size) {
	heap_allocations.fetch_add(1, std::memory_order_relaxed);
	return __libc_malloc(p_size);
}
extern "C" void *calloc(size_t p_count, size_t p_size) {
	heap_allocations.fetch_add(1, std::memory_order_relaxed);
	return __libc_calloc(p_count, p_size);
}
extern "C" void *realloc(void *p_ptr, size_t p_size) {
	heap_allocations.fetch_add(1, std::memory_order_relaxed);
	return __libc_realloc(p_ptr, p_size);
}

#endif
