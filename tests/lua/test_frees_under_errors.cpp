// The engine's frees of objects a script holds (a container's clear, the free of what holds them) cut every handle off before anything is freed, whatever Lua error lands, and finish; the error then goes on to the script.
#include <gtest/gtest.h>

#include "gui/base/frame.h"
#include "lua/deletion_sweep.h"

namespace {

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

struct FreeCase {
	const char *scenario; // its key in frees_under_errors/scenarios.lua
	// The error reaches the script after the free (not where a signal's slot
	// frees: the slot's error is printed and dropped there).
	bool raised_on = true;
};

class FreesUnderErrors : public deletion_sweep::DeletionSweep, public testing::WithParamInterface<FreeCase> {
protected:
	void SetUp() override {
		DeletionSweep::SetUp();
		lua_register(L, "object_address", object_address);
		lua_register(L, "frame_exists", frame_exists);
	}
};

// At every point an error can land, the free either raises before anything
// changed (the objects and their handles as they were) or goes through (every
// object it frees gone, every handle of one dead, reading "object was
// deleted"), the error going on after it; what it leaves works either way, and
// the sweep reaches the points past the handles' cut-off.
TEST_P(FreesUnderErrors, CutsEveryHandleOffAndHandsTheErrorOn) {
	sweep("lua/frees_under_errors/scenarios.lua", GetParam().scenario, GetParam().raised_on);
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

INSTANTIATE_TEST_SUITE_P(Frees, FreesUnderErrors, testing::ValuesIn(CASES), deletion_sweep::case_name<FreeCase>);

} // namespace
