// The embedded class library: making classes, construction order and arguments, classes derived from engine classes, redefinition, finalisation and wrapping.
#include <gtest/gtest.h>
#include <tolua++.h>

#include "fileio/iapi_data.h"
#include "lua/lua_embedded_chunks.h"
#include "lua/lua_test_support.h"
#include "lua/lua_value_bridge.h"

using lua_test::LuaTest;

namespace {

int engine_objects_made = 0;

// IAPIData:new(x): a new engine object that remembers x as its property "x".
int new_data_object(lua_State *L) {
	engine_objects_made++;
	IAPIData *data = memnew(IAPIData);
	data->set("x", tolua_toVariant(L, 2));
	tolua_pushiobj_noref(L, data, "IAPIData");
	return 1;
}

class ClassLibraryTest : public LuaTest {
protected:
	void SetUp() override {
		LuaTest::SetUp();
		engine_objects_made = 0;
		lua("log = {} function note(...) local t = {} for i = 1, select('#', ...) do t[i] = old_tostring((select(i, ...))) end "
			"log[#log + 1] = table.concat(t, ' ') end");
	}

	// Gives the registered engine class IAPIData a constructor, as the script API will.
	void give_engine_class_a_constructor() {
		lua_getglobal(L, "IAPIData");
		lua_pushstring(L, "new");
		lua_pushcfunction(L, new_data_object);
		lua_rawset(L, -3);
		lua_pop(L, 1);
	}

	std::string log() { return eval("table.concat(log, '; ')"); }
};

} // namespace

TEST_F(ClassLibraryTest, ADerivedClassConstructsItsParentFirstWithTheSameArguments) {
	lua("class('A') function A:__init__(...) note('A', ...) end\n"
		"class('B', 'A') function B:__init__(...) note('B', ...) end\n"
		"assert(getmetatable(B) == A and getmetatable(A) == class.BaseClass)\n"
		"assert(B['.classname'] == 'B' and class._global_objects.B == B)\n"
		"b = B:new(1, 2)\n"
		"assert(getmetatable(b) == B)");
	EXPECT_EQ(log(), "A 1 2; B 1 2");
}

TEST_F(ClassLibraryTest, ParentArgumentsComeFromTheHook) {
	lua("class('A') function A:__init__(...) note('A', ...) end\n"
		"class('B', 'A') function B:__init__(...) note('B', ...) end\n"
		"function B:__parent_args__(first, second) return second end\n"
		"B:new(1, 2)");
	EXPECT_EQ(log(), "A 2; B 1 2");
}

TEST_F(ClassLibraryTest, TrailingNilArgumentsAreCounted) {
	lua("class('A') function A:__init__(...) note(select('#', ...)) end A:new(1, nil, nil)");
	EXPECT_EQ(log(), "3");
}

TEST_F(ClassLibraryTest, ABaseNameWithoutAClassGivesARootClass) {
	lua("class('Orphan', 'NoSuchClass') assert(getmetatable(Orphan) == class.BaseClass)");
}

TEST_F(ClassLibraryTest, HooksAreNotInheritedFromTheParent) {
	lua("class('A') function A:__init__() note('A') end\n"
		"class('B', 'A')\n" // no __init__ of its own
		"B:new()");
	EXPECT_EQ(log(), "A");
}

TEST_F(ClassLibraryTest, AClassDerivedFromAnEngineClassMakesOneEngineObject) {
	give_engine_class_a_constructor();
	lua("class('Thing', IAPIData)\n"
		"function Thing:__init__(x) note(tolua.type(self), x) end\n"
		"thing = Thing:new(7)\n"
		"assert(type(thing) == 'userdata')\n"
		"thing.field = 'in the peer'\n"
		"assert(tolua.getpeer(thing).field == 'in the peer')\n"
		"assert(getmetatable(tolua.getpeer(thing)) == Thing)\n"
		"assert(Thing['.tolua_base'] == IAPIData and getmetatable(Thing) == class.BaseClass)");
	EXPECT_EQ(engine_objects_made, 1);
	EXPECT_EQ(log(), "IAPIData 7");
	IObjRef obj = lua_test::global_iobj(L, "thing");
	ASSERT_FALSE(obj.is_null());
	EXPECT_EQ(((IAPIData *)obj.ptr())->get("x").get_real(), 7);
}

TEST_F(ClassLibraryTest, ARedefinedClassIsTheSameTableForOldInstances) {
	lua("class('A') old = A:new() first = A\n"
		"class('A') function A:added() return 'seen' end\n"
		"assert(A == first) assert(old:added() == 'seen')");
}

TEST_F(ClassLibraryTest, FinalizersRunFromTheClassUpToTheBase) {
	lua("class('A') function A:__finalize__() note('A') end\n"
		"class('B', 'A') function B:__finalize__() note('B') end\n"
		"local base_finalize = class.BaseClass.__finalize__\n"
		"function class.BaseClass.__finalize__(self) note('Base') base_finalize(self) end\n"
		"class.finalize(B:new())\n"
		"class.BaseClass.__finalize__ = base_finalize");
	EXPECT_EQ(log(), "B; A; Base");
}

TEST_F(ClassLibraryTest, FinalizingAUserdataWithoutAPeerDoesNothing) {
	IAPIRef obj(memnew(IAPIData));
	tolua_pushiobj(L, obj, "");
	lua_setglobal(L, "bare");
	lua("local base_finalize = class.BaseClass.__finalize__\n"
		"function class.BaseClass.__finalize__(self) note('a finalizer ran') end\n"
		"class.finalize(bare) class.finalize(42)\n"
		"class.BaseClass.__finalize__ = base_finalize\n"
		"assert(tolua.getpeer(bare) == nil, 'no peer is made')");
	EXPECT_EQ(log(), "");
	EXPECT_FALSE(obj.is_null());
}

TEST_F(ClassLibraryTest, AnOwnParentConstructionCannotReplaceTheObject) {
	lua("class('A')\n"
		"function A:__init_parent__(args, cls) note('own parent step', args.n) return {} end\n"
		"function A:__init__() note('init') end\n"
		"a = A:new(1, 2)\n"
		"assert(getmetatable(a) == A)");
	EXPECT_EQ(log(), "own parent step 2; init");
}

TEST_F(ClassLibraryTest, AWrappedEngineObjectAnswersWhatTheInstanceLacks) {
	IAPIRef obj(memnew(IAPIData));
	tolua_pushiobj(L, obj, "");
	lua_setglobal(L, "engine_obj");
	lua("class('Wrapper') function Wrapper:own() return 'own' end\n"
		"w = Wrapper:new()\n"
		"w:set_c_instance(engine_obj)\n"
		"assert(rawget(w, '.c_instance') == engine_obj)\n"
		"assert(Wrapper.__index == class.base__index)\n"
		"assert(w:own() == 'own')\n"
		"assert(w.get ~= nil and w.get == engine_obj.get, 'found on the engine object')\n"
		"assert(w.no_such_member == nil)");
}

TEST_F(ClassLibraryTest, InstancesGetASignalHandlerSlotAndTheBaseClearsIt) {
	lua("class('A') a = A:new()\n"
		"local cleared = 0\n"
		"a._signal_handler = { clear_connections = function() cleared = cleared + 1 end }\n"
		"class.finalize(a)\n"
		"assert(cleared == 1)");
}

TEST_F(ClassLibraryTest, InstanceFromScriptLoadsTheClassAndMakesOne) {
	lua("class('FromScript') function FromScript:__init__(x) note('made with', x) end\n"
		"_global_scripts['res://from_script.lua'] = FromScript\n"
		"keep = FromScript\n"
		"class.instance_from_script('from_script.lua', 9)");
	EXPECT_EQ(log(), "made with 9");
}

TEST_F(ClassLibraryTest, RunningTheChunkAgainKeepsTheModuleAndItsBaseClass) {
	lua("saved_class, saved_base = class, class.BaseClass class._global_objects.Kept = true");
	ASSERT_EQ(luaL_loadbuffer(L, (const char *)lua_chunk_class, lua_chunk_class_size, "again"), 0);
	ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
	lua_setglobal(L, "returned");
	lua("assert(class == saved_class and class.BaseClass == saved_base)\n"
		"assert(returned == class)\n"
		"assert(class._global_objects.Kept == nil, 'a new table of classes')\n"
		"class('AfterReload') assert(AfterReload)");
}
