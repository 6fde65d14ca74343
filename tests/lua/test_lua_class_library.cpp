// The embedded class library: making classes, construction order and arguments, classes derived from engine classes, redefinition, finalisation and wrapping.
#include <gtest/gtest.h>
#include <tolua++.h>

#include "fileio/iapi_data.h"
#include "lua/lua_embedded_chunks.h"
#include "lua/lua_test_support.h"
#include "lua/lua_value_bridge.h"
#include "support/lua_fixture.h"

using lua_test::LuaTest;

namespace {

using test_support::lua_fixture;

// A Lua C function gets nothing but the Lua state, so the count lives at file scope; SetUp sets it
// back to 0 so that no test sees the objects of the one before.
int engine_objects_made = 0;

// IAPIData:new(x): a new engine object that remembers x as its property "x".
int new_data_object(lua_State *L) {
	engine_objects_made++;
	IAPIData *data = memnew(IAPIData);
	// The call is made with a colon, so index 1 holds the class table and index 2 the first real
	// argument: IAPIData:new(7) stores 7 as "x".
	data->set("x", tolua_toVariant(L, 2));
	tolua_pushiobj_noref(L, data, "IAPIData");
	return 1;
}

// Each test runs a script that reports through note(), then compares the whole log as one string,
// which checks the order of the calls as well as their arguments.
class ClassLibraryTest : public LuaTest {
protected:
	void SetUp() override {
		LuaTest::SetUp();
		engine_objects_made = 0;
		// The loop runs to select('#', ...) and not to the length of a table, so a nil argument is
		// written out as text and not lost. note('A', 1, 2) adds the one entry "A 1 2".
		lua("log = {} function note(...) local t = {} for i = 1, select('#', ...) do t[i] = old_tostring((select(i, ...))) end "
			"log[#log + 1] = table.concat(t, ' ') end");
	}

	// Gives the registered engine class IAPIData a constructor, as the script API will.
	void give_engine_class_a_constructor() {
		// The class table stays on the stack under the key and the value, hence the index -3. The
		// raw set writes the field into the table itself without running a __newindex metamethod,
		// and the final pop leaves the stack as it was.
		lua_getglobal(L, "IAPIData");
		lua_pushstring(L, "new");
		lua_pushcfunction(L, new_data_object);
		lua_rawset(L, -3);
		lua_pop(L, 1);
	}

	// Entries are joined in the order they were noted, so two calls give "first; second" and no
	// call gives an empty string.
	std::string log() { return eval("table.concat(log, '; ')"); }
};

} // namespace

TEST_F(ClassLibraryTest, ADerivedClassConstructsItsParentFirstWithTheSameArguments) {
	lua(lua_fixture("lua/lua_class_library/a_derived_class_constructs_its_parent_first_with_the_same_arguments.lua"));
	EXPECT_EQ(log(), "A 1 2; B 1 2");
}

TEST_F(ClassLibraryTest, ParentArgumentsComeFromTheHook) {
	lua(lua_fixture("lua/lua_class_library/parent_arguments_come_from_the_hook.lua"));
	// B still receives both arguments, while its parent, built first, receives only the 2.
	EXPECT_EQ(log(), "A 2; B 1 2");
}

TEST_F(ClassLibraryTest, TrailingNilArgumentsAreCounted) {
	// The count must be 3: taking the arguments through a table and its length could drop the two
	// nils at the end.
	lua("class('A') function A:__init__(...) note(select('#', ...)) end A:new(1, nil, nil)");
	EXPECT_EQ(log(), "3");
}

TEST_F(ClassLibraryTest, ABaseNameWithoutAClassGivesARootClass) {
	lua("class('Orphan', 'NoSuchClass') assert(getmetatable(Orphan) == class.BaseClass)");
}

TEST_F(ClassLibraryTest, HooksAreNotInheritedFromTheParent) {
	lua(lua_fixture("lua/lua_class_library/hooks_are_not_inherited_from_the_parent.lua"));
	EXPECT_EQ(log(), "A");
}

TEST_F(ClassLibraryTest, AClassDerivedFromAnEngineClassMakesOneEngineObject) {
	// This has to come before the script, which needs IAPIData to have a "new" when it builds its
	// object.
	give_engine_class_a_constructor();
	lua(lua_fixture("lua/lua_class_library/a_class_derived_from_an_engine_class_makes_one_engine_object.lua"));
	EXPECT_EQ(engine_objects_made, 1);
	EXPECT_EQ(log(), "IAPIData 7");
	IObjRef obj = lua_test::global_iobj(L, "thing");
	ASSERT_FALSE(obj.is_null());
	// The 7 is read back from the engine object itself, which shows that the constructor's
	// argument got through to new_data_object. The cast relies on "thing" being an IAPIData, the
	// only type that constructor makes.
	EXPECT_EQ(((IAPIData *)obj.ptr())->get("x").get_real(), 7);
}

TEST_F(ClassLibraryTest, ARedefinedClassIsTheSameTableForOldInstances) {
	lua(lua_fixture("lua/lua_class_library/a_redefined_class_is_the_same_table_for_old_instances.lua"));
}

TEST_F(ClassLibraryTest, FinalizersRunFromTheClassUpToTheBase) {
	lua(lua_fixture("lua/lua_class_library/finalizers_run_from_the_class_up_to_the_base.lua"));
	EXPECT_EQ(log(), "B; A; Base");
}

// Collected, an object of a class derived from a hook class is let go as
// delete lets it go: its predelete, whose signal still reaches the object's
// own connections, and then its finalisers, from its class up to the base.
TEST_F(ClassLibraryTest, ACollectedObjectSaysItIsGoingBeforeItsFinalizersRun) {
	lua(lua_fixture("lua/lua_class_library/a_collected_object_says_it_is_going_before_its_finalizers_run.lua"));
	EXPECT_EQ(log(),
			"deleted predelete; deleted heard going; deleted finalize; "
			"collected predelete; collected heard going; collected finalize; "
			"lantern predelete; lantern heard going; lantern lantern finalize; lantern finalize");
}

TEST_F(ClassLibraryTest, FinalizingAUserdataWithoutAPeerDoesNothing) {
	// This reference lasts until the test ends, so the object outlives whatever the script does to
	// its userdata.
	IAPIRef obj(memnew(IAPIData));
	tolua_pushiobj(L, obj, "");
	lua_setglobal(L, "bare");
	lua(lua_fixture("lua/lua_class_library/finalizing_a_userdata_without_a_peer_does_nothing.lua"));
	EXPECT_EQ(log(), "");
	EXPECT_FALSE(obj.is_null());
}

TEST_F(ClassLibraryTest, AnOwnParentConstructionCannotReplaceTheObject) {
	lua(lua_fixture("lua/lua_class_library/an_own_parent_construction_cannot_replace_the_object.lua"));
	EXPECT_EQ(log(), "own parent step 2; init");
}

TEST_F(ClassLibraryTest, AWrappedEngineObjectAnswersWhatTheInstanceLacks) {
	IAPIRef obj(memnew(IAPIData));
	tolua_pushiobj(L, obj, "");
	lua_setglobal(L, "engine_obj");
	lua(lua_fixture("lua/lua_class_library/a_wrapped_engine_object_answers_what_the_instance_lacks.lua"));
}

TEST_F(ClassLibraryTest, InstancesGetASignalHandlerSlotAndTheBaseClearsIt) {
	lua(lua_fixture("lua/lua_class_library/instances_get_a_signal_handler_slot_and_the_base_clears_it.lua"));
}

TEST_F(ClassLibraryTest, InstanceFromScriptLoadsTheClassAndMakesOne) {
	lua(lua_fixture("lua/lua_class_library/instance_from_script_loads_the_class_and_makes_one.lua"));
	EXPECT_EQ(log(), "made with 9");
}

TEST_F(ClassLibraryTest, RunningTheChunkAgainKeepsTheModuleAndItsBaseClass) {
	// The two tables are saved and a mark is left in _global_objects before the second run, so
	// that the script below can tell kept tables from new ones.
	lua("saved_class, saved_base = class, class.BaseClass class._global_objects.Kept = true");
	ASSERT_EQ(luaL_loadbuffer(L, (const char *)lua_chunk_class, lua_chunk_class_size, "again"), 0);
	// One result is asked for, the chunk's return value, and it becomes the global "returned". On
	// an error the stack would hold the message in its place, so the test stops here.
	ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
	lua_setglobal(L, "returned");
	lua(lua_fixture("lua/lua_class_library/running_the_chunk_again_keeps_the_module_and_its_base_class.lua"));
}
