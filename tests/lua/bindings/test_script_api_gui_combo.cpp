// The combo box seen from Lua scripts: strings added, chosen and read by a script, the choice heard by a script method, a script subclass, and script mistakes ending in Lua errors or changing nothing.
#include <gtest/gtest.h>

#include <string>

#include "gui/widgets/arrow_button.h"
#include "gui/widgets/combo_box.h"
#include "gui/base/painter.h"
#include "gui/base/skin_indices.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/list.h"
#include "lua/bindings/script_gui_test.h"
#include "os/keyboard.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;

// Exercises a combo box first as a plain list of strings and then inside a window, where choosing
// opens a popup and reports to Lua. A script creates the box in a global; place moves it into the
// root container and lays it out, which has to happen before positions are read or the popup is
// used. Mouse and key input then goes through the window, and the outcome is read back from Lua.
// Boxes that no container holds are deleted by the script or left to the collector.
class ScriptCombo : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		clear_globals = "c = nil got = nil receiver = nil ok = nil err = nil s = nil e = nil";
	}
	// Places the script's combo box in the window and lays it out.
	GUI::ComboBox *place(const char *p_global) {
		GUI::ComboBox *c = global_object<GUI::ComboBox>(p_global);
		if (c) {
			// From here the container holds the box, and the Lua global is only a reference to it.
			root->add(c);
			// The window needs a size before the update, since that update works out the positions
			// and cached sizes the tests click on.
			window->set_size(GUI::Point(120, 80));
			window->check_for_updates();
		}
		return c;
	}
	void click(const GUI::Point &p_at) {
		// Unlike a direct call on a widget, this passes through the window, so a point over an
		// open popup can reach the popup. The closing update settles the layout before the next
		// check.
		window->mouse_button(p_at, GUI::BUTTON_LEFT, true, 0);
		window->mouse_button(p_at, GUI::BUTTON_LEFT, false, 0);
		window->check_for_updates();
	}
};

TEST_F(ScriptCombo, TheModesAreConstantsOfTheClass) {
	EXPECT_EQ(eval("GUI.ComboBox.MODE_SELECT .. GUI.ComboBox.MODE_EDIT .. GUI.ComboBox.MODE_ADD .. GUI.ComboBox.MODE_HINTER"), "0123");
	lua("c = GUI.ComboBox()");
	EXPECT_EQ(global_object<GUI::ComboBox>("c")->get_mode(), GUI::ComboBox::MODE_SELECT) << "select only by default";
	// The box was never placed, so the script deletes it before the name is reused.
	lua("c:delete() c = GUI.ComboBox(GUI.ComboBox.MODE_ADD)");
	EXPECT_EQ(global_object<GUI::ComboBox>("c")->get_mode(), GUI::ComboBox::MODE_ADD);
	lua("c:delete()");
}

TEST_F(ScriptCombo, AScriptFillsReadsAndChooses) {
	lua(lua_fixture("lua/bindings/script_api_gui_combo/a_script_fills_reads_and_chooses.lua"));
	EXPECT_EQ(eval("c:get_size() .. ' ' .. c:get_string(0) .. ' ' .. c:get_string(1) .. ' ' .. c:get_string(2)"), "3 alpha BETA gamma");
	EXPECT_EQ(eval("c:get_selected() .. ' ' .. c:get_string()"), "1 BETA") << "the first string stays selected as others arrive";
	// Erasing entry 0 moves gamma from index 2 to index 1, and the selection follows the string
	// rather than the number.
	lua("c:select(2) c:erase(0)");
	EXPECT_EQ(eval("c:get_selected() .. ' ' .. c:get_string() .. ' ' .. c:find_string_index('gamma')"), "1 gamma 1");
	EXPECT_EQ(eval("c:get_line_edit():get_text()"), "gamma");
	lua("c:clear()");
	// With no strings left, get_string without an index gives an empty text instead of an error.
	EXPECT_EQ(eval("c:get_size() .. '[' .. c:get_string() .. ']'"), "0[]");
	lua("c:delete()");
}

TEST_F(ScriptCombo, AChoiceByMouseOrKeyReachesAScriptMethod) {
	lua(lua_fixture("lua/bindings/script_api_gui_combo/a_choice_by_mouse_or_key_reaches_a_script_method.lua"));
	EXPECT_EQ(global("got"), "") << "outside a window selecting reports nothing";
	GUI::ComboBox *c = place("c");
	ASSERT_TRUE(c);
	GUI::ArrowButton *arrow = c->get_arrow_button();
	// Aims at the middle of the arrow. The cached size is valid here because place has already
	// laid out the window.
	GUI::Point at = arrow->get_global_pos() + arrow->get_size_cache() / 2;
	click(at);
	ASSERT_TRUE(c->get_popup()->is_visible());
	window->key(0, KEY_DOWN, true, false, 0);
	window->key(0, KEY_DOWN, false, false, 0);
	// One Down key moves the choice from the first string to index 1, reports it as 1=two and
	// closes the popup.
	EXPECT_EQ(global("got"), "1=two ");
	EXPECT_FALSE(c->get_popup()->is_visible());
	// A click on the last line of the reopened list.
	click(at);
	ASSERT_TRUE(c->get_popup()->is_visible());
	GUI::Window *p = c->get_popup();
	GUI::List *list = c->get_list();
	// The first pixel row of the third line (this skin's lines may be a single pixel high).
	int top = painter.get_stylebox_margin(skin.get_stylebox(GUI::SB_LIST_NORMAL), GUI::MARGIN_TOP);
	int last_row_y = list->get_global_pos().y + top + 2 * list->get_line_size();
	// The list's position is relative to the popup, so the popup's own position is added to get a
	// point in the main window.
	click(p->get_pos() + GUI::Point(list->get_size_cache().x / 2, last_row_y));
	EXPECT_EQ(global("got"), "1=two 2=three ");
	lua("c:select(0)");
	// Now that the box is in a window, a select made by the script is reported as well, unlike the
	// one made before it was placed.
	EXPECT_EQ(global("got"), "1=two 2=three 0=one ");
}

TEST_F(ScriptCombo, TypingInAnAddingComboAppendsTheText) {
	lua(R"(c = GUI.ComboBox(GUI.ComboBox.MODE_ADD)
c:add_string('first'))");
	GUI::ComboBox *c = place("c");
	ASSERT_TRUE(c);
	// The field is emptied first so that the typed letters are its whole text, and it takes the
	// focus so that the window's key events reach it.
	lua("e = c:get_line_edit() e:set_text('') e:get_focus()");
	for (char ch : std::string("new")) {
		// The key code is counted from KEY_a, so 'n' becomes KEY_a + 13; this works for lower-case
		// letters only.
		window->key((unsigned char)ch, KEY_a + (ch - 'a'), true, false, 0);
		window->key((unsigned char)ch, KEY_a + (ch - 'a'), false, false, 0);
	}
	window->key(13, KEY_RETURN, true, false, 0);
	// Return stores the text as a second string and empties the field, but the selected index
	// stays at 0.
	EXPECT_EQ(eval("c:get_size() .. ' ' .. c:get_string(1) .. '[' .. c:get_string() .. ']' .. c:get_selected()"), "2 new[]0");
}

TEST_F(ScriptCombo, AScriptSlotMayDeleteTheBoxThatReportedTheChoice) {
	lua(lua_fixture("lua/bindings/script_api_gui_combo/a_script_slot_may_delete_the_box_that_reported_the_choice.lua"));
	GUI::ComboBox *c = place("c");
	ASSERT_TRUE(c);
	c->button_clicked();
	// The slot deletes the box while this key is still being handled. From here on c must not be
	// dereferenced, so what follows asks only the window and Lua.
	window->key(0, KEY_DOWN, true, false, 0);
	EXPECT_EQ(global("got"), "gone");
	// Runs an update after the deletion, when the window must no longer reach for the box or its
	// popup.
	window->check_for_updates();
	EXPECT_NE(error_of("c:get_size()"), "no error");
}

TEST_F(ScriptCombo, AScriptSubclassIsAComboBox) {
	lua(lua_fixture("lua/bindings/script_api_gui_combo/a_script_subclass_is_a_combo_box.lua"));
	EXPECT_EQ(eval("s:get_string() .. ' ' .. s:get_size()"), "hint 1");
	GUI::ComboBox *c = place("s");
	ASSERT_TRUE(c);
	EXPECT_EQ(c->get_mode(), GUI::ComboBox::MODE_HINTER);
	EXPECT_TRUE(c->get_popup()) << "placing a subclass in a window builds its popup";
	EXPECT_EQ(std::string(c->get_tooltip(GUI::Point()).utf8().get_data()), "pick one");
}

TEST_F(ScriptCombo, MistakesAreLuaErrorsAndBadIndicesChangeNothing) {
	lua(R"(c = GUI.ComboBox()
c:add_string('a') c:add_string('b'))");
	// Each of these has a missing or mistyped argument and must raise. In set_string the text
	// comes first and the index second, so the swapped pair fails.
	const char *errors[] = {
		"c:add_string()",
		"c:select('x')",
		"c:set_string(1, 'x')",
		"GUI.ComboBox('edit')",
		"GUI.ComboBox.get_size(nil)",
		"GUI.ComboBox.get_size(GUI.Label('x'))",
	};
	for (const char *code : errors) {
		EXPECT_NE(error_of(code), "no error") << code;
	}
	// The box holds two strings, so only 0 and 1 are valid indices, and 2 is just past the end.
	// The types are right, so the calls are ignored or give an empty result, except that
	// add_string still adds its text.
	const char *neutral[] = {
		"c:select(-1)", "c:select(99)", "c:erase(-3)", "c:erase(2)", "c:set_string('z', 5)",
		"c:set_string('z', -1)", "c:get_string(-2)", "c:get_string(2)", "c:add_string('c', -7)",
	};
	for (const char *code : neutral) {
		EXPECT_EQ(error_of(code), "no error") << code;
	}
	// The selection and the first string survived all those calls. The only change is c, which the
	// index -7 sent to the end, making three strings.
	EXPECT_EQ(eval("c:get_selected() .. ' ' .. c:get_string() .. ' ' .. c:get_size() .. ' ' .. c:get_string(2)"), "0 a 3 c");
	// A mode number past the last is taken as the last mode.
	lua("s = GUI.ComboBox(7)");
	EXPECT_EQ(global_object<GUI::ComboBox>("s")->get_mode(), GUI::ComboBox::MODE_HINTER);
	lua("s:delete()");
	lua("c:delete()");
	// The name c still exists in Lua after the deletion, but any use raises, a second delete
	// included.
	EXPECT_NE(error_of("c:get_size()"), "no error");
	EXPECT_NE(error_of("c:delete()"), "no error");
}

TEST_F(ScriptCombo, TheCollectorLeavesABoxAContainerHoldsAndTakesOneNobodyHolds) {
	// Runs once for the plain class and once for the scriptable one, as both must follow the same
	// ownership rule.
	for (const char *maker : { "GUI.ComboBox()", "GUI.Lua__ComboBox(GUI.ComboBox.MODE_EDIT)" }) {
		SCOPED_TRACE(maker);
		lua(std::string("c = ") + maker + " c:add_string('kept')");
		GUI::ComboBox *c = place("c");
		ASSERT_TRUE(c);
		lua("c = nil");
		lua_gc(L, LUA_GCCOLLECT, 0);
		// Existence is asserted before c is used: if the collector had taken the box, the calls
		// below would read freed memory.
		ASSERT_TRUE(GUI::Frame::exists(c));
		EXPECT_TRUE(root->is_child(c));
		EXPECT_EQ(std::string(c->get_string().utf8().get_data()), "kept");
		c->button_clicked();
		EXPECT_TRUE(c->get_popup()->is_visible());
	}
	// Dropped before it was ever placed: the box goes with its list and nothing else.
	lua("c = GUI.ComboBox() c:add_string('gone')");
	// The pointer is kept only to ask whether the frame still exists; after the collection it is
	// not dereferenced.
	GUI::ComboBox *dropped = global_object<GUI::ComboBox>("c");
	lua("c = nil");
	lua_gc(L, LUA_GCCOLLECT, 0);
	EXPECT_FALSE(GUI::Frame::exists(dropped));
	window->check_for_updates();
}

} // namespace
