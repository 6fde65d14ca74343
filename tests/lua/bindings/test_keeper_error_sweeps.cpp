// Script errors swept over a keeper's round (making it with what it keeps, the script letting go, freeing it): whatever point an error cuts the round at, the round finished as it would have finished leaves no kept object that the engine still keeps, and as many objects living as the round without an error.
#include <gtest/gtest.h>

#include <string>

#include "lua/bindings/script_keepers_world.h"
#include "support/lua_countdown.h"
#include "support/lua_fixture.h"
#include "types/iapi/iapi_persist.h"

namespace {

using script_keepers::words_joined;
using test_support::lua_fixture;

// The keepers swept, one of each way the engine keeps what a script gives it:
// a window's constructor (the collected form, new, the script's own class), a
// setter (a range owner's range, a dialog's file system, the store's
// database), a constructor of another kind (a config file, a theme loader and
// an event translator), a tree item's cells and a broad phase's bodies. Each
// is a script of lua/bindings/script_api_keepers/ (its label, words joined by
// '_'), whose round is make(), drop() and free().
const char *const SWEPT[] = {
	"an owned window lets its painter timer and skin go with it",
	"a window made with new keeps its painter timer and skin until it is deleted",
	"a script window keeps its painter timer and skin until it is deleted",
	"a spin box in a window keeps its range",
	"a dialog keeps its file system",
	"the object store keeps its database and the database its client",
	"a config file keeps its file access",
	"a theme loader and an event translator keep their window",
	"a tree item keeps its cell range",
	"the world s broad phase keeps a body registered with it",
};

std::string case_name(const testing::TestParamInfo<const char *> &p_info) {
	return words_joined(p_info.param, '_');
}

// live_objects(): the objects scripts made that live now, those Lua owns and
// the counted ones.
int live_objects(lua_State *L) {
	int count = 0;
	lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
	lua_pushnil(L);
	while (lua_next(L, -2)) {
		lua_pop(L, 1);
		count++;
	}
	lua_pop(L, 1);
	lua_pushinteger(L, count + (IAPI_Persist::MAX_IAPIREFS - IAPI_Persist::get_singleton()->get_free_slot_count()));
	return 1;
}

const char *const GLOBALS = SCRIPT_KEEPER_GLOBALS ", sweep_keeper_round, live_objects, swept_wrong, swept_points, swept_live";

class KeeperErrorSweeps : public script_keepers::KeeperWorld, public testing::WithParamInterface<const char *> {
protected:
	KeeperErrorSweeps() :
			KeeperWorld(GLOBALS) {}

	void SetUp() override {
		KeeperWorld::SetUp();
		load_keeper(GetParam());
	}
};

} // namespace

// The n-th growing allocation failing, or the n-th finaliser raising, from
// the round's start, for every n until the error no longer fires.
TEST_P(KeeperErrorSweeps, AnErrorAnywhereInARoundLeavesWhatTheRoundLeaves) {
	test_support::LuaCountdown countdown(L);
	lua_pushcfunction(L, live_objects);
	lua_setglobal(L, "live_objects");
	lua(lua_fixture("lua/bindings/script_api_keepers/swept_rounds.lua"));
	lua("swept_wrong, swept_points, swept_live = sweep_keeper_round()");
	EXPECT_EQ(eval("swept_wrong"), "") << GetParam();
	EXPECT_EQ(eval("swept_live"), "0") << GetParam() << ": objects living after the sweep, more than before it";
	EXPECT_GE(std::stoi(eval("swept_points")), 8) << GetParam();
	RecordProperty("points", eval("swept_points"));
}

INSTANTIATE_TEST_SUITE_P(Keepers, KeeperErrorSweeps, testing::ValuesIn(SWEPT), case_name);
