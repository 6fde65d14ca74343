// Script-defined object types: registration from Lua, creation by type name through the store, results that are no object, re-registration, the singleton rules and the script API forms.
#include <gtest/gtest.h>

#include <string>

#include "fileio/iapi_data.h"
#include "lua/lua_iapi_factory.h"
#include "lua/lua_test_support.h"
#include "support/lua_fixture.h"
#include "types/iapi/iapi_persist.h"

using lua_test::LuaTest;
using lua_test::StdoutCapture;
using test_support::ReportCapture;

namespace {

using test_support::lua_fixture;

// A type whose properties live in Lua: a script class derived from the
// engine's script-overridable IAPI, and the function that makes its objects.
std::string counter_class() {
	// Both texts run as one chunk, so top-level locals of the first are visible to the accessors.
	// The accessors are shared with the type saved to SQLite.
	return lua_fixture("lua/lua_iapi_factory/counter_class.lua") + lua_fixture(lua_test::COUNTER_ACCESSORS);
}

class FactoryTest : public LuaTest {
protected:
	// Borrowed from the singleton and fetched anew for each test; the fixture does not delete it.
	IAPI_Persist *store = nullptr;

	void SetUp() override {
		LuaTest::SetUp();
		store = IAPI_Persist::get_singleton();
		// Supplies Counter, make_counter and the calls log but registers no type, so each test
		// chooses the name and flags it registers.
		lua(counter_class());
	}

	std::string calls() { return eval("table.concat(calls, ',')"); }
};

} // namespace

TEST_F(FactoryTest, TheManagerOwnsTheSingleton) {
	ASSERT_NE(LuaIAPIFactory::get_singleton(), nullptr);
	EXPECT_EQ(eval("LuaIAPIFactory:get_singleton() ~= nil"), "true");
}

TEST_F(FactoryTest, ATypeIsCreatedByNameWithTheParametersPassedOn) {
	lua("LuaIAPIFactory:get_singleton():register_type('Counter', make_counter)");
	ASSERT_TRUE(store->is_type_registered("Counter"));
	// The cached flag is the third argument of register_type and counts as false when it is left
	// off.
	EXPECT_FALSE(store->is_type_cached("Counter"));
	Table<String, Variant> params;
	params.set("start", Variant(7));
	params.set("other", Variant(String("x")));
	IAPIRef counter = store->instance_type("Counter", params);
	ASSERT_FALSE(counter.is_null());
	// The entry holds the type name, the number of parameters and the value of start: two
	// parameters were passed, and start was 7.
	EXPECT_EQ(calls(), "Counter 2 7");
	EXPECT_EQ(counter->get_type(), "Counter");
	EXPECT_EQ(counter->get("count").get_real(), 7);
	counter->set("label", Variant(String("seven")));
	EXPECT_EQ(counter->get("label").get_string(), "seven");
}

TEST_F(FactoryTest, TheObjectOutlivesTheScriptsOwnReferences) {
	lua("LuaIAPIFactory:get_singleton():register_type('Counter', make_counter)");
	IAPIRef counter = store->instance_type("Counter");
	ASSERT_FALSE(counter.is_null());
	// The C++ reference is now what must keep the Lua object alive. If it did not hold the Lua
	// side, the properties set and read below would be gone after this collection.
	collect();
	counter->set("count", Variant(3));
	EXPECT_EQ(counter->get("count").get_real(), 3);
}

TEST_F(FactoryTest, ResultsThatAreNoEngineObjectGiveTheEmptyReference) {
	const char *results[] = { "nil", "5", "'text'", "{}", "{ ['.c_instance'] = 5 }", "function() end",
		"{ ['.c_instance'] = { ['.c_instance'] = 5 } }",
		// wrappers that wrap themselves, or each other
		"(function() local t = {} t['.c_instance'] = t return t end)()",
		"(function() local a, b = {}, {} a['.c_instance'] = b b['.c_instance'] = a return a end)()" };
	for (const char *result : results) {
		lua(std::string("LuaIAPIFactory:get_singleton():register_type('Odd', function() return ") + result + " end)");
		// Starts after register_type on purpose: from the second round on, registering Odd again
		// makes the store report the duplicate, and that report must not be counted here.
		ReportCapture reports;
		// A wrong result is quietly turned into the empty reference. The tables that wrap
		// themselves or each other also show that following .c_instance comes to an end, where an
		// unbounded walk would hang.
		EXPECT_TRUE(store->instance_type("Odd").is_null()) << result;
		EXPECT_TRUE(reports.texts().empty()) << result;
	}
}

// Also through instances that wrap instances: the object at the chain's end.
TEST_F(FactoryTest, ATableWrappingAnEngineObjectGivesThatObject) {
	lua(lua_fixture("lua/lua_iapi_factory/a_table_wrapping_an_engine_object_gives_that_object.lua"));
	for (int depth = 1; depth <= 3; depth++) {
		// The depth is handed over in a global read when the object is made, so one registration
		// serves all three rounds. Reading the same number back from inside shows the object at
		// the end of the chain was reached.
		lua("depth = " + std::to_string(depth));
		IAPIRef wrapped = store->instance_type("Wrapped");
		ASSERT_FALSE(wrapped.is_null()) << "depth " << depth;
		EXPECT_EQ(wrapped->get_type(), "IAPIData") << "depth " << depth;
		EXPECT_EQ(wrapped->get("inside").get_real(), depth);
	}
}

TEST_F(FactoryTest, AnErrorInTheCreationFunctionIsPrintedAndGivesNothing) {
	lua("LuaIAPIFactory:get_singleton():register_type('Broken', function() error('cannot make it') end)");
	int top = lua_gettop(L);
	ReportCapture reports;
	StdoutCapture out;
	EXPECT_TRUE(store->instance_type("Broken").is_null());
	std::string printed = out.text();
	EXPECT_NE(printed.find("cannot make it"), std::string::npos) << printed;
	EXPECT_NE(printed.find("stack traceback"), std::string::npos) << printed;
	// A script's error goes to standard output with its traceback and not to the engine's reports.
	// The stack must also be back at its old height, or each failed creation would leave values
	// behind.
	EXPECT_TRUE(reports.texts().empty());
	EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(FactoryTest, ARegisteredAgainTypeUsesTheNewFunctionAndTheFirstFlags) {
	lua("LuaIAPIFactory:get_singleton():register_type('Twice', function() table.insert(calls, 'first') return Counter:new() end, true)");
	// Set up between the two registrations, so it catches the report of the second one alone.
	ReportCapture reports;
	lua("LuaIAPIFactory:get_singleton():register_type('Twice', function() table.insert(calls, 'second') return Counter:new() end, false)");
	ASSERT_EQ(reports.single(), "Condition ' type_info_table.has(p_type) ' failed.");
	EXPECT_EQ(reports.reports()[0].file, "types/iapi/iapi_persist");
	// The second call passed false, yet the type stays cached: the store refuses the duplicate and
	// keeps its first entry, while the factory has already taken the new function, as the log
	// below shows.
	EXPECT_TRUE(store->is_type_cached("Twice"));
	EXPECT_FALSE(store->instance_type("Twice").is_null());
	EXPECT_EQ(calls(), "second");
}

TEST_F(FactoryTest, TheLongFormKeepsTheCreationParameterDescription) {
	lua(lua_fixture("lua/lua_iapi_factory/the_long_form_keeps_the_creation_parameter_description.lua"));
	EXPECT_TRUE(store->is_type_cached("Described"));
	// Read from the store and not from the factory, so the description given in Lua must have been
	// passed on at registration.
	IAPI::MethodInfo info = store->get_creation_param_hints("Described");
	EXPECT_EQ(info.name, "make");
	ASSERT_EQ(info.parameters.size(), 1);
	EXPECT_EQ(info.parameters[0].name, "start");
}

TEST_F(FactoryTest, TheScriptFormsCheckTheirArguments) {
	// Leaving an argument off and passing nil can differ. For the flag both are accepted, but for
	// the description leaving it off works (case B) and nil is refused (case E). The flag takes no
	// number in place of a boolean, while the name follows Lua's rule that a number can stand for
	// a string.
	const struct {
		const char *call;
		bool accepted;
	} cases[] = {
		{ "f:register_type('A', make_counter)", true },
		{ "f:register_type('B', make_counter, true)", true },
		{ "f:register_type('C', make_counter, nil)", true },
		{ "f:register_type('D', make_counter, true, IAPI.MethodInfo())", true },
		{ "f:register_type('E', make_counter, true, nil)", false },
		{ "f:register_type('F', make_counter, 1)", false },
		{ "f:register_type('G', make_counter, nil, IAPI.MethodInfo())", true }, // nil reads as false
		{ "f:register_type(5, make_counter)", true }, // a number reads as its text
		{ "f:register_type({}, make_counter)", false },
	};
	lua("f = LuaIAPIFactory:get_singleton()");
	for (const auto &c : cases) {
		// The inner pcall catches the argument error and assert raises it again with its message,
		// so run returns that text. An empty string means the call was accepted.
		std::string error = lua_test::run(L, std::string("local ok, err = pcall(function() ") + c.call + " end) assert(ok, err)");
		EXPECT_EQ(error.empty(), c.accepted) << c.call << ": " << error;
		if (!c.accepted) {
			EXPECT_NE(error.find("error in function 'register_type'"), std::string::npos) << c.call << ": " << error;
		}
	}
}

TEST_F(FactoryTest, ACallWithoutAFunctionRegistersNothing) {
	ReportCapture reports;
	lua("LuaIAPIFactory:get_singleton():register_type('Nothing')");
	// The missing function is reported and not raised, so the script carries on. The check is the
	// factory's own, and the store is left without the type.
	ASSERT_EQ(reports.single(), "Condition ' p_position == 0 || lua_isnone(p_state, p_position) ' failed.");
	EXPECT_EQ(reports.reports()[0].file, "lua/lua_iapi_factory");
	EXPECT_FALSE(store->is_type_registered("Nothing"));
}

TEST_F(FactoryTest, InstanceFuncIsCallableFromScripts) {
	lua(lua_fixture("lua/lua_iapi_factory/instance_func_is_callable_from_scripts.lua"));
	EXPECT_EQ(eval("made:get('count')"), "4");
	// The same entry format as for creation through the store: one parameter, with start being 4.
	EXPECT_EQ(calls(), "Counter 1 4");
}

TEST_F(FactoryTest, AnUnknownTypeIsReported) {
	ReportCapture reports;
	// Called directly, past the store, so the factory's own lookup has to notice the unknown name.
	EXPECT_TRUE(LuaIAPIFactory::instance_func("Unknown", Table<String, Variant>()).is_null());
	ASSERT_EQ(reports.single(), "Condition ' !instance->type_info_table.has(p_type) ' failed. returned: IRef<IAPI>()");
	EXPECT_EQ(reports.reports()[0].file, "lua/lua_iapi_factory");
}

TEST_F(FactoryTest, ASecondFactoryIsReportedAndLeavesTheFirstAsSingleton) {
	LuaIAPIFactory *first = LuaIAPIFactory::get_singleton();
	ReportCapture reports;
	LuaIAPIFactory *second = new LuaIAPIFactory;
	// The constructor finds the singleton taken, reports it and leaves it alone. The destructor
	// does likewise on finding that the singleton is another object; without that check, deleting
	// the second factory would clear the first.
	EXPECT_EQ(reports.single(), "Condition ' instance != __null ' failed.");
	EXPECT_EQ(LuaIAPIFactory::get_singleton(), first);
	reports.clear();
	delete second;
	EXPECT_EQ(reports.single(), "Condition ' instance != this ' failed.");
	EXPECT_EQ(LuaIAPIFactory::get_singleton(), first);
}

TEST_F(FactoryTest, AfterTheFactoryIsGoneItsTypesAreReported) {
	lua("LuaIAPIFactory:get_singleton():register_type('Counter', make_counter)");
	// The weak table lets the test watch the function without keeping it alive. With the global
	// cleared, the registration is the remaining holder.
	lua("weak = setmetatable({ make_counter }, { __mode = 'v' }) make_counter = nil");
	collect();
	ASSERT_EQ(eval("weak[1] ~= nil"), "true"); // the registration holds it
	delete manager; // the factory goes with the manager; the state stays
	// Cleared so that nothing later uses the deleted manager. L stays usable, since the state
	// outlives the manager here.
	manager = nullptr;
	EXPECT_EQ(LuaIAPIFactory::get_singleton(), nullptr);
	// A weak entry disappears when the collector runs, not at the moment the last reference is
	// dropped.
	collect();
	EXPECT_EQ(eval("weak[1] == nil"), "true");
	ReportCapture reports;
	// The store still knows Counter and still calls the factory's creation function, which must
	// cope with there being no factory any more.
	EXPECT_TRUE(store->instance_type("Counter").is_null());
	EXPECT_EQ(reports.single(), "Condition ' !instance ' failed. returned: IRef<IAPI>()");
}
