// Pictures, custom labels, the window title row and the wrapped text view seen from Lua scripts: built, driven, overridden and misused.
#include <gtest/gtest.h>

#include <string>

#include "gui/containers/fixed_container.h"
#include "gui/widgets/line_edit.h"
#include "gui/widgets/spin_box.h"
#include "gui/widgets/text_view.h"
#include "gui/widgets/window_button.h"
#include "lua/bindings/script_gui_test.h"
#include "support/lua_fixture.h"

namespace {

using test_support::lua_fixture;
using GUI::Point;

// Checks small display widgets and the spin box from Lua, mixing script reads with direct calls on
// the C++ objects. Scripts leave their widgets in globals, and tests that need layout or mouse
// input add them to a window, size it and update it first. Several checks join values into one
// string, so a wrong part shows up by its place. The spin box tests append each signal to the
// global got, and they also cover who keeps a range alive, the script or the box.
class ScriptViews : public ScriptGuiTest {
protected:
	void SetUp() override {
		ScriptGuiTest::SetUp();
		clear_globals = "sb = nil r = nil v = nil b = nil i = nil l = nil t = nil bb = nil got = nil ok = nil err = nil receiver = nil";
	}
};

TEST_F(ScriptViews, ATextViewIsBuiltAndReadBack) {
	lua(lua_fixture("lua/bindings/script_api_gui_views/a_text_view_is_built_and_read_back.lua"));
	EXPECT_EQ(eval("v:get_text()"), "three four\nfive");
	EXPECT_EQ(eval("v:get_align() == GUI.TextView.ALIGN_RIGHT"), "true");
	lua("v:set_align(GUI.TextView.ALIGN_FILL)");
	EXPECT_EQ(eval("v:get_align()"), "3");
	// Joins three constants into one text: 0, 1 and 2. Label's ALIGN_RIGHT continues the numbering
	// of TextView's.
	EXPECT_EQ(eval("GUI.TextView.ALIGN_LEFT .. GUI.TextView.ALIGN_CENTER .. GUI.Label.ALIGN_RIGHT"), "012");
	EXPECT_EQ(eval("v:get_type()"), "TextView");
	// The same view is fetched for C++, since the range is only checked after the view has been
	// laid out in a window.
	GUI::TextView *v = global_object<GUI::TextView>("v");
	ASSERT_TRUE(v);
	root->add(v);
	window->set_size(Point(120, 80));
	window->check_for_updates();
	// Two lines at any width: the range follows the line count.
	EXPECT_EQ(eval("v:get_range():get_max()"), "2");
}

TEST_F(ScriptViews, HookClassesAnswerWithTheScriptsOverrides) {
	lua(lua_fixture("lua/bindings/script_api_gui_views/hook_classes_answer_with_the_scripts_overrides.lua"));
	// The call is made from C++ through a plain frame pointer, so it shows that the engine itself
	// reaches the script's override.
	EXPECT_EQ(std::string(global_frame("v")->get_type().utf8().get_data()), "Note TextView");
	EXPECT_EQ(std::string(global_frame("i")->get_type().utf8().get_data()), "Badge Icon");
	EXPECT_EQ(eval("i:get_bitmap() .. ' ' .. l:get_skin_font() .. ' ' .. l:get_text()"), "3 0 tip");
	// The cast is unchecked: it holds only while the script's b is a window button.
	EXPECT_EQ(((GUI::WindowButton *)global_frame("b"))->get_mode(), GUI::WindowButton::MODE_MIN);
	lua("v:delete() i:delete() l:delete() t:delete() b:delete()");
}

TEST_F(ScriptViews, TheSmallWidgetsKeepWhatScriptsSet) {
	lua(lua_fixture("lua/bindings/script_api_gui_views/the_small_widgets_keep_what_scripts_set.lua"));
	EXPECT_EQ(eval("i:get_bitmap() .. ' ' .. l:get_font() .. ' ' .. l:get_skin_font() .. ' ' .. l:get_align()"), "7 4 2 1");
	EXPECT_EQ(eval("GUI.WindowButton.MODE_CLOSE .. GUI.WindowButton.MODE_FULL .. GUI.WindowButton.MODE_MIN"), "012");
	EXPECT_EQ(eval("bb:get_type() .. ', ' .. t:get_type() .. ', ' .. l:get_type()"), "Base Button, Frame, Label");
	EXPECT_EQ(eval("type(i.draw_viewport_signal)"), "userdata");
}

TEST_F(ScriptViews, AScriptsCloseButtonHidesItsWindowBeforeTheSlotRuns) {
	GUI::Window *child = memnew(GUI::Window(window, GUI::Window::MODE_NORMAL, GUI::Window::SIZE_NORMAL));
	GUI::FixedContainer *frame = memnew(GUI::FixedContainer);
	// The button can only be placed once the child window has this root frame to hold it.
	child->set_root_frame(frame);
	lua(lua_fixture("lua/bindings/script_api_gui_views/a_scripts_close_button_hides_its_window_before_the_slot_runs.lua"));
	frame->add_frame(global_frame("b"), Point(0, 0), Point(12, 12));
	window->set_size(Point(120, 80));
	child->set_size(Point(40, 30));
	child->set_pos(Point(10, 10));
	child->show();
	window->check_for_updates();
	// The click is sent to the parent window in its coordinates. The child sits at (10, 10) and
	// the button fills its first 12 by 12, so (15, 15) is (5, 5) inside the button.
	window->mouse_button(Point(15, 15), GUI::BUTTON_LEFT, true, 0);
	window->mouse_button(Point(15, 15), GUI::BUTTON_LEFT, false, 0);
	EXPECT_EQ(global("got"), "closed");
	EXPECT_FALSE(child->is_visible());
}

TEST_F(ScriptViews, ScriptMistakesEndInLuaErrors) {
	// Wrong argument types, nil or an object of another class in place of the widget, and use
	// after delete().
	const char *mistakes[] = {
		"GUI.Icon('not a number')",
		"GUI.TextView(5, 'x')",
		"GUI.TextView.set_text(nil, 'a')",
		"GUI.BitmapButton.set_icon_bitmap(GUI.Icon(), 1)",
		"local v = GUI.TextView('a') v:delete() v:set_text('b')",
		"GUI.CustomLabel({})",
		"GUI.WindowTop.set_text(GUI.Label('x'), 'y')",
	};
	for (const char *m : mistakes) {
		EXPECT_NE(error_of(m), "no error") << m;
	}
}

TEST_F(ScriptViews, AScriptSpinBoxHearsItsRangeAndCommitsTypedNumbers) {
	lua(lua_fixture("lua/bindings/script_api_gui_views/a_script_spin_box_hears_its_range_and_commits_typed_numbers.lua"));
	EXPECT_EQ(global("got"), "r v20=20 ");
	GUI::SpinBox *sb = global_object<GUI::SpinBox>("sb");
	ASSERT_TRUE(sb);
	root->add(sb);
	window->set_size(Point(120, 80));
	// Return in the field with a number past the maximum sets the maximum; one within it is taken.
	lua("got = '' sb:get_line_edit():set_text('70')");
	// Fires the field's signal directly with the typed text, in place of a Return key. 70 is above
	// the maximum, so both the range and the field end at 50.
	sb->get_line_edit()->text_enter_signal.call(String("70"));
	EXPECT_EQ(eval("sb:get_range():get() .. ' ' .. sb:get_line_edit():get_text()"), "50 50");
	sb->get_line_edit()->text_enter_signal.call(String("35"));
	// The script emptied got before the first commit, so it holds just the two changes: first the
	// limited 50, then 35.
	EXPECT_EQ(eval("sb:get_range():get() .. ' ' .. got"), "35 v50=50 v35=35 ");
	// Text that is no number is refused: the field shows the value again.
	sb->get_line_edit()->text_enter_signal.call(String("lots"));
	// The refused text changes neither the range nor what the field shows.
	EXPECT_EQ(eval("sb:get_range():get() .. ' ' .. sb:get_line_edit():get_text()"), "35 35");
	lua("sb:delete()");
}

TEST_F(ScriptViews, ASpinBoxSharesAScriptsRange) {
	lua(lua_fixture("lua/bindings/script_api_gui_views/a_spin_box_shares_a_scripts_range.lua"));
	EXPECT_EQ(eval("sb:get_line_edit():get_text()"), "12");
	// The box hands back the very object the script gave it, not a copy.
	EXPECT_EQ(eval("sb:get_range() == r"), "true");
	// The collection runs after the box is gone; r is still held by the global, so its value can
	// be read below.
	lua("sb:delete() collectgarbage()");
	EXPECT_EQ(eval("r:get()"), "12") << "a shared range outlives the box";
	// No Lua variable holds the new range, so only the box can keep it through the collection.
	// Setting it to 3 afterwards also shows that the box listens to the replaced range.
	lua("sb = GUI.SpinBox() sb:set_range(GUI.Range(), true) collectgarbage() sb:get_range():set(3)");
	EXPECT_EQ(eval("sb:get_line_edit():get_text()"), "3") << "a range the box keeps is not collected";
	// A number is not taken as a range.
	EXPECT_NE(error_of("sb:set_range(5)"), "no error");
	EXPECT_NE(error_of("GUI.SpinBox.get_range(GUI.Label('x'))"), "no error");
	lua("sb:delete()");
}

} // namespace
