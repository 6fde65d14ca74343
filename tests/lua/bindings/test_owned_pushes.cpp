// An engine value made for a script (a constructor's object, a copy of a returned value, a Variant pushed from the engine) is never left owned by nobody when a Lua error lands between its making and its hand-over to the collector.
#include <gtest/gtest.h>

#include <mutex>
#include <ostream>
#include <string>
#include <unordered_set>

#include "lua/lua_test_support.h"
#include "support/engine_state.h"
#include "support/forwarding_pool.h"
#include "support/lua_countdown.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using test_support::LuaCountdown;

// Counts the static pool's live blocks that carry a description: the engine's
// objects (Lua's own blocks have none). Made once per process, and the static
// pool of each case that asks for it; it forwards everything.
class DescribedBlocks : public test_support::ForwardingStaticPool {
	std::mutex lock;
	std::unordered_set<void *> live;

public:
	explicit DescribedBlocks(MemoryPoolStatic *p_inner) :
			ForwardingStaticPool(p_inner) {}

	void *alloc(uint32_t p_bytes, const char *p_description) override {
		void *p = inner->alloc(p_bytes, p_description);
		if (p && p_description && *p_description) {
			std::lock_guard<std::mutex> hold(lock);
			live.insert(p);
		}
		return p;
	}
	void *realloc(void *p_memory, uint32_t p_bytes) override {
		void *p = inner->realloc(p_memory, p_bytes);
		std::lock_guard<std::mutex> hold(lock);
		if (p && p_memory && live.erase(p_memory)) {
			live.insert(p);
		}
		return p;
	}
	void free(void *p_ptr) override {
		{
			std::lock_guard<std::mutex> hold(lock);
			live.erase(p_ptr);
		}
		inner->free(p_ptr);
	}
	size_t count() {
		std::lock_guard<std::mutex> hold(lock);
		return live.size();
	}

	static DescribedBlocks *get() {
		static DescribedBlocks *pool = new DescribedBlocks(MemoryPoolStatic::get_singleton());
		test_support::use_static_pool(pool);
		return pool;
	}
};

struct MadeValue {
	const char *round; // in the fixture's rounds
	const char *control;
};
void PrintTo(const MadeValue &p_value, std::ostream *r_out) {
	*r_out << p_value.round;
}

class OwnedPushes : public lua_test::LuaTest, public testing::WithParamInterface<MadeValue> {
protected:
	DescribedBlocks *pool = nullptr;
	void SetUp() override {
		pool = DescribedBlocks::get();
		LuaTest::SetUp();
		lua(lua_fixture("lua/bindings/owned_pushes/made_values.lua"));
	}
	void TearDown() override {
		lua("MAP = nil VF = nil rounds = nil");
		collect();
		LuaTest::TearDown();
	}
};

// The error swept over every point of one round, of both kinds: after each
// caught error the engine holds as many objects as after a round without one,
// and the next round answers the control.
TEST_P(OwnedPushes, AnErrorAtAnyPointOfTheMakingLeavesNoObjectBehind) {
	const MadeValue &c = GetParam();
	std::string round = std::string("rounds.") + c.round;
	ASSERT_EQ(eval(round + "()"), c.control);
	for (int i = 0; i < 3; i++) {
		eval(round + "()");
	}
	collect();
	size_t objects = pool->count();
	LuaCountdown countdown(L);
	for (const std::string arm : { "arm_allocation_failure", "arm_countdown" }) {
		int raised = 0;
		int n = 1;
		for (; n < 400; n++) {
			lua(arm + "(" + std::to_string(n) + ") ok, err = pcall(" + round + ") fired = disarm_countdown()");
			if (eval("fired") != "true") {
				break;
			}
			std::string error = eval("err");
			if (eval("ok") == "false") {
				raised++;
			}
			lua("ok = nil err = nil");
			collect();
			EXPECT_EQ(pool->count(), objects) << arm << " " << n << ": " << error;
			EXPECT_EQ(eval(round + "()"), c.control) << arm << " " << n << ": " << error;
			collect();
			// (what was left behind is counted once)
			objects = pool->count();
		}
		EXPECT_LT(n, 400) << arm;
		EXPECT_GT(raised, 0) << arm;
	}
}

INSTANTIATE_TEST_SUITE_P(Values, OwnedPushes,
		testing::Values(MadeValue{ "point", "4,6" }, MadeValue{ "matrix", "Matrix4" }, MadeValue{ "cell", "true" },
				MadeValue{ "variant", "Variant" }, MadeValue{ "counted", "DummyNode" }),
		[](const testing::TestParamInfo<MadeValue> &p_info) { return std::string(p_info.param.round); });

} // namespace
