// A static pool that passes every call on to the pool installed before it, for tests that watch or refuse some of the calls.
#ifndef TEST_SUPPORT_FORWARDING_POOL_H
#define TEST_SUPPORT_FORWARDING_POOL_H

#include "os/memory.h"

namespace test_support {

// Becomes the static pool's singleton when made; a subclass overrides the
// calls it watches and passes them on to inner itself.
class ForwardingStaticPool : public MemoryPoolStatic {
protected:
	MemoryPoolStatic *inner;

public:
	explicit ForwardingStaticPool(MemoryPoolStatic *p_inner) :
			inner(p_inner) {}

	void set_debug_level(int p_level) override { inner->set_debug_level(p_level); }
	void *alloc(uint32_t p_bytes, const char *p_description) override { return inner->alloc(p_bytes, p_description); }
	void *realloc(void *p_memory, uint32_t p_bytes) override { return inner->realloc(p_memory, p_bytes); }
	void free(void *p_ptr) override { inner->free(p_ptr); }
	uint32_t get_total_mem_used() override { return inner->get_total_mem_used(); }
	int get_alloc_count() override { return inner->get_alloc_count(); }
	void *get_alloc_ptr(int p_alloc_idx) override { return inner->get_alloc_ptr(p_alloc_idx); }
	const char *get_alloc_description(int p_alloc_idx) override { return inner->get_alloc_description(p_alloc_idx); }
	uint32_t get_alloc_size(int p_alloc_idx) override { return inner->get_alloc_size(p_alloc_idx); }
	void debug_print_all_memory() override { inner->debug_print_all_memory(); }
};

} // namespace test_support

#endif
