// The engine's frees of objects a script holds (a container's clear, the free of what holds them) cut every handle off before anything is freed, whatever Lua error lands, and finish; the error then goes on to the script.
#include <gtest/gtest.h>

#include <ctype.h>

#include <string>

#include "gui/base/frame.h"
#include "lua/lua_test_support.h"
#include "support/lua_countdown.h"
#include "support/lua_fixture.h"
#include "types/iapi/iapi_persist.h"

namespace {

using lua_test::LuaTest;
using test_support::lua_fixture;
using test_support::LuaCountdown;

// object_address(u): the object the userdata names, as a light userdata, so
// that a scenario can ask later whether it still exists.
int object_address(lua_State *L) {
	void **box = lua_type(L, 1) == LUA_TUSERDATA ? (void **)lua_touserdata(L, 1) : nullptr;
	lua_pushlightuserdata(L, box ? *box : nullptr);
	return 1;
}

// frame_exists(address): whether a frame lives at the address.
int frame_exists(lua_State *L) {
	lua_pushboolean(L, GUI::Frame::exists(static_cast<const GUI::Frame *>(lua_touserdata(L, 1))));
	return 1;
}

// free_slots(): how many objects the object store could take now.
int free_slots(lua_State *L) {
	lua_pushinteger(L, IAPI_Persist::get_singleton()->get_free_slot_count());
	return 1;
}

struct FreeCase {
	const char *scenario; // its key in frees_under_errors/scenarios.lua
	// The error reaches the script after the free (not where a signal's slot
	// frees: the slot's error is printed and dropped there).
	bool raised_on = true;
};

class FreesUnderErrors : public LuaTest, public testing::WithParamInterface<FreeCase> {
protected:
	void SetUp() override {
		LuaTest::SetUp();
		lua_register(L, "object_address", object_address);
		lua_register(L, "frame_exists", frame_exists);
		lua_register(L, "free_slots", free_slots);
	}
	void TearDown() override {
		lua("scenarios = nil");
		collect();
		LuaTest::TearDown();
	}
};

// At every point an error can land, the free either raises before anything
// changed (the objects and their handles as they were) or goes through (every
// object it frees gone, every handle of one dead, reading "object was
// deleted"), the error going on after it; what it leaves works either way, and
// the sweep reaches the points past the handles' cut-off.
TEST_P(FreesUnderErrors, CutsEveryHandleOffAndHandsTheErrorOn) {
	const char *scenario = GetParam().scenario;
	LuaCountdown countdown(L);
	lua(lua_fixture("lua/bindings/gui_error_sweeps/sweep.lua"));
	lua(lua_fixture("lua/deletes_under_errors/sweep.lua"));
	lua(lua_fixture("lua/frees_under_errors/scenarios.lua"));
	lua(std::string("control, wrong, points, raised_gone = sweep_deletion(scenarios['") + scenario + "'])");
	EXPECT_EQ(global("control"), "deleted") << scenario;
	EXPECT_EQ(global("wrong"), "") << scenario;
	EXPECT_GE(std::stoi(global("points")), 4) << scenario;
	if (GetParam().raised_on) {
		EXPECT_GT(std::stoi(global("raised_gone")), 0) << scenario;
	}
}

const FreeCase CASES[] = {
	{ "tree cleared" },
	{ "tree cleared by a slot of its walk", false },
	{ "tree item deleted with its children" },
	{ "tree deleted with its items" },
	{ "container cleared" },
	{ "container deleted with its children" },
	{ "tab box deleted with its tabs" },
	{ "window deleted with its frames and windows" },
	{ "popup menu cleared" },
	{ "question dialog cleared" },
	{ "own range replaced in its owner" },
	{ "tree cleared with its cells and their ranges" },
	{ "scene node deleted with its children" },
};

std::string case_name(const testing::TestParamInfo<FreeCase> &p_info) {
	std::string name;
	for (const char *c = p_info.param.scenario; *c; c++) {
		name += isalnum((unsigned char)*c) ? *c : '_';
	}
	return name;
}

INSTANTIATE_TEST_SUITE_P(Frees, FreesUnderErrors, testing::ValuesIn(CASES), case_name);

} // namespace
