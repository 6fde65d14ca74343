// Script objects bound to their own engine object: destroyed with their finaliser once nothing holds them, and kept whole while the engine holds them.
#include <gtest/gtest.h>

#include <string>

#include "lua/bindings/binding_support.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"
#include "types/iapi/iapi.h"

namespace {

using test_support::lua_fixture;
using lua_test::LuaTest;

// A script class on the engine's hook class: the class library binds each
// object's script instance to the object's own userdata.
std::string thing_class() {
	return lua_fixture("lua/tolua_base/thing_class.lua");
}

// What an engine function given an object does when it keeps it.
IObjRef kept;

// keep(object): a wrapper of such a function, returning as generated wrappers
// of functions given objects do.
int keep(lua_State *L) {
	kept = IObjRef((IObj *)tolua_tousertype(L, 1, nullptr));
	return tolua_kestrin_return_holding(L, 0);
}

// keep_unseen(object): the same through the plain return, which looks at no
// argument.
int keep_unseen(lua_State *L) {
	kept = IObjRef((IObj *)tolua_tousertype(L, 1, nullptr));
	return tolua_kestrin_return(L, 0);
}

class OwnInstanceTest : public LuaTest {
protected:
	void SetUp() override {
		LuaTest::SetUp();
		lua(thing_class());
		lua_register(L, "keep", keep);
		lua_register(L, "keep_unseen", keep_unseen);
	}
	void TearDown() override {
		kept.clear();
		LuaTest::TearDown();
	}

	// A weak handle to the object the global names, taken without the
	// conversions that tell the bridge the engine holds it.
	WeakRef<IObj> watch(const char *p_expression) {
		lua(std::string("watched = ") + p_expression);
		lua_getglobal(L, "watched");
		IObjRef ref((IObj *)tolua_tousertype(L, -1, nullptr));
		lua_pop(L, 1);
		lua("watched = nil");
		WeakRef<IObj> weak;
		weak = ref;
		return weak;
	}

	IAPI *kept_object() { return dynamic_cast<IAPI *>(kept.ptr()); }
};

TEST_F(OwnInstanceTest, ObjectsNothingHoldsAreDestroyedAndFinalisedOnce) {
	lua("made = {} for i = 1, 100 do made[i] = Thing:new(i) end");
	std::vector<WeakRef<IObj> > watched;
	for (int i = 1; i <= 100; i++) {
		watched.push_back(watch(("made[" + std::to_string(i) + "]").c_str()));
		ASSERT_FALSE(watched.back().is_null()) << i;
	}
	lua("made = nil");
	collect();
	int alive = 0;
	for (const WeakRef<IObj> &w : watched) {
		alive += !w.is_null();
	}
	EXPECT_EQ(alive, 0);
	EXPECT_EQ(global("finalized"), "100");
	collect();
	EXPECT_EQ(global("finalized"), "100");
}

TEST_F(OwnInstanceTest, AnObjectTheEngineTookByReferenceKeepsItsInstance) {
	lua(lua_fixture("lua/tolua_base/an_object_the_engine_took_by_reference_keeps_its_instance.lua"));
	IObjRef held = lua_test::global_iobj(L, "holder");
	lua("holder = nil");
	collect();
	// The data object holds the thing; its own userdata lives on, fields and all.
	EXPECT_EQ(eval("seen[1] ~= nil and seen[1].mood"), "calm");
	EXPECT_EQ(global("finalized"), "0");
	IAPI *thing = dynamic_cast<IAPI *>(dynamic_cast<IAPI *>(held.ptr())->get("thing").get_IOBJ().ptr());
	ASSERT_NE(thing, nullptr);
	EXPECT_EQ(thing->get("n").get_real(), 7);
	// Once the engine lets go, the thing goes the way of any other.
	held.clear();
	collect();
	EXPECT_EQ(eval("seen[1] == nil"), "true");
	EXPECT_EQ(global("finalized"), "1");
}

TEST_F(OwnInstanceTest, AnObjectKeptByAFunctionGivenItKeepsItsInstance) {
	lua(lua_fixture("lua/tolua_base/an_object_kept_by_a_function_given_it_keeps_its_instance.lua"));
	collect();
	ASSERT_NE(kept_object(), nullptr);
	EXPECT_EQ(kept_object()->get("mood").get_string(), String("calm"));
	EXPECT_EQ(eval("seen[1] ~= nil"), "true");
	WeakRef<IObj> weak;
	weak = kept;
	kept.clear();
	collect();
	EXPECT_TRUE(weak.is_null());
	EXPECT_EQ(global("finalized"), "1");
}

TEST_F(OwnInstanceTest, AnObjectTheEngineCallsKeepsItsInstance) {
	lua("keeper = Thing:new(4) keeper.mood = 'calm'");
	IAPI *object = nullptr;
	{
		lua_getglobal(L, "keeper");
		object = (IAPI *)tolua_tousertype(L, -1, nullptr);
		lua_pop(L, 1);
	}
	ASSERT_NE(object, nullptr);
	kept = IObjRef(object); // taken from a plain pointer, as engine code may
	EXPECT_EQ(object->get("mood").get_string(), String("calm")); // a hook the engine calls
	lua("seen = setmetatable({ keeper }, { __mode = 'v' }) keeper = nil");
	collect();
	EXPECT_EQ(eval("seen[1] ~= nil"), "true");
	EXPECT_EQ(object->get("n").get_real(), 4);
}

TEST_F(OwnInstanceTest, AnObjectTakenUnseenStillKeepsItsFields) {
	lua("local t = Thing:new(5) t.mood = 'calm' keep_unseen(t)");
	collect();
	ASSERT_NE(kept_object(), nullptr);
	EXPECT_EQ(kept_object()->get("mood").get_string(), String("calm"));
	EXPECT_EQ(global("finalized"), "0");
}

TEST_F(OwnInstanceTest, ADeletedObjectIsFinalisedOnce) {
	lua("local t = Thing:new(1) t:delete()");
	EXPECT_EQ(global("finalized"), "1");
	collect();
	EXPECT_EQ(global("finalized"), "1");
}

// Collects in protected calls of its own until no finaliser raises any more.
int collect_step(lua_State *L) {
	lua_gc(L, LUA_GCCOLLECT, 0);
	return 0;
}
void drain_raising_finalisers(lua_State *L) {
	for (int i = 0; i < 200 && lua_cpcall(L, collect_step, nullptr) != 0; i++) {
		lua_pop(L, 1);
	}
	lua_gc(L, LUA_GCSETPAUSE, 200);
}

// The engine lets go of objects with script instances (a script class's
// own userdata, a table) while every step of the collector raises: the
// destructors' Lua calls are protected, and each object ends whole.
TEST_F(OwnInstanceTest, ObjectsTheEngineLetsGoWhileFinalisersRaiseEndWhole) {
	lua("local t = Thing:new(3) keep(t)");
	IObjRef thing = kept;
	lua("local o = Lua__IAPI() o:tolua__set_instance({ n = 5 }) keep(o)");
	IObjRef plain = kept;
	kept.clear();
	WeakRef<IObj> thing_gone, plain_gone;
	thing_gone = thing;
	plain_gone = plain;
	collect(); // (the table's object is the engine's alone now)
	ASSERT_FALSE(plain_gone.is_null());
	lua(lua_fixture("lua/tolua_base/finalisers_that_raise_left_waiting.lua"));
	// (Read raw: a conversion to text would step the collector.)
	lua_getglobal(L, "waiting");
	bool waiting = lua_toboolean(L, -1);
	lua_pop(L, 1);
	ASSERT_TRUE(waiting) << "no finaliser was left waiting";
	// The next allocation, wherever it is, makes the collector's step.
	lua_gc(L, LUA_GCRESTART, 0);
	thing.clear();
	plain.clear();
	EXPECT_TRUE(plain_gone.is_null()) << "the engine held its last reference";
	drain_raising_finalisers(L);
	collect();
	EXPECT_TRUE(thing_gone.is_null()) << "its own userdata held it until the collection";
	// The state goes on: a new object of the class is made and finalised.
	lua("local t = Thing:new(4) t:delete()");
	EXPECT_EQ(eval("type(finalized)"), "number");
}

TEST_F(OwnInstanceTest, AnInstanceOtherThanTheObjectIsHeldAsBefore) {
	lua("obj = Lua__IAPI() obj:tolua__set_instance({ get = function(self, k) return 'from the table' end })");
	IObjRef held = lua_test::global_iobj(L, "obj");
	lua("obj = nil");
	collect();
	EXPECT_EQ(dynamic_cast<IAPI *>(held.ptr())->get("x").get_string(), String("from the table"));
}

} // namespace
