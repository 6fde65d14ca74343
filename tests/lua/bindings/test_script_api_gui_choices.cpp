// The choice widgets seen from Lua scripts: tab bars, button groups, check buttons and menu entries, their signals reaching script slots, and the group's records kept out of scripts' hands.
#include <gtest/gtest.h>

#include <string>

#include "gui/base/keyboard.h"
#include "gui/widgets/button_group.h"
#include "gui/widgets/check_button.h"
#include "gui/widgets/menu_button.h"
#include "gui/widgets/tab_bar.h"
#include "lua/bindings/script_gui_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using GUI::Point;

// Checks the choice widgets by running a Lua chunk that builds them in short global names,
// fetching the same objects in C++ and sending them clicks or keys. Slots write what they heard
// into calls, which is compared as one string. The scripts' globals are named in clear_globals,
// and several tests also set theirs to nil as their last step.
class ScriptChoices : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		clear_globals = "t = nil g = nil a = nil b = nil c = nil m = nil r = nil calls = nil";
	}
};

void click(GUI::Frame *p_frame) {
	// The events go straight to the frame in its own coordinates, so no window layout is needed
	// for the point to hit.
	p_frame->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, true, 0);
	p_frame->mouse_button(Point(1, 1), GUI::BUTTON_LEFT, false, 0);
}

TEST_F(ScriptChoices, TabBarSignalsReachScriptSlots) {
	lua(lua_fixture("lua/bindings/script_api_gui_choices/tab_bar_signals_reach_script_slots.lua"));
	EXPECT_EQ(global("calls"), "pre 0 changed 2 3 0 false");
	GUI::TabBar *t = (GUI::TabBar *)global_frame("t");
	ASSERT_TRUE(t);
	EXPECT_TRUE(t->key(0, GUI::KEY_RIGHT, true, false, 0));
	// The global is not reset between the two checks, so the expected text is the earlier one with
	// the key's own reports added at its end.
	EXPECT_EQ(global("calls"), "pre 0 changed 2 3 0 falsepre 0 changed 2 ");
	lua("t = nil r = nil");
}

TEST_F(ScriptChoices, AGroupOfScriptCheckButtonsReportsTheCurrentIndex) {
	lua(lua_fixture("lua/bindings/script_api_gui_choices/a_group_of_script_check_buttons_reports_the_current_index.lua"));
	GUI::CheckButton *c = global_object<GUI::CheckButton>("c");
	ASSERT_TRUE(c);
	root->add(c);
	click(c);
	// The second script runs after the click, so it reads the state the click left and carries on
	// from there.
	lua(lua_fixture("lua/bindings/script_api_gui_choices/a_group_of_script_check_buttons_reports_the_current_index_2.lua"));
	EXPECT_EQ(global("calls"), "0 3 [] current 2 toggled true 2 false truecurrent -1  -1current 1  true true -1");
	lua("g = nil a = nil b = nil c = nil r = nil");
}

TEST_F(ScriptChoices, AGroupOutlivesAMemberTheCollectorTook) {
	// The first check button has no name in Lua and no parent frame; the group alone knows of it,
	// and that does not keep it from the collector.
	lua("g = GUI.ButtonGroup() g:add_button(GUI.CheckButton('gone')) a = GUI.CheckButton('a') g:add_button(a)");
	collect();
	// Index 1 still means a after the first member has gone: the later member does not slide down
	// to 0, so indices a script has stored stay valid.
	lua("g:set_current(1) calls = g:get_current() .. ' ' .. tostring(a:is_checked())");
	EXPECT_EQ(global("calls"), "1 true");
	lua("g = nil a = nil");
}

TEST_F(ScriptChoices, MenuEntriesAreCheckableButtonsDrawnFromTheirOwnEntries) {
	lua(lua_fixture("lua/bindings/script_api_gui_choices/menu_entries_are_checkable_buttons_drawn_from_their_own_entries.lua"));
	EXPECT_EQ(global("calls"), "true false 4 Wrap 87");
	GUI::MenuButton *m = global_object<GUI::MenuButton>("m");
	ASSERT_TRUE(m);
	EXPECT_EQ(std::string(m->get_type().utf8().get_data()), "MenuButton");
	lua("m = nil a = nil b = nil");
}

// The choice widgets hook their frame queries (a tooltip here); toggling,
// pressing and a tab bar's type stay the engine's, whatever a script defines.
TEST_F(ScriptChoices, ScriptSubclassesOfTheChoiceWidgetsRunOnlyTheirHooks) {
	lua(lua_fixture("lua/bindings/script_api_gui_choices/script_subclasses_of_the_choice_widgets_run_only_their_hooks.lua"));
	GUI::CheckButton *c = global_object<GUI::CheckButton>("c");
	GUI::MenuButton *m = global_object<GUI::MenuButton>("m");
	GUI::TabBar *t = global_object<GUI::TabBar>("t");
	ASSERT_TRUE(c && m && t);
	root->add(c);
	root->add(m);
	root->add(t);
	click(c);
	click(m);
	// Both clicks landed, yet nothing was written, so the script's own versions of toggling and
	// pressing were not called.
	EXPECT_EQ(global("calls"), "");
	EXPECT_TRUE(c->is_pressed()) << "the engine's own toggle ran";
	EXPECT_EQ(std::string(t->get_type().utf8().get_data()), "TabBar");
	// The casts to GUI::Frame give all three pairs one type, which the braced list needs, and the
	// tooltip is then asked for through the base pointer as the engine would.
	for (const auto &frame : { std::make_pair((GUI::Frame *)c, "check tip"), std::make_pair((GUI::Frame *)m, "menu tip"),
				 std::make_pair((GUI::Frame *)t, "tab tip") }) {
		EXPECT_EQ(std::string(frame.first->get_tooltip(Point()).utf8().get_data()), frame.second);
	}
	lua("c = nil m = nil t = nil");
}

TEST_F(ScriptChoices, MistakesRaiseLuaErrors) {
	lua("g = GUI.ButtonGroup() r = GUI.ButtonGroup.ButtonList() a = GUI.CheckButton('a') t = GUI.TabBar()");
	// Each case pairs a chunk with text expected in its error. The first two try to write the
	// links of a group's record, the rest pass a wrong argument or call a method on the wrong kind
	// of widget.
	const lua_test::ArgumentCase cases[] = {
		{ "r.next = r", "'next' cannot be assigned" },
		{ "r.button = a", "'button' cannot be assigned" },
		{ "g:add_button(nil)", "add_button" },
		{ "g:add_button(t)", "add_button" },
		{ "g:set_current('x')", "set_current" },
		{ "t:add_tab(5, 'front')", "add_tab" },
		{ "GUI.TabBar.select_tab(a, 1)", "select_tab" },
	};
	for (const auto &c : cases) {
		expect_raises(c);
	}
	// The refused assignments left no trace: both links of the record still read as nil.
	lua("calls = tostring(r.next) .. ' ' .. tostring(r.button)");
	EXPECT_EQ(global("calls"), "nil nil");
	// The record's button is nil at this point, so activated must cope with having nothing to act
	// on.
	lua("r:activated() g = nil r = nil a = nil t = nil");
}

} // namespace
