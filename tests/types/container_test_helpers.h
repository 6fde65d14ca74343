// Test helpers for the containers: a static pool that counts and can refuse, and a counted element type.
#ifndef CONTAINER_TEST_HELPERS_H
#define CONTAINER_TEST_HELPERS_H

#include <string>
#include <vector>

#include "os/memory.h"
#include "support/engine_state.h"
#include "support/forwarding_pool.h"

namespace container_test {

// Wraps the installed static pool: forwards everything, counts the calls and
// refuses the next allocations or reallocations on request. Made once per
// process and made the static pool again by each case that asks for it.
class CountingStaticPool : public test_support::ForwardingStaticPool {
public:
	int allocs = 0;
	int reallocs = 0;
	int frees = 0;
	uint32_t last_size = 0;
	std::string last_description;
	int pass_allocs = 0; // let this many coming alloc calls through before refusing
	int fail_allocs = 0; // then refuse this many alloc calls
	int fail_reallocs = 0; // refuse this many coming realloc calls

	explicit CountingStaticPool(MemoryPoolStatic *p_inner) :
			ForwardingStaticPool(p_inner) {}

	void reset() {
		allocs = reallocs = frees = 0;
		last_size = 0;
		last_description.clear();
		pass_allocs = fail_allocs = fail_reallocs = 0;
	}

	void *alloc(uint32_t p_bytes, const char *p_description) override {
		allocs++;
		last_size = p_bytes;
		last_description = p_description ? p_description : "";
		if (pass_allocs > 0) {
			pass_allocs--;
		} else if (fail_allocs > 0) {
			fail_allocs--;
			return nullptr;
		}
		return inner->alloc(p_bytes, p_description);
	}
	void *realloc(void *p_memory, uint32_t p_bytes) override {
		reallocs++;
		last_size = p_bytes;
		if (fail_reallocs > 0) {
			fail_reallocs--;
			return nullptr;
		}
		return inner->realloc(p_memory, p_bytes);
	}
	void free(void *p_ptr) override {
		frees++;
		inner->free(p_ptr);
	}
};

// The counting pool, the static pool until the case ends, reset for the caller.
inline CountingStaticPool &counting_pool() {
	static CountingStaticPool *pool = new CountingStaticPool(MemoryPoolStatic::get_singleton());
	test_support::use_static_pool(pool);
	pool->reset();
	return *pool;
}

// Takes every free record of dynamic pool 0 while it lives, so that the next
// dynamic allocation fails; gives them back afterwards.
class DynamicPoolExhauster {
	std::vector<MID> held;

public:
	DynamicPoolExhauster() {
		for (;;) {
			MID m = Memory::alloc_dynamic(1, "exhaust");
			if (m.is_null()) {
				break;
			}
			held.push_back(m);
		}
	}
	~DynamicPoolExhauster() {
		for (const MID &m : held) {
			Memory::free_dynamic(m);
		}
	}
};

// An element that counts its lives and carries a value.
struct Counted {
	static int alive;
	static int constructed;
	static int copies;
	int value;

	Counted() :
			value(-1) {
		alive++;
		constructed++;
	}
	Counted(int p_value) :
			value(p_value) {
		alive++;
		constructed++;
	}
	Counted(const Counted &p_from) :
			value(p_from.value) {
		alive++;
		constructed++;
		copies++;
	}
	Counted &operator=(const Counted &p_from) {
		value = p_from.value;
		return *this;
	}
	~Counted() { alive--; }
	bool operator==(const Counted &p_other) const { return value == p_other.value; }
	bool operator<(const Counted &p_other) const { return value < p_other.value; }

	static void reset() { alive = constructed = copies = 0; }
};

inline int Counted::alive = 0;
inline int Counted::constructed = 0;
inline int Counted::copies = 0;

} // namespace container_test

#endif
