// Helpers for the signal tests: a block-counting static pool, the tests' common fixture, a counted script-slot stand-in and recording targets.
#ifndef SIGNALS_TEST_SUPPORT_H
#define SIGNALS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/memory.h"
#include "support/engine_state.h"
#include "support/forwarding_pool.h"
#include "types/signals/signals.h"

namespace signals_test {

// Wraps the installed static pool, counting the blocks it hands out, and can be
// told to refuse allocations. Made once per process and made the static pool
// again by each case that asks for it; it forwards everything, so other code
// keeps working unchanged.
class CountingPool : public test_support::ForwardingStaticPool {
public:
	long live = 0;
	int fail_in = -1; // refuse the allocation this many allocations from now (0 = the next)

	explicit CountingPool(MemoryPoolStatic *p_inner) :
			ForwardingStaticPool(p_inner) {}

	void *alloc(uint32_t p_bytes, const char *p_description) override {
		if (fail_in >= 0 && fail_in-- == 0) {
			return nullptr;
		}
		void *p = inner->alloc(p_bytes, p_description);
		if (p) {
			live++;
		}
		return p;
	}
	void free(void *p_ptr) override {
		live--;
		inner->free(p_ptr);
	}

	// The pool, the static pool until the case ends.
	static CountingPool *get() {
		static CountingPool *pool = new CountingPool(MemoryPoolStatic::get_singleton());
		test_support::use_static_pool(pool);
		return pool;
	}
};

// The start every signal test has: the counting pool refusing nothing, no
// calls recorded and no slot reference alive.
class SignalsFixture : public ::testing::Test {
protected:
	CountingPool *pool = nullptr;
	long live_at_start = 0;

	void SetUp() override;
	void TearDown() override { pool->fail_in = -1; }
	// Blocks of the static pool allocated since the test began and still held.
	long blocks() const { return pool->live - live_at_start; }
};

// Stand-in for the script bridge's slot: a value sharing one counted reference
// among its copies, released with the last copy.
class CountedSlot {
	struct Shared {
		int refcount;
		int id;
	};
	Shared *shared = nullptr;

	void release() {
		if (shared && --shared->refcount == 0) {
			delete shared;
			references_alive--;
		}
		shared = nullptr;
	}

public:
	static int references_alive;
	static int copies_made;

	CountedSlot() {}
	static CountedSlot make(int p_id) {
		CountedSlot s;
		s.shared = new Shared{ 1, p_id };
		references_alive++;
		return s;
	}
	CountedSlot(const CountedSlot &p_from) :
			shared(p_from.shared) {
		if (shared) {
			shared->refcount++;
		}
		copies_made++;
	}
	CountedSlot &operator=(const CountedSlot &p_from) {
		if (p_from.shared) {
			p_from.shared->refcount++;
		}
		release();
		shared = p_from.shared;
		return *this;
	}
	~CountedSlot() { release(); }

	int id() const { return shared ? shared->id : -1; }
	int refcount() const { return shared ? shared->refcount : 0; }
};

// The calls seen by the recording targets, in order.
extern std::vector<std::string> calls;

// A target whose members log "<name>.<member>(<args>)".
class Recorder : public SignalTarget {
public:
	std::string name;
	explicit Recorder(const std::string &p_name) :
			name(p_name) {}

	void log(const std::string &p_what) { calls.push_back(name + "." + p_what); }

	void on0() { log("on0()"); }
	void on1(int a) { log("on1(" + std::to_string(a) + ")"); }
	void other1(int a) { log("other1(" + std::to_string(a) + ")"); }
	void on2(int a, const std::string &b) { log("on2(" + std::to_string(a) + "," + b + ")"); }
	void on3(int a, const std::string &b, bool c) {
		log("on3(" + std::to_string(a) + "," + b + "," + (c ? "true" : "false") + ")");
	}
	void on4(int a, const std::string &b, bool c, double d) {
		log("on4(" + std::to_string(a) + "," + b + "," + (c ? "true" : "false") + "," + std::to_string(d) + ")");
	}
	void on5(unsigned long a, unsigned long b, bool c, bool d, int e) {
		log("on5(" + std::to_string(a) + "," + std::to_string(b) + "," + (c ? "true" : "false") + "," +
				(d ? "true" : "false") + "," + std::to_string(e) + ")");
	}
	void on6(unsigned long a, unsigned long b, bool c, bool d, int e, std::string f) {
		log("on6(" + std::to_string(a) + "," + std::to_string(b) + "," + (c ? "true" : "false") + "," +
				(d ? "true" : "false") + "," + std::to_string(e) + "," + f + ")");
	}

	// Handlers taking a slot last, the way the script bridge binds its reference.
	void slot0(CountedSlot s) { log("slot0(#" + std::to_string(s.id()) + ")"); }
	void slot1(int a, CountedSlot s) { log("slot1(" + std::to_string(a) + ",#" + std::to_string(s.id()) + ")"); }
	void slot2(int a, const std::string &b, CountedSlot s) {
		log("slot2(" + std::to_string(a) + "," + b + ",#" + std::to_string(s.id()) + ")");
	}
	void slot3(int a, const std::string &b, bool c, CountedSlot s) {
		log("slot3(" + std::to_string(a) + "," + b + "," + (c ? "true" : "false") + ",#" + std::to_string(s.id()) + ")");
	}
	void slot4(int a, const std::string &b, bool c, double d, CountedSlot s) {
		log("slot4(" + std::to_string(a) + "," + b + "," + (c ? "true" : "false") + "," + std::to_string(d) + ",#" +
				std::to_string(s.id()) + ")");
	}
	void slot5(unsigned long a, unsigned long b, bool c, bool d, int e, CountedSlot s) {
		log("slot5(" + std::to_string(a) + "," + std::to_string(b) + "," + (c ? "true" : "false") + "," +
				(d ? "true" : "false") + "," + std::to_string(e) + ",#" + std::to_string(s.id()) + ")");
	}
};

} // namespace signals_test

#endif
