// What the engine keeps for an object a script gave it lives as long as that object, whether the script still holds the object or not, and goes when the object is freed: every keeper of the script API, from Lua scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua/bindings/script_keepers_world.h"
#include "support/lua_fixture.h"
#include "types/iapi/iapi_persist.h"

namespace {

using script_keepers::words_joined;
using test_support::lua_fixture;

// One keeper. Its script (script_api_keepers/<label, words joined by '_'>.lua)
// defines make(), which makes the keeper and the objects it keeps (the globals
// kept_names lists, each made by the script and owned by it); drop(), which
// lets go of the script's handles; and, for a keeper that the engine holds
// beyond them, use(), which reaches the keeper through the engine and has it
// use what it keeps (setting result to true), and free() (when the engine can
// free it), which has the engine free the keeper.
// range_owner_in_a_window.lua, run first, writes these for the range owners
// that a window's container holds.
struct Keeper {
	const char *label;
	// The engine holds the keeper after drop(); otherwise drop() lets it go.
	bool outlives_its_handle;
};

const Keeper keepers[] = {
	{ "a root window keeps its painter timer and skin", true },
	{ "a window made with new keeps its painter timer and skin until it is deleted", true },
	{ "a script window keeps its painter timer and skin until it is deleted", true },
	{ "a dialog keeps its file system", true },
	{ "a spin box in a window keeps its range", true },
	{ "an arrow button in a window keeps its range", true },
	{ "a value label in a window keeps its range", true },
	{ "a slider in a window keeps its range", true },
	{ "a tree item keeps its cell range", true },
	{ "the world s broad phase keeps a body registered with it", true },
	{ "a broad phase keeps its bodies until it is deleted", true },
	{ "a map and its renderer in a scene keep their registries", true },
	{ "the object store keeps its database and the database its client", true },
	{ "the engine keeps a sample loader for good", true },
	{ "a config file keeps its file access", false },
	{ "streams keep their files", false },
	{ "a theme loader and an event translator keep their window", false },
	{ "an owned window lets its painter timer and skin go with it", false },
	{ "an image that cannot be read line by line keeps nothing", false },
};

void PrintTo(const Keeper &p_keeper, std::ostream *r_out) {
	*r_out << p_keeper.label;
}

std::string case_name(const testing::TestParamInfo<Keeper> &p_info) {
	return words_joined(p_info.param.label, '_');
}

const char *const GLOBALS = SCRIPT_KEEPER_GLOBALS;

class ScriptKeepers : public script_keepers::KeeperWorld, public testing::WithParamInterface<Keeper> {
protected:
	ScriptKeepers() :
			KeeperWorld(GLOBALS) {}

	void SetUp() override {
		KeeperWorld::SetUp();
		load_keeper(GetParam().label);
	}

	bool defines(const char *p_function) { return eval("type(" + std::string(p_function) + ")") == "function"; }

	// The objects the globals of kept_names name now.
	std::vector<void *> kept_objects() {
		std::vector<void *> objects;
		lua_getglobal(L, "kept_names");
		int count = (int)lua_objlen(L, -1);
		for (int i = 1; i <= count; i++) {
			lua_rawgeti(L, -1, i);
			lua_getglobal(L, lua_tostring(L, -1));
			void **box = (void **)lua_touserdata(L, -1);
			objects.push_back(box ? *box : nullptr);
			lua_pop(L, 2);
		}
		lua_pop(L, 1);
		return objects;
	}

	// True while the script's object lives: Lua owns it until it collects it,
	// and its collection frees it.
	bool lives(void *p_object) {
		lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
		lua_pushlightuserdata(L, p_object);
		lua_rawget(L, -2);
		bool owned = !lua_isnil(L, -1);
		lua_pop(L, 2);
		return owned;
	}

	// The objects scripts made that live now: those Lua owns, and the counted ones.
	int live_objects() {
		int count = 0;
		lua_getfield(L, LUA_REGISTRYINDEX, "tolua_gc");
		lua_pushnil(L);
		while (lua_next(L, -2)) {
			lua_pop(L, 1);
			count++;
		}
		lua_pop(L, 1);
		return count + (IAPI_Persist::MAX_IAPIREFS - IAPI_Persist::get_singleton()->get_free_slot_count());
	}

	// Many rounds of collection: a dropped object, its keep-alive reference and
	// what it kept each take a cycle.
	void collect_all() {
		for (int i = 0; i < 3; i++) {
			collect();
		}
	}
};

} // namespace

TEST_P(ScriptKeepers, WhatAnObjectKeepsLivesAsLongAsTheObject) {
	const Keeper &k = GetParam();
	lua("make()");
	std::vector<void *> kept = kept_objects();
	for (size_t i = 0; i < kept.size(); i++) {
		ASSERT_NE(kept[i], nullptr) << k.label << ": kept object " << i;
		EXPECT_TRUE(lives(kept[i])) << k.label << ": kept object " << i;
	}
	lua("drop()");
	collect_all();
	for (size_t i = 0; i < kept.size(); i++) {
		EXPECT_EQ(lives(kept[i]), k.outlives_its_handle) << k.label << ": kept object " << i << " after the handles went";
	}
	if (!k.outlives_its_handle) {
		return;
	}
	ASSERT_TRUE(defines("use")) << k.label;
	lua("result = nil use()");
	EXPECT_EQ(eval("result"), "true") << k.label;
	if (!defines("free")) {
		return; // (nothing but the script could free it, and it let go of it)
	}
	lua("free()");
	collect_all();
	for (size_t i = 0; i < kept.size(); i++) {
		EXPECT_FALSE(lives(kept[i])) << k.label << ": kept object " << i << " after its keeper was freed";
	}
}

TEST_P(ScriptKeepers, KeepersThatComeAndGoLeaveNothingBehind) {
	const Keeper &k = GetParam();
	if (k.outlives_its_handle && !defines("free")) {
		return; // (a keeper that is never freed keeps what it was given)
	}
	const char *const ROUND = "make() drop() if free then free() end";
	lua(ROUND);
	collect_all();
	int before = live_objects();
	for (int i = 0; i < 100; i++) {
		lua(ROUND);
		if (i % 10 == 9) {
			collect();
		}
	}
	collect_all();
	EXPECT_EQ(live_objects(), before) << k.label;
}

INSTANTIATE_TEST_SUITE_P(Keepers, ScriptKeepers, testing::ValuesIn(keepers), case_name);

namespace {

class ScriptWorldBodies : public script_volume_test::ScriptWorldTest {
protected:
	ScriptWorldBodies() :
			ScriptWorldTest("world, body, registered") {}
};

} // namespace

// A world holds its bodies without keeping them (a body leaves its world as
// it is freed): a body the script lets go of goes, and the world steps on
// without it.
TEST_F(ScriptWorldBodies, ABodyTheScriptLetsGoLeavesItsWorld) {
	lua("world = Physics() body = RigidBody(SphereVolume(1), 1) world:register_body(body) "
		"registered = world:get_body_list_count() body = nil");
	collect();
	lua("world:process(0.1) world:process(0.1)");
	EXPECT_EQ(eval("registered .. ' ' .. world:get_body_list_count()"), "1 0");
}
