// Tests of the generated script API from Lua scripts: wrapper errors, overloads, ownership, hook classes, signal connections and the variadic call.
#include <gtest/gtest.h>

#include <string>

#include "fileio/iapi_data.h"
#include "gui/widgets/button_group.h"
#include "gui/widgets/menu_button.h"
#include "lua/lua_test_support.h"
#include "lua/lua_value_bridge.h"
#include "support/lua_fixture.h"
#include "types/iapi/iapi.h"

namespace {

using lua_test::LuaTest;
using lua_test::run;
using test_support::lua_fixture;

// Records the kinds of the arguments its call receives.
class RecordingObject : public IAPI {
public:
	// The last call as text: the method's name, a colon, then each argument's type name followed
	// by a comma. Calling 'm' with 1, 's' and true leaves "m:real_t,String,bool,". Each call
	// replaces the text, so a test that empties it first can tell whether call ran at all.
	std::string kinds;
	void set(String, const Variant &) override {}
	Variant get(String) const override { return Variant(); }
	void get_property_list(List<IAPI::PropertyInfo> *) const override {}
	Variant call(String p_method, const List<Variant> &p_args) override {
		kinds = std::string(p_method.utf8().get_data()) + ":";
		for (const List<Variant>::Iterator *it = p_args.begin(); it; it = it->next()) {
			kinds += std::string(Variant::get_type_string(it->get().get_type()).utf8().get_data()) + ",";
		}
		// An answer that isn't nil, so the test can see the return value travel back to the script
		// as 7.
		return Variant(7);
	}
};

class ScriptApiTest : public LuaTest {};

TEST_F(ScriptApiTest, ArgumentErrorNamesTheFunctionAndTheArgument) {
	EXPECT_EQ(run(L, lua_fixture("lua/bindings/script_api/argument_error_names_the_function_and_the_argument.lua")), "");
	// The match includes the message's line break and indent, so a change to its layout fails here
	// too.
	EXPECT_NE(global("result").find("error in function 'set'.\n     argument #2 is 'table'; 'string' expected."),
			std::string::npos)
			<< global("result");
}

TEST_F(ScriptApiTest, ANullSelfRaisesTheInvalidSelfError) {
	// Written with a dot, the call hands nil to get as its self; with a colon Lua would fail to
	// index nil before the binding ran. The pcall keeps the expected error inside the chunk, so
	// run() answers an empty text and the message is read from the global.
	EXPECT_EQ(run(L, "local ok, err = pcall(function() return IAPIData.get(nil, 'x') end)\nresult = err"), "");
	EXPECT_NE(global("result").find("invalid 'self' in function 'get'"), std::string::npos) << global("result");
}

TEST_F(ScriptApiTest, OverloadsFallBackFromTheHighestNumber) {
	EXPECT_EQ(run(L, lua_fixture("lua/bindings/script_api/overloads_fall_back_from_the_highest_number.lua")), "");
	EXPECT_EQ(global("result"), "5,x,2");
}

TEST_F(ScriptApiTest, VariadicCallPassesRealStringAndBool) {
	RecordingObject *object = memnew(RecordingObject);
	// Holds the object for the whole test, so the raw pointer stays good for reading kinds
	// whatever the script does with obj.
	IAPIRef ref(object);
	tolua_pushiobj(L, ref, "IAPI");
	lua_setglobal(L, "obj");
	EXPECT_EQ(run(L, "result = obj:call('m', 1, 's', true)"), "");
	// Lua's number 1 arrives as real_t, while 's' and true keep their own types instead of
	// becoming numbers.
	EXPECT_EQ(object->kinds, "m:real_t,String,bool,");
	EXPECT_EQ(global("result"), "7");
	EXPECT_EQ(run(L, "obj:call('n')"), "");
	EXPECT_EQ(object->kinds, "n:");
	// A function cannot be a Variant: nothing is called.
	object->kinds = "";
	EXPECT_EQ(run(L, "local ok, err = pcall(function() obj:call('m', print) end)\nresult = err"), "");
	EXPECT_NE(global("result").find("error in function 'call'."), std::string::npos);
	// Still empty: the argument was refused before the object's call was reached, which would have
	// left at least "m:".
	EXPECT_EQ(object->kinds, "");
	// The first collection runs the userdata's finaliser and the second frees its memory, so the
	// script's hold ends here while ref still has the object.
	EXPECT_EQ(run(L, "obj = nil collectgarbage('collect') collectgarbage('collect')"), "");
}

TEST_F(ScriptApiTest, TheEngineSeesTheOverridesOfAScriptSubclass) {
	EXPECT_EQ(run(L, lua_fixture("lua/bindings/script_api/the_engine_sees_the_overrides_of_a_script_subclass.lua")), "");
	IObjRef ref = lua_test::global_iobj(L, "obj");
	ASSERT_FALSE(ref.is_null());
	IAPI *object = dynamic_cast<IAPI *>(ref.ptr());
	ASSERT_NE(object, nullptr);
	// Taken before the engine calls into the overrides: a value that one of them left on the Lua
	// stack would show as a higher top below.
	int top = lua_gettop(L);
	object->set("a", Variant(3));
	EXPECT_EQ(object->get("a").get_int(), 3);
	List<Variant> args;
	args.push_back(Variant(1));
	EXPECT_EQ(object->call("m", args).get_string(), String("m1"));
	EXPECT_EQ(lua_gettop(L), top);
	// The variadic form reaches the override too.
	EXPECT_EQ(run(L, "result = obj:call('x', 1, 2)"), "");
	EXPECT_EQ(global("result"), "x2");
}

TEST_F(ScriptApiTest, ADependencyListReachesScriptsAsAListOfIds) {
	EXPECT_EQ(run(L, lua_fixture("lua/bindings/script_api/a_dependency_list_reaches_scripts_as_a_list_of_ids.lua")), "");
	IObjRef ref = lua_test::global_iobj(L, "obj");
	IAPI *object = dynamic_cast<IAPI *>(ref.ptr());
	ASSERT_NE(object, nullptr);
	List<ObjID> ids;
	object->get_dependency_list(&ids);
	EXPECT_EQ(global("seen"), "List<ObjID>");
	EXPECT_EQ(ids.size(), 0);
	// The base call and the engine class's own take that list, and no other.
	for (const char *call : { "obj:IAPI__get_dependency_list(List_int_())", "IAPI.get_dependency_list(obj, List_int_())" }) {
		// Both calls go past the script's override, one through the IAPI__ method and one through
		// the class's function with obj as its self. Each is pasted into a pcall, so the refusal
		// of the int list is read as text.
		EXPECT_EQ(run(L, std::string("local ok, err = pcall(function() ") + call + " end)\nresult = err"), "");
		EXPECT_NE(global("result").find("'List<ObjID>' expected"), std::string::npos) << call << "\n" << global("result");
	}
}

TEST_F(ScriptApiTest, AnAbstractOperationWithoutOverrideRaisesInTheScript) {
	EXPECT_EQ(run(L, lua_fixture("lua/bindings/script_api/an_abstract_operation_without_override_raises_in_the_script.lua")), "");
	EXPECT_EQ(global("result"), "pure-virtual method IAPI::get not implemented.");
	// The call without an override answers nil.
	EXPECT_EQ(run(L, "result = tostring(obj:call('m'))"), "");
	EXPECT_EQ(global("result"), "nil");
}

TEST_F(ScriptApiTest, AnOverrideThatRaisesGivesTheEnginesOwnAnswer) {
	EXPECT_EQ(run(L, lua_fixture("lua/bindings/script_api/an_override_that_raises_gives_the_engines_own_answer.lua")), "");
	IObjRef ref = lua_test::global_iobj(L, "obj");
	IAPI *object = dynamic_cast<IAPI *>(ref.ptr());
	ASSERT_NE(object, nullptr);
	int top = lua_gettop(L);
	{
		lua_test::StdoutCapture out;
		// This call comes from C++, with no script below it to catch the error. The error is
		// printed, and the 4 has to come from the engine class's own get.
		EXPECT_EQ(object->get("a").get_int(), 4);
		EXPECT_NE(out.text().find("boom"), std::string::npos);
	}
	EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(ScriptApiTest, ASignalSlotThatRaisesKeepsTheStackAndLaterEmissionsRun) {
	EXPECT_EQ(run(L, lua_fixture("lua/bindings/script_api/a_signal_slot_that_raises_keeps_the_stack_and_later_emissions_run.lua")), "");
	IObjRef ref = lua_test::global_iobj(L, "obj");
	IAPI *object = dynamic_cast<IAPI *>(ref.ptr());
	ASSERT_NE(object, nullptr);
	int top = lua_gettop(L);
	{
		lua_test::StdoutCapture out;
		// Each set emits once and the slot raises each time. A count of 3 shows that an error
		// neither disconnects the slot nor stops the next emission.
		for (int i = 0; i < 3; i++) {
			object->set("p", Variant(i));
		}
		EXPECT_NE(out.text().find("every time"), std::string::npos);
	}
	EXPECT_EQ(lua_gettop(L), top);
	EXPECT_EQ(global("count"), "3");
	EXPECT_EQ(run(L, "obj.property_changed_signal:disconnect(id)"), "");
	// With the slot disconnected, this set must leave the count at 3.
	object->set("p", Variant(9));
	EXPECT_EQ(global("count"), "3");
}

// Signals that name a menu entry or a button list: the handler gets the
// engine's object for the call; kept past it, the value stops working.
TEST_F(ScriptApiTest, MenuAndButtonListSignalsLendTheirObjectToTheHandler) {
	// These signals live on the test's stack and are pushed as plain pointers, so the script's
	// globals naming them are cleared at the end, before they go out of scope.
	Signal<Method1<GUI::MenuButton *> > entry;
	Signal<Method2<GUI::MenuButton *, bool> > checked;
	Signal<Method1<GUI::ButtonGroup::ButtonList *> > activated;
	tolua_pushusertype(L, &entry, "Signal<Method1<GUI::MenuButton*> >");
	lua_setglobal(L, "entry");
	tolua_pushusertype(L, &checked, "Signal<Method2<GUI::MenuButton*,bool> >");
	lua_setglobal(L, "checked");
	tolua_pushusertype(L, &activated, "Signal<Method1<GUI::ButtonGroup::ButtonList*> >");
	lua_setglobal(L, "activated");
	EXPECT_EQ(run(L, lua_fixture("lua/bindings/script_api/menu_and_button_list_signals_lend_their_object_to_the_handler.lua")), "");
	EXPECT_EQ(run(L, "result = tostring(ids[1] >= 0 and ids[2] >= 0 and ids[3] >= 0)"), "");
	EXPECT_EQ(global("result"), "true");
	GUI::MenuButton *button = memnew(GUI::MenuButton("Open"));
	GUI::ButtonGroup::ButtonList list;
	entry.call(button);
	EXPECT_EQ(run(L, "ok, err = pcall(function() return kept:get_text() end) result = tostring(ok)"), "");
	EXPECT_EQ(global("result"), "false") << "the entry was lent for the call only";
	checked.call(button, true);
	activated.call(&list);
	EXPECT_EQ(run(L, "result = table.concat(got, ', ')"), "");
	// One item for each signal, in the order they were called: the entry's text, then the type
	// seen with the bool, then the button list's type.
	EXPECT_EQ(global("result"), "Open, GUI::MenuButton true, GUI::ButtonGroup::ButtonList nil");
	// The signals only lent the button to the handlers, so the test still owns it and frees it.
	memdelete(button);
	EXPECT_EQ(run(L, "entry = nil checked = nil activated = nil r = nil kept = nil got = nil ids = nil ok = nil err = nil"), "");
}

TEST_F(ScriptApiTest, CountedObjectsLiveByTheirReferencesWhateverTheConstructor) {
	// Three ways to construct: new, new_local and calling the class. In plain tolua the choice
	// decides whether the collector owns the object; for counted objects all three must behave
	// alike.
	EXPECT_EQ(run(L, R"(a = IAPIData:new() b = IAPIData:new_local() c = IAPIData()
a:set('n', 1) b:set('n', 2) c:set('n', 3))"),
			"");
	IObjRef held[3];
	const char *names[3] = { "a", "b", "c" };
	for (int i = 0; i < 3; i++) {
		// The C++ references are taken before the script lets go, so that they alone keep the
		// objects through the collection below.
		held[i] = lua_test::global_iobj(L, names[i]);
		ASSERT_FALSE(held[i].is_null()) << names[i];
	}
	EXPECT_EQ(run(L, "a = nil b = nil c = nil collectgarbage('collect') collectgarbage('collect')"), "");
	for (int i = 0; i < 3; i++) {
		IAPI *object = dynamic_cast<IAPI *>(held[i].ptr());
		ASSERT_NE(object, nullptr) << names[i];
		// The values were set as 1, 2 and 3 for a, b and c, so index i expects i + 1; another
		// number would mean that two names share an object.
		EXPECT_EQ(object->get("n").get_int(), i + 1) << names[i];
		held[i].clear(); // the last reference: destroyed once, here
	}
}

TEST_F(ScriptApiTest, DeleteOfAHeldObjectLetsGoWithoutFreeingIt) {
	EXPECT_EQ(run(L, "d = IAPIData() d:set('n', 5)"), "");
	IObjRef held = lua_test::global_iobj(L, "d");
	// delete ends only the script's own hold: d no longer names an object and raises, while held
	// still reads the 5 set before.
	EXPECT_EQ(run(L, "d:delete()\nlocal ok, err = pcall(function() return d:get('n') end)\nresult = err"), "");
	EXPECT_NE(global("result").find("invalid 'self' in function 'get'"), std::string::npos);
	IAPI *object = dynamic_cast<IAPI *>(held.ptr());
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(object->get("n").get_int(), 5);
	// Collects the userdata after its delete. If the finaliser let go a second time, held would be
	// left with an object already freed.
	EXPECT_EQ(run(L, "d = nil collectgarbage('collect') collectgarbage('collect')"), "");
}

TEST_F(ScriptApiTest, TheRegistrationEndsWithTheTail) {
	// No global is read afterwards, so only an error raised by the script itself can fail this
	// test.
	EXPECT_EQ(run(L, lua_fixture("lua/bindings/script_api/the_registration_ends_with_the_tail.lua")), "");
}

} // namespace
