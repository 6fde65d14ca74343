// The sweeps of a Lua error over the engine's deletes and frees of what a script holds: a fixture that runs one scenario of a scenarios file through sweep_deletion (deletes_under_errors/sweep.lua) and checks what the sweep says, and a case's name made of its scenario's.
#ifndef LUA_DELETION_SWEEP_H
#define LUA_DELETION_SWEEP_H

#include <gtest/gtest.h>

#include <ctype.h>

#include <string>

#include "lua/lua_test_support.h"
#include "support/lua_countdown.h"
#include "support/lua_fixture.h"
#include "types/iapi/iapi_persist.h"

namespace deletion_sweep {

// free_slots(): how many objects the object store could take now.
inline int free_slots(lua_State *L) {
	lua_pushinteger(L, IAPI_Persist::get_singleton()->get_free_slot_count());
	return 1;
}

class DeletionSweep : public lua_test::LuaTest {
protected:
	void SetUp() override {
		LuaTest::SetUp();
		lua_register(L, "free_slots", free_slots);
	}
	void TearDown() override {
		lua("scenarios = nil");
		collect();
		let_go();
		LuaTest::TearDown();
	}
	// What the fixture frees once the scenarios went, before the state closes.
	virtual void let_go() {}

	// The scenario of the file (its key in the file's "scenarios"), swept:
	// its control deletes, no point goes wrong, the sweep reaches at least
	// four points, and (p_raised_on) the error reaches the script after the
	// delete at some point.
	void sweep(const char *p_scenarios, const char *p_scenario, bool p_raised_on) {
		test_support::LuaCountdown countdown(L);
		lua(test_support::lua_fixture("lua/bindings/gui_error_sweeps/sweep.lua"));
		lua(test_support::lua_fixture("lua/deletes_under_errors/sweep.lua"));
		lua(test_support::lua_fixture(p_scenarios));
		lua(std::string("control, wrong, points, raised_gone = sweep_deletion(scenarios['") + p_scenario + "'])");
		EXPECT_EQ(global("control"), "deleted") << p_scenario;
		EXPECT_EQ(global("wrong"), "") << p_scenario;
		EXPECT_GE(std::stoi(global("points")), 4) << p_scenario;
		if (p_raised_on) {
			EXPECT_GT(std::stoi(global("raised_gone")), 0) << p_scenario;
		}
	}
};

// A case's name: its scenario's, every character that is no letter or digit
// an underscore.
template <class Case>
std::string case_name(const testing::TestParamInfo<Case> &p_info) {
	std::string name;
	for (const char *c = p_info.param.scenario; *c; c++) {
		name += isalnum((unsigned char)*c) ? *c : '_';
	}
	return name;
}

} // namespace deletion_sweep

#endif
