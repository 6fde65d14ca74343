// A frame of the scene main loop that a script error unwinds (the n-th allocation or finaliser of a round raising once, swept over the round) ends the section frames it began: its areas' times are published as its own, never added to the next frame's.
#include <gtest/gtest.h>

#include <string>

#include "lua/bindings/round_sweep.h"
#include "lua/lua_manager.h"
#include "lua/lua_test_support.h"
#include "scene/scene_test_support.h"
#include "support/lua_fixture.h"
#include "support/test_support.h"
#include "types/performance_metrics.h"

namespace {

// A script state over the scene tests' store and clock, whose scripts move
// the clock on with advance_clock(usec): a long frame without waiting.
class SceneLoopUnwoundFrames : public scene_test::SceneTest {
protected:
	LuaManager *manager = nullptr;
	lua_State *L = nullptr;

	static int advance_clock(lua_State *L) {
		test_support::FakeTime *clock = (test_support::FakeTime *)lua_touserdata(L, lua_upvalueindex(1));
		clock->ticks += (uint64_t)luaL_checkinteger(L, 1);
		return 0;
	}

	void SetUp() override {
		SceneTest::SetUp();
		PerformanceMetrics::reset();
		L = lua_test::open_state(manager);
		ASSERT_NE(L, nullptr);
		lua_pushlightuserdata(L, &time);
		lua_pushcclosure(L, advance_clock, 1);
		lua_setglobal(L, "advance_clock");
	}
	// The loop goes in the collections before the state closes, and the
	// state before the store its objects live in.
	void TearDown() override {
		lua_test::close_state(manager, L, "loop, receiver = nil, nil");
		SceneTest::TearDown();
	}

	std::string round() {
		lua_test::StdoutCapture quiet; // (a slot's own error prints its traceback)
		if (!lua_test::run(L, "answer = round()").empty()) {
			return "round failed";
		}
		return lua_test::global_text(L, "answer");
	}
};

} // namespace

// Only the second frame waits, in its frame-process and physics-process
// slots: the process section holds both waits, the physics section one.
TEST_F(SceneLoopUnwoundFrames, AFrameLeftByAnErrorPublishesItsOwnTimesNotTheNextFrames) {
	ASSERT_EQ(lua_test::run(L, test_support::lua_fixture("scene/main/unwound_frames/a_long_frame_left_by_an_error.lua")), "");
	const std::string control = "frame 1 long: ; "
								"frame 2 long: frame_process, all_slices, physics_process, process section, physics section; "
								"frame 3 long: ";
	ASSERT_EQ(round(), control);
	int unwound = 0;
	round_sweep::sweep(L, 3000, [&](const round_sweep::Point &p) {
		unwound += p.caught;
		EXPECT_EQ(round(), control) << p.arm << " " << p.n << ": " << p.error;
	});
	EXPECT_GT(unwound, 0);
}
