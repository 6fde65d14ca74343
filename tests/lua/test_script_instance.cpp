// Script instances: the owner's properties and calls answered by the script class, missing methods, the owner's userdata and peer, errors in script methods, construction and finalisation.
#include <gtest/gtest.h>

#include <string>

#include "fileio/iapi_data.h"
#include "lua/lua_value_bridge.h"
#include "lua/script_lua_test_support.h"
#include "support/lua_fixture.h"

using lua_test::StdoutCapture;
using script_lua_test::ScriptTest;
using test_support::lua_fixture;
using test_support::ReportCapture;

namespace {

// Answers every one of the six forwarded methods.
std::string actor_script() {
	return lua_fixture("lua/script_instance/actor.lua");
}

// Holds strong references to script, owner and instance for the whole test. The instance depends
// on the other two without keeping them alive: construct fails once the script is gone, and
// methods get the bare table once the owner is gone.
class ScriptInstanceTest : public ScriptTest {
protected:
	IRef<ScriptLua> script;
	IAPIRef owner;
	IRef<ScriptInstance> instance;

	// The script class attached to a property bag, constructed.
	void attach(const std::string &p_text = actor_script()) {
		script = script_from("actor.lua", p_text);
		owner = IAPIRef(memnew(IAPIData));
		instance = script->instance(owner);
		ASSERT_FALSE(instance.is_null());
		// The class initialiser runs here, so whatever it logs is already in calls() when attach
		// returns. Tests that count later calls from zero empty the log first.
		ASSERT_EQ(instance->construct(), OK);
	}
};

// The count, not the values, decides what is pushed, so a nil Variant can be a real parameter.
// args(Variant(), Variant(true), 2) gives nil and true, args(Variant(1), Variant(), 1) gives one
// element, and args() gives an empty list.
List<Variant> args(const Variant &p_a = Variant(), const Variant &p_b = Variant(), int p_count = 0) {
	List<Variant> list;
	if (p_count > 0) {
		list.push_back(p_a);
	}
	if (p_count > 1) {
		list.push_back(p_b);
	}
	return list;
}

// Runs the named operation ("get", "set", "call", "get_property_list",
// "get_property_hint" or "get_method_list") on the instance with throw-away
// arguments; false, running nothing, for any other name.
bool run_operation(ScriptInstance *p_instance, const std::string &p_name, const List<Variant> &p_call_args,
		List<IAPI::PropertyInfo> *r_properties, List<IAPI::MethodInfo> *r_methods) {
	if (p_name == "get") {
		p_instance->get("x");
	} else if (p_name == "set") {
		p_instance->set("x", Variant());
	} else if (p_name == "call") {
		p_instance->call("x", p_call_args);
	} else if (p_name == "get_property_list") {
		p_instance->get_property_list(r_properties);
	} else if (p_name == "get_property_hint") {
		p_instance->get_property_hint("x");
	} else if (p_name == "get_method_list") {
		p_instance->get_method_list(r_methods);
	} else {
		// The detached-instance test relies on this false to tell its extra push_instance row from
		// the six forwarded operations.
		return false;
	}
	return true;
}

} // namespace

TEST_F(ScriptInstanceTest, TheScriptAnswersTheOwnersPropertiesAndCalls) {
	attach();
	EXPECT_EQ(instance->get("hp").get_real(), 10);
	instance->set("hp", Variant(25));
	EXPECT_EQ(instance->get("hp").get_real(), 25);
	EXPECT_EQ(instance->call("add", args(Variant(2), Variant(3), 2)).get_real(), 5);
	// The order of the lines above is part of the check: each get, set and call adds one entry.
	// The read of "unknown" comes after this comparison so that it cannot change the expected
	// text.
	EXPECT_EQ(calls(), "get hp,set hp,get hp,add 2 3");
	EXPECT_EQ(instance->get("unknown").get_type(), Variant::NIL);
}

TEST_F(ScriptInstanceTest, CallPassesTheNameThenEveryParameterAndUsesTheFirstResult) {
	attach();
	// Starts from an empty log, so that the three calls below are all it holds.
	lua("calls = {}");
	EXPECT_EQ(instance->call("none", List<Variant>()).get_type(), Variant::NIL);
	EXPECT_EQ(instance->call("one", args(Variant(String("s")), Variant(), 1)).get_type(), Variant::NIL);
	EXPECT_EQ(instance->call("two", args(Variant(), Variant(true), 2)).get_type(), Variant::NIL);
	// A leading nil must still take its place. The third call logs "two nil true", which shows
	// that the parameter was passed on and the second one did not move up.
	EXPECT_EQ(calls(), "none,one s,two nil true");
}

TEST_F(ScriptInstanceTest, ListsAndHintsComeFromTheScript) {
	attach();
	List<IAPI::PropertyInfo> properties;
	// An entry is put in beforehand to show that the script's properties are appended. The list
	// must hold "own" and then "hp", giving size 2, and not be cleared or reordered.
	properties.push_back(IAPI::PropertyInfo(Variant::INT, "own"));
	instance->get_property_list(&properties);
	ASSERT_EQ(properties.size(), 2);
	EXPECT_EQ(properties[0].path, "own");
	EXPECT_EQ(properties[1].path, "hp");
	EXPECT_EQ(properties[1].type, Variant::REAL);

	IAPI::PropertyHint hint = instance->get_property_hint("hp");
	EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_RANGE);
	EXPECT_EQ(hint.hint, "0,100");
	EXPECT_EQ(hint.description, "health");
	// The default in the hint is separate from the current value: the same script answers 10 when
	// "hp" is read from a fresh instance, while its hint gives 5.
	EXPECT_EQ(hint.default_value.get_real(), 5);

	List<IAPI::MethodInfo> methods;
	instance->get_method_list(&methods);
	ASSERT_EQ(methods.size(), 1);
	EXPECT_EQ(methods[0].name, "add");
}

TEST_F(ScriptInstanceTest, AHintResultThatIsNoHintGivesTheEmptyHint) {
	attach();
	const char *names[] = { "odd", "unknown" };
	// Both names must end in the same state as a default-built hint: no type, empty text and a nil
	// default. The name is streamed so that a failure tells which of the two broke.
	for (const char *name : names) {
		IAPI::PropertyHint hint = instance->get_property_hint(name);
		EXPECT_EQ(hint.type, IAPI::PropertyHint::HINT_NONE) << name;
		EXPECT_EQ(hint.hint, "") << name;
		EXPECT_EQ(hint.default_value.get_type(), Variant::NIL) << name;
	}
}

TEST_F(ScriptInstanceTest, AClassWithoutTheMethodsGivesNeutralValuesWithoutReports) {
	attach("class('Plain') return Plain\n");
	// Capturing starts after attach, so the final check covers the forwarded operations alone. A
	// missing method is a normal case and must stay silent, unlike a method that raises an error.
	ReportCapture reports;
	EXPECT_EQ(instance->get("hp").get_type(), Variant::NIL);
	instance->set("hp", Variant(1));
	EXPECT_EQ(instance->call("add", args(Variant(1), Variant(2), 2)).get_type(), Variant::NIL);
	List<IAPI::PropertyInfo> properties;
	instance->get_property_list(&properties);
	EXPECT_EQ(properties.size(), 0);
	List<IAPI::MethodInfo> methods;
	instance->get_method_list(&methods);
	EXPECT_EQ(methods.size(), 0);
	EXPECT_EQ(instance->get_property_hint("hp").type, IAPI::PropertyHint::HINT_NONE);
	EXPECT_TRUE(reports.texts().empty());
}

TEST_F(ScriptInstanceTest, AMethodThatIsOnlyANativeFunctionCountsAsMissing) {
	attach(lua_fixture("lua/script_instance/a_method_that_is_only_a_native_function_counts_as_missing.lua"));
	ReportCapture reports;
	EXPECT_EQ(instance->get("x").get_type(), Variant::NIL);
	EXPECT_EQ(instance->call("x", List<Variant>()).get_type(), Variant::NIL);
	instance->set("x", Variant(1));
	// All three operations ran, yet the log holds just "set". The get and the call were therefore
	// treated as missing, while the setter of the same class was still used.
	EXPECT_EQ(calls(), "set");
	EXPECT_TRUE(reports.texts().empty());
}

TEST_F(ScriptInstanceTest, TheOwnersFieldsAreSeenAgainAfterItsUserdataWasCollected) {
	attach();
	// The field is stored through the global o. The weak table then holds the sole Lua reference
	// the test leaves to that userdata, while the C++ owner stays alive through the fixture.
	set_global_instance(instance, "o");
	lua("o.mood = 'calm' weak = setmetatable({ o }, { __mode = 'v' }) o = nil");
	collect();
	// Fatal on purpose: if the old userdata were still alive, the checks below would pass without
	// a new one ever being made.
	ASSERT_EQ(eval("weak[1] == nil"), "true");
	// Every push attaches the instance table to the owner's new userdata.
	lua("Actor._get = function(self, name) return self[name] end");
	// The replaced _get reads the field straight from self, so "calm" can come back only if the
	// new userdata has the old instance table attached again.
	EXPECT_EQ(instance->get("mood").get_string(), "calm");
	// The second route pushes the owner directly instead of going through the instance. The field
	// must be visible there as well.
	tolua_pushiobj(L, owner, nullptr);
	lua_setglobal(L, "o");
	EXPECT_EQ(eval("o.mood"), "calm");
}

TEST_F(ScriptInstanceTest, AfterTheOwnerIsGoneTheScriptStillAnswersWithTheBareTable) {
	attach();
	// The fixture's reference is the one that keeps the property bag alive. The script instance
	// does not own its owner, so clearing this leaves it with its Lua table alone.
	owner.clear();
	collect();
	lua("calls = {}");
	EXPECT_EQ(instance->get("hp").get_real(), 10);
	// With no owner left to push, self is the instance table, hence "table". The state kept in
	// that table survives, which is why hp still reads 10 above.
	EXPECT_EQ(instance->call("whoami", List<Variant>()).get_string(), "table");
	EXPECT_EQ(calls(), "get hp,whoami");
}

TEST_F(ScriptInstanceTest, AnErrorInASetterIsPrintedReportedAndLeavesTheStack) {
	attach(lua_fixture("lua/script_instance/an_error_in_a_setter_is_printed_reported_and_leaves_the_stack.lua"));
	// Taken before the first failure and compared after each one. An error path that left the
	// message or the traceback handler behind would raise the top.
	const int top = lua_gettop(L);
	{
		ReportCapture reports;
		StdoutCapture out;
		instance->set("hp", Variant(1));
		std::string printed = out.text();
		EXPECT_NE(printed.find("cannot set hp"), std::string::npos) << printed;
		EXPECT_NE(printed.find("stack traceback"), std::string::npos) << printed;
		// The numbers in the condition are arguments and results. A setter is called with self,
		// the name and the value, and nothing is taken back: 3 and 0.
		ASSERT_EQ(reports.single(), "Condition ' lua_dbcall(lua_state, 3, 0) != 0 ' failed.");
		EXPECT_EQ(reports.reports()[0].file, "lua/script_lua");
	}
	EXPECT_EQ(lua_gettop(L), top);
	{
		ReportCapture reports;
		StdoutCapture out;
		EXPECT_EQ(instance->get("hp").get_type(), Variant::NIL);
		// A getter takes self and the name and gives one value: 2 and 1. On failure the caller
		// receives a nil Variant in place of that value.
		EXPECT_EQ(reports.single(), "Condition ' lua_dbcall(lua_state, 2, 1) != 0 ' failed. returned: Variant()");
	}
	EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(ScriptInstanceTest, EachOperationReportsItsOwnThirdMessage) {
	attach(lua_fixture("lua/script_instance/each_operation_reports_its_own_third_message.lua"));
	List<IAPI::PropertyInfo> properties;
	List<IAPI::MethodInfo> methods;
	// The reports quote the source text of the failing condition, so changing an argument count or
	// a variable name in the implementation also changes these strings.
	const struct {
		const char *name;
		const char *report;
	} cases[] = {
		{ "get", "Condition ' lua_dbcall(lua_state, 2, 1) != 0 ' failed. returned: Variant()" },
		{ "set", "Condition ' lua_dbcall(lua_state, 3, 0) != 0 ' failed." },
		{ "call", "Condition ' lua_dbcall(lua_state, 2+p_params.size(), 1) != 0 ' failed. returned: Variant()" },
		{ "get_property_list", "Condition ' lua_dbcall(lua_state, 2, 0) != 0 ' failed." },
		{ "get_property_hint", "Condition ' lua_dbcall(lua_state, 2, 1) != 0 ' failed. returned: IAPI::PropertyHint()" },
		{ "get_method_list", "Condition ' lua_dbcall(lua_state, 2, 0) != 0 ' failed." },
	};
	for (const auto &c : cases) {
		ReportCapture reports;
		StdoutCapture out;
		// One parameter is passed. For "call" the argument count 2+p_params.size() is then 3, but
		// the report keeps the expression as written.
		EXPECT_TRUE(run_operation(instance.ptr(), c.name, args(Variant(1), Variant(), 1), &properties, &methods)) << c.name;
		EXPECT_EQ(reports.single(), c.report) << c.name;
	}
	// Both lists were handed to methods that raised, and nothing may have been added to them.
	EXPECT_EQ(properties.size(), 0);
	EXPECT_EQ(methods.size(), 0);
}

TEST_F(ScriptInstanceTest, ADetachedInstanceReportsTheFirstMessageOfEachOperation) {
	// An empty weak reference gives an instance with no Lua state and no table. The -2 in the
	// expected texts is Lua's LUA_NOREF, the value for a reference that names no registry entry.
	IRef<ScriptInstanceLua> detached(memnew(ScriptInstanceLua(WeakRef<ScriptLua>())));
	List<IAPI::PropertyInfo> properties;
	List<IAPI::MethodInfo> methods;
	const struct {
		const char *name;
		const char *report;
	} cases[] = {
		{ "get", "Condition ' !lua_state || instance == (-2) ' failed. returned: Variant()" },
		{ "set", "Condition ' !lua_state || instance == (-2) ' failed." },
		{ "call", "Condition ' !lua_state || instance == (-2) ' failed. returned: Variant()" },
		{ "get_property_list", "Condition ' !lua_state || instance == (-2) ' failed." },
		{ "get_property_hint", "Condition ' !lua_state || instance == (-2) ' failed. returned: IAPI::PropertyHint()" },
		{ "get_method_list", "Condition ' !lua_state || instance == (-2) ' failed." },
		{ "push_instance", "Condition ' !lua_state ' failed. returned: FAILED" },
	};
	for (const auto &c : cases) {
		ReportCapture reports;
		// "push_instance" is the one row that run_operation does not know. It is called directly
		// and returns an error code instead of a neutral value.
		if (!run_operation(detached.ptr(), c.name, List<Variant>(), &properties, &methods)) {
			EXPECT_EQ(detached->push_instance(), FAILED);
		}
		EXPECT_EQ(reports.single(), c.report) << c.name;
	}
}

TEST_F(ScriptInstanceTest, ConstructWithoutItsScriptFails) {
	// Repeats the steps of attach without its last one, because attach would already have
	// constructed the instance.
	script = script_from("actor.lua", actor_script());
	owner = IAPIRef(memnew(IAPIData));
	instance = script->instance(owner);
	ASSERT_FALSE(instance.is_null());
	// Drops the last strong reference to the script. The instance holds it weakly, so construct
	// finds no script to run the initialiser and returns FAILED.
	script.clear();
	ReportCapture reports;
	EXPECT_EQ(instance->construct(), FAILED);
	EXPECT_EQ(reports.single(), "Condition ' err != OK ' failed. returned: err");
}

TEST_F(ScriptInstanceTest, ConstructRunsTheClassInitialiserOnTheOwner) {
	attach(lua_fixture("lua/script_instance/construct_runs_the_class_initialiser_on_the_owner.lua"));
	// Base is initialised before Derived, and both see the owner's userdata as self, not the bare
	// instance table.
	EXPECT_EQ(calls(), "Base userdata,Derived userdata");
}

TEST_F(ScriptInstanceTest, DestroyingTheInstanceRunsTheFinalisersOnceMostDerivedFirst) {
	attach(lua_fixture("lua/script_instance/destroying_the_instance_runs_the_finalisers_once_most_derived_first.lua"));
	// Dropping the last reference runs the finalisers at once, in the reverse of the construction
	// order and before any garbage collection.
	instance.clear();
	EXPECT_EQ(calls(), "Derived userdata,Base userdata");
	// The collector may now free what is left of the instance on the Lua side. The unchanged log
	// shows that this does not finalise it a second time.
	collect();
	EXPECT_EQ(calls(), "Derived userdata,Base userdata");
}

TEST_F(ScriptInstanceTest, ClearDetachesAndDropsTheSignalConnections) {
	attach();
	IRef<ScriptInstanceLua> lua_instance = instance;
	// This calls the object's own clear and leaves the object alive, unlike instance.clear(),
	// which lets go of a reference.
	lua_instance->clear();
	EXPECT_EQ(calls(), "finalize Actor");
	ReportCapture reports;
	// A cleared instance behaves like one that never had a script: the same first condition fails
	// and the result is nil.
	EXPECT_EQ(instance->get("hp").get_type(), Variant::NIL);
	EXPECT_EQ(reports.single(), "Condition ' !lua_state || instance == (-2) ' failed. returned: Variant()");
	reports.clear();
	instance.clear();
	EXPECT_EQ(calls(), "finalize Actor");
	EXPECT_TRUE(reports.texts().empty());
}

TEST_F(ScriptInstanceTest, ForwardingLeavesTheStackAsItWas) {
	attach();
	// Measured after attach, so loading and construction do not count. The six forwarded
	// operations together must leave the top where it was.
	const int top = lua_gettop(L);
	instance->get("hp");
	instance->set("hp", Variant(3));
	instance->call("add", args(Variant(1), Variant(2), 2));
	List<IAPI::PropertyInfo> properties;
	instance->get_property_list(&properties);
	instance->get_property_hint("hp");
	List<IAPI::MethodInfo> methods;
	instance->get_method_list(&methods);
	EXPECT_EQ(lua_gettop(L), top);
}
