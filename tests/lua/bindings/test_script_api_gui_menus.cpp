// Popup menus, menu boxes, option boxes and the menu bar seen from Lua scripts: building entries, the chosen entry's id and user data reaching script slots, subclasses, and script mistakes.
#include <gtest/gtest.h>

#include <string>

#include "gui/base/keyboard.h"
#include "gui/widgets/menu_box.h"
#include "gui/widgets/menu_test_support.h"
#include "gui/widgets/option_box.h"
#include "gui/widgets/popup_menu.h"
#include "lua/bindings/script_gui_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using GUI::Point;

// Builds menus and boxes in Lua, works them with key presses sent to the C++ window, and checks
// the text that script slots append to the global calls. The order of words in calls is therefore
// the order in which slots ran. A menu is made on the script global win, while boxes are fetched
// with global_object() and added to root before open_by_key() can focus them. The window is
// updated between opening a menu and sending it keys. Objects a script creates outside the window
// are deleted by the snippets themselves.
class ScriptMenus : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		publish_window();
		clear_globals = "m = nil r = nil calls = nil tag = nil win = nil sub = nil o = nil bar = nil";
	}
	// Sends the press and the release, so that no key stays down between two taps.
	void tap(unsigned long p_code) {
		window->key(0, p_code, true, false, 0);
		window->key(0, p_code, false, false, 0);
	}
};

TEST_F(ScriptMenus, AChosenEntryReachesScriptSlotsWithItsIdAndUserData) {
	lua(lua_fixture("lua/bindings/script_api_gui_menus/a_chosen_entry_reaches_script_slots_with_its_id_and_user_data.lua"));
	window->check_for_updates();
	// Tab focuses the first entry; Return chooses it.
	tap(GUI::KEY_TAB);
	tap(GUI::KEY_RETURN);
	// Records that the choice closed the menu (the first "false" after "sel 20"), then opens it
	// again for the second round.
	lua("calls = calls .. tostring(m:is_visible()) .. ' ' m:popup()");
	window->check_for_updates();
	tap(GUI::KEY_TAB);
	tap(GUI::KEY_DOWN);
	tap(GUI::KEY_RETURN);
	// The last word of the expected text comes from this line: entry 21 reads as unchecked after
	// it was chosen.
	lua("calls = calls .. tostring(m:is_item_checked(21))");
	EXPECT_EQ(global("calls"), "pre true second false sel 20 false id 20 false pre chk 21 false false");
}

TEST_F(ScriptMenus, AScriptReadsAFilledMenusSizesRightAfterTheAdds) {
	menu_test::set_menu_skin(skin);
	// The expected size depends on the skin, so the margin and the container's inset are handed to
	// the script as globals and its sums use the same values as the menu.
	GUI::Point inset = painter.get_stylebox_min_size(skin.get_stylebox(GUI::SB_CONTAINER), false);
	lua("margin = " + std::to_string(menu_test::MENU_MARGIN) + " inset = GUI.Point(" + std::to_string(inset.x) + ", " +
			std::to_string(inset.y) + ")");
	lua(lua_fixture("lua/bindings/script_api_gui_menus/a_script_reads_a_filled_menus_sizes_right_after_the_adds.lua"));
	EXPECT_EQ(global("children"), "300");
	EXPECT_EQ(global("got_minimum"), global("want_size"));
	EXPECT_EQ(global("got_size"), global("want_size"));
	EXPECT_EQ(global("got_pos"), global("want_pos"));
	// These globals are not in clear_globals, so the test has to clear them itself.
	lua("margin = nil inset = nil got_minimum = nil want_size = nil got_size = nil got_pos = nil want_pos = nil children = nil");
}

TEST_F(ScriptMenus, ScriptMistakesGiveLuaErrors) {
	lua("m = GUI.PopUpMenu(win)");
	EXPECT_NE(error_of("m:add_item()"), "no error");
	EXPECT_NE(error_of("m:popup('here')"), "no error");
	// A popup menu cannot be made without its window.
	EXPECT_NE(error_of("GUI.PopUpMenu()"), "no error");
	EXPECT_EQ(error_of("m:add_item('x', 1) m:clear() m:delete()"), "no error");
	// The snippet above succeeded as far as delete(), so m now stands for a deleted menu and using
	// it must raise an error.
	EXPECT_NE(error_of("m:add_item('y')"), "no error");
}

TEST_F(ScriptMenus, AScriptSubclassIsAMenu) {
	lua("sub = GUI.Lua__PopUpMenu(win) sub:add_item('a') calls = sub:get_item_text(0)");
	EXPECT_EQ(global("calls"), "a");
}

// Opens a box that the window holds by the keyboard: focus, then Return.
void open_by_key(GUI::Window *p_window, GUI::Frame *p_box) {
	p_window->check_for_updates();
	// Return goes to the focused frame, so the focus has to be set before the key is sent.
	p_window->set_focus(p_box);
	p_window->key(0, GUI::KEY_RETURN, true, false, 0);
	p_window->key(0, GUI::KEY_RETURN, false, false, 0);
	p_window->check_for_updates();
}

TEST_F(ScriptMenus, AMenuBoxChoiceReachesAScriptSlot) {
	lua(lua_fixture("lua/bindings/script_api_gui_menus/a_menu_box_choice_reaches_a_script_slot.lua"));
	GUI::MenuBox *m = global_object<GUI::MenuBox>("m");
	ASSERT_TRUE(m);
	// From here the window's frame tree holds the box, which is why it survives the collection at
	// the end of the test.
	root->add(m);
	open_by_key(window, m);
	// Stops the test here if there is no popup, because the lines below dereference it.
	ASSERT_TRUE(m->get_popup() && m->get_popup()->is_visible());
	// Entries are looked up by id, not by position: 8 is the id of "close".
	EXPECT_EQ(std::string(m->get_popup()->get_item_text(8).utf8().get_data()), "close");
	EXPECT_EQ(m->get_popup()->get_item_icon(8), 3);
	// Tab focuses the first entry; Down moves past the separator to the second.
	tap(GUI::KEY_TAB);
	tap(GUI::KEY_DOWN);
	tap(GUI::KEY_RETURN);
	EXPECT_EQ(global("calls"), "pre chosen 7 ");
	EXPECT_FALSE(m->get_popup()->is_visible());
	lua("m:clear() m:add_item('again')");
	// After clear() the ids start over, so an entry added without one is found under 0.
	EXPECT_EQ(std::string(m->get_popup()->get_item_text(0).utf8().get_data()), "again");
	// Dropped by the script, the box stays the window's.
	lua("m = nil");
	// A full collection makes sure that the dropped script value is really gone before the box is
	// looked up.
	lua_gc(L, LUA_GCCOLLECT, 0);
	EXPECT_TRUE(GUI::Frame::exists(m));
}

TEST_F(ScriptMenus, AnOptionBoxShowsTheChoiceBeforeItsSlotRuns) {
	lua(lua_fixture("lua/bindings/script_api_gui_menus/an_option_box_shows_the_choice_before_its_slot_runs.lua"));
	GUI::OptionBox *o = global_object<GUI::OptionBox>("o");
	ASSERT_TRUE(o);
	root->add(o);
	open_by_key(window, o);
	tap(GUI::KEY_TAB);
	tap(GUI::KEY_RETURN);
	// A number alone is an icon entry without text.
	lua("o:select(21) calls = calls .. o:get_icon() .. ' ' .. GUI.Button.get_text(o) .. '|'");
	// The closing "5 \|" is read after select(21): icon 5, then an empty text. Before it, "small"
	// already stands ahead of "chosen", so the box showed the new text when its slot ran.
	EXPECT_EQ(global("calls"), "large |small chosen 0 0 small 5 |");
}

// A text written in digits is a text in every form that could also read it as an icon.
TEST_F(ScriptMenus, ATextInDigitsStaysATextBesideTheIconForms) {
	struct Case {
		const char *script;
		const char *expected;
	};
	// The type of the Lua argument decides, not its content. In add_item('5', 3) the text is "5",
	// the id 3 and the icon -1, meaning none; in add_item(2, '7', 4) the icon is 2, the text "7"
	// and the id 4. Without an id the first entry gets 0.
	const Case cases[] = {
		{ "m = GUI.PopUpMenu(win) m:add_item('5', 3) calls = m:get_item_text(3) .. ' ' .. m:get_item_icon(3)", "5 -1" },
		{ "m = GUI.PopUpMenu(win) m:add_item(2, '7', 4) calls = m:get_item_text(4) .. ' ' .. m:get_item_icon(4)", "7 2" },
		{ "o = GUI.OptionBox() o:add_item('5') calls = '[' .. o:get_text(0) .. ']'", "[5]" },
		{ "o = GUI.OptionBox() o:add_item('5', 9) calls = '[' .. o:get_text(9) .. ']'", "[5]" },
		{ "o = GUI.OptionBox() o:add_item(4, '12') calls = '[' .. o:get_text(0) .. ']'", "[12]" },
		{ "o = GUI.OptionBox() o:add_item(4) calls = '[' .. o:get_text(0) .. ']'", "[]" },
	};
	for (const Case &c : cases) {
		lua(c.script);
		EXPECT_EQ(global("calls"), c.expected) << c.script;
		// Each row makes either o or m. Clearing both keeps the next row from seeing an old
		// object.
		lua("if o then o:delete() o = nil end if m then m:delete() m = nil end");
	}
}

TEST_F(ScriptMenus, ScriptSubclassesAreBoxesAndTheMenuBarComesAndGoes) {
	lua(lua_fixture("lua/bindings/script_api_gui_menus/script_subclasses_are_boxes_and_the_menu_bar_comes_and_goes.lua"));
	EXPECT_EQ(global("calls"), "b 4 MenuBox");
	// The first delete() works and the second raises the error, since b still refers to the object
	// that is gone.
	EXPECT_NE(error_of("local b = GUI.MenuBar() b:delete() b:delete()"), "no error");
	lua("sub:delete() o:delete() sub = nil o = nil");
}

TEST_F(ScriptMenus, BoxMistakesGiveLuaErrors) {
	lua("m = GUI.MenuBox('m') o = GUI.OptionBox('o')");
	// Covers missing arguments, wrong types, methods called on an object of another class, too
	// many constructor arguments, and use after delete().
	const char *mistakes[] = {
		"m:add_item()",
		"m:add_item({})",
		"m:add_item('x', 'y')",
		"o:select('z')",
		"o:get_text()",
		"GUI.OptionBox.select(GUI.MenuBox(), 1)",
		"GUI.MenuBox.clear(GUI.Label('l'))",
		"GUI.MenuBox(1, 2, 3)",
		"local b = GUI.OptionBox() b:delete() b:add_item('late')",
	};
	for (const char *m : mistakes) {
		EXPECT_NE(error_of(m), "no error") << m;
	}
}

TEST_F(ScriptMenus, ASlotThatDeletesItsBoxIsSafe) {
	lua(lua_fixture("lua/bindings/script_api_gui_menus/a_slot_that_deletes_its_box_is_safe.lua"));
	GUI::MenuBox *m = global_object<GUI::MenuBox>("m");
	ASSERT_TRUE(m);
	root->add(m);
	open_by_key(window, m);
	tap(GUI::KEY_TAB);
	tap(GUI::KEY_RETURN);
	EXPECT_EQ(global("calls"), "gone");
	// The slot deleted the box while its popup was handling the choice, so m dangles from here on.
	// It may only be passed as an address to exists(), not dereferenced.
	EXPECT_FALSE(GUI::Frame::exists(m));
	EXPECT_NE(error_of("m:add_item('late')"), "no error");
}

} // namespace
