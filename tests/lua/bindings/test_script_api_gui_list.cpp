// The list seen from Lua scripts: lines added, sorted, selected and removed by a script, its signals heard by script methods, a script subclass, and script mistakes ending in Lua errors.
#include <gtest/gtest.h>

#include <string>

#include "gui/widgets/list.h"
#include "lua/bindings/script_gui_test.h"
#include "os/keyboard.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;

// Drives a GUI.List from Lua, then checks it from both sides: eval() and global() read script
// state back as text, and global_object() hands the C++ widget to the test. Most scripts leave the
// list in the global l, so later Lua snippets and C++ key events act on the same object. The
// globals named in clear_globals are the ones these tests share, and a new one has to be added
// there.
class ScriptList : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		clear_globals = "l = nil got = nil receiver = nil ok = nil err = nil s = nil";
	}
	// Runs the snippet inside pcall, so a Lua error ends up in the global err instead of failing
	// the test. A snippet that finishes gives the literal "no error", which callers compare
	// against.
	std::string error_of(const std::string &p_code) {
		lua("ok, err = pcall(function() " + p_code + " end)");
		return eval("ok") == "true" ? "no error" : global("err");
	}
};

TEST_F(ScriptList, AScriptFillsSortsSelectsAndErases) {
	lua(lua_fixture("lua/bindings/script_api_gui_list/a_script_fills_sorts_selects_and_erases.lua"));
	EXPECT_EQ(eval("l:get_size() .. ' ' .. l:get_string(0) .. ' ' .. l:get_string(1) .. ' ' .. l:get_string(2) .. ' ' .. l:get_string(3)"),
			"4 Alpha alpha beta last");
	EXPECT_EQ(eval("l:get_selection_size() .. ' ' .. l:get_selected() .. ' ' .. l:get_selected(1) .. ' ' .. l:get_selected_string(1)"),
			"2 0 2 beta");
	// The search is case sensitive and gives -1 for a missing line.
	EXPECT_EQ(eval("l:find_string_index('beta') .. ' ' .. l:find_string_index('BETA') .. ' ' .. tostring(l:is_selected(2))"), "2 -1 true");
	// A maximum of 0 is not kept as 0: it reads back as 128.
	lua("l:unselect() l:set_max_string_length(0)");
	EXPECT_EQ(eval("l:get_selection_size() .. ' ' .. l:get_max_string_length() .. ' ' .. l:get_type()"), "0 128 List");
	lua("l:clear()");
	EXPECT_EQ(eval("l:get_size() .. ' ' .. l:get_string(0)"), "0 ");
}

TEST_F(ScriptList, SignalsReachScriptMethods) {
	lua(lua_fixture("lua/bindings/script_api_gui_list/signals_reach_script_methods.lua"));
	GUI::List *l = global_object<GUI::List>("l");
	root->add(l);
	l->get_focus();
	window->key(0, KEY_DOWN, true, false, 0);
	window->key(0, KEY_DOWN, true, false, 0);
	window->key(13, KEY_RETURN, true, false, 0);
	EXPECT_EQ(global("got"), "s0s1ea1");
}

TEST_F(ScriptList, AScriptSubclassAnswersItsOwnType) {
	lua(lua_fixture("lua/bindings/script_api_gui_list/a_script_subclass_answers_its_own_type.lua"));
	GUI::List *s = global_object<GUI::List>("s");
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(std::string(s->get_type().utf8().get_data()), "Sub of List");
}

TEST_F(ScriptList, MistakesAreLuaErrors) {
	lua("l = GUI.List()");
	EXPECT_NE(error_of("l:add_string()"), "no error");
	EXPECT_NE(error_of("l:select('x')"), "no error");
	EXPECT_NE(error_of("GUI.List.get_size(nil)"), "no error");
	lua("l:delete()");
	// The global l still holds its value after delete(), so this call reaches a deleted object,
	// not nil.
	EXPECT_NE(error_of("l:get_size()"), "no error");
	EXPECT_EQ(error_of("GUI.List():erase(-5)"), "no error");
}

} // namespace
